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

// The sample's own table names device-font texts ("QVCOR"), not font names, so it chooses nothing
// and the scoring decides; a printer-data table naming a font is taken (shown: the sample's
// attributes take no substitute when printing).
TEST_F(RenderFontsCliTest, TheSubstituteOfATrueTypeFace) {
  auto result = Run({"render", "fontsub", "QV Office MFP C4500", "Courier New", "--pitch", "fixed", "--family", "0x30"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The sample's attributes take no substitute: the scoring is shown, the job keeps the TrueType font.
  EXPECT_EQ(result.out,
            "route none (attribute 17 is 1, 292 is 1)\n"
            "path scoring\n"
            "font 0 \"QV Sans\" charset 16 names 17 pitch 17 family 17 weight-slant 17\n"
            "font 1 \"QV Mono\" charset 16 names 17 pitch 33 family 41 weight-slant 138\n"
            "font 2 \"QV Gothic\" charset 0 names 1 pitch 1 family 1 weight-slant 1\n"
            "none 1 (the job prints the TrueType font itself)\n");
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
