// qvhost render fonts, render fontsub and render faxcover over the installed sample printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

class RenderFontsCliTest : public qvhost::test::SamplePrinterCliTest {};

TEST_F(RenderFontsCliTest, TheSamplesDeviceFontsThroughTheHost) {
  auto result = Run({"render", "fonts", "QV Office MFP C4500"});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const char* line :
       {"device-fonts 3 available 3 devinfo-cfonts 0\n",
        "  GDI is offered none of them: attribute 292 is 1 (text is sent as graphics)\n",
        // No font size in the sample's description: the built-in 10 points at 600 dpi.
        "default-font \"QV Sans\" height -83 charset 0 pitch-and-family 0x22\n",
        "ansi-var-font \"Helvetica\" pitch-and-family 34\n",
        "face 1 id 1 \"QV Sans\" family \"QV Sans\" available yes\n",
        "  charset 0 pitch-and-family 0x22 weight 400 flInfo 0x00082010 ascender 800 descender 200 kerning-pairs 4\n",
        "  widths ' ' 278 '0' 556 'A' 667 'W' 944 'i' 222 default 278\n",
        "  charset 128 pitch-and-family 0x31 weight 400 flInfo 0x10482010 ascender 880 descender 120 kerning-pairs 0\n"})
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
}

TEST_F(RenderFontsCliTest, TheCoverSheetItemsOfADestination) {
  auto result = Run({"render", "faxcover", "QV Office MFP C4500", "--dest", "2"});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const char* line : {"destination 2 \"Branch\" items 22\n", "item 2 x 1221 y 518 size 100 font 1 \"2026-12-12\"\n",
                           "item 9 x 680 y 864 size 120 font 1 \"Dept. Branch\"\n"})
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  auto own = Run({"render", "faxcover", "QV Office MFP C4500", "--dest", "0", "--own-dest"});
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_NE(own.out.find("\"My own fax\""), std::string::npos) << own.out;
  EXPECT_EQ(own.out.find("\"555-0123\""), std::string::npos) << own.out;
}

// The sample's own table (written when the printer is added) names the device data's fonts, so it
// chooses; whether a job takes the choice is the route its two settings give attributes 17 and 292.
// A printer-data table naming another font is taken the same way.
TEST_F(RenderFontsCliTest, TheSubstituteOfATrueTypeFace) {
  auto result = Run({"render", "fontsub", "QV Office MFP C4500", "Courier New", "--pitch", "fixed", "--family", "0x30"});
  ASSERT_EQ(result.status, 0) << result.err;
  // By default the table's choice is shown, and the job keeps the TrueType font.
  EXPECT_EQ(result.out,
            "route none (attribute 17 is 1, 292 is 1)\n"
            "path table\n"
            "font 0 \"QV Sans\" table 0 charset-class 0 weight-slant 0\n"
            "font 1 \"QV Mono\" table 2 charset-class 18 weight-slant 115\n"
            "font 2 \"QV Gothic\" table 0 charset-class 0 weight-slant 0\n"
            "none 1 (the job prints the TrueType font itself)\n");
  // Times has no font of its own in the device data: the table only gives none, the closest match
  // then decides by the scoring.
  const struct {
    const char* choice;
    const char* face;
    const char* route;
    const char* path;
    const char* answer;
  } routes[] = {
      {"Table", "Arial", "route table (attribute 17 is 3, 292 is 2)\n", "path table\n", "chosen 0 \"QV Sans\"\n"},
      {"Table", "Courier New", "route table (attribute 17 is 3, 292 is 2)\n", "path table\n", "chosen 1 \"QV Mono\"\n"},
      {"Table", "Times New Roman", "route table (attribute 17 is 3, 292 is 2)\n", "path table\n", "none 1\n"},
      {"TableThenClosest", "Times New Roman", "route table-then-scoring (attribute 17 is 3, 292 is 0)\n",
       "path scoring\n", "chosen 0 \"QV Sans\"\n"},
  };
  for (const auto& r : routes) {
    ASSERT_EQ(Run({"settings", "set", "QV Office MFP C4500", "TrueTypeFontOutput=Substitute",
                   std::string("DeviceFontChoice=") + r.choice}).status, 0);
    result = Run({"render", "fontsub", "QV Office MFP C4500", r.face});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind(std::string(r.route) + r.path, 0), 0u) << r.face << "\n" << result.out;
    EXPECT_EQ(result.out.substr(result.out.rfind('\n', result.out.size() - 2) + 1), r.answer) << result.out;
  }
  const std::u16string table(u"Courier New\0QV Gothic\0\0", 24);
  std::string hex;
  for (char16_t c : table)
    for (int b : {c & 0xFF, c >> 8}) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
  ASSERT_EQ(Run({"printer", "data", "set", "QV Office MFP C4500", "PrinterDriverData", "FontSubTable", hex, "--type",
                 "REG_BINARY"}).status, 0);
  ASSERT_EQ(Run({"printer", "data", "set", "QV Office MFP C4500", "PrinterDriverData", "FontSubTableSize", "48",
                 "--type", "REG_DWORD"}).status, 0);
  result = Run({"render", "fontsub", "QV Office MFP C4500", "courier new", "--charset", "128"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("path table\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("font 2 \"QV Gothic\" table 2 charset-class 18 weight-slant 115\n"), std::string::npos)
      << result.out;
  // A face longer than any face name is refused.
  result = Run({"render", "fontsub", "QV Office MFP C4500", std::string(40, 'x')});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("at most 31"), std::string::npos) << result.err;
}

TEST_F(RenderFontsCliTest, ABadDestinationOrPrinterIsAClearError) {
  auto result = Run({"render", "faxcover", "QV Office MFP C4500", "--dest", "3"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("no destination 3"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  result = Run({"render", "fonts", "No Such Printer"});
  EXPECT_NE(result.status, 0);
  EXPECT_FALSE(result.err.empty());
}

}  // namespace
