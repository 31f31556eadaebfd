#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;

class RenderImpositionCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  std::vector<std::string> Imposition(const std::vector<std::string>& sets) {
    std::vector<std::string> args = {"render", "imposition", "QV Office MFP C4500"};
    for (const std::string& set : sets) args.insert(args.end(), {"--set", set});
    const auto shown = Run(args);
    EXPECT_EQ(shown.status, 0) << shown.err;
    return Lines(shown.out);
  }
};

std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

// The page's size on the sheet: the larger of |a| and |b| of a cell's matrix.
float ScaleOf(const std::string& cell) {
  std::istringstream in(cell.substr(cell.find("matrix ") + 7));
  float a = 0, b = 0;
  in >> a >> b;
  return std::max(std::abs(a), std::abs(b));
}

// A cell's matrix terms.
std::vector<float> MatrixOf(const std::string& line) {
  std::istringstream in(line.substr(line.find("matrix ") + 7));
  std::vector<float> m(6);
  for (float& v : m) in >> v;
  return m;
}

TEST_F(RenderImpositionCliTest, ListsTheLayoutItsCellsAndAPostersTiles) {
  const std::vector<std::string> plain = Imposition({"MultipleUp=None"});
  ASSERT_EQ(Starting(plain, "layout ").size(), 1u);
  EXPECT_NE(plain[0].find(" nup 1 grid 1x1 "), std::string::npos) << plain[0];
  EXPECT_EQ(Starting(plain, "cell ").size(), 1u);
  EXPECT_EQ(Starting(plain, "rotation ").size(), 1u);
  EXPECT_TRUE(Starting(plain, "tile ").empty());

  // 4-up in order 4: top left, top right, bottom left, bottom right (rows count from the bottom).
  const std::vector<std::string> cells = Starting(Imposition({"MultipleUp=4Up"}), "cell ");
  ASSERT_EQ(cells.size(), 4u);
  const char* positions[] = {"column 0 row 1", "column 1 row 1", "column 0 row 0", "column 1 row 0"};
  for (int k = 0; k < 4; ++k) EXPECT_NE(cells[k].find(positions[k]), std::string::npos) << cells[k];

  // Landscape pages 4-up on the portrait sheet read across it: turned, in the turned order 1, the
  // first page at the bottom left, which is the top left as the sheet reads.
  const std::vector<std::string> across =
      Starting(Imposition({"MultipleUp=4Up", "NupOrientation=Landscape"}), "cell ");
  ASSERT_EQ(across.size(), 4u);
  const char* turned[] = {"order 1 column 0 row 0", "order 1 column 0 row 1", "order 1 column 1 row 0",
                          "order 1 column 1 row 1"};
  for (int k = 0; k < 4; ++k) EXPECT_NE(across[k].find(turned[k]), std::string::npos) << across[k];

  const std::vector<std::string> eight = Imposition({"MultipleUp=8Up"});
  EXPECT_NE(eight[0].find(" grid 2x4 turned 1 "), std::string::npos) << eight[0];
  EXPECT_EQ(Starting(eight, "cell ").size(), 8u);

  const std::vector<std::string> poster =
      Imposition({"MultipleUp=None", "PageLayout=Poster", "PosterMode=2x2", "PosterCropMarks=On"});
  EXPECT_EQ(Starting(poster, "tile ").size(), 4u);
  EXPECT_EQ(Starting(poster, "tile 0 column 0 row 1 matrix").size(), 1u);
  ASSERT_EQ(Starting(poster, "cutmarks ").size(), 1u);
  EXPECT_NE(Starting(poster, "cutmarks ")[0].find(" half 1 length 236 dash 40 10 marks 1"), std::string::npos);
  EXPECT_EQ(Starting(poster, "cutmark ").size(), 12u);
}

TEST_F(RenderImpositionCliTest, TwoUpPagesAreTheSameSizeOnALandscapeSheet) {
  const std::vector<std::string> portrait = Starting(Imposition({"MultipleUp=2Up"}), "cell ");
  const std::vector<std::string> landscape =
      Starting(Imposition({"MultipleUp=2Up", "Orientation=Landscape"}), "cell ");
  ASSERT_EQ(portrait.size(), 2u);
  ASSERT_EQ(landscape.size(), 2u);
  EXPECT_NEAR(ScaleOf(landscape[0]), ScaleOf(portrait[0]), 1e-5) << landscape[0] << "\n" << portrait[0];
  // Side by side across the landscape sheet, turned with their tops to its right edge: read with that
  // edge up, the first is on top.
  EXPECT_NE(landscape[0].find("column 1 row 0"), std::string::npos) << landscape[0];
  EXPECT_NE(landscape[1].find("column 0 row 0"), std::string::npos) << landscape[1];
  // Turned the other way from the portrait pages of a portrait sheet.
  EXPECT_LT(MatrixOf(landscape[0])[1], 0) << landscape[0];
  EXPECT_GT(MatrixOf(portrait[0])[1], 0) << portrait[0];
}

TEST_F(RenderImpositionCliTest, PortraitPagesStayUprightOnALandscapeSheet) {
  // One page a sheet: the pages' own orientation turns nothing (it once turned them a half).
  const std::vector<std::string> own = Starting(Imposition({"MultipleUp=None", "Orientation=Landscape"}), "cell ");
  const std::vector<std::string> forced =
      Starting(Imposition({"MultipleUp=None", "Orientation=Landscape", "NupOrientation=Portrait"}), "cell ");
  ASSERT_EQ(forced.size(), 1u);
  EXPECT_EQ(forced, own);
  EXPECT_GT(MatrixOf(forced[0])[0], 0) << forced[0];
}

TEST_F(RenderImpositionCliTest, TheScaleAndShiftLabelsSayWhatTheyDo) {
  // Letter at 600 dpi: a pixel is 0.12 points. Along the paper's length is down a portrait page and
  // across a landscape one.
  const std::vector<std::string> portrait = Starting(
      Imposition({"MultipleUp=None", "PageScales=On", "PageScaleAlongLength=20000", "PageScaleAlongWidth=10000"}),
      "cell ");
  ASSERT_EQ(portrait.size(), 1u);
  EXPECT_NEAR(MatrixOf(portrait[0])[0], 0.12, 1e-5) << portrait[0];
  EXPECT_NEAR(MatrixOf(portrait[0])[3], -0.24, 1e-5) << portrait[0];
  const std::vector<std::string> landscape =
      Starting(Imposition({"MultipleUp=None", "Orientation=Landscape", "PageScales=On",
                           "PageScaleAlongLength=20000", "PageScaleAlongWidth=10000"}),
               "cell ");
  ASSERT_EQ(landscape.size(), 1u);
  EXPECT_NEAR(MatrixOf(landscape[0])[0], 0.24, 1e-5) << landscape[0];
  EXPECT_NEAR(MatrixOf(landscape[0])[3], -0.12, 1e-5) << landscape[0];
  // 10 mm up is 28.35 points higher on the sheet.
  const std::vector<std::string> plain = Starting(Imposition({"MultipleUp=None"}), "cell ");
  const std::vector<std::string> up =
      Starting(Imposition({"MultipleUp=None", "PageShift=On", "PageShiftUp=100"}), "cell ");
  ASSERT_EQ(up.size(), 1u);
  EXPECT_NEAR(MatrixOf(up[0])[5] - MatrixOf(plain[0])[5], 100 * 72.0 / 254.0, 1e-3) << up[0];
}

TEST_F(RenderImpositionCliTest, ALandscapeTwoSheetPosterFillsBothSheets) {
  const std::vector<std::string> plain = Starting(Imposition({"MultipleUp=None", "Orientation=Landscape"}), "cell ");
  const std::vector<std::string> tiles =
      Starting(Imposition({"MultipleUp=None", "Orientation=Landscape", "PageLayout=Poster", "PosterMode=1x2"}),
               "tile ");
  ASSERT_EQ(tiles.size(), 2u);
  ASSERT_EQ(plain.size(), 1u);
  for (const std::string& tile : tiles) EXPECT_GT(ScaleOf(tile), 1.3f * ScaleOf(plain[0])) << tile;
  // Tile 0 shows the page: the imageable origin's image lies on the landscape Letter sheet (792 x 612).
  const std::vector<float> m = MatrixOf(tiles[0]);
  float low = 1e9f, high = -1e9f;
  for (float x : {0.0f, 6000.0f})
    for (float y : {0.0f, 4000.0f}) {
      const float v = x * m[1] + y * m[3] + m[5];
      low = std::min(low, v), high = std::max(high, v);
    }
  EXPECT_LT(low, 612) << tiles[0];
  EXPECT_GT(high, 0) << tiles[0];
}

TEST_F(RenderImpositionCliTest, TheBypassTraysDeviceDataTurnsLandscapeImages) {
  // The sample's bypass tray feeds A4 with value 3: feed 1 without attribute 438, against the layout
  // feed 2 of a landscape page.
  EXPECT_EQ(Starting(Imposition({"PaperSize=A4", "InputBin=Bypass", "Orientation=Landscape"}), "rotation "),
            std::vector<std::string>{"rotation feed 1 layout-feed 2 rotate 1"});
  EXPECT_EQ(Starting(Imposition({"PaperSize=A4", "InputBin=Bypass"}), "rotation "),
            std::vector<std::string>{"rotation feed 1 layout-feed 1 rotate 0"});
  // Letter is no entry of the tray: its value is the source number 4, which feeds nothing.
  EXPECT_EQ(Starting(Imposition({"PaperSize=Letter", "InputBin=Bypass", "Orientation=Landscape"}), "rotation "),
            std::vector<std::string>{"rotation feed 0 layout-feed 2 rotate 0"});
}

TEST_F(RenderImpositionCliTest, ABookletFaceHoldsTwoPagesEitherSideOfTheFold) {
  const std::vector<std::string> booklet = Imposition({"MultipleUp=None", "PageLayout=Booklet"});
  ASSERT_EQ(Starting(booklet, "booklet side 1 ").size(), 1u);
  const std::vector<std::string> cells = Starting(booklet, "cell ");
  ASSERT_EQ(cells.size(), 2u);
  // Letter turned into its halves, the first page below the fold at 396 points, the second above.
  EXPECT_NEAR(ScaleOf(cells[0]), 0.0783615, 1e-6) << cells[0];
  EXPECT_NE(cells[0].find("column 0 row 0"), std::string::npos) << cells[0];
  EXPECT_NE(cells[1].find(" 396"), std::string::npos) << cells[1];
}

TEST_F(RenderImpositionCliTest, AnOutOfRangeSettingIsRefused) {
  const auto nup = Run({"render", "imposition", "QV Office MFP C4500", "--set", "MultipleUp=4Up", "--set",
                        "PageLayout=Booklet"});
  EXPECT_EQ(nup.status, 1);
  EXPECT_NE(nup.err.find("N-up pages inside a booklet's halves are not printed"), std::string::npos) << nup.err;
  EXPECT_EQ(nup.out, "");
  const auto side = Run({"render", "imposition", "QV Office MFP C4500", "--side", "2"});
  EXPECT_EQ(side.status, 2);
}

// A job whose layout the driver cannot impose stops with the driver's reason, whether its pages are
// empty or drawn by a script, and whether the set-up or the booklet's replay at the end refused it;
// a refused setting without a reason of its own points at the command that lists them.
TEST_F(RenderImpositionCliTest, APrintedJobWithARefusedLayoutSaysWhy) {
  const std::filesystem::path script = root_ / "two.qvs";
  std::ofstream(script) << "page\nrect 100 100 200 200\npage\nrect 100 100 200 200\n";
  const std::string nup =
      "the driver refused the job's page layout: N-up pages inside a booklet's halves are not printed";
  const std::string room =
      "the driver refused the job's page layout: the booklet's gutter, creep margin and creep leave its pages no room";
  const std::vector<std::string> booklet = {"PageLayout=Booklet", "BookletGutter=On"};
  struct Case {
    std::string name;
    std::vector<std::string> sets;
    bool drawn;
    std::string said;
  };
  const Case cases[] = {
      {"N-up booklet", {"PageLayout=Booklet", "MultipleUp=2Up"}, false, "page 1: " + nup},
      {"N-up booklet drawn", {"PageLayout=Booklet", "MultipleUp=2Up"}, true, "line 1: page failed (error 13): " + nup},
      {"gutter past the half sheet", {"BookletGutterWidth=2000"}, false, "page 1: " + room},
      {"gutter past the half sheet drawn",
       {"BookletGutterWidth=2000"},
       true,
       "line 1: page failed (error 13): " + room},
      {"creep of 20 sheets past the room",
       {"BookletGutterWidth=1350", "BookletCreep=On", "NormalPaperCreepSize=50"},
       false,
       "EndDoc: " + room},
      {"creep margin past its limits",
       {"BookletCreepMargin=On", "BookletCreep=On", "CreepMarginSize=9999"},
       false,
       "page 1: the driver refused the job's page layout, a setting it cannot impose (`qvhost render imposition"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"print", "QV Office MFP C4500"};
    if (c.drawn) args.insert(args.end(), {"--script", script.string()});
    else args.insert(args.end(), {"--pages", "80"});
    std::vector<std::string> sets = c.sets;
    if (sets.front() != "PageLayout=Booklet") sets.insert(sets.begin(), booklet.begin(), booklet.end());
    for (const std::string& set : sets) args.insert(args.end(), {"--set", set});
    const auto printed = Run(args);
    EXPECT_EQ(printed.status, 1) << c.name;
    EXPECT_NE(printed.err.find(c.said), std::string::npos) << c.name << ": " << printed.err;
  }
}

TEST_F(RenderImpositionCliTest, TheDuplexLineFollowsTheTrayThePaperTypeAndTheSize) {
  struct Case {
    const char* tray;
    const char* type;
    const char* size;
    const char* line;
  };
  // The sample's device data: every source, type and size may be duplexed but labels, transparencies
  // and the envelope, whose size the automatic source and the bypass tray check (a tray's own
  // option decides for the paper loaded in it).
  const Case cases[] = {{"Auto", "Plain", "A4", "duplex source 7 type 1 allowed 1"},
                        {"Tray1", "Thick", "A4", "duplex source 257 type 2 allowed 1"},
                        {"Bypass", "Plain", "A4", "duplex source 4 type 1 allowed 1"},
                        {"Bypass", "Labels", "A4", "duplex source 4 type 3 allowed 0"},
                        {"Tray1", "Transparency", "A4", "duplex source 257 type 5 allowed 0"},
                        {"Auto", "Plain", "Env10", "duplex source 7 type 1 allowed 0"},
                        {"Bypass", "Plain", "Env10", "duplex source 4 type 1 allowed 0"},
                        {"Tray1", "Plain", "Env10", "duplex source 257 type 1 allowed 1"}};
  for (const Case& c : cases) {
    const std::vector<std::string> lines = Imposition(
        {std::string("InputBin=") + c.tray, std::string("PaperType=") + c.type, std::string("PaperSize=") + c.size});
    EXPECT_EQ(Starting(lines, "duplex "), std::vector<std::string>{c.line}) << c.tray << " " << c.type << " " << c.size;
  }
}

// The saved paper is the output paper a document is scaled onto, lying as the sheet does; without
// one it is the page's own (267).
TEST_F(RenderImpositionCliTest, TheSavedPaperIsTheOutputPaper) {
  struct Case {
    std::vector<std::string> sets;
    const char* line;
  };
  const Case cases[] = {
      {{"PaperSize=Letter"}, "saved-paper 267 2159x2794 imageable 2075x2710 at 42,42 flag 1"},
      {{"PaperSize=Letter", "OutputPaperSize=A4"}, "saved-paper 9 2100x2970 imageable 2016x2886 at 42,42 flag 1"},
      {{"PaperSize=Letter", "OutputPaperSize=A4", "Orientation=Landscape"},
       "saved-paper 9 2970x2100 imageable 2886x2016 at 42,42 flag 1"}};
  for (const Case& c : cases)
    EXPECT_EQ(Starting(Imposition(c.sets), "saved-paper "), std::vector<std::string>{c.line}) << c.sets.back();
}

}  // namespace
