// qvhost ui sheet over the sample printer's Image Settings tab as a user goes through it: a lightness
// typed into the "Adjust All" dialog, stored and shown by the dialog's preview; a density typed out of
// range in the "Toner Density" dialog; and the Basic tab's zoom information.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/picture_files.h"
#include "host/tests/qvhost_runner.h"

namespace {

constexpr const char* kPrinter = "QV Office MFP C4500";

class UiImageSettingsCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  std::string Current(const std::string& feature) {
    const auto shown = Run({"model", "show", kPrinter, feature});
    const auto at = shown.out.find("current=");
    if (at == std::string::npos) return "<none>";
    return shown.out.substr(at + 8, shown.out.find('\t', at) - at - 8);
  }
  // The pixels of a picture in one colour.
  static int Count(const qvhost::test::Picture& picture, std::vector<int> colour) {
    int count = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) count += picture.At(x, y) == colour;
    return count;
  }
};

// The dialog's picture, written as the dialog ended, shows the typed lightness in its preview.
TEST_F(UiImageSettingsCliTest, ALightnessTypedInTheDialogIsStoredAndShownByItsPreview) {
  ASSERT_EQ(Run({"model", "set", kPrinter, "OutputColor=Color"}).status, 0);  // the sample prints grey
  qv::test::TempDir pictures;
  const auto run = Run({"ui", "sheet", kPrinter, "--do", "page:Image Settings;click:#1313;ok", "--dialog",
                        "type:#1320=100;ok", "--png", pictures.Path().string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Current("LightnessAll"), "100");
  const auto dialog = qvhost::test::ReadPng(pictures.Path() / "DLG_D049_ImageSettings.png");
  ASSERT_GT(dialog.width, 0);
  EXPECT_GT(Count(dialog, {150, 200, 250}), 100);  // the image block, lightened
  EXPECT_EQ(Count(dialog, {100, 150, 200}), 0);

  // Cancelled, the typed number is not stored.
  const auto cancelled = Run({"ui", "sheet", kPrinter, "--do", "page:Image Settings;click:#1313;cancel", "--dialog",
                              "type:#1320=-100;cancel"});
  ASSERT_EQ(cancelled.status, 0) << cancelled.err;
  EXPECT_EQ(Current("LightnessAll"), "100");
}

// The tab's three boxes edit the set the adjust mode uses: the one set for all elements, or the set of
// the element chosen in the list; a lightness kept with OK reaches the job's colour pipeline.
TEST_F(UiImageSettingsCliTest, TheTabsBoxesEditTheSetTheAdjustModeUses) {
  const struct {
    const char* steps;
    const char* changed;  // the feature that takes the typed lightness
    const char* pipeline;  // the job's colour requests
  } cases[] = {
      {"page:Image Settings;type:#1304=30;type:#1306=-20;ok", "LightnessAll", "requests 0x20 one-matrix"},
      {"page:Image Settings;click:#1301;select:#1302=Text;type:#1304=30;ok", "LightnessText",
       "requests 0x1 text-matrix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    ASSERT_EQ(Run({"model", "set", kPrinter, "ElementSettingsMode=All", "LightnessAll=0", "LightnessText=0"}).status, 0);
    const auto run = Run({"ui", "sheet", kPrinter, "--do", c.steps});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find(" failed"), std::string::npos) << run.out;
    for (const char* feature : {"LightnessAll", "LightnessText", "LightnessImage"})
      EXPECT_EQ(Current(feature), std::string(feature) == c.changed ? "30" : "0") << feature;
    const auto pipeline = Run({"render", "colour", kPrinter});
    ASSERT_EQ(pipeline.status, 0) << pipeline.err;
    EXPECT_EQ(pipeline.out.substr(0, pipeline.out.find('\n')), c.pipeline) << pipeline.out;
  }
}

TEST_F(UiImageSettingsCliTest, ADensityTypedOutOfRangeTellsTheRange) {
  Run({"calls", "clear"});
  const auto run = Run({"ui", "sheet", kPrinter, "--do", "page:Image Settings;click:#1314;cancel", "--dialog",
                        "type:#1332=4;key:#1332=Tab;cancel"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> boxes;
  for (const auto& line : qvhost::test::Lines(Run({"calls", "list"}).out)) {
    if (line.rfind("MessageBoxW\t", 0) != 0) continue;
    std::size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field) at = line.find('\t', at + 1);
    if (at != std::string::npos) boxes.push_back(line.substr(at + 1));  // text and caption
  }
  EXPECT_EQ(boxes, std::vector<std::string>{"Enter a value from -3 to 3 for Low Density (Cyan).\tValue Out of Range"});
}

// The sample speaks QNT on Letter paper printed as it is.
TEST_F(UiImageSettingsCliTest, TheBasicTabTellsThePaperAndItsZoom) {
  const auto run = Run({"ui", "sheet", kPrinter, "--do", "cancel", "--controls"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string line;
  for (const auto& each : qvhost::test::Lines(run.out))
    if (each.find(" TXT_T013_PaperSizeZoomInfo ") != std::string::npos) line = each;
  EXPECT_NE(line.find(" TXT_T013_PaperSizeZoomInfo CStaticText_ZoomInfo_AdvancePaperSelection PaperSize #1364: "
                      "1364 Static \"Letter 100%\""),
            std::string::npos)
      << line;
}

}  // namespace
