#include <gtest/gtest.h>

#include <cmath>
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

  const std::vector<std::string> eight = Imposition({"MultipleUp=8Up"});
  EXPECT_NE(eight[0].find(" grid 2x4 turned 1 "), std::string::npos) << eight[0];
  EXPECT_EQ(Starting(eight, "cell ").size(), 8u);

  const std::vector<std::string> poster =
      Imposition({"MultipleUp=None", "PageLayout=Poster", "PosterMode=2x2", "PosterCutMarks=On"});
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
  // Side by side across the landscape sheet.
  EXPECT_NE(landscape[0].find("column 0 row 0"), std::string::npos) << landscape[0];
  EXPECT_NE(landscape[1].find("column 1 row 0"), std::string::npos) << landscape[1];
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
  EXPECT_NE(nup.err.find("no N-up inside a booklet"), std::string::npos) << nup.err;
  EXPECT_EQ(nup.out, "");
  const auto side = Run({"render", "imposition", "QV Office MFP C4500", "--side", "2"});
  EXPECT_EQ(side.status, 2);
}

TEST_F(RenderImpositionCliTest, TheDuplexLineFollowsTheTrayAndThePaperType) {
  struct Case {
    const char* tray;
    const char* type;
    const char* line;
  };
  // The sample's device data: every source and type may be duplexed but labels and transparencies.
  const Case cases[] = {{"Auto", "Plain", "duplex source 7 type 1 allowed 1"},
                        {"Tray1", "Thick", "duplex source 257 type 2 allowed 1"},
                        {"BypassTray", "Plain", "duplex source 4 type 1 allowed 1"},
                        {"BypassTray", "Labels", "duplex source 4 type 3 allowed 0"},
                        {"Tray1", "Transparency", "duplex source 257 type 5 allowed 0"}};
  for (const Case& c : cases) {
    const std::vector<std::string> lines =
        Imposition({std::string("InputBin=") + c.tray, std::string("PaperType=") + c.type});
    EXPECT_EQ(Starting(lines, "duplex "), std::vector<std::string>{c.line}) << c.tray << " " << c.type;
  }
}

}  // namespace
