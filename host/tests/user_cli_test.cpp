// qvhost user dialog: the sample resource library's dialog opened, driven by steps and shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/user/dialog_script.h"

namespace {

using qvhost::test::Lines;

class UserCliTest : public qvhost::test::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    auto added = Run({"printer", "add", "QV Office MFP C4500", "--driver", (SamplesBuildDir() / "driver").string()});
    ASSERT_EQ(added.status, 0) << added.err;
  }
};

TEST_F(UserCliTest, OptionsDialogOfTheSampleRunsTheStepsAndPrintsWindowsNotificationsAndAnswer) {
  auto result = Run({"user", "dialog", "qvres.dll", "100", "--do", "click:#1001;type:#1002=3;ok", "--dump"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{
                                   "windows:",
                                   "  0 #32770 \"Printing Options\" 0,0 330x195 weight 400",
                                   "    -1 Static \"Paper Size:\" 12,16 90x13 weight 400",
                                   "    1000 ComboBox \"\" 108,13 210x21 weight 400",
                                   "      0 ComboLBox \"\" 0,0 0x0 hidden",
                                   "    1001 Button \"Print on Both Sides\" 12,49 180x16 weight 400 checked",
                                   "    -1 Static \"Copies:\" 12,81 90x13 weight 400",
                                   "    1002 Edit \"3\" 108,78 60x23 focus weight 400",
                                   "    1 Button \"OK\" 159,163 75x23 weight 400",
                                   "    2 Button \"Cancel\" 243,163 75x23 weight 400",
                                   "notifications:",
                                   "  CBN_SETFOCUS 1000",
                                   "  CBN_KILLFOCUS 1000",
                                   "  BN_CLICKED 1001",
                                   "  EN_SETFOCUS 1002",
                                   "  EN_UPDATE 1002", "  EN_CHANGE 1002",
                                   "  BN_CLICKED 1",
                                   "steps:",
                                   "  click:#1001 done",
                                   "  type:#1002=3 done",
                                   "  ok done",
                                   "answer 1",
                               }));
}

TEST_F(UserCliTest, WithoutStepsTheDialogIsCancelled) {
  auto result = Run({"user", "dialog", "qvres.dll", "100"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{"notifications:", "  CBN_SETFOCUS 1000", "  BN_CLICKED 2",
                                                         "steps:", "  cancel done (script spent)", "answer 2"}));
  // A step the dialog cannot do is shown as failed; later steps still run.
  result = Run({"user", "dialog", "qvres.dll", "100", "--do", "select:#1000=A4;ok"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto lines = Lines(result.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  select:#1000=A4 failed"), lines.end());
  EXPECT_EQ(lines.back(), "answer 1");
}

TEST_F(UserCliTest, BadInputIsRefusedAndLeavesTheQueuedScriptsAlone) {
  qv::user::SetDialogScripts("ok|cancel");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"user", "dialog", "nosuch.dll", "100"}, "cannot load nosuch.dll"},
      {{"user", "dialog", "qvres.dll", "999", "--do", "ok"}, "cannot open dialog 999 of qvres.dll"},
      {{"user", "dialog", "qvres.dll", "70000"}, "a dialog id is 1 to 65535 or a name"},
      {{"user", "dialog", "qvres.dll", "100", "--do", "spin:#1000=sideways"}, "bad dialog step"},
      {{"user", "dialog", "qvres.dll", "100", "--do", "ok|ok"}, "--do takes the steps of one dialog"},
  };
  for (const Case& c : cases) {
    auto result = Run(c.args);
    EXPECT_NE(result.status, 0) << c.args[2];
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    EXPECT_EQ(machine().Knob(qv::user::kDialogScript).value_or(""), "ok|cancel") << c.args[2];
  }
}

}  // namespace
