// qvhost user dialog: the sample resource library's dialog opened, driven by steps and shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/gdi/raster/png_file.h"
#include "platform/user/dialog_script.h"

namespace {

using qvhost::test::Lines;

// Opens dialogs and property sheets from resource libraries through qvhost, drives them with step
// scripts and compares the printed windows, notifications, step results and answer. The sample
// printer is added before each test, and the tests then name qvres.dll without a path. Steps come
// from --do or, without it, from a queue of scripts kept in a machine knob, which the tests fill
// and read back directly. The exit status tells the outcomes apart: 0 when the steps are done, 2
// when one failed or was not run, and another non-zero value for refused input.
class UserCliTest : public qvhost::test::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    auto added = Run({"printer", "add", "QV Office MFP C4500", "--driver", (SamplesBuildDir() / "driver").string()});
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no dialog is tried without
    // the printer.
    ASSERT_EQ(added.status, 0) << added.err;
  }
};

TEST_F(UserCliTest, OptionsDialogOfTheSampleRunsTheStepsAndPrintsWindowsNotificationsAndAnswer) {
  // The window list shows the state after the steps: 1001 is checked, and 1002 holds "3" and the
  // focus. CBN_SETFOCUS 1000 comes before the first step's own lines because the combo box has the
  // focus when the dialog opens; the click then takes it away.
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
                                   "  EN_UPDATE 1002",
                                   "  EN_CHANGE 1002",
                                   "  BN_CLICKED 1",
                                   "steps:",
                                   "  click:#1001 done",
                                   "  type:#1002=3 done",
                                   "  ok done",
                                   "answer 1",
                               }));
}

TEST_F(UserCliTest, PngWritesTheDialogsPictureAfterTheSteps) {
  const std::string png = (Root() / "dialog.png").string();
  auto result = Run({"user", "dialog", "qvres.dll", "100", "--do", "ok", "--png", png});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Lines(result.out).back(), "picture " + png);
  std::string error;
  auto picture = qv::raster::ReadPng(png, &error);
  // Has to be fatal, as the lines below dereference the picture.
  ASSERT_TRUE(picture) << error;
  // The dialog's size, its button face, and the copies edit field (108,78 60x23) in the window colour.
  EXPECT_EQ(picture->width, 330);
  EXPECT_EQ(picture->height, 195);
  EXPECT_EQ(picture->Get(2, 2), 0xD4D0C8u);
  // The edit field covers x 108 to 168 and y 78 to 101, so the point 130,90 lies well inside its
  // border.
  EXPECT_EQ(picture->Get(130, 90), 0xFFFFFFu);
  // The folders "no" and "such" are not created, so the picture cannot be written and the command
  // must fail although the dialog itself ended with ok.
  result = Run({"user", "dialog", "qvres.dll", "100", "--do", "ok", "--png", (Root() / "no" / "such" / "x.png").string()});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
}

TEST_F(UserCliTest, WithoutStepsTheDialogIsCancelled) {
  auto result = Run({"user", "dialog", "qvres.dll", "100"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Nothing is queued and no --do is given, so the script is spent at once and the dialog is
  // cancelled with answer 2. There is no "windows:" part because --dump was not asked for.
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{"notifications:", "  CBN_SETFOCUS 1000", "  BN_CLICKED 2",
                                                         "steps:", "  cancel done (script spent)", "answer 2"}));
  // A step the dialog cannot do is shown as failed (nothing fills the combo box); later steps still
  // run, and the status says a step failed.
  result = Run({"user", "dialog", "qvres.dll", "100", "--do", "select:#1000=A4;ok"});
  // Status and answer are separate: the failed select gives status 2, while the ok after it still
  // ends the dialog with answer 1.
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("a step failed"), std::string::npos) << result.err;
  auto lines = Lines(result.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  select:#1000=A4 failed"), lines.end());
  EXPECT_EQ(lines.back(), "answer 1");
}

TEST_F(UserCliTest, CommonControlStepsOfTheTestDialogPrintTheirLinesAndStepsLeftAreNotRun) {
  // copy_file does not make missing folders, so the target's folder comes first. The file put here
  // is the one the command names as C:\Qv\qvdlgtest.dll.
  std::filesystem::create_directories(machine().DriveC() / "Qv");
  std::filesystem::copy_file(QV_USER_TEST_DLL, machine().DriveC() / "Qv" / "qvdlgtest.dll");
  // The six steps cover three outcomes: the select and the tip fail without stopping the script,
  // the spin and the ok are done, and the two after ok find the dialog ended and are reported as
  // not run.
  auto result = Run({"user", "dialog", "C:\\Qv\\qvdlgtest.dll", "105", "--do",
                     "select:#1200=#0;spin:#1204=down;tip:#1201;ok;click:#1001;cancel"});
  EXPECT_EQ(result.status, 2) << result.err;
  // The order within the spin step matters: UDN_DELTAPOS asks first, then edit field 1203 reports
  // its change, and the scroll messages come last.
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{
                                   "notifications:",
                                   "  CBN_SETFOCUS 1200",
                                   "  UDN_DELTAPOS 1204 pos 0 delta -1",
                                   "  EN_UPDATE 1203",
                                   "  EN_CHANGE 1203",
                                   "  WM_VSCROLL 1204 SB_THUMBPOSITION 1",
                                   "  WM_VSCROLL 1204 SB_ENDSCROLL",
                                   "  BN_CLICKED 1",
                                   "steps:",
                                   "  select:#1200=#0 failed",
                                   "  spin:#1204=down done",
                                   "  tip:#1201 failed",
                                   "  ok done",
                                   "  click:#1001 not run (the dialog had ended)",
                                   "  cancel not run (the dialog had ended)",
                                   "answer 1",
                               }));
  // Every step done: status 0.
  result = Run({"user", "dialog", "C:\\Qv\\qvdlgtest.dll", "105", "--do", "spin:#1204=down;ok"});
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST_F(UserCliTest, BadInputIsRefusedAndLeavesTheQueuedScriptsAlone) {
  // Two scripts, parted by "|", wait in the queue. Each refused command below must leave both
  // there, neither taking the first nor clearing the rest.
  qv::user::SetDialogScripts("ok|cancel");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The first and third rows have no --do, so they would use the queue if they got as far as a
  // dialog. 70000 is above 65535, the largest 16-bit id, and "ok|ok" holds scripts for two dialogs
  // where --do accepts one.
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
    // A knob that is gone reads as an empty string, so a cleared queue fails the comparison as
    // well.
    EXPECT_EQ(machine().Knob(qv::user::kDialogScript).value_or(""), "ok|cancel") << c.args[2];
  }
}

TEST_F(UserCliTest, SheetOfTwoPagesMakesTheSecondOnlyWhenShownAndAppliesBoth) {
  auto result =
      Run({"user", "sheet", "--page", "qvres.dll:100", "--page", "qvres.dll:101", "--do", "page:2;ok", "--dump"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto lines = Lines(result.out);
  // Guards the fixed indexes below: with too little output the test stops here and prints it,
  // instead of reading past the end.
  ASSERT_GE(lines.size(), 20u) << result.out;
  EXPECT_EQ(lines[0], "sheet:");
  EXPECT_EQ(lines[1], "  sheet \"Properties\"");
  EXPECT_EQ(lines[2], "  page 1 \"Printing Options\" template qvres.dll:100");
  // Page 1 is hidden because the dump is taken after page:2 made the second page current.
  EXPECT_EQ(lines[3], "      0 #32770 \"Printing Options\" 12,36 330x195 hidden weight 400");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  page 2 \"About\" template qvres.dll:101 current"), lines.end());
  auto notes = std::find(lines.begin(), lines.end(), "notifications:");
  ASSERT_NE(notes, lines.end());
  // Page 2 gets its INIT only after page 1 has given up being active. On ok the current page, 2,
  // gets PSN_KILLACTIVE first, and then PSN_APPLY goes to the pages in order, 1 before 2.
  EXPECT_EQ(std::vector<std::string>(notes, lines.end()),
            (std::vector<std::string>{"notifications:", "  INIT 1", "  PSN_SETACTIVE 1", "  PSN_KILLACTIVE 1",
                                      "  INIT 2", "  PSN_SETACTIVE 2", "  PSN_KILLACTIVE 2", "  PSN_APPLY 1",
                                      "  PSN_APPLY 2", "steps:", "  page:2 done", "  ok done", "answer 1"}));
  // Without page:2 the second page is never made.
  result = Run({"user", "sheet", "--page", "qvres.dll:100", "--page", "qvres.dll:101", "--do", "ok", "--dump"});
  ASSERT_EQ(result.status, 0) << result.err;
  lines = Lines(result.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  page 2 \"About\" template qvres.dll:101 not made yet"),
            lines.end());
  // The window list alone would not prove it, so the notifications are checked too: page 2 was not
  // initialised even for the apply.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "  INIT 2"), 0);
  // The sheet's calls are listed by `calls list`.
  auto calls = Run({"calls", "list"});
  EXPECT_NE(calls.out.find("PropertySheetPage\t0\t1\t1\t2\tdwSize=56\tdwFlags=0x0\ttemplate qvres.dll:101"),
            std::string::npos)
      << calls.out;
  // Without --do the sheet, as a dialog, takes the next queued script and leaves the rest queued.
  qv::user::SetDialogScripts("page:2;ok|cancel");
  result = Run({"user", "sheet", "--page", "qvres.dll:100", "--page", "qvres.dll:101"});
  ASSERT_EQ(result.status, 0) << result.err;
  lines = Lines(result.out);
  EXPECT_EQ(lines.back(), "answer 1");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  page:2 done"), lines.end());
  // One script was used, "page:2;ok", and exactly "cancel" is left for the next dialog.
  EXPECT_EQ(machine().Knob(qv::user::kDialogScript).value_or(""), "cancel");
}

TEST_F(UserCliTest, SheetBadInput) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
    // Compared exactly, since 1 and 2 mean different things here: 1 is a command refused or a
    // sheet that could not be shown, 2 a sheet that ran with a failed step.
    int status;
  };
  // page:3 is a valid step that a sheet of one page cannot do, hence status 2; tree:x is not
  // accepted as a step at all, hence status 1. Id 0 lies just below the allowed range, while 999
  // lies within it but gives no page to show.
  const Case cases[] = {
      {{"user", "sheet", "--page", "qvres.dll"}, "a page is MODULE:ID", 1},
      {{"user", "sheet", "--page", "qvres.dll:0"}, "a dialog id is 1 to 65535", 1},
      {{"user", "sheet", "--page", "nosuch.dll:100"}, "cannot load nosuch.dll", 1},
      {{"user", "sheet", "--page", "qvres.dll:999"}, "no page of the sheet can be shown", 1},
      {{"user", "sheet", "--page", "qvres.dll:100", "--do", "page:3;ok"}, "a step failed", 2},
      {{"user", "sheet", "--page", "qvres.dll:100", "--do", "tree:x"}, "bad dialog step", 1},
  };
  for (const Case& c : cases) {
    auto result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << c.args[3];
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
  }
}

}  // namespace
