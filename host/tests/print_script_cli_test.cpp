#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/gdi/raster/png_file.h"

namespace {

namespace fs = std::filesystem;
using qvhost::test::Lines;

// The glyph operators of a printed job: downloads by record kind, draws by offset, and in place.
struct GlyphCounts {
  std::size_t bitmaps = 0, outlines = 0, draws = 0, inPlace = 0;
};
GlyphCounts CountGlyphs(const std::string& ops) {
  GlyphCounts counts;
  for (const std::string& line : Lines(ops)) {
    const std::size_t tab = line.find('\t');
    const std::string kind = tab == std::string::npos ? "" : line.substr(tab + 1, 3);
    if (kind == "DL\t") {
      counts.bitmaps += line.find("record=bitmap") != std::string::npos;
      counts.outlines += line.find("record=outline") != std::string::npos;
    }
    counts.draws += kind == "DM\t";
    counts.inPlace += kind == "DE\t";
  }
  return counts;
}

class PrintScriptCliTest : public qvhost::test::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    ASSERT_EQ(Run({"printer", "add", kPrinter, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  }
  static constexpr const char* kPrinter = "QV Office MFP C4500";
  // The office page printed on `printer` as the machine's first job, its glyph operators counted.
  GlyphCounts PrintOfficePage(const std::string& printer) {
    auto run = Run({"print", printer, "--script", (SamplesBuildDir() / "pages" / "office-page.qvs").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    auto ops = Run({"jobs", "ops", "1"});
    EXPECT_EQ(ops.status, 0) << ops.err;
    return CountGlyphs(ops.out);
  }
};

TEST_F(PrintScriptCliTest, TheOfficePageReachesThePluginAsTextAPictureAndAFill) {
  const fs::path page = SamplesBuildDir() / "pages" / "office-page.qvs";
  auto run = Run({"print", kPrinter, "--script", page.string(), "--calls"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> drawing;
  for (const std::string& line : Lines(run.out))
    if (line.rfind("  DrvTextOut", 0) == 0 || line.rfind("  DrvStretchBlt", 0) == 0 || line.rfind("  DrvFillPath", 0) == 0 ||
        line.rfind("  DrvBitBlt", 0) == 0 || line.rfind("  DrvStroke", 0) == 0)
      drawing.push_back(line);
  // 14 points at 600 dpi is an em of 117 pixels; the A4 page's printable area starts 99 pixels
  // (4.2 mm) in, so the picture's 60 and 482 points are 401 and 3918 device pixels.
  std::vector<std::string> expected(41, "  DrvTextOut glyphs=61 font=truetype:Helvetica:117 clip=DC_TRIVIAL -> plug-in");
  for (int i = 10; i <= 40; ++i) expected[i] = "  DrvTextOut glyphs=62 font=truetype:Helvetica:117 clip=DC_TRIVIAL -> plug-in";
  expected.push_back(
      "  DrvStretchBlt rect=401,3918,4401,6418 from=0,0,256,256 source=24bpp mode=1 clip=DC_TRIVIAL -> plug-in");
  expected.push_back("  DrvFillPath mix=0x0D0D brush=solid:0x003366CC points=4 clip=DC_TRIVIAL -> plug-in");
  EXPECT_EQ(drawing, expected);
  EXPECT_NE(run.out.find("  GetPDEVAdjustment 16\n    -> paper 4961 x 7016\n"), std::string::npos) << run.out;

  // The application's own picture of the page: the rectangle over the text, the gradient below.
  const fs::path png = Root() / "office.png";
  auto drawn = Run({"gdi", "draw", page.string(), "--png", png.string(), "--dpi", "72"});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  std::string error;
  auto picture = qv::raster::ReadPng(png.string(), &error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->width, 595);
  EXPECT_EQ(picture->Get(250, 392), 0x3366CCu);
  EXPECT_EQ(picture->Get(61, 600), 0x00FF00u);   // the gradient's first column: green
  EXPECT_EQ(picture->Get(538, 600), 0xFF007Fu);  // its last: red 255, green 0, blue 127
  EXPECT_EQ(picture->Get(590, 830), 0xFFFFFFu);
}

TEST_F(PrintScriptCliTest, TheFeaturesPageReachesEachRoad) {
  auto run = Run({"print", kPrinter, "--script", (SamplesBuildDir() / "pages" / "features.qvs").string(), "--calls"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* call :
       {"DrvStrokeAndFillPath mix=0x0B0D pen=solid:0x00000000 cosmetic brush=hatch:4", "brush=pattern:8x8",
        "points=13 ellipse", "clip=DC_RECT", "clip=DC_COMPLEX", "DrvStretchBlt rect=", "DrvTransparentBlt",
        "key=0x00FF00FF", "DrvAlphaBlend", "per-pixel"})
    EXPECT_NE(run.out.find(call), std::string::npos) << call;
}

TEST_F(PrintScriptCliTest, ABadScriptNamesItsLineAndAbortsTheJob) {
  struct Case {
    std::string script;
    std::string error;
    bool started;  // the error comes while drawing, after the job started
  } cases[] = {
      {"paper A4\nfrobnicate 1 2\n", "line 2: unknown statement 'frobnicate'", false},
      {"paper A4\nescape 0x7001 4\n", "line 2: escape expects CODE [HEX | @FILE]", false},
      {"size 1e9 10\n", "line 1: size expects W H", false},
      {"paper A4\nfont \"Arial\" 1e6\ntext 0 0 \"Hi\"\n",
       "line 2: font expects \"FACE\" SIZE (points, above 0 and at most 1000)", false},
      {"paper A4\npen none\nimage missing.png 0 0 10 10\n", "line 3: cannot read", true},
      {"paper A4\nimage broken.png 0 0 10 10\n", "line 2: cannot read", true},
      {"paper A4\ntransform 0 0 0 0 0 0\nrect 0 0 10 10\n", "line 2: ", true},
  };
  std::ofstream(Root() / "broken.png") << "\x89PNG\r\n\x1a\nnot really";
  for (const Case& c : cases) {
    const fs::path script = Root() / "bad.qvs";
    std::ofstream(script, std::ios::trunc) << c.script;
    auto run = Run({"print", kPrinter, "--script", script.string()});
    EXPECT_EQ(run.status, 1) << c.script;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    // A job that started is aborted; none is left in the queue either way.
    EXPECT_EQ(run.err.find("the job was aborted") != std::string::npos, c.started) << run.err;
    EXPECT_EQ(run.out.find("job: "), std::string::npos) << run.out;
    auto jobs = Run({"jobs", "list"});
    EXPECT_EQ(jobs.out.find("qvhost print"), std::string::npos) << c.script << jobs.out;
  }
}

TEST_F(PrintScriptCliTest, TheJobsPaperIsTheScriptsAndTheLogSaysWhatRan) {
  struct Case {
    std::string script;
    std::string paper;  // the plug-in's paper, device pixels
    bool noted;         // the size is no paper: said so
  } cases[] = {
      {"rect 0 0 10 10\n", "4961 x 7016", false},                // no size: A4
      {"size 612 792\nrect 0 0 10 10\n", "5100 x 6600", false},  // Letter's size
      {"paper Letter\nrect 0 0 10 10\n", "5100 x 6600", false},
      {"size 300 200\nrect 0 0 10 10\n", "4961 x 7016", true},  // no paper: A4, said
  };
  const fs::path script = Root() / "paper.qvs";
  for (const Case& c : cases) {
    std::ofstream(script, std::ios::trunc) << c.script;
    auto run = Run({"print", kPrinter, "--script", script.string(), "--calls"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("    -> paper " + c.paper + "\n"), std::string::npos) << c.script << run.out;
    EXPECT_EQ(run.out.find("paper: A4 (the script's size 300 x 200 points is no paper") != std::string::npos, c.noted)
        << c.script;
  }
  // A fill the plug-in does not hook is the engine's: the log says so and shows the engine's record.
  std::ofstream(script, std::ios::trunc) << "paper A4\ngradient 10 10 100 100 255 0 0 0 0 255 h\n";
  auto run = Run({"print", kPrinter, "--script", script.string(), "--calls"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(" -> engine\n  EngGradientFill\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("DrvGradientFill rect=-16,-16,818,818 vertices=2 mode=0 clip=DC_RECT -> core"),
            std::string::npos);

  // The help lists the script's statements instead of pointing at a source file.
  for (const char* command : {"print", "gdi"}) {
    auto help = command == std::string("print") ? Run({"print", "--help"}) : Run({"gdi", "draw", "--help"});
    EXPECT_NE(help.out.find("font \"FACE\" SIZE"), std::string::npos) << command << help.out;
    EXPECT_EQ(help.out.find("draw_script.h"), std::string::npos) << command;
  }
}

TEST_F(PrintScriptCliTest, TheOfficePagesGlyphsDownloadOnceAndAreDrawnByOffset) {
  const GlyphCounts counts = PrintOfficePage(kPrinter);
  // 41 lines of 61 or 62 glyphs of one face: each distinct glyph goes to the device once, as a bitmap
  // (the sample's glyphs).
  EXPECT_GT(counts.bitmaps, 10u);
  EXPECT_LT(counts.bitmaps, 100u);
  EXPECT_EQ(counts.outlines, 0u);
  EXPECT_EQ(counts.draws, 10u * 61 + 31u * 62);
  EXPECT_EQ(counts.inPlace, 0u);
}

// The administrator's "fonttype.default=off" in the driver's ".cfg" lets the glyphs go as outlines.
TEST_F(PrintScriptCliTest, FontTypeOffInTheConfigurationSendsOutlines) {
  const fs::path driver = machine().Root() / "outline-driver";
  fs::copy(SamplesBuildDir() / "driver", driver);
  const fs::path config = driver / "qvsample.cfg";
  std::ifstream in(config, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const auto section = text.find("[DEFAULT]");
  ASSERT_NE(section, std::string::npos);
  const auto lineEnd = text.find('\n', section);
  ASSERT_NE(lineEnd, std::string::npos);
  text.insert(lineEnd + 1, "fonttype.default=off\r\n");
  std::ofstream(config, std::ios::binary | std::ios::trunc) << text;
  ASSERT_EQ(Run({"printer", "add", "Outlines", "--driver", driver.string()}).status, 0);

  auto shown = Run({"render", "attr", "Outlines", "1335"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "1335 source cache type 1 value 0 effective 0 preset 0 (default)\n");
  const GlyphCounts counts = PrintOfficePage("Outlines");
  EXPECT_EQ(counts.bitmaps, 0u);
  EXPECT_GT(counts.outlines, 10u);
  EXPECT_LT(counts.outlines, 100u);
  EXPECT_EQ(counts.draws, 10u * 61 + 31u * 62);
}

// A bitmap glyph keeps its row length in one byte: a glyph wider than 2040 dots (a 300-point "W" at
// 1200 dpi) goes as an outline, and the printer reads the page; the small letter stays a bitmap.
TEST_F(PrintScriptCliTest, AGlyphTooWideForABitmapRecordGoesAsAnOutline) {
  const fs::path script = machine().Root() / "wide.qvs";
  std::ofstream(script) << "paper A4\nfont \"Arial\" 300\ntext 20 100 \"W\"\nfont \"Arial\" 12\ntext 20 600 \"w\"\n";
  auto run = Run({"print", kPrinter, "--script", script.string(), "--set", "Resolution=DPI1200"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto ops = Run({"jobs", "ops", "1"});
  ASSERT_EQ(ops.status, 0) << ops.err;
  const GlyphCounts counts = CountGlyphs(ops.out);
  EXPECT_EQ(counts.outlines, 1u) << ops.out;
  EXPECT_EQ(counts.bitmaps, 1u) << ops.out;
  const fs::path png = machine().Root() / "wide.png";
  auto page = Run({"jobs", "page", "1", "--dpi", "30", "--png", png.string()});
  EXPECT_EQ(page.status, 0) << page.err;
}

}  // namespace
