// qvhost --help as a newcomer reads it: where to start, and every command's help on lines that fit
// a terminal.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <string>
#include <utility>
#include <vector>

#include "host/command_registry.h"
#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;
using HelpCliTest = qvhost::test::CliTest;

// Every command's help as `qvhost ... --help` prints it, one entry per command, walked over the
// command line qvhost builds: ~70 helps would take a qvhost start each.
std::vector<std::pair<std::string, std::string>> EveryHelp(CLI::App& app) {
  std::vector<std::pair<std::string, std::string>> helps;
  std::vector<std::pair<std::string, CLI::App*>> pending = {{"", &app}};
  while (!pending.empty()) {
    auto [parent, command] = pending.back();
    pending.pop_back();
    const std::string name = parent.empty() ? command->get_name() : parent + " " + command->get_name();
    helps.emplace_back(name, parent.empty() ? command->help() : command->help(parent));
    for (CLI::App* sub : command->get_subcommands({}))
      if (!sub->get_name().empty()) pending.emplace_back(name, sub);
  }
  return helps;
}

TEST_F(HelpCliTest, EveryCommandsHelpFitsOnLinesOfAHundredCharacters) {
  CLI::App app;
  std::string root;
  qvhost::BuildApp(app, root);
  app.name("qvhost");
  const auto helps = EveryHelp(app);
  for (const auto& [name, help] : helps) {
    EXPECT_NE(help.find("Usage: " + name), std::string::npos) << name << ":\n" << help;
    for (const auto& line : Lines(help)) EXPECT_LE(line.size(), 100u) << name << ": " << line;
  }
  // The walk reached the commands below the groups, not only the groups.
  EXPECT_GT(helps.size(), 60u);
}

// The top help names the main road, and the groups whose names say little say what they are.
TEST_F(HelpCliTest, TheTopHelpSaysWhereToStart) {
  const auto help = Run({"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  for (const char* text : {"Start here", "qvhost machine init", "qvhost printer add \"$P\" --driver",
                           "qvhost model show \"$P\" Duplex", "qvhost model set \"$P\" Duplex=None",
                           "qvhost print \"$P\"; qvhost jobs show 1 --data"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  // Its descriptions start in one column.
  const auto column = [&](const std::string& command) {
    const auto at = help.out.find("  " + command + " ");
    return help.out.find_first_not_of(' ', at + 2 + command.size()) - (help.out.rfind('\n', at) + 1);
  };
  EXPECT_EQ(column("qvhost machine init"), column("qvhost printer add \"$P\" --driver \"$DRIVER\""));
  EXPECT_EQ(column("qvhost machine init"), column("qvhost model show \"$P\" Duplex"));
  // The road is the top help's alone, not repeated under every command's.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"jobs", "--help"}, {"ddd", "dump", "--help"}})
    EXPECT_EQ(Run(args).out.find("Start here"), std::string::npos) << args[0];
  for (const char* line : {"  ddd ", "  dxd ", "  ddm "}) {
    const auto at = help.out.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    const std::string described = help.out.substr(at, help.out.find('\n', at) - at);
    EXPECT_NE(described.find("device"), std::string::npos) << described;
  }
  // The kinds and items that options take are named where they are asked for.
  EXPECT_NE(Run({"settings", "--help"}).out.find("3 an application's document"), std::string::npos);
  EXPECT_NE(Run({"header", "--help"}).out.find("2 text (document name)"), std::string::npos);
}

}  // namespace
