// qvhost ui preview: the sample printer's finishing preview, its layers, hot spots and picture, for
// the settings that decide the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class UiPreviewCliTest : public qvhost::test::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    ASSERT_EQ(Run({"printer", "add", kPrinter, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  }
  // The lines of the preview that start with `kind` ("layer", "tool", "set").
  std::string Lines(const std::vector<std::string>& settings, const std::string& kind) {
    std::vector<std::string> args = {"ui", "preview", kPrinter};
    for (const auto& setting : settings) {
      args.push_back("--set");
      args.push_back(setting);
    }
    const auto shown = Run(args);
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::istringstream in(shown.out);
    std::string line, picked;
    while (std::getline(in, line))
      if (line.rfind(kind + " ", 0) == 0) picked += line + "\n";
    return picked;
  }
  static constexpr const char* kPrinter = "QV Sample";
};

TEST_F(UiPreviewCliTest, PlainPortraitShowsSheetPageCollationAndTwoTips) {
  // Colour, one-sided, collated: the sheet, its page, the colour image, rotation and collation.
  const std::vector<std::string> colour = {"Duplex=None", "OutputColor=Auto"};
  EXPECT_EQ(Lines(colour, "set"), "set A ok\nset D ok\n");
  EXPECT_EQ(Lines(colour, "layer"),
            "layer A1 0 23301 95 15 1\n"
            "layer A2 0 23303 101 21 2\n"
            "layer A3 0 23315 101 21 1\n"
            "layer D1 0 23451 2 0 2\n"
            "layer D2 1 24166 2 32 2\n");
  EXPECT_EQ(Lines({"Duplex=None"}, "tool"),
            "tool 23300 2,0,34,32 \"Orientation: Portrait\"\n"
            "tool 23301 2,32,34,64 \"Collate: Collated\"\n"
            "tool 23302 0,0,0,0 \"\"\n"
            "tool 23303 0,0,0,0 \"\"\n"
            "tool 23304 0,0,0,0 \"\"\n"
            "tool 23305 0,0,0,0 \"\"\n");
  const std::string state = Lines({"Duplex=None"}, "state");
  EXPECT_EQ(std::count(state.begin(), state.end(), '\n'), 32);
  EXPECT_NE(state.find("state monochrome 1\n"), std::string::npos);  // the sample's "Color" with "Gray" output
}

TEST_F(UiPreviewCliTest, SettingsChooseTheirLayers) {
  struct Case {
    std::vector<std::string> settings;
    const char* layers;
  };
  const Case cases[] = {
      // Two pages per sheet read in columns: the 2-up rule knows no such order, A2 draws nothing
      // and set D still follows.
      {{"Duplex=None", "MultipleUp=2Up", "ImageOrder=Regular_Vert"},
       "layer A1 1 23302 87 27 1\nlayer D1 4 23455 2 0 2\nlayer D2 1 24166 2 32 2\n"},
      // A strip poster: the page as set A draws it, then its strips.
      {{"Duplex=None", "PageLayout=Poster", "PosterMode=1x3"},
       "layer A1 0 23301 95 15 1\nlayer A2 0 23303 101 21 2\nlayer B3 0 23417 95 15 2\n"
       "layer D1 0 23451 2 0 2\nlayer D2 1 24166 2 32 2\n"},
      // A booklet on a printer speaking PCL: no subset or N-up layers, the sheet from C5's first row.
      {{"Duplex=None", "PageLayout=Booklet", "PDLKind=PCL", "Divide=AutoSubsets"},
       "layer C5 0 23425 64 16 2\nlayer C6 0 23427 64 16 1\nlayer D1 0 23451 2 0 2\nlayer D2 1 24166 2 32 2\n"},
      // Front cover printed on and a back cover.
      {{"Duplex=None", "AddFrontCover=On", "PrintOnFrontCover=On", "AddBackCover=On"},
       "layer A1 0 23301 95 15 1\nlayer A2 0 23303 101 21 2\nlayer D1 0 23451 2 0 2\nlayer D2 1 24166 2 32 2\n"
       "layer D3 8 23467 2 64 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.back());
    EXPECT_EQ(Lines(c.settings, "layer"), c.layers);
  }
}

TEST_F(UiPreviewCliTest, StapleShowsOnTheSheetCornerAndInItsTip) {
  const std::string png = (machine().Root() / "staple.png").string();
  const auto shown =
      Run({"ui", "preview", kPrinter, "--set", "Finisher=Installed", "--set", "StapleInMenu=Staple1", "--png", png});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("layer A8 2 23345 95 15 3\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("tool 23304 36,0,68,32 \"Staple: Top Left\"\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("picture " + png + " 203x132\n"), std::string::npos) << shown.out;
  EXPECT_TRUE(std::filesystem::exists(png));
}

// On the Basic tab the hot spots are the page's rectangle tools: the second spot of the first column
// names the collation; the first of the second column has no text without finishing.
TEST_F(UiPreviewCliTest, TheSheetsPreviewShowsItsTipsWhereTheyLie) {
  const auto shown = Run({"ui", "sheet", kPrinter, "--do", "tip:#2170@10,40;cancel"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("tip:#2170@10,40 done: shows \"Collate: Collated\""), std::string::npos) << shown.out;
  const auto none = Run({"ui", "sheet", kPrinter, "--do", "tip:#2170@40,10;cancel"});
  EXPECT_NE(none.status, 0);
}

TEST_F(UiPreviewCliTest, AnUnknownOptionIsRefused) {
  const auto refused = Run({"ui", "preview", kPrinter, "--set", "StapleInMenu=Staple99"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("StapleInMenu"), std::string::npos) << refused.err;
}

}  // namespace
