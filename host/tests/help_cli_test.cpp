// qvhost --help as a newcomer reads it: where to start, and every command's help on lines that fit
// a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;
using HelpCliTest = qvhost::test::CliTest;

// The sub-command names a help text lists under its sub-commands heading.
std::vector<std::string> SubcommandsOf(const std::string& help) {
  std::vector<std::string> names;
  bool listing = false;
  for (const auto& line : Lines(help)) {
    if (line.find("SUBCOMMANDS:") != std::string::npos || line.find("Subcommands:") != std::string::npos) {
      listing = true;
      continue;
    }
    if (!listing) continue;
    if (line.rfind("  ", 0) != 0) {
      listing = false;
      continue;
    }
    const auto start = line.find_first_not_of(' ');
    names.push_back(line.substr(start, line.find(' ', start) - start));
  }
  return names;
}

TEST_F(HelpCliTest, EveryCommandsHelpFitsOnLinesOfAHundredCharacters) {
  std::vector<std::vector<std::string>> pending = {{}};
  std::size_t commands = 0;
  while (!pending.empty()) {
    std::vector<std::string> command = pending.back();
    pending.pop_back();
    std::vector<std::string> args = command;
    args.push_back("--help");
    const auto help = Run(args);
    std::string name = "qvhost";
    for (const auto& word : command) name += " " + word;
    ASSERT_EQ(help.status, 0) << name << ": " << help.err;
    ++commands;
    for (const auto& line : Lines(help.out)) EXPECT_LE(line.size(), 100u) << name << ": " << line;
    for (const auto& sub : SubcommandsOf(help.out)) {
      auto next = command;
      next.push_back(sub);
      pending.push_back(next);
    }
  }
  // The walk reached the commands below the groups, not only the groups.
  EXPECT_GT(commands, 60u);
}

// The top help names the main road, and the groups whose names say little say what they are.
TEST_F(HelpCliTest, TheTopHelpSaysWhereToStart) {
  const auto help = Run({"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  for (const char* text : {"Start here", "qvhost machine init", "qvhost printer add \"$P\" --driver",
                           "qvhost model show \"$P\" Duplex", "qvhost model set \"$P\" Duplex=None",
                           "qvhost print \"$P\"; qvhost jobs show 1 --data"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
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
