#include "host/command_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Two groups that both add commands under "dxd", as the tree and the query files do.
void TreeGroup(CLI::App& app) { qvhost::Subcommand(app, "dxd", "device-description files")->add_subcommand("tree"); }
void QueryGroup(CLI::App& app) {
  auto* dxd = qvhost::Subcommand(app, "dxd", "device-description files");
  dxd->add_subcommand("pack");
  dxd->add_subcommand("query");
}

std::vector<std::string> Names(CLI::App& app) {
  std::vector<std::string> names;
  for (CLI::App* sub : app.get_subcommands(nullptr)) names.push_back(sub->get_name());
  return names;
}

TEST(CommandRegistryTest, GroupsShareOneCommandInEitherOrder) {
  for (bool treeFirst : {true, false}) {
    SCOPED_TRACE(treeFirst ? "tree first" : "query first");
    CLI::App app("qvhost");
    if (treeFirst) {
      TreeGroup(app);
      QueryGroup(app);
    } else {
      QueryGroup(app);
      TreeGroup(app);
    }
    ASSERT_EQ(Names(app), std::vector<std::string>{"dxd"});
    CLI::App* dxd = app.get_subcommand("dxd");
    EXPECT_EQ(dxd->get_description(), "device-description files");
    std::vector<std::string> children = Names(*dxd);
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<std::string>{"pack", "query", "tree"}));

    // Each command of either group parses; "dxd" alone asks for one of them.
    for (const char* command : {"tree", "pack", "query"}) {
      CLI::App* parsed = nullptr;
      EXPECT_NO_THROW(app.parse(std::string("dxd ") + command, false)) << command;
      for (CLI::App* sub : dxd->get_subcommands())
        if (sub->get_name() == command) parsed = sub;
      EXPECT_NE(parsed, nullptr) << command;
    }
    EXPECT_THROW(app.parse(std::string("dxd"), false), CLI::RequiredError);
  }
}

}  // namespace
