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
#include <cstdlib>
#include <filesystem>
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
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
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

}  // namespace
