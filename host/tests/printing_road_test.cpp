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
#include <iomanip>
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

// The watermark's light red as the sample's "Confidential" prints it at its density.
bool LightRed(uint32_t p) {
  const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
  return r > 220 && g > 80 && g < 200 && std::abs(g - b) < 24;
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
  // Prints `script` with `settings` set for the job and answers its first sheet's picture at
  // 100 dpi; null, with the failure reported, when either step fails.
  std::unique_ptr<Surface> PrintedSheet(const fs::path& script, const std::vector<std::string>& settings) {
    std::vector<std::string> args{"print", kPrinter, "--script", script.string()};
    for (const std::string& setting : settings) args.insert(args.end(), {"--set", setting});
    auto print = Run(args);
    const size_t at = print.out.find("job: ");
    EXPECT_TRUE(print.status == 0 && at != std::string::npos) << print.err;
    if (print.status != 0 || at == std::string::npos) return nullptr;
    const std::string job = print.out.substr(at + 5, print.out.find('\n', at) - at - 5);
    const fs::path png = Scratch("sheet.png");
    auto drawn = Run({"jobs", "page", job, "--dpi", "100", "--png", png.string()});
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    return drawn.status == 0 ? ReadPicture(png) : nullptr;
  }
  // The page matrices of `script` printed 1-up as job 1 and as a 2 x 2 poster as job 2, both with
  // `settings`; none where a print fails.
  std::pair<std::vector<std::vector<double>>, std::vector<std::vector<double>>> PrintedPageAndPoster(
      const fs::path& script, const std::vector<std::string>& settings) {
    std::vector<std::string> one{"print", kPrinter, "--script", script.string()};
    for (const std::string& setting : settings) one.insert(one.end(), {"--set", setting});
    std::vector<std::string> poster = one;
    poster.insert(poster.end(), {"--set", "PageLayout=Poster", "--set", "PosterMode=2x2"});
    for (const auto& args : {one, poster}) {
      auto print = Run(args);
      EXPECT_EQ(print.status, 0) << print.err;
      if (print.status != 0) return {};
    }
    return {PageMatrices(Run({"jobs", "ops", "1", "--sheets"}).out),
            PageMatrices(Run({"jobs", "ops", "2", "--sheets"}).out)};
  }
  // The four numbered pages with the "Confidential" watermark selected; empty when either fails.
  fs::path WatermarkedFourPages() {
    if (Run({"watermark", "select", kPrinter, "Confidential"}).status != 0) return {};
    return FourNumberedPages();
  }
  // The first four pages of the numbered pages' script; empty when it holds fewer.
  fs::path FourNumberedPages() const {
    const std::string numbered = qvhost::test::ReadAll(SamplesBuildDir() / "pages" / "numbered.qvs");
    size_t cut = 0;
    for (int k = 0; k < 4 && cut != std::string::npos; ++k) cut = numbered.find("\npage\n", cut + 1);
    if (cut == std::string::npos) return {};
    const fs::path four = Scratch("four.qvs");
    std::ofstream(four) << numbered.substr(0, cut + 1);
    return four;
  }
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
// with accented Latin-1 letters, printed as glyphs; the sample's compression library packs the rows
// of those it can shorten, and the printer unpacks them to the same page.
TEST_F(PrintingRoadTest, TheTextPageComesOutAsTheApplicationDrewIt) {
  const fs::path printed = Scratch("printed.png"), drawn = Scratch("drawn.png");
  const std::string line = PrintAndDraw(SamplesBuildDir() / "pages" / "text-page.qvs", printed, drawn);
  EXPECT_EQ(line.rfind("sheet 1 size 4961x7016 dpi 600 ", 0), 0u) << line;
  int packed = 0, raw = 0;
  for (const std::string& op : qvhost::test::Lines(Run({"jobs", "ops", "1"}).out)) {
    if (op.find("\tDL\t") == std::string::npos) continue;
    (op.find(" flags=0x2400000 ") != std::string::npos ? packed : raw) += 1;
  }
  EXPECT_GT(packed, 100) << "glyphs with packed rows";
  EXPECT_GT(raw, 0) << "glyphs the library could not shorten";
  auto p = ReadPicture(printed), d = ReadPicture(drawn);
  ASSERT_TRUE(p && d);
  const Comparison c = Compare(*p, *d, {});
  EXPECT_EQ(c.faults, 0) << c.firstFault;
  EXPECT_LT(c.edgeBand, c.pixels / 200);
  EXPECT_GT(c.ink, c.pixels / 100);
}

// A line of a drawing script's text: its baseline and font size, in points.
struct TextLine {
  double baseline, size;
};

std::vector<TextLine> TextLines(const fs::path& script) {
  std::vector<TextLine> lines;
  double size = 0;
  for (const std::string& line : qvhost::test::Lines(qvhost::test::ReadAll(script))) {
    std::istringstream words(line);
    std::string verb, skip;
    words >> verb;
    if (verb == "font") {
      words >> std::quoted(skip) >> size;
    } else if (verb == "text") {
      double x = 0, y = 0;
      words >> x >> y;
      lines.push_back({y, size});
    }
  }
  return lines;
}

// A word on a picture: its box (right and bottom excluded) and its ink, the pixels that are not
// paper white.
struct Word {
  int left = 0, top = 0, right = 0, bottom = 0;
  long long ink = 0;
};

// The ink and box of what is printed inside an area.
Word InkIn(const Surface& s, int left, int top, int right, int bottom) {
  Word w{right, bottom, left, top, 0};
  for (int y = std::max(top, 0); y < std::min(bottom, s.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, s.width); ++x)
      if (At(s, x, y) != 0xFFFFFF) {
        ++w.ink;
        w.left = std::min(w.left, x), w.right = std::max(w.right, x + 1);
        w.top = std::min(w.top, y), w.bottom = std::max(w.bottom, y + 1);
      }
  return w;
}

// The words across a band of rows: runs of inked columns, apart where `gap` blank columns or more
// lie between them.
std::vector<Word> Words(const Surface& s, int top, int bottom, int gap) {
  std::vector<Word> words;
  int start = -1, last = -1;
  for (int x = 0; x <= s.width; ++x) {
    bool inked = false;
    for (int y = top; x < s.width && y < bottom && !inked; ++y) inked = At(s, x, y) != 0xFFFFFF;
    if (inked) {
      if (start < 0) start = x;
      last = x;
    } else if (start >= 0 && (x - last > gap || x == s.width)) {
      words.push_back(InkIn(s, start, top, last + 1, bottom));
      start = -1;
    }
  }
  return words;
}

// Text printed in a resident font is another face's drawing of the application's text, so it is
// compared a word at a time: each word the application drew is looked for on the printed page
// around its place (half the gap between words), and must have the same ink within 5% and its box
// within 2 pixels. A glyph left out or drawn in another face changes a word's ink far more.
void ExpectSameWords(const Surface& printed, const Surface& drawn, const fs::path& script, int dpi) {
  const double toPixels = dpi / 72.0;
  int words = 0;
  for (const TextLine& line : TextLines(script)) {
    const int top = static_cast<int>((line.baseline - line.size) * toPixels);
    const int bottom = static_cast<int>((line.baseline + 0.3 * line.size) * toPixels);
    const int gap = static_cast<int>(0.25 * line.size * toPixels);
    for (const Word& d : Words(drawn, top, bottom, gap)) {
      ++words;
      const Word p = InkIn(printed, d.left - gap / 2, top, d.right + gap / 2, bottom);
      const std::string where = "the word at " + std::to_string(d.left) + ", " + std::to_string(d.top);
      EXPECT_LE(std::abs(p.ink - d.ink), d.ink / 20) << where << ": ink " << p.ink << " against " << d.ink;
      for (auto [a, b] : {std::pair{p.left, d.left}, {p.top, d.top}, {p.right, d.right}, {p.bottom, d.bottom}})
        EXPECT_LE(std::abs(a - b), 2) << where << ": box " << p.left << ", " << p.top << " - " << p.right << ", "
                                      << p.bottom << " against " << d.left << ", " << d.top << " - " << d.right << ", "
                                      << d.bottom;
    }
  }
  EXPECT_GT(words, 100);
}

// The text page once more, its Arial and Courier New printed in the device's own fonts ("QV Sans"
// and "QV Mono", which the fax variant's device data can print) by the printer's substitution
// table: the printer draws them with Liberation Sans and Mono at the application's positions.
TEST_F(PrintingRoadTest, TheTextPageInDeviceFontsHoldsTheApplicationsWords) {
  const std::string fax = "QV Office MFP C4500 Fax";
  ASSERT_EQ(Run({"printer", "add", fax, "--driver", (SamplesBuildDir() / "driver-fax").string()}).status, 0);
  ASSERT_EQ(Run({"machine", "set", "standin.qvfax.send=Office:0311111111"}).status, 0);
  ASSERT_EQ(Run({"settings", "set", fax, "TrueTypeFontOutput=Substitute", "DeviceFontChoice=Table"}).status, 0);
  const fs::path script = SamplesBuildDir() / "pages" / "text-page.qvs";
  auto print = Run({"print", fax, "--script", script.string()});
  ASSERT_EQ(print.status, 0) << print.err;
  // The fax's cover sheet first, in device fonts too; the page is the second sheet.
  const fs::path printed = Scratch("printed.png"), drawn = Scratch("drawn.png"), cover = Scratch("cover.png");
  auto page = Run({"jobs", "page", "1", "--sheet", "2", "--png", printed.string()});
  ASSERT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(page.out.rfind("sheet 2 size 4961x7016 dpi 600 ", 0), 0u) << page.out;
  ASSERT_EQ(Run({"jobs", "page", "1", "--sheet", "1", "--dpi", "100", "--png", cover.string()}).status, 0);
  ASSERT_EQ(Run({"gdi", "draw", script.string(), "--dpi", "600", "--png", drawn.string()}).status, 0);
  int strings = 0;
  for (const std::string& op : qvhost::test::Lines(Run({"jobs", "ops", "1"}).out))
    strings += op.find("\tDD\t") != std::string::npos || op.find("\tDC\t") != std::string::npos;
  EXPECT_GT(strings, 40);
  auto p = ReadPicture(printed), d = ReadPicture(drawn);
  ASSERT_TRUE(p && d);
  ExpectSameWords(*p, *d, script, 600);
}

// How far two pictures of one image lie apart, a channel of a pixel at a time: the mean and the
// 99.9th percentile of the absolute differences.
struct Spread {
  double mean = 0;
  int percentile999 = 0;
};

// Area `a` of picture `first` against the area of the same size at `left`, `top` of `second`.
Spread Difference(const Surface& first, const Area& a, const Surface& second, int left, int top) {
  std::vector<long long> counts(256, 0);
  long long total = 0, sum = 0;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x) {
      const uint32_t p = At(first, x, y), q = At(second, left + x - a.left, top + y - a.top);
      for (int shift : {0, 8, 16}) {
        const int d = std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(q >> shift & 0xFF));
        ++counts[d];
        sum += d;
        ++total;
      }
    }
  Spread s;
  s.mean = total ? static_cast<double>(sum) / static_cast<double>(total) : 0;
  for (long long below = 0; s.percentile999 < 255; ++s.percentile999) {
    below += counts[s.percentile999];
    if (below * 1000 >= total * 999) break;
  }
  return s;
}

// JPEG on the road. objects.jpg is drawn by the application; the printer, set to "ImageCompression=JPEG",
// sends it as its own JPEG at quality 83. Beside it the file's own JPEG is inserted through escape
// 0x1072 and decoded by the printer. The two pictures agree within the JPEG bound, a channel at a
// time: a mean absolute difference of at most 2 and a 99.9th percentile of at most 24 (as printed:
// mean 0.45, 99.9th percentile 19). The inserted JPEG is the file the application read, so it is
// the application's drawing to the pixel, and the driver's JPEG is as far from that drawing.
TEST_F(PrintingRoadTest, AJpegInsertedByEscapeAgreesWithTheApplicationsPicture) {
  for (const char* setting : {"OutputColor=Color", "ImageCompression=JPEG", "ApplicationEscapeLock=Off"})
    ASSERT_EQ(Run({"model", "set", kPrinter, setting}).status, 0) << setting;
  const fs::path script = SamplesBuildDir() / "pages" / "jpeg-page.qvs";
  auto print = Run({"print", kPrinter, "--script", script.string()});
  ASSERT_EQ(print.status, 0) << print.err;
  int jpegs = 0;
  for (const std::string& op : qvhost::test::Lines(Run({"jobs", "ops", "1"}).out))
    jpegs += op.find("\tCq\t") != std::string::npos && op.find(" format=5 ") != std::string::npos &&
             op.find(" method=4 ") != std::string::npos;
  EXPECT_EQ(jpegs, 2);
  const fs::path printed = Scratch("printed.png"), drawn = Scratch("drawn.png");
  ASSERT_EQ(Run({"jobs", "page", "1", "--png", printed.string()}).status, 0);
  ASSERT_EQ(Run({"gdi", "draw", script.string(), "--dpi", "600", "--png", drawn.string()}).status, 0);
  auto p = ReadPicture(printed), d = ReadPicture(drawn);
  ASSERT_TRUE(p && d);
  // 1,536 x 1,026 pixels each (black at their edges): the application's at one inch, the inserted
  // one at device pixel 2,200 (the printable area begins 99 pixels in). Nothing else is printed.
  const Area application{600, 600, 2136, 1626}, inserted{2299, 600, 3835, 1626};
  long long ink = 0;
  for (const Area& a : {application, inserted}) {
    const Word w = InkIn(*p, a.left - 50, a.top - 50, a.right + 50, a.bottom + 50);
    EXPECT_EQ(std::vector<int>({w.left, w.top, w.right, w.bottom}),
              std::vector<int>({a.left, a.top, a.right, a.bottom}));
    ink += w.ink;
  }
  EXPECT_EQ(InkIn(*p, 0, 0, p->width, p->height).ink, ink);
  const Spread between = Difference(*p, inserted, *p, application.left, application.top);
  const Spread driver = Difference(*p, application, *d, application.left, application.top);
  const Spread file = Difference(*p, inserted, *d, application.left, application.top);
  for (const Spread& s : {between, driver}) {
    EXPECT_LE(s.mean, 2.0);
    EXPECT_LE(s.percentile999, 24);
  }
  EXPECT_GT(driver.mean, 0.1) << "the driver's JPEG loses a little";
  EXPECT_EQ(file.mean, 0.0);

  // The colour photograph of the photo page through the driver's JPEG. It is far busier than
  // objects.jpg and loses more: mean 2.30, 99.9th percentile 19 as printed, so its own bound is a
  // mean of 2.5. A swap of red and blue between driver and printer would show as a mean above 10.
  const fs::path photoPage = SamplesBuildDir() / "pages" / "photo-page.qvs";
  ASSERT_EQ(Run({"print", kPrinter, "--script", photoPage.string()}).status, 0);
  ASSERT_EQ(Run({"jobs", "page", "2", "--png", printed.string()}).status, 0);
  ASSERT_EQ(Run({"gdi", "draw", photoPage.string(), "--dpi", "600", "--png", drawn.string()}).status, 0);
  p = ReadPicture(printed), d = ReadPicture(drawn);
  ASSERT_TRUE(p && d);
  const Area photo{600, 833, 3600, 3083};
  const Spread colour = Difference(*p, photo, *d, photo.left, photo.top);
  EXPECT_LE(colour.mean, 2.5);
  EXPECT_LE(colour.percentile999, 24);
}

// A landscape page is printed on the sheet turned, and its picture shows it as it reads: the long
// side across, like the application's drawing. Two of them 2-up stand one above the other on an
// upright sheet, the first on top.
TEST_F(PrintingRoadTest, ALandscapePageComesOutAsTheApplicationDrewIt) {
  const fs::path script = SamplesBuildDir() / "pages" / "landscape-page.qvs";
  const fs::path printed = Scratch("printed.png"), drawn = Scratch("drawn.png");
  ASSERT_EQ(Run({"model", "set", kPrinter, "OutputColor=Color", "Orientation=Landscape"}).status, 0);
  const std::string line = PrintAndDraw(script, printed, drawn);
  EXPECT_EQ(line.rfind("sheet 1 size 7016x4961 dpi 600 ", 0), 0u) << line;
  auto p = ReadPicture(printed), d = ReadPicture(drawn);
  ASSERT_TRUE(p && d);
  const Area gradient{4667, 500, 6667, 1500};
  const Comparison c = Compare(*p, *d, {gradient});
  EXPECT_EQ(c.faults, 0) << c.firstFault;
  EXPECT_LT(c.edgeBand, c.pixels / 500);
  EXPECT_GT(c.ink, c.pixels / 20);

  std::string two = qvhost::test::ReadAll(script);
  two.replace(two.find("image gradient256.png"), 21,
              "image \"" + (script.parent_path() / "gradient256.png").string() + "\"");
  std::ofstream(Scratch("two.qvs")) << two << "page\n" << two.substr(two.find("pen none"));
  auto twoUp = Run({"print", kPrinter, "--script", Scratch("two.qvs").string(), "--set", "MultipleUp=2Up"});
  ASSERT_EQ(twoUp.status, 0) << twoUp.err;
  const fs::path sheet = Scratch("sheet.png");
  auto page = Run({"jobs", "page", "2", "--dpi", "100", "--png", sheet.string()});
  ASSERT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(page.out.rfind("sheet 1 size 827x1169 dpi 100 ", 0), 0u) << page.out;
  auto s = ReadPicture(sheet);
  ASSERT_TRUE(s);
  // Each page's red block lies at its top left and its blue one at its bottom right, in each half.
  for (const int half : {0, 1}) {
    const int top = half * s->height / 2, bottom = top + s->height / 2;
    const Word red = [&] {
      Word w{s->width, bottom, 0, top, 0};
      for (int y = top; y < bottom; ++y)
        for (int x = 0; x < s->width; ++x)
          if (At(*s, x, y) == 0xC81E1E) {
            ++w.ink;
            w.left = std::min(w.left, x), w.top = std::min(w.top, y), w.right = std::max(w.right, x + 1);
          }
      return w;
    }();
    EXPECT_GT(red.ink, 1000) << "half " << half;
    EXPECT_LT(red.left, s->width / 4) << "half " << half;
    EXPECT_LT(red.top, top + s->height / 8) << "half " << half;
    EXPECT_GT(red.right - red.left, 100) << "half " << half << ": the block lies along the page's width";
  }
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

// The watermark stamps every page of an N-up sheet in that page's place: on the sheet's picture (the
// cells of a 2-up side by side, of a 4-up in two rows) its light red lies inside each cell's page, off
// the cell's edges, centred there as its "Center" position says, and nowhere else.
TEST_F(PrintingRoadTest, AWatermarkOnATwoUpOrFourUpSheetStampsEachCell) {
  const fs::path four = WatermarkedFourPages();
  ASSERT_FALSE(four.empty());
  // Repeated over the page, the watermark's items past the page's edge are cut off at it rather than
  // printed over the next page.
  const struct {
    const char* layout;
    const char* repeat;
    int columns, rows;
    const char* headerFooter = "HFPageNumberToPrint=Off";
  } cases[] = {{"MultipleUp=2Up", "wmRepeatOnWholePage=Off", 2, 1},
               {"MultipleUp=4Up", "wmRepeatOnWholePage=Off", 2, 2, "HFPageNumberToPrint=On"},
               {"MultipleUp=2Up", "wmRepeatOnWholePage=On", 2, 1}};
  int job = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.repeat);
    const bool repeated = std::string_view(c.repeat).ends_with("On");
    auto print = Run({"print", kPrinter, "--script", four.string(), "--set", c.layout, "--set", c.repeat, "--set",
                      c.headerFooter, "--events"});
    ASSERT_EQ(print.status, 0) << print.err;
    // The sheet's header and footer, due at its last page, are placed on it and drawn too.
    const bool headerFooter = std::string_view(c.headerFooter).ends_with("On");
    EXPECT_EQ(print.out.find("escape 0x5008 in 4 out 4 -> 1") != std::string::npos, headerFooter);
    EXPECT_EQ(print.out.find("escape 0x5004 in 8 out 0 -> -1"), std::string::npos);
    const fs::path png = Scratch("stamped.png");
    ASSERT_EQ(Run({"jobs", "page", std::to_string(++job), "--dpi", "100", "--png", png.string()}).status, 0);
    auto sheet = ReadPicture(png);
    ASSERT_TRUE(sheet);
    // Each cell's page, clear of the cell's edges by the page's margin (4.2 mm at half size or less).
    std::vector<Area> boxes;
    const int cellWidth = sheet->width / c.columns, cellHeight = sheet->height / c.rows, inset = 8;
    for (int row = 0; row < c.rows; ++row)
      for (int column = 0; column < c.columns; ++column)
        boxes.push_back({column * cellWidth + inset, row * cellHeight + inset, (column + 1) * cellWidth - inset,
                         (row + 1) * cellHeight - inset});
    std::vector<Word> stamps(boxes.size(), Word{sheet->width, sheet->height, 0, 0, 0});
    long long outside = 0;
    for (int y = 0; y < sheet->height; ++y)
      for (int x = 0; x < sheet->width; ++x) {
        if (!LightRed(At(*sheet, x, y))) continue;
        size_t k = 0;
        while (k < boxes.size() && !boxes[k].Contains(x, y)) ++k;
        if (k == boxes.size()) {
          ++outside;
          continue;
        }
        Word& w = stamps[k];
        ++w.ink;
        w.left = std::min(w.left, x), w.top = std::min(w.top, y);
        w.right = std::max(w.right, x + 1), w.bottom = std::max(w.bottom, y + 1);
      }
    EXPECT_EQ(outside, 0);
    for (size_t k = 0; k < boxes.size(); ++k) {
      const Area& box = boxes[k];
      const Word& w = stamps[k];
      EXPECT_GT(w.ink, repeated ? 3000 : 300) << "cell " << k;
      if (repeated) continue;
      // Centred in its page: a stamp placed for the whole sheet would be centred on the sheet.
      const int slack = cellWidth / 10;
      EXPECT_NEAR((w.left + w.right) / 2, (box.left + box.right) / 2, slack) << "cell " << k;
      EXPECT_NEAR((w.top + w.bottom) / 2, (box.top + box.bottom) / 2, slack) << "cell " << k;
    }
  }
}

// A watermark, repeated over the page or single, stands on each page of a booklet face as on the
// 1-up page, scaled into its half. Each page is found by its frame (drawn 20 points inside the page):
// read from the frame's place on the face to the frame's place on the 1-up page, the face's light
// red lies where the 1-up page has it, and none lies off the pages.
TEST_F(PrintingRoadTest, AWatermarkOnABookletPageStandsAsOnTheOneUpPage) {
  const fs::path four = WatermarkedFourPages();
  ASSERT_FALSE(four.empty());
  const struct {
    const char* repeat;
    long long leastRed;  // the 1-up page's light red inside a frame, sampled at the face's size
  } cases[] = {{"wmRepeatOnWholePage=On", 3000}, {"wmRepeatOnWholePage=Off", 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repeat);
    const auto onePage = PrintedSheet(four, {"PageLayout=None", c.repeat});
    const auto booklet = PrintedSheet(four, {"PageLayout=Booklet", c.repeat});
    ASSERT_TRUE(onePage && booklet);
    const Surface &one = *onePage, &face = *booklet;
    ASSERT_GT(face.width, face.height);
    // The box of the dark frame inside an area.
    const auto frameIn = [](const Surface& s, const Area& area) {
      Area box{area.right, area.bottom, area.left, area.top};
      for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
          if ((At(s, x, y) & 0xE0E0E0) == 0)
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
      return box;
    };
    const Area oneFrame = frameIn(one, {0, 0, one.width, one.height});
    ASSERT_GT(oneFrame.right - oneFrame.left, one.width / 2);
    std::vector<Area> pages;
    long long offPages = 0;
    for (int half = 0; half < 2; ++half) {
      SCOPED_TRACE("half " + std::to_string(half));
      const Area frame = frameIn(face, {half * face.width / 2, 0, (half + 1) * face.width / 2, face.height});
      ASSERT_GT(frame.right - frame.left, face.width / 4);
      const double sx = static_cast<double>(oneFrame.right - oneFrame.left) / (frame.right - frame.left),
                   sy = static_cast<double>(oneFrame.bottom - oneFrame.top) / (frame.bottom - frame.top);
      EXPECT_NEAR(sx, sy, 0.02);
      // The page around its frame, by the frame's 20 points (555 of them across) and a pixel.
      const int margin = static_cast<int>(std::ceil(20.0 * (frame.right - frame.left) / 555)) + 1;
      pages.push_back({frame.left - margin, frame.top - margin, frame.right + margin, frame.bottom + margin});
      // Inside the frame: the face's light red against the 1-up page's under the scale, where a pixel
      // either way of the 1-up pixel counts as the same place.
      long long red = 0, matched = 0, expected = 0;
      for (int y = frame.top + 2; y < frame.bottom - 2; ++y)
        for (int x = frame.left + 2; x < frame.right - 2; ++x) {
          const int x1 = oneFrame.left + static_cast<int>((x - frame.left) * sx),
                    y1 = oneFrame.top + static_cast<int>((y - frame.top) * sy);
          bool near = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              near = near ||
                     LightRed(At(one, std::clamp(x1 + dx, 0, one.width - 1), std::clamp(y1 + dy, 0, one.height - 1)));
          expected += LightRed(At(one, x1, y1));
          if (LightRed(At(face, x, y))) ++red, matched += near;
        }
      EXPECT_GT(expected, c.leastRed);
      EXPECT_NEAR(static_cast<double>(red) / expected, 1.0, 0.15);
      EXPECT_GT(static_cast<double>(matched) / std::max(red, 1LL), 0.95);
    }
    for (int y = 0; y < face.height; ++y)
      for (int x = 0; x < face.width; ++x)
        offPages += LightRed(At(face, x, y)) && !pages[0].Contains(x, y) && !pages[1].Contains(x, y);
    EXPECT_EQ(offPages, 0);
  }
}

// A watermark repeated over the page moves the page matrix item by item. The matrix the page had
// before goes out again only when the page draws after it: a page that ends with its watermark
// ends with the last item drawn, not with a matrix nothing uses (clip and colour settings aside).
TEST_F(PrintingRoadTest, APageEndsWithItsLastStampItemNotWithAMatrixNothingUses) {
  const fs::path four = WatermarkedFourPages();
  ASSERT_FALSE(four.empty());
  int job = 0;
  for (const char* layout : {"PageLayout=None", "MultipleUp=2Up", "PageLayout=Booklet"}) {
    SCOPED_TRACE(layout);
    auto print =
        Run({"print", kPrinter, "--script", four.string(), "--set", layout, "--set", "wmRepeatOnWholePage=On"});
    ASSERT_EQ(print.status, 0) << print.err;
    const std::vector<std::string> ops = qvhost::test::Lines(Run({"jobs", "ops", std::to_string(++job)}).out);
    const auto kind = [&](size_t i) {
      std::istringstream line(ops[i]);
      std::string offset, k;
      line >> offset >> k;
      return k;
    };
    int pages = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
      if (ops[i].find("EndPage of Logical") == std::string::npos) continue;
      ++pages;
      size_t last = i;
      while (last > 0 && (kind(last) == "EP" || kind(last) == "AM" || kind(last) == "AR" || kind(last) == "AB")) --last;
      EXPECT_NE(kind(last), "Aa") << "page " << pages;
      EXPECT_EQ(kind(last), "DM") << "page " << pages << ": the last item's glyphs";
    }
    EXPECT_EQ(pages, 4);
  }
}

// An application may send the stamps' placement escape itself, outside any stamp. A stamp's end
// sent later, on the next page of a 2-up sheet, must not take that page back to the first page's
// place: what page 2 draws after it lies in the right-hand cell.
TEST_F(PrintingRoadTest, AnApplicationsOwnPlacementIsNotPutBackByALaterStampEnd) {
  const fs::path script = Scratch("placed.qvs");
  std::ofstream(script) << "paper A4\npen none\nbrush 255 0 0\nrect 100 100 200 200\n"
                           "escape 0x5004 0000000000000000\npage\nbrush 0 255 0\nrect 100 400 200 200\n"
                           "escape 0x5003 00000000\nbrush 0 0 255\nrect 100 100 200 200\n";
  const auto sheet = PrintedSheet(script, {"OutputColor=Color", "MultipleUp=2Up"});
  ASSERT_TRUE(sheet);
  long long blue[2] = {};
  for (int y = 0; y < sheet->height; ++y)
    for (int x = 0; x < sheet->width; ++x) blue[2 * x / sheet->width] += At(*sheet, x, y) == 0x0000FF;
  EXPECT_EQ(blue[0], 0);
  EXPECT_GT(blue[1], 1000);
}

// A watermark repeated over a booklet page is placed item by item; the page's footer, drawn after it
// where the page puts it, must not land where the last item was placed. Away from the watermark's
// own light red, the sheet is the one printed with a single watermark, footer included.
TEST_F(PrintingRoadTest, AWatermarkRepeatedOverABookletPageLeavesTheFooterInItsPlace) {
  const fs::path four = WatermarkedFourPages();
  ASSERT_FALSE(four.empty());
  std::unique_ptr<Surface> sheets[2];
  for (int k = 0; k < 2; ++k) {
    sheets[k] = PrintedSheet(four, {"PageLayout=Booklet", k ? "wmRepeatOnWholePage=On" : "wmRepeatOnWholePage=Off",
                                    "HFPageNumberToPrint=On", "HFPageNumberPosition=Bottom"});
    ASSERT_TRUE(sheets[k]);
  }
  const Surface &single = *sheets[0], &repeated = *sheets[1];
  ASSERT_EQ(single.width, repeated.width);
  ASSERT_EQ(single.height, repeated.height);
  long long differing = 0;
  for (int y = 0; y < single.height; ++y)
    for (int x = 0; x < single.width; ++x) {
      const uint32_t a = At(single, x, y), b = At(repeated, x, y);
      if (!LightRed(a) && !LightRed(b) && a != b) ++differing;
    }
  EXPECT_EQ(differing, 0);
}

// The mean difference, in block means a channel, between a sheet drawn at `dpi` and the 1-up page
// under the sheet's page matrix (the 1-up page's being `page`): each sheet pixel is compared with
// the 1-up pixel that lands on it, in blocks of 4 x 4 pixels of the 1-up page, 8 x 8 for an
// enlarged page: its glyphs are laid out anew at their size, their advances round otherwise and a
// word drifts by a few pixels along a line. Only blocks inside the 1-up page's printable area and a
// quarter inch clear of the sheet's edges count.
// The 1-up page's pixel that a sheet pixel shows under the sheet's page matrix `matrix`, the 1-up
// page's being `page`: sheet pixel -> points (y up) -> device pixel -> 1-up points -> 1-up pixel.
std::pair<int, int> OnePagePixel(const Surface& onePage, const std::vector<double>& page, const Surface& sheet,
                                 const std::vector<double>& matrix, int dpi, int x, int y) {
  const double toPixels = dpi / 72.0, sheetHeight = sheet.height / toPixels, pageHeight = onePage.height / toPixels;
  const double dx = (x / toPixels - matrix[4]) / matrix[0];
  const double dy = (sheetHeight - y / toPixels - matrix[5]) / matrix[3];
  return {static_cast<int>(std::floor((page[0] * dx + page[4]) * toPixels)),
          static_cast<int>(std::floor((pageHeight - (page[3] * dy + page[5])) * toPixels))};
}

double MeanDifferenceUnderMatrix(const Surface& onePage, const std::vector<double>& page, const Surface& sheet,
                                 const std::vector<double>& matrix, int dpi) {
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
          const auto [x1, y1] = OnePagePixel(onePage, page, sheet, matrix, dpi, x, y);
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
  const auto [page, tiles] = PrintedPageAndPoster(OfficePages(1), {});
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

// A poster's tiles carry the page's watermark enlarged with the page: each tile's light red lies where
// the 1-up page shows it under the tile's page matrix, about as much of it, and none lies where the
// tile shows no page (a watermark laid out for the tile's own sheet would be neither).
TEST_F(PrintingRoadTest, APostersTilesCarryThePagesWatermarkEnlargedWithIt) {
  const fs::path four = WatermarkedFourPages();
  ASSERT_FALSE(four.empty());
  const fs::path first = Scratch("first.qvs");
  const std::string pages = qvhost::test::ReadAll(four);
  std::ofstream(first) << pages.substr(0, pages.find("\npage\n") + 1);
  const auto [page, tiles] = PrintedPageAndPoster(first, {"wmRepeatOnWholePage=On"});
  ASSERT_EQ(page.size(), 1u);
  ASSERT_EQ(tiles.size(), 4u);
  const int dpi = 100;
  const fs::path onePng = Scratch("one.png");
  ASSERT_EQ(Run({"jobs", "page", "1", "--dpi", std::to_string(dpi), "--png", onePng.string()}).status, 0);
  auto p1 = ReadPicture(onePng);
  ASSERT_TRUE(p1);
  const Surface& onePage = *p1;
  const auto redAt = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < onePage.width && y < onePage.height && LightRed(At(onePage, x, y));
  };
  long long red = 0, expected = 0;
  for (int tile = 1; tile <= 4; ++tile) {
    SCOPED_TRACE("tile " + std::to_string(tile));
    const fs::path png = Scratch("tile.png");
    ASSERT_EQ(Run({"jobs", "page", "2", "--sheet", std::to_string(tile), "--dpi", std::to_string(dpi), "--png",
                   png.string()})
                  .status,
              0);
    auto t = ReadPicture(png);
    ASSERT_TRUE(t);
    long long tileRed = 0, matched = 0, offPage = 0;
    for (int y = 0; y < t->height; ++y)
      for (int x = 0; x < t->width; ++x) {
        const auto [x1, y1] = OnePagePixel(onePage, page[0], *t, tiles[tile - 1], dpi, x, y);
        expected += redAt(x1, y1);
        if (!LightRed(At(*t, x, y))) continue;
        ++tileRed;
        if (x1 < 0 || y1 < 0 || x1 >= onePage.width || y1 >= onePage.height) ++offPage;
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) near = near || redAt(x1 + dx, y1 + dy);
        matched += near;
      }
    EXPECT_EQ(offPage, 0);
    EXPECT_GT(tileRed, 3000);
    EXPECT_GT(static_cast<double>(matched) / std::max(tileRed, 1LL), 0.95);
    red += tileRed;
  }
  EXPECT_NEAR(static_cast<double>(red) / std::max(expected, 1LL), 1.0, 0.15);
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
