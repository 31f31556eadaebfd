// qvhost user dialog: the sample resource library's dialog opened, driven by steps and shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/gdi/raster/png_file.h"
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
  ASSERT_TRUE(picture) << error;
  // The dialog's size, its button face, and the copies edit field (108,78 60x23) in the window colour.
  EXPECT_EQ(picture->width, 330);
  EXPECT_EQ(picture->height, 195);
  EXPECT_EQ(picture->Get(2, 2), 0xD4D0C8u);
  EXPECT_EQ(picture->Get(130, 90), 0xFFFFFFu);
  result = Run({"user", "dialog", "qvres.dll", "100", "--do", "ok", "--png", (Root() / "no" / "such" / "x.png").string()});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
}

TEST_F(UserCliTest, WithoutStepsTheDialogIsCancelled) {
  auto result = Run({"user", "dialog", "qvres.dll", "100"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{"notifications:", "  CBN_SETFOCUS 1000", "  BN_CLICKED 2",
                                                         "steps:", "  cancel done (script spent)", "answer 2"}));
  // A step the dialog cannot do is shown as failed (nothing fills the combo box); later steps still
  // run, and the status says a step failed.
  result = Run({"user", "dialog", "qvres.dll", "100", "--do", "select:#1000=A4;ok"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("a step failed"), std::string::npos) << result.err;
  auto lines = Lines(result.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  select:#1000=A4 failed"), lines.end());
  EXPECT_EQ(lines.back(), "answer 1");
}

TEST_F(UserCliTest, CommonControlStepsOfTheTestDialogPrintTheirLinesAndStepsLeftAreNotRun) {
  std::filesystem::create_directories(machine().DriveC() / "Qv");
  std::filesystem::copy_file(QV_USER_TEST_DLL, machine().DriveC() / "Qv" / "qvdlgtest.dll");
  auto result = Run({"user", "dialog", "C:\\Qv\\qvdlgtest.dll", "105", "--do",
                     "select:#1200=#0;spin:#1204=down;tip:#1201;ok;click:#1001;cancel"});
  EXPECT_EQ(result.status, 2) << result.err;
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

TEST_F(UserCliTest, SheetOfTwoPagesMakesTheSecondOnlyWhenShownAndAppliesBoth) {
  auto result =
      Run({"user", "sheet", "--page", "qvres.dll:100", "--page", "qvres.dll:101", "--do", "page:2;ok", "--dump"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto lines = Lines(result.out);
  ASSERT_GE(lines.size(), 20u) << result.out;
  EXPECT_EQ(lines[0], "sheet:");
  EXPECT_EQ(lines[1], "  sheet \"Properties\"");
  EXPECT_EQ(lines[2], "  page 1 \"Printing Options\" template qvres.dll:100");
  EXPECT_EQ(lines[3], "      0 #32770 \"Printing Options\" 12,36 330x195 hidden weight 400");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  page 2 \"About\" template qvres.dll:101 current"), lines.end());
  auto notes = std::find(lines.begin(), lines.end(), "notifications:");
  ASSERT_NE(notes, lines.end());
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
  EXPECT_EQ(machine().Knob(qv::user::kDialogScript).value_or(""), "cancel");
}

TEST_F(UserCliTest, SheetBadInput) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
    int status;
  };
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

TEST_F(UserCliTest, LaterControlsDialogSelectsARowSlidesAndSetsADate) {
  auto result =
      Run({"user", "dialog", "qvres.dll", "103", "--do", "select:#1030=#1;slide:#1031=7;date:#1032=2027-03-04;ok",
           "--dump"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto lines = Lines(result.out);
  auto line = [&lines](const std::string& start) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    return it == lines.end() ? std::string() : *it;
  };
  EXPECT_NE(line("    1030 SysListView32").find("rows 3 selected 1 columns \"Source\" \"Paper\""), std::string::npos);
  EXPECT_NE(line("    1031 msctls_trackbar32").find("pos 7 range 0-10"), std::string::npos);
  EXPECT_NE(line("    1032 SysDateTimePick32").find("value 2027-03-04"), std::string::npos);
  auto notes = std::find(lines.begin(), lines.end(), "notifications:");
  ASSERT_NE(notes, lines.end());
  EXPECT_EQ(std::vector<std::string>(notes, lines.end()),
            (std::vector<std::string>{"notifications:", "  WM_MEASUREITEM 1033 item 0",
                                      "  LVN_ITEMCHANGING 1030 row 1 0x0->0x3", "  LVN_ITEMCHANGED 1030 row 1 0x0->0x3",
                                      "  NM_CLICK 1030 row 1", "  WM_HSCROLL TB_THUMBTRACK 1031 pos 7",
                                      "  WM_HSCROLL TB_THUMBPOSITION 1031 pos 7", "  WM_HSCROLL TB_ENDTRACK 1031",
                                      "  DTN_DATETIMECHANGE 1032 2027-03-04", "  BN_CLICKED 1", "steps:",
                                      "  select:#1030=#1 done", "  slide:#1031=7 done", "  date:#1032=2027-03-04 done",
                                      "  ok done", "answer 1"}));
}

TEST_F(UserCliTest, LaterControlsPictureShowsTheControlsAsTheStepsLeftThem) {
  const std::string png = (Root() / "later.png").string();
  auto result = Run({"user", "dialog", "qvres.dll", "103", "--do",
                     "select:#1030=#1;slide:#1031=7;date:#1032=2027-03-04;ok", "--png", png});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string error;
  auto picture = qv::raster::ReadPng(png, &error);
  ASSERT_TRUE(picture) << error;
  auto inkIn = [&picture](int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) count += picture->Get(x, y) == 0x000000u;
    return count;
  };
  const std::uint32_t face = 0xD4D0C8, white = 0xFFFFFF;  // the button face; the window and bevel highlight
  // The list view (12,13 336x91) lays out inside its 2-pixel edge, rows 17 high under a header as high:
  // row 1, selected while the trackbar has the focus, shows in the button face (LVS_SHOWSELALWAYS).
  EXPECT_EQ(picture->Get(99, 13 + 2 + 17 + 1), white);          // row 0
  EXPECT_EQ(picture->Get(99, 13 + 2 + 2 * 17 + 1), face);       // row 1
  EXPECT_GT(inkIn(14, 13 + 2 + 17, 100, 13 + 2 + 2 * 17), 20);  // "Tray 1"
  // The trackbar (12,114 180x26) has its thumb at position 7 of 0 to 10: 8 + 7 x 164 / 10 pixels in,
  // raised from 2 pixels below its top.
  EXPECT_EQ(picture->Get(12 + 123 - 5, 114 + 2), white);
  EXPECT_EQ(picture->Get(12 + 20, 114 + 2), face);
  // The owner-drawn combo box (12,150) shows "Tray 1" as the dialog's procedure drew it; the date
  // picker (204,114) its date.
  EXPECT_GT(inkIn(15, 153, 150, 171), 20);
  EXPECT_GT(inkIn(207, 117, 330, 134), 20);
}

TEST_F(UserCliTest, LaterControlsStepsReachTheirControlsAsWindowsInputWould) {
  struct Case {
    std::string steps;
    std::vector<std::string> notes;  // in this order among the notifications
  };
  const Case cases[] = {
      {"slide:#1031=12", {"  WM_HSCROLL TB_THUMBTRACK 1031 pos 10", "  WM_HSCROLL TB_ENDTRACK 1031"}},
      {"key:#1034=Alt+D",
       {"  WM_SYSKEYDOWN 1034 VK_MENU bit29", "  WM_SYSKEYDOWN 1034 0x44 bit29", "  WM_SYSKEYUP 1034 0x44 bit29",
        "  WM_KEYUP 1034 VK_MENU"}},
      {"key:#1034=F1", {"  WM_KEYDOWN 1034 VK_F1", "  WM_KEYUP 1034 VK_F1"}},
      {"drop:#1033",
       {"  CBN_DROPDOWN 1033", "  WM_DRAWITEM 1033 item 0 ODA_DRAWENTIRE ODS_SELECTED",
        "  WM_DRAWITEM 1033 item 1 ODA_DRAWENTIRE", "  WM_DRAWITEM 1033 item 2 ODA_DRAWENTIRE"}},
  };
  for (const Case& c : cases) {
    auto result = Run({"user", "dialog", "qvres.dll", "103", "--do", c.steps + ";cancel", "--dump"});
    ASSERT_EQ(result.status, 0) << c.steps << result.err;
    auto lines = Lines(result.out);
    auto at = lines.begin();
    for (const std::string& note : c.notes) {
      at = std::find(at, lines.end(), note);
      EXPECT_NE(at, lines.end()) << c.steps << ": " << note << "\n" << result.out;
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  WM_MEASUREITEM 1033 item 0"), 1) << c.steps;
  }
  auto result = Run({"user", "dialog", "qvres.dll", "103", "--do", "slide:#1031=12;cancel", "--dump"});
  EXPECT_NE(result.out.find("pos 10 range 0-10"), std::string::npos) << result.out;
}

TEST_F(UserCliTest, MenuTracksThePopupAndPrintsWhatTheOwnerHeardAndTheAnswer) {
  const std::vector<std::string> menu = {"user", "menu", "101:Copy", "102:Paste:grayed", "-", "103:Options>",
                                         "201:Sub1", "<"};
  struct Case {
    std::vector<std::string> extra;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      {{"--choose", "Options/Sub1"}, {"messages:", "  WM_INITMENUPOPUP 0", "  WM_INITMENUPOPUP 3", "answer 201"}},
      {{"--choose", "102"}, {"messages:", "  WM_INITMENUPOPUP 0", "answer 0"}},
      {{"--choose", "201", "--no-returncmd"},
       {"messages:", "  WM_INITMENUPOPUP 0", "  WM_INITMENUPOPUP 3", "  WM_COMMAND 201", "answer 1"}},
      {{"--choose", "201", "--nonotify"}, {"messages:", "answer 201"}},
      {{}, {"messages:", "  WM_INITMENUPOPUP 0", "answer 0"}},  // no answer queued: dismissed
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = menu;
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto result = Run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Lines(result.out), c.out) << (c.extra.empty() ? "" : c.extra[1]);
  }
  // The knob's answers are taken when --choose is not given.
  ASSERT_EQ(Run({"machine", "set", "script.menu=copy;none"}).status, 0);
  EXPECT_EQ(Lines(Run(menu).out).back(), "answer 101");
  EXPECT_EQ(machine().Knob("script.menu").value_or(""), "none");
}

TEST_F(UserCliTest, ComdlgPrintsTheResultRecordOfEachDialog) {
  std::filesystem::create_directories(machine().DriveC() / "Qv");
  std::ofstream(machine().DriveC() / "Qv" / "settings.qvs") << "x";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      {{"color", "--answer", "255,0,0"}, {"result 1", "rgb 0x000000FF"}},
      {{"font", "--answer", "Arial,12,bold"},
       {"result 1", "face Arial", "height -16", "weight 700", "italic 0", "point size 120"}},
      {{"open", "--flags", "1000", "--filter", "Settings|*.qvs|All|*.*", "--answer", "C:\\Qv\\settings.qvs"},
       {"result 1", "file C:\\Qv\\settings.qvs", "title settings.qvs", "offset 6", "extension 15", "filter index 1"}},
      {{"open", "--flags", "0x1000", "--answer", "C:\\Qv\\missing.qvs"},
       {"refused C:\\Qv\\missing.qvs (the file does not exist)", "result 0", "error 0x0"}},
      {{"save", "--initial-dir", "C:\\Qv", "--answer", "new.qvs"},
       {"result 1", "file C:\\Qv\\new.qvs", "title new.qvs", "offset 6", "extension 10"}},
      {{"font", "--answer", "cancel"}, {"result 0", "error 0x0"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"user", "comdlg"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = Run(args);
    ASSERT_EQ(result.status, 0) << c.args[0] << result.err;
    EXPECT_EQ(Lines(result.out), c.out) << c.args[0];
  }
  // The refusal stays recorded for `calls list`.
  ASSERT_EQ(Run({"user", "comdlg", "open", "--flags", "1000", "--answer", "C:\\Qv\\missing.qvs"}).status, 0);
  auto calls = Run({"calls", "list"});
  EXPECT_NE(calls.out.find("FileDialogRefused"), std::string::npos) << calls.out;
}

TEST_F(UserCliTest, AnAnswerGivenToOneCommandNeverAnswersALaterOne) {
  // The font dialog fails before it takes its answer (no printer DC); a dialog's menu step finds no popup.
  ASSERT_EQ(Run({"machine", "set", "script.choosefont=cancel"}).status, 0);
  for (int run = 0; run < 2; ++run) {
    auto font = Run({"user", "comdlg", "font", "--flags", "2", "--answer", "Arial,12"});
    ASSERT_EQ(font.status, 0) << font.err;
    EXPECT_EQ(Lines(font.out), (std::vector<std::string>{"result 0", "error 0x2001"}));
  }
  EXPECT_EQ(machine().Knob("script.choosefont").value_or(""), "cancel");
  auto dialog = Run({"user", "dialog", "qvres.dll", "103", "--do", "menu:none;ok"});
  ASSERT_EQ(dialog.status, 0) << dialog.err;
  EXPECT_FALSE(machine().Knob("script.menu").has_value());
  EXPECT_EQ(Lines(Run({"user", "menu", "101:Copy", "--choose", "101"}).out).back(), "answer 101");
  EXPECT_EQ(Lines(Run({"user", "menu", "101:Copy"}).out).back(), "answer 0");
}

TEST_F(UserCliTest, MenuAndComdlgBadInputIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"user", "menu", "101:Copy", "103:Options>"}, "a submenu is not closed"},
      {{"user", "menu", "101:Copy", "<"}, "closes no submenu"},
      {{"user", "menu", "Copy"}, "an item is ID:TEXT"},
      {{"user", "menu", "101:Copy:bold"}, "checked, grayed or disabled"},
      {{"user", "menu", "101:Copy", "--choose", "1;2"}, "--choose takes one answer"},
      {{"user", "comdlg", "print"}, "open, save, color or font"},
      {{"user", "comdlg", "color", "--answer", "300,0,0"}, "bad answer \"300,0,0\""},
      {{"user", "comdlg", "font", "--answer", "Arial"}, "bad answer \"Arial\""},
      {{"user", "comdlg", "open", "--flags", "xyz"}, "--flags takes a hexadecimal number"},
  };
  for (const Case& c : cases) {
    auto result = Run(c.args);
    EXPECT_NE(result.status, 0) << c.args[2];
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
  }
  EXPECT_FALSE(machine().Knob("script.choosecolor").has_value());
}

}  // namespace
