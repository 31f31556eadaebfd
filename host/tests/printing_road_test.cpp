// The printing road as a user meets it: a page printed on the sample printer at 600 dpi colour,
// the printer's picture of the job, and the same page drawn by the application's own GDI. Both
// pictures come out of one rasteriser (glyphs from FreeType, unhinted and not anti-aliased, images
// stretched nearest-neighbour), so a difference can only come from the driver's road:
// - identical pixels, except a one-pixel band along the edges of shapes, glyphs and images (the
//   driver places them from 28.4 fixed point and the printable area's offset, rounded);
// - inside a picture that went lossless, within 1 per channel (a column boundary moved by one pixel
//   meets the neighbouring column of a gradient, which differs by 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/gdi/raster/png_file.h"

namespace {

namespace fs = std::filesystem;
using qv::raster::Surface;

constexpr const char* kPrinter = "QV Office MFP C4500";

std::unique_ptr<Surface> ReadPicture(const fs::path& file) {
  std::string error;
  auto surface = qv::raster::ReadPng(file.string(), &error);
  EXPECT_TRUE(surface) << file << ": " << error;
  return surface;
}

// Pixel (x, y) of a 32-bit surface as 0x00RRGGBB.
uint32_t At(const Surface& s, int x, int y) {
  const uint8_t* p = s.Row(y) + static_cast<size_t>(x) * 4;
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

int ChannelDifference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16})
    most = std::max(most, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
  return most;
}

// Whether (x, y) lies on an edge of `s`: its 3 x 3 neighbourhood is not of one colour.
bool OnEdge(const Surface& s, int x, int y) {
  const uint32_t centre = At(s, x, y);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < s.width && ny < s.height && At(s, nx, ny) != centre) return true;
    }
  return false;
}

struct Area {
  int left, top, right, bottom;  // pixels, right and bottom excluded
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct Comparison {
  long long pixels = 0, same = 0, edgeBand = 0, withinImage = 0, faults = 0;
  long long ink = 0;  // printed pixels that are not paper white
  std::string firstFault;
};

// Compares the printer's picture with the application's over the area both cover; `lossless`
// holds the pictures drawn losslessly (their insides may differ by 1 a channel).
Comparison Compare(const Surface& printed, const Surface& drawn, const std::vector<Area>& lossless) {
  Comparison c;
  const int width = std::min(printed.width, drawn.width), height = std::min(printed.height, drawn.height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      ++c.pixels;
      const uint32_t a = At(printed, x, y), b = At(drawn, x, y);
      c.ink += a != 0xFFFFFF;
      if (a == b) {
        ++c.same;
      } else if (OnEdge(printed, x, y) || OnEdge(drawn, x, y)) {
        ++c.edgeBand;
      } else if (ChannelDifference(a, b) <= 1 &&
                 std::any_of(lossless.begin(), lossless.end(), [&](const Area& area) { return area.Contains(x, y); })) {
        ++c.withinImage;
      } else if (c.faults++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "at %d, %d: printed %06X, drawn %06X", x, y, a, b);
        c.firstFault = text;
      }
    }
  return c;
}

// The page matrices ('Aa', points from device pixels) of a job's sheets, in order, as `jobs ops
// --sheets` lists them.
std::vector<std::vector<double>> PageMatrices(const std::string& sheets) {
  std::vector<std::vector<double>> matrices;
  for (const std::string& line : qvhost::test::Lines(sheets)) {
    const size_t at = line.find(" matrix ");
    if (at == std::string::npos) continue;
    std::vector<double> m;
    std::istringstream values(line.substr(at + 8));
    for (std::string v; std::getline(values, v, ',');) m.push_back(std::stod(v));
    matrices.push_back(m);
  }
  return matrices;
}

// The mean of each 4 x 4 block of a picture's area, a channel at a time.
std::vector<int> Reduced(auto pixel, int width, int height) {
  std::vector<int> out;
  for (int by = 0; by + 4 <= height; by += 4)
    for (int bx = 0; bx + 4 <= width; bx += 4) {
      int sum[3] = {};
      for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 4; ++x) {
          const uint32_t c = pixel(x, y);
          for (int ch = 0; ch < 3; ++ch) sum[ch] += c >> (8 * ch) & 0xFF;
        }
      for (int ch = 0; ch < 3; ++ch) out.push_back(sum[ch] / 16);
    }
  return out;
}

class PrintingRoadTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // Prints `script` on the sample printer in colour, then draws the job's first sheet and the
  // script itself at 600 dpi; answers the line `jobs page` printed.
  std::string PrintAndDraw(const fs::path& script, const fs::path& printed, const fs::path& drawn) {
    auto set = Run({"model", "set", kPrinter, "OutputColor=Color"});
    EXPECT_EQ(set.status, 0) << set.err;
    auto print = Run({"print", kPrinter, "--script", script.string()});
    EXPECT_EQ(print.status, 0) << print.err;
    auto page = Run({"jobs", "page", "1", "--png", printed.string()});
    EXPECT_EQ(page.status, 0) << page.err;
    auto draw = Run({"gdi", "draw", script.string(), "--dpi", "600", "--png", drawn.string()});
    EXPECT_EQ(draw.status, 0) << draw.err;
    return page.out;
  }
  fs::path Scratch(const char* name) const { return root_ / name; }
  // The office page `copies` times over, one page each, its picture named by its full path. Page k
  // is told from the others by a black block beside lines 5k - 5 to 5k - 1.
  fs::path OfficePages(int copies) const {
    const fs::path pages = SamplesBuildDir() / "pages";
    std::string page = qvhost::test::ReadAll(pages / "office-page.qvs");
    const std::string image = "image gradient256.png";
    page.replace(page.find(image), image.size(), "image \"" + (pages / "gradient256.png").string() + "\"");
    auto mark = [](int k) { return "brush 0 0 0\nrect 490 " + std::to_string(30 + 90 * (k - 1)) + " 70 80\n"; };
    std::string script = page + mark(1);
    for (int i = 1; i < copies; ++i) script += "page\n" + page.substr(page.find("font ")) + mark(i + 1);
    const fs::path file = root_ / ("office-" + std::to_string(copies) + ".qvs");
    std::ofstream(file) << script;
    return file;
  }
};

TEST_F(PrintingRoadTest, TheOfficePageComesOutAsTheApplicationDrewIt) {
  const fs::path printed = Scratch("printed.png"), drawn = Scratch("drawn.png");
  const std::string line = PrintAndDraw(SamplesBuildDir() / "pages" / "office-page.qvs", printed, drawn);
  EXPECT_EQ(line, "sheet 1 size 4961x7016 dpi 600 ops 2711 png " + printed.string() + "\n");
  auto p = ReadPicture(printed), d = ReadPicture(drawn);
  ASSERT_TRUE(p && d);
  // The gradient: 480 x 300 points at (60, 482).
  const Area gradient{500, 4017, 4500, 6517};
  const Comparison c = Compare(*p, *d, {gradient});
  EXPECT_EQ(c.faults, 0) << c.firstFault;
  // The page is mostly paper, but it is drawn: text, the gradient and the rectangle all differ from
  // white, and most of what is drawn matches exactly.
  EXPECT_GT(c.same, c.pixels * 9 / 10);
  EXPECT_LT(c.edgeBand, c.pixels / 1000);
  EXPECT_EQ(At(*p, 2500, 5000), At(*d, 2500, 5000));
  EXPECT_NE(At(*p, 2500, 5000), 0xFFFFFFu);
  EXPECT_EQ(At(*p, 2000, 3200), 0x3366CCu);  // the rectangle, 0.2 0.4 0.8
}

// A real photograph (Debian's imagemagick-6-doc) stretched five inches wide, with captions in
// Liberation Serif and DejaVu Sans: the driver sends it losslessly, so its inside matches within 1.
TEST_F(PrintingRoadTest, ThePhotoPageComesOutAsTheApplicationDrewIt) {
  const fs::path printed = Scratch("printed.png"), drawn = Scratch("drawn.png");
  const std::string line = PrintAndDraw(SamplesBuildDir() / "pages" / "photo-page.qvs", printed, drawn);
  EXPECT_EQ(line.rfind("sheet 1 size 4961x7016 dpi 600 ", 0), 0u) << line;
  auto p = ReadPicture(printed), d = ReadPicture(drawn);
  ASSERT_TRUE(p && d);
  // The photograph: 360 x 270 points at (72, 100).
  const Area photo{600, 833, 3600, 3083};
  const Comparison c = Compare(*p, *d, {photo});
  EXPECT_EQ(c.faults, 0) << c.firstFault;
  EXPECT_LT(c.edgeBand + c.withinImage, c.pixels / 100);
  EXPECT_NE(At(*p, 2000, 2000), 0xFFFFFFu);
}

// Real pictures: examples.jpg (794 x 3352) drawn one inch wide (the job carries every pixel and the
// page picture draws it smaller), the progressive wizard.jpg and the grey objects.jpg, all sent
// losslessly.
TEST_F(PrintingRoadTest, TheImagesPageComesOutAsTheApplicationDrewIt) {
  const fs::path printed = Scratch("printed.png"), drawn = Scratch("drawn.png");
  const std::string line = PrintAndDraw(SamplesBuildDir() / "pages" / "images-page.qvs", printed, drawn);
  EXPECT_EQ(line.rfind("sheet 1 size 4961x7016 dpi 600 ", 0), 0u) << line;
  auto p = ReadPicture(printed), d = ReadPicture(drawn);
  ASSERT_TRUE(p && d);
  const Comparison c = Compare(*p, *d, {{333, 333, 933, 2867}, {1250, 333, 3458, 3283}, {1250, 3500, 3750, 5375}});
  EXPECT_EQ(c.faults, 0) << c.firstFault;
  // Almost every pixel of the picture drawn smaller is "edge" to the comparison, so the edge band
  // itself is bounded: the images are placed on whole pixels and match exactly, while a scaling one
  // pixel off, a doubled row or swapped channels differ in hundreds of thousands of pixels.
  EXPECT_LT(c.edgeBand, c.pixels / 10000);
  EXPECT_GT(c.ink, c.pixels / 10);
}

// Text in Liberation Sans, Serif and Mono and DejaVu Sans from 6 to 36 points, bold and italic,
// with accented Latin-1 letters, printed as glyphs.
TEST_F(PrintingRoadTest, TheTextPageComesOutAsTheApplicationDrewIt) {
  const fs::path printed = Scratch("printed.png"), drawn = Scratch("drawn.png");
  const std::string line = PrintAndDraw(SamplesBuildDir() / "pages" / "text-page.qvs", printed, drawn);
  EXPECT_EQ(line.rfind("sheet 1 size 4961x7016 dpi 600 ", 0), 0u) << line;
  auto p = ReadPicture(printed), d = ReadPicture(drawn);
  ASSERT_TRUE(p && d);
  const Comparison c = Compare(*p, *d, {});
  EXPECT_EQ(c.faults, 0) << c.firstFault;
  EXPECT_LT(c.edgeBand, c.pixels / 200);
  EXPECT_GT(c.ink, c.pixels / 100);
}

// The ink (darkness, the three channels summed) of each band of `rows` rows across an area.
std::vector<long long> InkBands(auto pixel, int width, int height, int rows) {
  std::vector<long long> bands;
  for (int by = 0; by + rows <= height; by += rows) {
    long long ink = 0;
    for (int y = by; y < by + rows; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t c = pixel(x, y);
        ink += 765 - static_cast<int>((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF));
      }
    bands.push_back(ink);
  }
  return bands;
}

// Four different pages 4-up: each cell holds its own page under the cell's matrix. The cell is half
// the size, so it is compared with its page drawn at 300 dpi pixel for pixel:
// - in 4 x 4 block means, which a misplaced or missing page (or another page's block) does not pass;
// - in the ink of each band of 16 rows, which a missing line of text does not pass. Glyph and edge
//   placement differ by a pixel at this scale, so neither compares single pixels.
TEST_F(PrintingRoadTest, FourPagesFourUpHoldTheirOwnPageInEachCell) {
  ASSERT_EQ(Run({"model", "set", kPrinter, "OutputColor=Color"}).status, 0);
  const fs::path pages = OfficePages(4);
  auto one = Run({"print", kPrinter, "--script", pages.string()});
  auto four = Run({"print", kPrinter, "--script", pages.string(), "--set", "MultipleUp=4Up"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(four.status, 0) << four.err;
  const fs::path fourPng = Scratch("four.png");
  auto drawn = Run({"jobs", "page", "2", "--png", fourPng.string()});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const auto oneUp = PageMatrices(Run({"jobs", "ops", "1", "--sheets"}).out);
  const auto cells = PageMatrices(Run({"jobs", "ops", "2", "--sheets"}).out);
  ASSERT_EQ(oneUp.size(), 4u);
  ASSERT_EQ(cells.size(), 4u);
  auto p4 = ReadPicture(fourPng);
  ASSERT_TRUE(p4);
  const double toPixels = 600.0 / 72, sheetHeight = p4->height / toPixels;
  for (size_t k = 0; k < cells.size(); ++k) {
    const fs::path onePng = Scratch("one.png");
    ASSERT_EQ(
        Run({"jobs", "page", "1", "--sheet", std::to_string(k + 1), "--dpi", "300", "--png", onePng.string()}).status,
        0);
    auto p1 = ReadPicture(onePng);
    ASSERT_TRUE(p1);
    // The page's printable area at 300 dpi, 8-pixel aligned.
    const int left = 48, top = 48, width = (p1->width - 2 * left) / 8 * 8, height = (p1->height - 2 * top) / 8 * 8;
    const auto& c = cells[k];
    const auto& page = oneUp[k];
    const double s = c[0] / page[0];  // the cell's scale against its page
    ASSERT_NEAR(s, 0.5, 1e-3);
    // The cell's picture pixel (600 dpi) of a page pixel at 600 dpi: through device pixels, both y axes up.
    auto cellX = [&](double x1) { return (s * (x1 / toPixels - page[4]) + c[4]) * toPixels; };
    auto cellY = [&](double y1) {
      return (sheetHeight - c[5] + s * (y1 / toPixels - sheetHeight + page[5])) * toPixels;
    };
    const int cellLeft = static_cast<int>(std::lround(cellX(2 * left)));
    const int cellTop = static_cast<int>(std::lround(cellY(2 * top)));
    auto expectedAt = [&](int x, int y) { return At(*p1, left + x, top + y); };
    auto printedAt = [&](int x, int y) { return At(*p4, cellLeft + x, cellTop + y); };
    const std::vector<int> expected = Reduced(expectedAt, width, height), printed = Reduced(printedAt, width, height);
    ASSERT_EQ(expected.size(), printed.size());
    double total = 0;
    for (size_t i = 0; i < expected.size(); ++i) total += std::abs(expected[i] - printed[i]);
    // About 3 as printed (glyphs drawn at 300 dpi lose a pixel here and there); 8 for another page.
    EXPECT_LE(total / static_cast<double>(expected.size()), 4.0) << "cell " << k;
    const auto expectedInk = InkBands(expectedAt, width, height, 16),
               printedInk = InkBands(printedAt, width, height, 16);
    double worst = 0;
    for (size_t i = 0; i < expectedInk.size(); ++i) {
      const double most = std::max<double>({1.0 * expectedInk[i], 1.0 * printedInk[i], 765.0 * width});
      worst = std::max(worst, std::abs(expectedInk[i] - printedInk[i]) / most);
    }
    // At most 0.3 as printed; a line of text left out takes away two thirds of its bands' ink or more.
    EXPECT_LE(worst, 0.45) << "cell " << k;
  }
}

// The mean difference, in block means a channel, between a sheet drawn at `dpi` and the 1-up page
// under the sheet's page matrix (the 1-up page's being `page`): each sheet pixel is compared with
// the 1-up pixel that lands on it, in blocks of 4 x 4 pixels of the 1-up page, 8 x 8 for an
// enlarged page: its glyphs are laid out anew at their size, their advances round otherwise and a
// word drifts by a few pixels along a line. Only blocks inside the 1-up page's printable area and a
// quarter inch clear of the sheet's edges count.
double MeanDifferenceUnderMatrix(const Surface& onePage, const std::vector<double>& page, const Surface& sheet,
                                 const std::vector<double>& matrix, int dpi) {
  const double toPixels = dpi / 72.0, sheetHeight = sheet.height / toPixels, pageHeight = onePage.height / toPixels;
  const int clear = dpi / 4;
  const int scale = std::max(1, static_cast<int>(std::lround(matrix[0] / page[0])));
  const int block = (scale > 1 ? 8 : 4) * scale;
  const int area = block * block;
  double total = 0;
  long long counted = 0;
  for (int by = clear; by + block <= sheet.height - clear; by += block)
    for (int bx = clear; bx + block <= sheet.width - clear; bx += block) {
      int printed[3] = {}, expected[3] = {};
      bool inside = true;
      for (int y = by; y < by + block && inside; ++y)
        for (int x = bx; x < bx + block && inside; ++x) {
          // Sheet pixel -> points (y up) -> device pixel -> 1-up points -> 1-up pixel.
          const double dx = (x / toPixels - matrix[4]) / matrix[0];
          const double dy = (sheetHeight - y / toPixels - matrix[5]) / matrix[3];
          const int x1 = static_cast<int>(std::floor((page[0] * dx + page[4]) * toPixels));
          const int y1 = static_cast<int>(std::floor((pageHeight - (page[3] * dy + page[5])) * toPixels));
          inside = x1 >= clear && y1 >= clear && x1 < onePage.width - clear && y1 < onePage.height - clear;
          if (!inside) break;
          const uint32_t a = At(sheet, x, y), b = At(onePage, x1, y1);
          for (int ch = 0; ch < 3; ++ch) {
            printed[ch] += a >> (8 * ch) & 0xFF;
            expected[ch] += b >> (8 * ch) & 0xFF;
          }
        }
      if (!inside) continue;
      for (int ch = 0; ch < 3; ++ch) total += std::abs(printed[ch] / area - expected[ch] / area);
      counted += 3;
    }
  return counted ? total / static_cast<double>(counted) : 1e9;
}

// A 2 x 2 poster of the page: each tile holds its quarter of the 1-up page enlarged about twice,
// where the tile's place in the grid puts it (compared at 300 dpi, clear of the tiles' edges where
// cut marks and overlaps lie).
TEST_F(PrintingRoadTest, APosterOfFourTilesHoldsThePageEnlarged) {
  ASSERT_EQ(Run({"model", "set", kPrinter, "OutputColor=Color"}).status, 0);
  auto one = Run({"print", kPrinter, "--script", OfficePages(1).string()});
  auto poster = Run({"print", kPrinter, "--script", OfficePages(1).string(), "--set", "PageLayout=Poster", "--set",
                     "PosterMode=2x2"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(poster.status, 0) << poster.err;
  const auto page = PageMatrices(Run({"jobs", "ops", "1", "--sheets"}).out);
  const auto tiles = PageMatrices(Run({"jobs", "ops", "2", "--sheets"}).out);
  ASSERT_EQ(page.size(), 1u);
  ASSERT_EQ(tiles.size(), 4u);
  const fs::path onePng = Scratch("one.png");
  ASSERT_EQ(Run({"jobs", "page", "1", "--dpi", "300", "--png", onePng.string()}).status, 0);
  auto p1 = ReadPicture(onePng);
  ASSERT_TRUE(p1);
  for (int tile = 1; tile <= 4; ++tile) {
    const fs::path png = Scratch("tile.png");
    auto drawn = Run({"jobs", "page", "2", "--sheet", std::to_string(tile), "--dpi", "300", "--png", png.string()});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    auto t = ReadPicture(png);
    ASSERT_TRUE(t);
    EXPECT_NEAR(tiles[tile - 1][0] / page[0][0], 2.0, 0.05);
    // Tiles run left to right, top to bottom; the first keeps the page's own offset (the sheet's
    // margins at the poster's outer edges) and each further one is a whole A4 sheet along.
    const int column = (tile - 1) % 2, row = (tile - 1) / 2;
    const double scale = tiles[0][0];
    const std::vector<double> placed{scale, 0, 0, -scale, page[0][4] - 595.2756 * column, page[0][5] + 841.8898 * row};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(tiles[tile - 1][i], placed[i], 0.01) << "tile " << tile << " value " << i;
    const double mean = MeanDifferenceUnderMatrix(*p1, page[0], *t, placed, 300);
    EXPECT_LE(mean, 3.0) << "tile " << tile;
  }
}

// An 8-page booklet: each face holds, left and right, the pages of the booklet table. Page k is
// known on a face by the small rectangle it fills in the colour k, 0, 0.
TEST_F(PrintingRoadTest, AnEightPageBookletHoldsThePagesOfTheBookletTable) {
  std::string script = "paper A4\n";
  for (int k = 1; k <= 8; ++k) {
    if (k > 1) script += "page\n";
    script += "pen none\nbrush " + std::to_string(k) + " 0 0\nrect 80 60 60 60\nfont \"Arial\" 200\n" +
              "textalign center baseline\ntext 297 500 \"" + std::to_string(k) + "\"\n";
  }
  const fs::path file = Scratch("eight.qvs");
  std::ofstream(file) << script;
  ASSERT_EQ(Run({"model", "set", kPrinter, "OutputColor=Color"}).status, 0);
  auto print = Run({"print", kPrinter, "--script", file.string(), "--set", "PageLayout=Booklet"});
  ASSERT_EQ(print.status, 0) << print.err;
  // Faces in print order: the first sheet's front and back, then the second's.
  const std::pair<int, int> table[] = {{8, 1}, {2, 7}, {6, 3}, {4, 5}};
  for (int face = 1; face <= 4; ++face) {
    const fs::path png = Scratch("face.png");
    auto drawn = Run({"jobs", "page", "1", "--sheet", std::to_string(face), "--dpi", "50", "--png", png.string()});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    auto p = ReadPicture(png);
    ASSERT_TRUE(p);
    EXPECT_GT(p->width, p->height) << "face " << face << " is drawn upright, landscape";
    std::set<int> left, right;
    for (int y = 0; y < p->height; ++y)
      for (int x = 0; x < p->width; ++x) {
        const uint32_t c = At(*p, x, y);
        if (c >= 0x010000 && c <= 0x080000 && (c & 0xFFFF) == 0) (x < p->width / 2 ? left : right).insert(c >> 16);
      }
    EXPECT_EQ(left, std::set<int>{table[face - 1].first}) << "face " << face;
    EXPECT_EQ(right, std::set<int>{table[face - 1].second}) << "face " << face;
  }
}

}  // namespace
