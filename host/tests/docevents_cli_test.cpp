#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/tests/picture_files.h"
#include "host/tests/qvhost_runner.h"
#include "ui/docevents/minigdi/tests/pcl_grammar.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/font_faces.h"
#include "platform/gdi/png_files.h"

namespace {

using qvhost::test::Picture;
using qvhost::test::ReadPng;
using qvhost::test::ReadPpm;

constexpr char kPrinter[] = "QV Office MFP C4500";

// The box of "QV" in Arial at 600 units with its cell's top at (2400, 2400), from FreeType's own
// outlines: left, top, right, bottom in device units.
std::vector<double> FreeTypeBoxOfQv() {
  LOGFONTW lf{};
  lf.lfHeight = -600;
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 5);
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  if (FT_New_Face(library, qv::gdi::ChooseFace(lf).file.c_str(), 0, &face)) return {};
  FT_Set_Char_Size(face, 0, 600 * 64, 72, 72);
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const double baseline = 2400 + std::lround(os2->usWinAscent * 600.0 / face->units_per_EM);
  double pen = 2400;
  std::vector<double> box{1e9, 1e9, -1e9, -1e9};
  for (char c : {'Q', 'V'}) {
    FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    FT_BBox b;
    FT_Outline_Get_CBox(&face->glyph->outline, &b);
    box[0] = std::min(box[0], pen + b.xMin / 64.0);
    box[2] = std::max(box[2], pen + b.xMax / 64.0);
    box[1] = std::min(box[1], baseline - b.yMax / 64.0);
    box[3] = std::max(box[3], baseline - b.yMin / 64.0);
    pen += std::lround(face->glyph->advance.x / 64.0);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return box;
}

bool Dark(const std::vector<int>& c) { return c.size() == 3 && c[0] + c[1] + c[2] < 3 * 128; }

class DoceventsCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // The card's checks on a picture of the page at `dpi`; `hatched` whether the square shows its hatch.
  static void CheckCard(const Picture& page, double dpi, bool hatched) {
    ASSERT_GT(page.width, 0);
    const double k = dpi / 72;
    auto at = [&](double x, double y) { return page.At(x * k, y * k); };
    const std::vector<int> white{255, 255, 255};
    EXPECT_EQ(at(144, 120), (std::vector<int>{255, 0, 0})) << "triangle";
    EXPECT_EQ(at(360, 144), white) << "the ring's hole";
    EXPECT_EQ(at(306, 144), (std::vector<int>{0, 0, 255})) << "the ring's band";
    // The hatch square: green and white pixels in its middle, or green alone where brushes are solid.
    int green = 0, blank = 0, other = 0;
    for (double y = 330; y < 390; y += 1 / k)
      for (double x = 110; x < 180; x += 1 / k) {
        const auto c = at(x, y);
        if (c == std::vector<int>{0, 160, 0}) ++green;
        else if (c == white) ++blank;
        else ++other;
      }
    EXPECT_GT(green, 100);
    EXPECT_EQ(blank > 100, hatched) << blank;
    EXPECT_EQ(other, 0);
    // logo24.bmp: 5 x 3 cells in (72, 504)-(216, 648), neither flipped nor mirrored.
    const double cellW = 144.0 / 5, cellH = 144.0 / 3;
    auto cell = [&](int column, int row) { return at(72 + (column + 0.5) * cellW, 504 + (row + 0.5) * cellH); };
    EXPECT_EQ(cell(0, 0), (std::vector<int>{0, 200, 200})) << "top left";
    EXPECT_EQ(cell(0, 2), (std::vector<int>{0, 0, 200})) << "bottom left";
    EXPECT_EQ(cell(4, 0), (std::vector<int>{200, 200, 200})) << "top right";
    EXPECT_EQ(cell(4, 2), (std::vector<int>{200, 0, 200})) << "bottom right";
    // The ellipse's outline crosses its middle row at both sides; its inside stays white.
    auto blueBetween = [&](double from, double to) {
      for (double x = from; x <= to; x += 1 / k)
        if (at(x, 576) == std::vector<int>{0, 0, 255}) return true;
      return false;
    };
    EXPECT_TRUE(blueBetween(285, 291)) << "the ellipse's left side";
    EXPECT_TRUE(blueBetween(429, 435)) << "the ellipse's right side";
    EXPECT_FALSE(blueBetween(300, 420)) << "the ellipse's inside";
    EXPECT_EQ(at(360, 576), white);
    // The ink of "QV" lies where FreeType's outlines put it, within 2 pixels.
    const auto box = FreeTypeBoxOfQv();
    ASSERT_EQ(box.size(), 4u);
    const double scale = dpi / 600;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    for (int y = static_cast<int>(2200 * scale); y < static_cast<int>(3400 * scale); ++y)
      for (int x = static_cast<int>(2200 * scale); x < static_cast<int>(3900 * scale); ++x)
        if (Dark(page.At(x, y))) {
          left = std::min(left, x);
          top = std::min(top, y);
          right = std::max(right, x + 1);
          bottom = std::max(bottom, y + 1);
        }
    EXPECT_NEAR(left, box[0] * scale, 2);
    EXPECT_NEAR(top, box[1] * scale, 2);
    EXPECT_NEAR(right, box[2] * scale, 2);
    EXPECT_NEAR(bottom, box[3] * scale, 2);
  }
};

TEST_F(DoceventsCliTest, ThePostScriptCardRendersInGhostscriptAsDrawn) {
  ASSERT_EQ(std::system("gs --version > /dev/null 2>&1"), 0)
      << "Ghostscript (gs) checks the PostScript output: install the Debian package ghostscript";
  const auto ps = root_ / "card.ps";
  const auto shown = Run({"docevents", "testcard", kPrinter, "--to", "ps", "-o", ps.string()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "card at 600 dpi on 612 x 792 points\n"
            "call FillPath 3 -> true\ncall FillPath 8 -> true\ncall FillPath 4 -> true\n"
            "call FillText 85 -> true\ncall DrawBitmap 2 -> true\ncall StrokeEllipse 13 -> true\n"
            "bytes " + std::to_string(std::filesystem::file_size(ps)) + "\n");
  const std::string text = qvhost::test::ReadAll(ps);
  EXPECT_EQ(text.rfind("%!PS-Adobe-3.0\r\n", 0), 0u);
  EXPECT_NE(text.find("0 792 translate 72 600 div -72 600 div scale\r\nnewpath\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 17), "showpage\r\n%%EOF\r\n");
  const auto ppm = root_ / "card.ppm";
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sOutputFile=" + ppm.string() +
                              " " + ps.string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Picture page = ReadPpm(ppm);
  EXPECT_EQ(page.width, 612);
  EXPECT_EQ(page.height, 792);
  CheckCard(page, 72, true);
}

TEST_F(DoceventsCliTest, TheWindowCardIsThePageAtScreenResolution) {
  const auto png = root_ / "card.png";
  const auto shown = Run({"docevents", "testcard", kPrinter, "--to", "window", "-o", png.string()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const Picture page = ReadPng(png);
  EXPECT_EQ(page.width, 816);
  EXPECT_EQ(page.height, 1056);
  CheckCard(page, 96, false);  // window brushes are solid
}

TEST_F(DoceventsCliTest, ThePclCardIsTheDriversBytesAndBadRequestsAreRefused) {
  const auto pcl = root_ / "card.pcl";
  const auto shown = Run({"docevents", "testcard", kPrinter, "--to", "pclxl", "-o", pcl.string()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // PCL XL has no bitmaps, and strokes answer false after writing.
  EXPECT_NE(shown.out.find("call DrawBitmap 2 -> false\ncall StrokeEllipse 13 -> false\n"), std::string::npos);
  const std::string bytes = qvhost::test::ReadAll(pcl);
  EXPECT_EQ(bytes.substr(0, 5), std::string("\xC0\x02\xF8\x03\x6A", 5));
  // Every byte of the card (text outlines, ring, ellipse) reads by the tag grammar: five painted paths.
  const auto ops = qv::test::WalkPcl(std::vector<BYTE>(bytes.begin(), bytes.end()));
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.back(), "PaintPath");
  for (const std::string& op : ops) EXPECT_EQ(op.find("unknown"), std::string::npos) << op;
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "PaintPath"), 5);
  EXPECT_GT(std::count(ops.begin(), ops.end(), "BezierPath"), 8);
  EXPECT_NE(shown.out.find("bytes " + std::to_string(bytes.size()) + "\n"), std::string::npos);

  const auto bad = Run({"docevents", "testcard", kPrinter, "--to", "qnt", "-o", (root_ / "x").string()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--to must be ps, pcl (pclxl) or window"), std::string::npos) << bad.err;
  const auto missing = Run({"docevents", "testcard", "No Such Printer", "--to", "ps", "-o", (root_ / "x").string()});
  EXPECT_NE(missing.status, 0);
  EXPECT_FALSE(std::filesystem::exists(root_ / "x"));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

std::size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// The page matrices in the records "jobs ops" prints, in order.
std::vector<std::array<double, 6>> PageMatrices(const std::string& ops) {
  std::vector<std::array<double, 6>> matrices;
  for (const std::string& line : Lines(ops)) {
    const std::size_t at = line.find("\tAa\tmatrix=");
    if (at == std::string::npos) continue;
    std::array<double, 6> m{};
    if (std::sscanf(line.c_str() + at + 11, "%lf,%lf,%lf,%lf,%lf,%lf", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) == 6)
      matrices.push_back(m);
  }
  return matrices;
}

TEST_F(DoceventsCliTest, StampTellsEachPagesStepsAndTheJob) {
  ASSERT_EQ(Run({"watermark", "select", kPrinter, "Confidential"}).status, 0);
  ASSERT_EQ(Run({"machine", "set", "user=user1"}).status, 0);
  ASSERT_EQ(Run({"model", "set", kPrinter, "HFUserNameToPrint=On", "HFUserNamePosition=Bottom",
                 "HFPageNumberToPrint=On", "HFPageNumberPosition=Bottom"})
                .status,
            0);
  const auto run = Run({"docevents", "stamp", kPrinter, "--pages", "2", "--end-of-document"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  EXPECT_EQ(CountPrefix(lines, "escape 0x5001 in 0 -> "), 2u) << run.out;
  EXPECT_EQ(CountPrefix(lines, "escape 0x5001 in 1 -> "), 1u) << run.out;
  EXPECT_EQ(CountPrefix(lines, "page 1 due sheet="), 1u) << run.out;
  EXPECT_EQ(CountPrefix(lines, "escape 0x5003 in 1 -> "), 3u) << run.out;
  EXPECT_EQ(CountPrefix(lines, "escape 0x5003 in 0 -> "), 3u) << "the closing escape is always sent";
  EXPECT_EQ(CountPrefix(lines, "stamp watermark -> "), 3u) << run.out;
  EXPECT_EQ(CountPrefix(lines, "stamp header-footer -> "), 3u) << run.out;
  // The renderer answers the record the document events handed it at StartDoc, with the job's
  // positions and the page's number: one joined footer per page, inside the page's rectangles.
  // With an item on, the page record says headers and footers are due, and with a watermark
  // chosen the page stamp too.
  EXPECT_EQ(CountPrefix(lines, "page 1 due sheet=0 page=1 hf=1 rect1=0,0,4901,6401 rect2=0,0,4901,6401"), 1u)
      << run.out;
  EXPECT_EQ(CountPrefix(lines, "record active=1"), 3u) << run.out;
  EXPECT_EQ(CountPrefix(lines, "stamp header-footer -> 1"), 2u) << run.out;
  EXPECT_EQ(CountPrefix(lines, "username@Bottom \"user1 : Page 1\""), 1u) << run.out;
  EXPECT_EQ(CountPrefix(lines, "username@Bottom \"user1 : Page 2\""), 1u) << run.out;
  // After the last page no sheet is open: the page record is empty and the drawing bracket refused.
  EXPECT_EQ(CountPrefix(lines, "stamp header-footer -> -1"), 1u) << run.out;
  // The watermark is drawn on each page; after the last one its drawing bracket is refused too.
  EXPECT_EQ(CountPrefix(lines, "stamp watermark -> 1"), 2u) << run.out;
  EXPECT_EQ(CountPrefix(lines, "stamp watermark -> -1"), 1u) << run.out;
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back().rfind("job: ", 0), 0u) << run.out;

  // Each footer is placed by its own page matrix, which puts it in the page's bottom inch (the
  // sheet's points grow upwards from the paper's bottom edge), centred across.
  const auto ops = Run({"jobs", "ops", lines.back().substr(5)});
  ASSERT_EQ(ops.status, 0) << ops.err;
  // Asking for the page record does not count the page: the job tells its two pages.
  EXPECT_NE(ops.out.find("QVJOBINFO LOGICALPAGES=2\""), std::string::npos) << ops.out;
  // Each page is stamped twice (here, then at its end in the job): the watermark drawn after a footer
  // is drawn in the page's own matrix again, not moved by the footer's placement. After the page's
  // last footer nothing is drawn, and no matrix goes out for nothing.
  const std::vector<std::array<double, 6>> matrices = PageMatrices(ops.out);
  ASSERT_EQ(matrices.size(), 8u);
  for (std::size_t page : {2u, 4u, 6u}) EXPECT_EQ(matrices[page], matrices[0]) << page;
  for (std::size_t footer : {1u, 3u, 5u, 7u}) {
    EXPECT_GT(matrices[footer][5], 0) << footer;
    EXPECT_LT(matrices[footer][5], 72) << footer;
    EXPECT_GT(matrices[footer][4], 200) << footer;
    EXPECT_LT(matrices[footer][4], 306) << footer;
  }

  // A landscape page: its rectangles lie across, and the footer goes to its right bottom corner.
  ASSERT_EQ(Run({"model", "set", kPrinter, "Orientation=Landscape", "HFUserNamePosition=RightBottom",
                 "HFPageNumberToPrint=Off"})
                .status,
            0);
  const auto landscape = Run({"docevents", "stamp", kPrinter});
  ASSERT_EQ(landscape.status, 0) << landscape.err;
  const std::vector<std::string> across = Lines(landscape.out);
  EXPECT_EQ(CountPrefix(across, "page 1 due sheet=0 page=1 hf=1 rect1=0,0,6401,4901 rect2=0,0,6401,4901"), 1u)
      << landscape.out;
  EXPECT_EQ(CountPrefix(across, "username@RightBottom \"user1\""), 1u) << landscape.out;
  ASSERT_FALSE(across.empty());
  const auto turnedOps = Run({"jobs", "ops", across.back().substr(5)});
  ASSERT_EQ(turnedOps.status, 0) << turnedOps.err;
  const std::vector<std::array<double, 6>> turned = PageMatrices(turnedOps.out);
  ASSERT_EQ(turned.size(), 4u);  // the page's and a footer, twice
  for (std::size_t footer : {1u, 3u}) {
    EXPECT_GT(turned[footer][4], 700) << "the right of a 792-point page";
    EXPECT_GT(turned[footer][5], 0);
    EXPECT_LT(turned[footer][5], 72);
  }
  EXPECT_EQ(turned[2], turned[0]);
}

TEST_F(DoceventsCliTest, StampRefusesNoPagesAndAnUnknownPrinter) {
  for (const char* pages : {"0", "10001"}) {
    const auto refused = Run({"docevents", "stamp", kPrinter, "--pages", pages});
    EXPECT_EQ(refused.status, 2) << pages;
    EXPECT_NE(refused.err.find("--pages must be from 1 to 10000"), std::string::npos) << refused.err;
    EXPECT_TRUE(refused.out.empty()) << refused.out;
  }
  const auto unknown = Run({"docevents", "stamp", "No Such Printer"});
  EXPECT_NE(unknown.status, 0);
  EXPECT_TRUE(unknown.out.empty()) << unknown.out;
}

}  // namespace
