// The Layout/Watermark and Graphics tabs of the installed sample printer, as a user reaches them in
// the printing preferences: the watermark menu and summary, the layout preview's picture, the
// graphics controls that follow the colour mode, and the texts the tabs show from the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/tests/picture_files.h"
#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;

constexpr const char* kPrinter = "QV Office MFP C4500";

class LayoutWatermarkCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // The control records of one page ("controls:" lines starting with the page's layout name).
  static std::vector<std::string> Records(const std::string& out, const std::string& page) {
    std::vector<std::string> records;
    for (const auto& line : Lines(out))
      if (line.rfind("  " + page + " ", 0) == 0) records.push_back(line);
    return records;
  }
  static std::string Record(const std::string& out, const std::string& page, const std::string& item) {
    for (const auto& line : Records(out, page))
      if (line.rfind("  " + page + " " + item + " ", 0) == 0) return line;
    return "";
  }
  // The message boxes shown since the last call, as "TEXT<TAB>TITLE".
  std::vector<std::string> TakeMessageBoxes() {
    std::vector<std::string> boxes;
    for (const auto& line : Lines(Run({"calls", "list"}).out))
      if (line.rfind("MessageBoxW\t", 0) == 0) {
        // MessageBoxW<TAB>flags<TAB>answer<TAB>result<TAB>text<TAB>title
        std::size_t at = 0;
        for (int field = 0; field < 4 && at != std::string::npos; ++field) at = line.find('\t', at + 1);
        boxes.push_back(at == std::string::npos ? line : line.substr(at + 1));
      }
    Run({"calls", "clear"});
    return boxes;
  }
};

constexpr const char* kLayout = "TAB_T006_LayoutWatermark";
constexpr const char* kGraphics = "TAB_T005_Graphics";

TEST_F(LayoutWatermarkCliTest, ChoosingAWatermarkShowsItsNameAndThePreviewFollowsTheOrientation) {
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:Layout/Watermark;menu:Draft;click:#1232;ok", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  // Both tabs come after Finishing, with the titles of the library.
  const std::size_t finishing = sheet.out.find("template=qvres.dll:112 title=Finishing");
  const std::size_t layout = sheet.out.find("template=qvres.dll:142 title=Layout/Watermark");
  const std::size_t graphics = sheet.out.find("template=qvres.dll:143 title=Graphics");
  ASSERT_NE(graphics, std::string::npos) << sheet.out;
  EXPECT_LT(finishing, layout);
  EXPECT_LT(layout, graphics);

  EXPECT_EQ(Record(sheet.out, kLayout, "EDT_T006_Watermark").rfind(
                "  TAB_T006_LayoutWatermark EDT_T006_Watermark CEditBox_WatermarkSummary Watermark #1230: 1230 Edit "
                "\"Draft\" ",
                0),
            0u)
      << sheet.out;
  const std::string picture = Record(sheet.out, kLayout, "BMP_T006_BookletFinishingBitmap");
  EXPECT_EQ(picture.rfind("  TAB_T006_LayoutWatermark BMP_T006_BookletFinishingBitmap CBitmapCtrl_NupBooklet PageLayout "
                          "#1245: 1245 Static ",
                          0),
            0u)
      << sheet.out;
  EXPECT_TRUE(picture.ends_with(" bitmaps 40512")) << picture;
  // The layout buttons offer "None" and "Poster", never "Booklet".
  EXPECT_NE(Record(sheet.out, kLayout, "RBN_T006_PageLayout_None").find("1233 Button \"None\""), std::string::npos);
  EXPECT_NE(Record(sheet.out, kLayout, "RBN_T006_PageLayout_Poster").find("1234 Button \"Poster\""), std::string::npos);
  EXPECT_EQ(sheet.out.find("Button \"Booklet\""), std::string::npos) << sheet.out;
  // The menu: no watermark, the five predefined ones, then the three actions (no watermark chosen:
  // nothing to delete).
  EXPECT_NE(sheet.out.find("  menu 1: chose 4 \"Draft\"\n    2 None [checked]\n    3 Confidential\n    4 Draft\n"
                           "    5 Copy\n    6 Date\n    7 Logo\n    -\n    9 &New...\n    10 &Edit...\n"
                           "    11 &Delete [greyed]\n"),
            std::string::npos)
      << sheet.out;

  auto shown = Run({"watermark", "show", kPrinter});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(Lines(shown.out).at(0), "name \"Draft\"");

  // A predefined watermark cannot be deleted; the picture turns with the paper.
  ASSERT_EQ(Run({"model", "set", kPrinter, "Orientation=Landscape"}).status, 0);
  auto again = Run({"ui", "sheet", kPrinter, "--do", "page:Layout/Watermark;menu:none;click:#1232;cancel", "--controls"});
  ASSERT_EQ(again.status, 0) << again.err << again.out;
  EXPECT_NE(again.out.find("    4 Draft [checked]\n"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("    11 &Delete [greyed]\n"), std::string::npos) << again.out;
  EXPECT_TRUE(Record(again.out, kLayout, "BMP_T006_BookletFinishingBitmap").ends_with(" bitmaps 40514")) << again.out;
}

// The preview draws the sheet the settings make: with four pages per sheet, a page in each quarter
// of the sheet, the first one (its number in red) where the page order starts.
TEST_F(LayoutWatermarkCliTest, LayoutPreviewDrawsThePagesOnTheSheetInTheirOrder) {
  ASSERT_EQ(Run({"model", "set", kPrinter, "MultipleUp=4Up"}).status, 0);
  const struct {
    const char* order;
    bool firstOnRight;
  } cases[] = {{"Regular_Horz", false}, {"Converse_Horz", true}};
  for (const auto& c : cases) {
    ASSERT_EQ(Run({"model", "set", kPrinter, std::string("ImageOrder=") + c.order}).status, 0);
    qv::test::TempDir pictures;
    auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:Layout/Watermark;cancel", "--png",
                      pictures.Path().string()});
    ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
    const auto page = qvhost::test::ReadPng(pictures.Path() / "TAB_T006_LayoutWatermark.png");
    ASSERT_GT(page.width, 0) << c.order;
    // The picture control's box on the page (item 1245); the sheet is its black-edged part.
    constexpr int kLeft = 192, kTop = 224, kRight = 237, kBottom = 257;
    int sheetLeft = kRight, sheetTop = kBottom, sheetRight = kLeft, sheetBottom = kTop;
    const auto is = [&](int x, int y, std::vector<int> colour) { return page.At(x, y) == colour; };
    for (int y = kTop; y < kBottom; ++y)
      for (int x = kLeft; x < kRight; ++x)
        if (is(x, y, {0, 0, 0})) {
          sheetLeft = std::min(sheetLeft, x), sheetRight = std::max(sheetRight, x);
          sheetTop = std::min(sheetTop, y), sheetBottom = std::max(sheetBottom, y);
        }
    ASSERT_GT(sheetRight - sheetLeft, 8) << c.order;
    ASSERT_GT(sheetBottom - sheetTop, 8) << c.order;
    const int midX = (sheetLeft + sheetRight) / 2, midY = (sheetTop + sheetBottom) / 2;
    // Text lines in every quarter, and red only in the first page's quarter.
    for (int quarter = 0; quarter < 4; ++quarter) {
      const bool right = quarter % 2 == 1, bottom = quarter / 2 == 1;
      int printed = 0, red = 0;
      for (int y = bottom ? midY + 1 : sheetTop; y <= (bottom ? sheetBottom : midY); ++y)
        for (int x = right ? midX + 1 : sheetLeft; x <= (right ? sheetRight : midX); ++x) {
          printed += is(x, y, {0, 90, 220}) || is(x, y, {128, 128, 128});  // colour or grey text lines
          red += is(x, y, {200, 0, 0});
        }
      EXPECT_GT(printed, 0) << c.order << " quarter " << quarter;
      EXPECT_EQ(red > 0, !bottom && right == c.firstOnRight) << c.order << " quarter " << quarter;
    }
  }
}

// The layout buttons have no "Booklet": with the booklet on, leaving the tab by OK writes it, and a
// chosen button is kept once the booklet is off.
TEST_F(LayoutWatermarkCliTest, TheBookletReachesThePageLayoutWhenTheTabIsLeft) {
  const auto pageLayout = [this] {
    auto shown = Run({"model", "show", kPrinter});
    const std::size_t at = shown.out.find("feature PageLayout\t");
    return at == std::string::npos ? shown.out : shown.out.substr(at, shown.out.find('\n', at) - at);
  };
  ASSERT_EQ(Run({"model", "set", kPrinter, "BookletLayout=On"}).status, 0);
  auto on = Run({"ui", "sheet", kPrinter, "--do", "page:Layout/Watermark;ok"});
  ASSERT_EQ(on.status, 0) << on.err << on.out;
  EXPECT_NE(pageLayout().find("\tcurrent=Booklet\t"), std::string::npos) << pageLayout();

  ASSERT_EQ(Run({"model", "set", kPrinter, "BookletLayout=Off"}).status, 0);
  auto poster = Run({"ui", "sheet", kPrinter, "--do", "page:Layout/Watermark;click:#1234;ok"});
  ASSERT_EQ(poster.status, 0) << poster.err << poster.out;
  EXPECT_NE(pageLayout().find("\tcurrent=Poster\t"), std::string::npos) << pageLayout();
}

TEST_F(LayoutWatermarkCliTest, GraphicsTabKeepsABadZoomAndItsListFollowsTheColourMode) {
  Run({"calls", "clear"});
  auto typed = Run({"ui", "sheet", kPrinter, "--do", "page:Graphics;type:#1252=abc;page:1;cancel", "--controls"});
  EXPECT_EQ(typed.status, 2) << typed.out;
  EXPECT_NE(typed.out.find("  page:1 failed"), std::string::npos) << typed.out;
  EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{"Enter a value from 25 to 400 for Zoom.\tValue Out of Range"});
  // "General" hides the colour-correction list; the toner-save caption shows with its check box.
  EXPECT_NE(Record(typed.out, kGraphics, "LST_T009_RGBColorCorrection").find(" hidden disabled "), std::string::npos)
      << typed.out;
  const std::string caption = Record(typed.out, kGraphics, "TXT_T005_TonerSave");
  EXPECT_NE(caption.find("CStaticText TonerSaveTitle #1251: 1251 Static \"Save toner when printing drafts\""),
            std::string::npos)
      << typed.out;
  EXPECT_EQ(caption.find("hidden"), std::string::npos) << caption;
  // A colour other than "Auto" has the grey picture.
  EXPECT_TRUE(Record(typed.out, kGraphics, "BMP_T009_ImageTypePreview").ends_with(" bitmaps 59029")) << typed.out;

  ASSERT_EQ(Run({"model", "set", kPrinter, "OutputColor=Auto", "GraphicsMode=Expert", "RGBColorCorrection=Saturation",
                 "ImageQuality=HighResolution"})
                .status,
            0);
  auto expert = Run({"ui", "sheet", kPrinter, "--do", "page:Graphics;cancel", "--controls"});
  ASSERT_EQ(expert.status, 0) << expert.err << expert.out;
  EXPECT_EQ(Record(expert.out, kGraphics, "LST_T009_RGBColorCorrection").find("hidden"), std::string::npos)
      << expert.out;
  EXPECT_TRUE(Record(expert.out, kGraphics, "BMP_T009_ImageTypePreview").ends_with(" bitmaps 59048")) << expert.out;
}

// New opens the editor; what it leaves in the settings joins the user's list at the next activation,
// with the library's wording of the message.
TEST_F(LayoutWatermarkCliTest, ANewWatermarkFromTheMenuJoinsTheUsersList) {
  auto made = Run({"ui", "sheet", kPrinter, "--do", "page:Layout/Watermark;menu:New...;click:#1232;ok", "--dialog",
                   "type:#41002=Mine;type:#41004=HELLO;ok"});
  ASSERT_EQ(made.status, 0) << made.err << made.out;
  EXPECT_NE(made.out.find("  menu 1: chose 9 \"New...\"\n"), std::string::npos) << made.out;
  auto shown = Run({"watermark", "show", kPrinter});
  EXPECT_EQ(Lines(shown.out).at(0), "name \"Mine\"") << shown.out;

  // The editor's OK stored it in the user's list: the tab finds it there and has nothing to add.
  auto listed = Run({"watermark", "list", kPrinter});
  EXPECT_NE(listed.out.find("user \"Mine\" order 0\n"), std::string::npos) << listed.out;
  Run({"calls", "clear"});
  auto activated = Run({"ui", "sheet", kPrinter, "--do", "page:Layout/Watermark;ok"});
  ASSERT_EQ(activated.status, 0) << activated.err << activated.out;
  EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{});
}

TEST_F(LayoutWatermarkCliTest, TheLibraryHoldsTheTabsTexts) {
  auto run = Run({"res", "strings", "C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvres.dll"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  for (const char* line : {"1266\tLayout/Watermark", "1267\tGraphics", "4061\tWatermark Changed",
                           "4062\tThe watermark settings differ from the stored watermark. Click OK to store them in it, "
                           "or Cancel to restore the stored watermark.",
                           "4065\tWatermark Not Added",
                           "4066\tThe watermark of these settings is not in the list, and the list is full. The "
                           "watermark settings have been reset.",
                           "13423\tLeft to Right", "13424\tRight to Left", "21089\tNew Watermark", "21091\tWATERMARK"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

}  // namespace
