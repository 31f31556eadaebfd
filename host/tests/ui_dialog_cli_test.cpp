// qvhost ui dialog: one dialog of the layout opened over the installed sample printer's settings as
// the plug-in's callers open it, the user's steps, and what the dialog left changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/gdi/raster/png_file.h"

namespace {

constexpr const char* kPrinter = "QV Office MFP C4500";

class UiDialogCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // The text of the message boxes shown since the last call.
  std::vector<std::string> Messages() {
    std::vector<std::string> boxes;
    for (const auto& line : qvhost::test::Lines(Run({"calls", "list"}).out))
      if (line.rfind("MessageBoxW\t", 0) == 0) boxes.push_back(line);
    Run({"calls", "clear"});
    return boxes;
  }
};

TEST_F(UiDialogCliTest, TheUserDetailsDialogAsksForABillingIdAndItsPasscode) {
  ASSERT_EQ(Run({"model", "set", kPrinter, "MinDigitPasscode=6", "AccountIDSelection=UseAll",
                 "SelectAccountingID=None"})
                .status,
            0);
  Run({"calls", "clear"});
  const auto opened = Run({"ui", "dialog", kPrinter, "DLG_D030_EnterUserDetails", "--controls"});
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_NE(opened.out.find("  DLG_D030_EnterUserDetails BTN_D030_OK CButton_EnterUserDetailsOk EnterUserDetailsOK "
                            "#1: 1 Button \"OK\" "),
            std::string::npos)
      << opened.out;
  EXPECT_NE(opened.out.find("\"OK\" 249,146 75x23 disabled"), std::string::npos) << opened.out;
  EXPECT_NE(opened.out.find("answer 2\n"), std::string::npos) << opened.out;
  EXPECT_NE(opened.out.find("changed AccountSpecify \"JobOwner\" -> \"BillingID\"\n"), std::string::npos) << opened.out;
  EXPECT_NE(opened.out.find("put back by the cancel\n"), std::string::npos) << opened.out;

  const auto typed =
      Run({"ui", "dialog", kPrinter, "DLG_D030_EnterUserDetails", "--do", "type:#1218=4711;type:#1220=12;ok;type:#1220=123456;ok"});
  ASSERT_EQ(typed.status, 0) << typed.err;
  EXPECT_NE(typed.out.find("answer 1\nchanged BillingID_Popup \"\" -> \"4711\"\n"), std::string::npos) << typed.out;
  EXPECT_EQ(typed.out.find("put back"), std::string::npos) << typed.out;
  EXPECT_EQ(Messages().size(), 1u);

  // Nothing was saved: the next dialog opens over the stored settings again.
  const auto again = Run({"ui", "dialog", kPrinter, "DLG_D030_EnterUserDetails", "--do", "ok"});
  EXPECT_EQ(again.status, 2) << "OK is disabled without a billing id\n" << again.out;
}

// The About dialog reads the plug-in's own version resource: its product version and notice.
TEST_F(UiDialogCliTest, TheAboutDialogShowsThePluginsVersionAndNotice) {
  const auto opened = Run({"ui", "dialog", kPrinter, "DLG_D029_About", "--controls"});
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_NE(opened.out.find("\"QV Printer Driver\\nVersion 1.4.0.95 (language 1033, host 0) "
                            "for the QV Office MFP series\""),
            std::string::npos)
      << opened.out;
  EXPECT_NE(opened.out.find("\"\\n\\nCopyright (C) QV Office Systems. Sample driver for tests and demonstrations.\""),
            std::string::npos)
      << opened.out;
}

// OK with separators on and no page typed says so (message 68) and keeps the dialog open for a page
// number: the script's end has to cancel it. A list, or separators off, closes it.
TEST_F(UiDialogCliTest, TheSeparatorsDialogRefusesAnEmptyListOnlyWhileSeparatorsAreOn) {
  struct Case {
    const char* steps;
    bool refused;
  };
  const Case cases[] = {
      {"check:#1471=1;type:#1472=;ok", true},
      {"check:#1471=1;type:#1472=5,3;ok", false},
      {"check:#1471=0;type:#1472=;ok", false},
  };
  for (const Case& c : cases) {
    Run({"calls", "clear"});
    const auto run = Run({"ui", "dialog", kPrinter, "DLG_D008_SeparatorsCovers", "--do", c.steps});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> boxes = Messages();
    if (c.refused) {
      EXPECT_NE(run.out.find("  ok done\n  cancel done (script spent)\nanswer 2\n"), std::string::npos) << run.out;
      ASSERT_EQ(boxes.size(), 1u) << c.steps;
      EXPECT_NE(boxes[0].find("Type the page numbers after which a separator sheet goes"), std::string::npos)
          << boxes[0];
      EXPECT_NE(boxes[0].find("\tSeparator Pages"), std::string::npos) << boxes[0];
    } else {
      EXPECT_NE(run.out.find("  ok done\nanswer 1\n"), std::string::npos) << c.steps << "\n" << run.out;
      EXPECT_TRUE(boxes.empty()) << c.steps;
    }
  }
}

TEST_F(UiDialogCliTest, TheAccountingToolIsOfferedOnceItIsInstalled) {
  const auto without = Run({"ui", "dialog", kPrinter, "DLG_D001_Accounting", "--controls"});
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_EQ(without.out.find("\"Accounting Tool\""), std::string::npos) << without.out;
  EXPECT_NE(without.out.find("EDT_D001_JobOwnerName CEditBox_JobOwnerName_Init JobOwnerName_LoginName #1204: 1204 Edit "
                             "\"User\" "),
            std::string::npos)
      << without.out;
  ASSERT_EQ(Run({"machine", "tools", "install", "accounting"}).status, 0);
  const auto with = Run({"ui", "dialog", kPrinter, "DLG_D001_Accounting", "--controls"});
  EXPECT_NE(with.out.find("\"Accounting Tool\""), std::string::npos) << with.out;
}

TEST_F(UiDialogCliTest, ANameThatIsNoDialogIsRefused) {
  for (const char* name : {"TAB_T013_Basic", "DLG_D999_Missing"}) {
    const auto refused = Run({"ui", "dialog", kPrinter, name});
    EXPECT_EQ(refused.status, 2) << name;
    EXPECT_NE(refused.err.find(name), std::string::npos) << refused.err;
  }
}

TEST_F(UiDialogCliTest, ASettingThatCannotBeWrittenOpensNoDialog) {
  const struct {
    const char* set;
    const char* error;
  } cases[] = {
      {"NoSuch=1", "the setting \"NoSuch\" does not take \"1\""},
      {"PaperSize=Nope", "the setting \"PaperSize\" does not take \"Nope\""},
      {"Broken", "--set takes FEATURE=VALUE, not \"Broken\""},
      {"=x", "--set takes FEATURE=VALUE, not \"=x\""},
  };
  for (const auto& c : cases) {
    const auto refused = Run({"ui", "dialog", kPrinter, "DLG_D026_EditWatermark", "--set", c.set, "--do", "ok"});
    EXPECT_EQ(refused.status, 2) << c.set;
    EXPECT_NE(refused.err.find(c.error), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out.find("answer"), std::string::npos) << refused.out;
  }
}

struct Box {
  int left, top, right, bottom;
};

// The pixels of a picture qvhost wrote in a rectangle that `test` (of 0xRRGGBB) picks.
int CountPixels(const std::filesystem::path& png, Box box, const std::function<bool(std::uint32_t)>& test) {
  std::string error;
  auto picture = qv::raster::ReadPng(png.string(), &error);
  EXPECT_TRUE(picture) << png << ": " << error;
  if (!picture) return -1;
  int count = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) count += test(picture->Get(x, y)) ? 1 : 0;
  return count;
}

TEST_F(UiDialogCliTest, ANewWatermarkDraggedOnTheEditorPreviewIsStoredAndBothPreviewsShowIt) {
  ASSERT_EQ(Run({"machine", "set", "locale.LOCALE_IMEASURE=0"}).status, 0);
  const std::filesystem::path pictures = root_ / "pictures";
  const auto edited = Run({"ui", "dialog", kPrinter, "DLG_D026_EditWatermark", "--set", "IsNewWatermark=True", "--set",
                           "PaperSize=A4", "--do", "type:#41002=Stamp A;drag:#1289=109,130;ok", "--png",
                           pictures.string()});
  ASSERT_EQ(edited.status, 0) << edited.err << edited.out;
  EXPECT_NE(edited.out.find("  DLG_D026_EditWatermark.png\n"), std::string::npos) << edited.out;
  EXPECT_NE(edited.out.find("  drag:#1289=109,130 done\n"), std::string::npos) << edited.out;
  EXPECT_NE(edited.out.find("answer 1\n"), std::string::npos) << edited.out;
  // 9 pixels right of the centre of A4's preview are 10 mm.
  EXPECT_NE(edited.out.find("changed wmHorizontal \"0\" -> \"100\"\n"), std::string::npos) << edited.out;
  EXPECT_NE(edited.out.find("changed wmName \"\" -> \"Stamp A\"\n"), std::string::npos) << edited.out;
  EXPECT_NE(Run({"watermark", "list", kPrinter}).out.find("user \"Stamp A\" order 0\n"), std::string::npos);

  // The editor's preview (387,10 200x260; its page at 12,5 176x250) as the window showed it at OK: a white
  // page, and the box of the moved watermark in halftoned magenta (red = blue above green) on it only.
  const std::filesystem::path editor = pictures / "DLG_D026_EditWatermark.png";
  auto white = [](std::uint32_t c) { return c == 0xFFFFFFu; };
  auto magenta = [](std::uint32_t c) {
    const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    return r == b && r > g + 20;
  };
  const Box page{387 + 12, 10 + 5, 387 + 12 + 176, 10 + 5 + 250};
  EXPECT_GT(CountPixels(editor, page, white), 176 * 250 / 2);
  EXPECT_GT(CountPixels(editor, page, magenta), 20);
  EXPECT_EQ(CountPixels(editor, {0, 0, 387, 280}, magenta), 0);

  // The tab's list preview of A4 (219,13 150x200; its page at 8,5 134x190): framed, a shadow of three.
  ASSERT_EQ(Run({"model", "set", kPrinter, "PaperSize=A4"}).status, 0);
  const auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:Watermark/Form;cancel", "--png", pictures.string()});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  const std::filesystem::path tab = pictures / "TAB_T014_WatermarkForm.png";
  auto dark = [](std::uint32_t c) { return c == 0x404040u; };
  EXPECT_EQ(CountPixels(tab, {219 + 142, 13 + 100, 219 + 145, 13 + 101}, dark), 3);
  EXPECT_EQ(CountPixels(tab, {219 + 8, 13 + 100, 219 + 9, 13 + 101}, dark), 1);
  EXPECT_EQ(CountPixels(tab, {219 + 9, 13 + 10, 219 + 141, 13 + 190}, white), 132 * 180);
}

}  // namespace
