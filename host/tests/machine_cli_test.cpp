#include <gtest/gtest.h>

#include <fstream>

#include "host/tests/qvhost_runner.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace {

using qvhost::test::Lines;
using MachineCliTest = qvhost::test::CliTest;

TEST_F(MachineCliTest, InitCreatesTheRootAndShowListsEffectiveKnobs) {
  auto fresh = Root() / "other-machine";
  auto init = RunAt(fresh, {"machine", "init"});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(fresh / "machine.db"));

  auto show = RunAt(fresh, {"machine", "show"});
  ASSERT_EQ(show.status, 0) << show.err;
  auto lines = Lines(show.out);
  for (const char* expected : {"clock=real", "user=User", "computer=QVPC", "admin=1", "acp=1252", "winver=6.1.7601",
                               "locale=1033", "locale.LOCALE_IPAPERSIZE=1"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
}

TEST_F(MachineCliTest, SetChangesKnobsSeenByOtherProcesses) {
  auto set = Run({"machine", "set", "user=alice", "acp=932", "clock=2024-02-29T12:00:00.000",
                  "locale.LOCALE_IPAPERSIZE=9", "admin=0", "display.dpi=120",
                  "script.dialog=click:#1001;ok|cancel"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(machine().Knob(qv::knob::kUser), "alice");
  EXPECT_EQ(machine().Knob(qv::knob::kAnsiCodePage), "932");
  EXPECT_EQ(machine().Knob(qv::knob::kAdministrator), "0");
  EXPECT_EQ(machine().Knob("display.dpi"), "120");
  EXPECT_EQ(machine().Knob("script.dialog"), "click:#1001;ok|cancel");
  auto lines = Lines(Run({"machine", "show"}).out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "clock=2024-02-29T12:00:00.000"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "locale.LOCALE_IPAPERSIZE=9"), lines.end());

  // An empty value restores the default.
  ASSERT_EQ(Run({"machine", "set", "user="}).status, 0);
  EXPECT_FALSE(machine().Knob(qv::knob::kUser).has_value());
}

TEST_F(MachineCliTest, RejectsUnknownKnobsAndMalformedValuesWithoutChangingAnything) {
  machine().SetKnob(qv::knob::kUser, "bob");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"user=carol", "colour=blue"}, "unknown knob \"colour\""},
      {{"user=carol", "admin=yes"}, "bad value \"yes\" for admin"},
      {{"clock=2024-13-01T00:00:00.000"}, "bad value"},
      {{"winver=6.1"}, "bad value"},
      {{"computer=MUCH-TOO-LONG-NAME"}, "bad value"},
      {{"user=a\\b"}, "bad value"},
      {{"script.messagebox=IDMAYBE"}, "bad value"},
      {{"script.dialog=click"}, "bad value"},
      {{"display.dpi=12"}, "bad value"},
      {{"fonts.installed=Arial|Arial|Arial|bitmap"}, "bad value"},
      {{"user"}, "expected KEY=VALUE"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"machine", "set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = Run(args);
    EXPECT_NE(result.status, 0) << c.args[0];
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
  EXPECT_EQ(machine().Knob(qv::knob::kUser), "bob");
  EXPECT_FALSE(machine().Knob(qv::knob::kAdministrator).has_value());
}

}  // namespace

namespace {

TEST_F(MachineCliTest, UnusableRootsAreAClearErrorAndLeftAlone) {
  auto fileRoot = Root() / "plain-file";
  std::ofstream(fileRoot) << "not a folder";
  auto damaged = Root() / "damaged";
  std::filesystem::create_directories(damaged);
  const std::string garbage(4096, 'G');
  std::ofstream(damaged / "machine.db", std::ios::binary) << garbage;

  for (const auto& root : {fileRoot, damaged}) {
    auto result = RunAt(root, {"machine", "show"});
    EXPECT_NE(result.status, 0) << root;
    EXPECT_EQ(result.err.rfind("error: ", 0), 0u) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
  EXPECT_EQ(qvhost::test::ReadAll(fileRoot), "not a folder");
  EXPECT_EQ(qvhost::test::ReadAll(damaged / "machine.db"), garbage);
}

}  // namespace
