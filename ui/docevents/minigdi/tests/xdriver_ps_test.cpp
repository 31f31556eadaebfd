/*
 * Checks the PostScript text of CXDriverPS, and how both it and CXDriverPCL refuse bad input.
 * Drawing calls write through the driver into an attached spooler whose text is compared with
 * literal PostScript, while the static helpers for colours, paths and ASCII85 are called directly.
 * One test also has Ghostscript render the text and looks at pixels, so it needs gs installed. The
 * closing tests create their own drivers and spoolers to show that a refused operation leaves the
 * spooler as it was.
 */
#include "ui/docevents/minigdi/xdriver_ps.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/draw_objects.h"
#include "ui/docevents/minigdi/xdriver_pcl.h"
#include "ui/docevents/minigdi/xspooler.h"

namespace {

using Qvpf::CXDriverPS;
using Qvpf::XBrushInfo;
using Qvpf::XPathPoint;

class XDriverPsTest : public ::testing::Test {
 protected:
  XDriverPsTest() { driver_.SetSpooler(&spooler_); }
  std::string Text() const { return std::string(spooler_.View()); }
  Qvpf::CXSpooler spooler_;
  CXDriverPS driver_;
  Qvpf::XOutputContext context_;
  const int reserved_ = 0;
};

// The last type is 3, a line-to (2) plus the close flag (1), which gives the final "lineto
// closepath".
const std::vector<XPathPoint> kTriangle = {{600, 600, 6}, {1800, 600, 2}, {1200, 1800, 3}};

TEST_F(XDriverPsTest, AFilledClosedTriangleIsItsPathThenTheColourAndFillInAFreshMatrix) {
  const XBrushInfo red{0, RGB(255, 0, 0), -1};
  ASSERT_TRUE(driver_.FillPath(&context_, &reserved_, &kTriangle, &red));
  // PostScript fixes path points in device space as they are added, so the later initmatrix does
  // not move the triangle. Colour parts are left as divisions for the interpreter: 255 255 div is
  // 1.
  EXPECT_EQ(Text(),
            "newpath\r\n"
            "600 600 moveto 1800 600 lineto 1200 1800 lineto closepath\r\n"
            "gsave\r\ninitmatrix\r\n"
            "\r\n[/DeviceRGB] setcolorspace\r\n255 255 div 0 255 div 0 255 div setcolor\r\n"
            "fill\r\ngrestore\r\n");
}

TEST_F(XDriverPsTest, AStrokeSetsTheJoinColourAndWidthBeforeItsPath) {
  // A Bezier takes three points, so the types 4, 4, 5 yield one curveto with six numbers, and the
  // 5 adds the closepath.
  const std::vector<XPathPoint> curve = {{0, 0, 6}, {1, 2, 4}, {3, 4, 4}, {-5, 6, 5}};
  const XBrushInfo blue{0, RGB(0, 0, 255), -1};
  const Qvpf::XPenInfo pen{0, 4};
  ASSERT_TRUE(driver_.StrokePath(&context_, &reserved_, &curve, &blue, &pen));
  EXPECT_EQ(Text(),
            "1 setlinejoin\r\n\r\n[/DeviceRGB] setcolorspace\r\n0 255 div 0 255 div 255 255 div setcolor\r\n"
            "4 setlinewidth\r\nnewpath\r\n0 0 moveto 1 2 3 4 -5 6 curveto closepath\r\nstroke\r\n");
}

TEST_F(XDriverPsTest, HatchBrushesPaintAnEightByEightMaskInTheBrushColour) {
  // Each mask byte is a row of eight pixels, and a set bit is painted because imagemask is given
  // true. 11 and 88 set two bits of eight, AA and 55 four, EE and 77 six. Styles 3 and 9 both come
  // out solid.
  const struct {
    int style;
    const char* mask;
  } cases[] = {{0, "11 88 11 88 11 88 11 88"}, {1, "AA 55 AA 55 AA 55 AA 55"}, {2, "EE 77 EE 77 EE 77 EE 77"},
               {3, "FF FF FF FF FF FF FF FF"}, {9, "FF FF FF FF FF FF FF FF"}};
  for (const auto& c : cases) {
    const std::string text = CXDriverPS::ColorText(XBrushInfo{1, RGB(0, 128, 0), c.style});
    EXPECT_EQ(text,
              "/specialpattern {<</PatternType 1/PaintType 2/TilingType 3/BBox [0 0 8 8] /XStep 8/YStep 8 "
              "/PaintProc{ pop 8 8 true [ 1 0 0 1 0 0] {< " +
                  std::string(c.mask) +
                  " >} imagemask}\r\n>>matrix makepattern} def\r\n[/Pattern /DeviceRGB] setcolorspace\r\n"
                  "0 255 div 128 255 div 0 255 div specialpattern setcolor\r\n")
        << c.style;
  }
}

TEST_F(XDriverPsTest, EveryTwelfthElementEndsALine) {
  // The move-to counts as the first element, so line-to number i is element i + 1 and the breaks
  // fall after i = 11 and i = 23. The 25th element is followed by no line end.
  std::vector<XPathPoint> points{{0, 0, 6}};
  for (int i = 1; i <= 24; ++i) points.push_back({i, 0, 2});
  std::string expected = "newpath\r\n0 0 moveto ";
  for (int i = 1; i <= 24; ++i) {
    expected += std::to_string(i) + " 0 lineto ";
    if ((i + 1) % 12 == 0) expected += "\r\n";
  }
  EXPECT_EQ(CXDriverPS::PathText(points), expected);
  // Twelve line-tos alone: the line end comes after the twelfth.
  std::vector<XPathPoint> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back({i, i, 2});
  const std::string text = CXDriverPS::PathText(twelve);
  EXPECT_EQ(text.substr(text.size() - 15), "11 11 lineto \r\n");
  // The search starts at 9 to step over "newpath" and its own line end. Finding the next one at
  // the very end proves there is no earlier break. PathText accepts this list without a move-to,
  // while FillPath refuses such a list.
  EXPECT_EQ(text.find("\r\n", 9), text.size() - 2);
}

TEST_F(XDriverPsTest, Ascii85GroupsZerosAndShortEnds) {
  const struct {
    std::vector<BYTE> bytes;
    const char* text;
  } cases[] = {
      {{0, 0, 0}, "!!!!"},             // a last group of three zeros is never "z"
      {{0, 0, 0, 0}, "z"},
      {{0, 0, 0, 0, 0}, "z!!"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!"},
      {{'M', 'a', 'n', ' '}, "9jqo^"},
      {{'s', 'u'}, "F*."},
      {{}, ""},
  };
  // A short group of n bytes gives n + 1 characters. "su" is padded with zeros to 0x73750000,
  // whose first three base-85 digits are 37, 9 and 13; adding 33 to each gives "F*.". The "~>" end
  // mark is not part of this result, DrawBitmap's text has it after each row.
  for (const auto& c : cases) EXPECT_EQ(CXDriverPS::Ascii85(c.bytes.data(), c.bytes.size()), c.text);
}

TEST_F(XDriverPsTest, ABitmapIsWrittenTopRowFirstRightToLeftInRedGreenBlue) {
  // 2 x 2, bottom-up rows padded to 8 bytes: bottom (1,2,3)(4,5,6), top (7,8,9)(10,11,12) as BGR.
  BITMAPINFOHEADER header{40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0};
  // The 0xEE bytes are row padding. They must not reach the output, where a row is 2 x 3 = 6
  // bytes.
  const BYTE pixels[16] = {3, 2, 1, 6, 5, 4, 0xEE, 0xEE, 9, 8, 7, 12, 11, 10, 0xEE, 0xEE};
  const RECT target{100, 200, 300, 500};
  ASSERT_TRUE(driver_.DrawBitmap(&context_, &reserved_, &target, &header, pixels, 0, 0));
  // Top row 10 11 12 7 8 9, bottom row 4 5 6 1 2 3.
  const std::string rows = "$4@7I#RL~>\"9eu1!Wr~>";  // the rows above in ASCII85
  // Each row is its own ASCII85 run with its own "~>", since loadimage opens a new decode filter
  // for each 6-byte string. The target is 200 wide and 300 high; starting at its right edge, 300,
  // with an x scale of -200 undoes the right-to-left pixel order.
  EXPECT_EQ(Text(),
            "%%DrawWatermark\r\ngsave\r\n/wmstrarray 2 array def\r\n/loadimage { 0 1 2 1 sub { /imageline exch def\r\n"
            "wmstrarray imageline\r\ncurrentfile /ASCII85Decode filter 6  string readstring pop put } for } bind def\r\n"
            "loadimage\r\n" +
                rows +
                "\r\n/line 0 def /imagedata { line 2 lt { wmstrarray line get line 1 add /line exch def } { () } "
                "ifelse } bind def\r\n/DeviceRGB setcolorspace\r\n300 200 translate -200 300 scale\r\n"
                "/imageHeight 2 def\r\n/imageWidth 2 def\r\n/WMBmpDict 12 dict def\r\nWMBmpDict begin\r\n"
                "/ImageType 1 def\r\n/Height imageHeight def\r\n/Width imageWidth def\r\n"
                "/ImageMatrix [Width 0 0 Height 0 0] def\r\n/MultipleDataSources false def\r\n"
                "/DataSource { imagedata } cvx def\r\n/BitsPerComponent 8 def\r\n/Decode [0 1 0 1 0 1] def\r\n"
                "/Interpolate false def\r\nend\r\nWMBmpDict image grestore\r\n");
}

TEST_F(XDriverPsTest, AOneByOneBlackBitmapRowIsFourExclamationMarks) {
  BITMAPINFOHEADER header{40, 1, 1, 1, 24, 0, 4, 0, 0, 0, 0};
  // Only the three pixel bytes may be encoded. With the padding byte included, the group would be
  // four zeros and come out as "z".
  const BYTE pixels[4] = {0, 0, 0, 0};
  const RECT target{0, 0, 1, 1};
  ASSERT_TRUE(driver_.DrawBitmap(&context_, &reserved_, &target, &header, pixels, 0, 0));
  EXPECT_NE(Text().find("loadimage\r\n!!!!~>\r\n/line 0 def"), std::string::npos);
}

TEST_F(XDriverPsTest, RefusedInputWritesNothing) {
  const XBrushInfo red{0, RGB(255, 0, 0), -1};
  const std::vector<XPathPoint> none;
  // Differs from the accepted 1 x 1 bitmap only in its 32 bits per pixel.
  BITMAPINFOHEADER header{40, 1, 1, 1, 32, 0, 4, 0, 0, 0, 0};
  const BYTE pixels[4] = {};
  const RECT target{0, 0, 1, 1};
  EXPECT_FALSE(driver_.FillPath(&context_, &reserved_, &none, &red));
  EXPECT_FALSE(driver_.StrokePath(&context_, &reserved_, &none, &red, nullptr));
  EXPECT_FALSE(driver_.FillPath(&context_, &reserved_, nullptr, &red));
  EXPECT_FALSE(driver_.DrawBitmap(&context_, &reserved_, &target, &header, pixels, 0, 0));  // 32 bits
  EXPECT_EQ(Text(), "");
}

TEST_F(XDriverPsTest, TheResolutionIsThePrintQualityWhenItCountsDots) {
  DEVMODEW devmode{};
  // The context holds the address of devmode, so the quality set in each round reaches the driver
  // without building a new context. In a DEVMODE a positive quality is dots per inch, and the
  // negative ones are named levels such as draft.
  Qvpf::XOutputContext context{nullptr, &devmode, nullptr};
  const struct {
    SHORT quality;
    bool known;
  } cases[] = {{600, true}, {300, true}, {0, false}, {-1, false}, {-4, false}};
  for (const auto& c : cases) {
    devmode.dmPrintQuality = c.quality;
    int x = 0, y = 0;
    EXPECT_EQ(driver_.GetResolution(&context, &x, &y), c.known) << c.quality;
    // One comparison covers both axes: for 600 by 600 each side is 6000600, and a differing x or y
    // would change the left side.
    if (c.known) { EXPECT_EQ(x * 10000 + y, c.quality * 10001); }
  }
  int x = 0, y = 0;
  EXPECT_FALSE(driver_.GetResolution(&context_, &x, &y));  // no DEVMODE
}

// Ghostscript's picture of `ps` at 72 dpi on a page of `width` x `height` points, as red, green,
// blue rows from the top; empty when gs failed (its messages in *log).
std::vector<std::uint8_t> RenderWithGhostscript(const std::string& ps, int width, int height, std::string* log) {
  // Named after the running test, so different tests do not share files. It is removed below,
  // which lets one test render several times.
  const auto dir = std::filesystem::temp_directory_path() /
                   (std::string("qv-ps-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  // The temporary stream is closed at the end of this statement, so the file is complete before gs
  // starts. Binary mode keeps the line ends as the driver wrote them.
  std::ofstream(dir / "in.ps", std::ios::binary) << ps;
  // At 72 dpi one point is one pixel, so the -g size in pixels equals the page size in points.
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -g" + std::to_string(width) +
                              "x" + std::to_string(height) + " -sOutputFile=" + (dir / "out.ppm").string() + " " +
                              (dir / "in.ps").string() + " > " + (dir / "log").string() + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream logFile(dir / "log");
  log->assign(std::istreambuf_iterator<char>(logFile), {});
  std::ifstream in(dir / "out.ppm", std::ios::binary);
  std::string ppm((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove_all(dir);
  // "P6", width, height, 255, each after white space or "#" comment lines, then one space and the pixels.
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (fields.size() < 4 && at < ppm.size()) {
    if (ppm[at] == '#') {
      at = ppm.find('\n', at);
      if (at == std::string::npos) return {};
    } else if (!std::isspace(static_cast<unsigned char>(ppm[at]))) {
      const std::size_t end = ppm.find_first_of(" \t\r\n", at);
      if (end == std::string::npos) return {};
      fields.push_back(ppm.substr(at, end - at));
      at = end;
      // Leaves `at` on the white space that ended the field, which matters after the fourth one.
      continue;
    }
    ++at;
  }
  // Steps over just one white space byte, because a pixel byte may itself have the value of a
  // space or line end.
  ++at;
  const std::vector<std::string> expected{"P6", std::to_string(width), std::to_string(height), "255"};
  // The bounds test comes before the iterator arithmetic below. The number of pixel bytes is not
  // checked here, so callers compare the size themselves.
  if (status != 0 || fields != expected || at > ppm.size()) return {};
  return std::vector<std::uint8_t>(ppm.begin() + static_cast<std::ptrdiff_t>(at), ppm.end());
}

TEST_F(XDriverPsTest, ABitmapIntoARectangleRunningRightToLeftIsMirroredAndValidPostScript) {
  ASSERT_EQ(std::system("gs --version > /dev/null 2>&1"), 0)
      << "Ghostscript (gs) checks the PostScript output: install the Debian package ghostscript";
  // 2 x 1: red, blue (stored BGR, padded to 8 bytes).
  BITMAPINFOHEADER header{40, 2, 1, 1, 24, 0, 8, 0, 0, 0, 0};
  const BYTE pixels[8] = {0, 0, 255, 255, 0, 0, 0, 0};
  // The x scale is left minus right: 0 - 20 = -20 for the normal target and 20 - 0 = 20 for the
  // reversed one, which swaps the colours.
  const struct {
    RECT target;
    const char* placed;
    std::vector<std::uint8_t> left, right;
  } cases[] = {
      {{0, 0, 20, 10}, "20 0 translate -20 10 scale", {255, 0, 0}, {0, 0, 255}},
      {{20, 0, 0, 10}, "0 0 translate 20 10 scale", {0, 0, 255}, {255, 0, 0}},
  };
  for (const auto& c : cases) {
    spooler_.Empty();
    ASSERT_TRUE(driver_.DrawBitmap(&context_, &reserved_, &c.target, &header, pixels, 0, 0));
    EXPECT_NE(Text().find(c.placed), std::string::npos) << Text();
    // A minus sign put before an already negative width would give "--20", which PostScript reads
    // as a name and not a number.
    EXPECT_EQ(Text().find("--"), std::string::npos);
    std::string log;
    // DrawBitmap writes only a fragment; without showpage gs would put out no page.
    const auto page = RenderWithGhostscript("%!PS\r\n" + Text() + "showpage\r\n", 20, 10, &log);
    ASSERT_EQ(page.size(), 20u * 10 * 3) << c.placed << ": " << log;
    // Row 5 of 10, at 20 pixels of 3 bytes each. Columns 5 and 15 are the middles of the two
    // halves, away from the colour edge at 10.
    const std::size_t middleRow = 5 * 20 * 3;
    EXPECT_EQ(std::vector<std::uint8_t>(page.begin() + middleRow + 3 * 5, page.begin() + middleRow + 3 * 6), c.left)
        << c.placed;
    EXPECT_EQ(std::vector<std::uint8_t>(page.begin() + middleRow + 3 * 15, page.begin() + middleRow + 3 * 16),
              c.right)
        << c.placed;
  }
}

// A spooler that refuses any append longer than `limit` bytes.
class SmallSpooler : public Qvpf::CXSpooler {
 public:
  explicit SmallSpooler(std::size_t limit) : limit_(limit) {}
  bool Append(const void* bytes, std::size_t length) override {
    // A refused append never reaches the base class, so the contents stay unchanged.
    return length <= limit_ && CXSpooler::Append(bytes, length);
  }

 private:
  std::size_t limit_;
};

TEST(XDriverWritesTest, ARefusedOperationLeavesNoPieceOfItselfBehind) {
  const XBrushInfo red{0, RGB(255, 0, 0), -1};
  const Qvpf::XPenInfo pen{0, 4};
  Qvpf::XOutputContext context;
  const int reserved = 0;
  // A limit of 40 would still let "1 setlinejoin" and its line end through, 15 bytes, so a stroke
  // appended piece by piece would show up after "kept".
  SmallSpooler spooler(40);
  CXDriverPS ps;
  ps.SetSpooler(&spooler);
  ASSERT_TRUE(spooler.Append("kept", 4));
  EXPECT_FALSE(ps.FillPath(&context, &reserved, &kTriangle, &red));
  EXPECT_FALSE(ps.StrokePath(&context, &reserved, &kTriangle, &red, &pen));
  EXPECT_EQ(spooler.View(), "kept");
  Qvpf::CXDriverPCL pcl;
  // Single-byte operators such as NewPath would fit in 3 bytes, so an empty spooler shows that
  // none was appended alone.
  SmallSpooler tiny(3);
  pcl.SetSpooler(&tiny);
  EXPECT_FALSE(pcl.FillPath(&context, &reserved, &kTriangle, &red));
  EXPECT_EQ(tiny.Size(), 0u);
}

TEST(XDriverWritesTest, DriversWithoutASpoolerAnswerFalse) {
  const XBrushInfo red{0, RGB(255, 0, 0), -1};
  Qvpf::XOutputContext context;
  const int reserved = 0;
  CXDriverPS ps;
  Qvpf::CXDriverPCL pcl;
  EXPECT_FALSE(ps.FillPath(&context, &reserved, &kTriangle, &red));
  EXPECT_FALSE(pcl.FillPath(&context, &reserved, &kTriangle, &red));
  EXPECT_FALSE(ps.WriteString("x"));
}

TEST(XDriverWritesTest, MalformedPointListsAreRefusedAndNothingIsWritten) {
  const XBrushInfo red{0, RGB(255, 0, 0), -1};
  const Qvpf::XPenInfo pen{0, 4};
  Qvpf::XOutputContext context;
  const int reserved = 0;
  // The last case has the three points a curve needs, so only the missing move-to can cause its
  // refusal.
  const struct {
    const char* name;
    std::vector<XPathPoint> points;
  } cases[] = {
      {"a Bezier cut short", {{0, 0, 6}, {1, 1, 4}, {2, 2, 4}}},
      {"an unknown type", {{0, 0, 6}, {1, 1, 2}, {2, 2, 8}}},
      {"no move-to first", {{0, 0, 2}, {1, 1, 2}}},
      {"a Bezier first", {{0, 0, 4}, {1, 1, 4}, {2, 2, 4}}},
  };
  for (const auto& c : cases) {
    // Both drivers write to this one spooler, so the size check at the end covers all four calls.
    Qvpf::CXSpooler spooler;
    CXDriverPS ps;
    ps.SetSpooler(&spooler);
    EXPECT_FALSE(ps.FillPath(&context, &reserved, &c.points, &red)) << c.name;
    EXPECT_FALSE(ps.StrokePath(&context, &reserved, &c.points, &red, &pen)) << c.name;
    Qvpf::CXDriverPCL pcl;
    pcl.SetSpooler(&spooler);
    EXPECT_FALSE(pcl.FillPath(&context, &reserved, &c.points, &red)) << c.name;
    // The result is not checked, since this driver's StrokePath answers false for a good path too;
    // the spooler size is what counts.
    pcl.StrokePath(&context, &reserved, &c.points, &red, &pen);
    EXPECT_EQ(spooler.Size(), 0u) << c.name;
  }
}

}  // namespace
