// The paper summary of the Paper/Output tab and the tray items of its input-bin menu, over a
// table-driven data manager.
#include "ui/dialogs/paper_summary.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/testing/machine_fixture.h"
#include "ui/controls/tests/tray_data.h"

namespace Qvpf {
namespace {

// The framework builds a new fixture for each test, so values, strings and the bidirectional state
// changed in data_ do not reach the next test. Inside one test they do carry over from one Summary
// call to the next.
class PaperSummaryTest : public qv::test::MachineTest {
 protected:
  // Merges the values into data_ without clearing it, so a key set earlier stays in force until it
  // is overwritten or the map is reset. The box is new on each call; it is updated first and asked
  // for its text second.
  std::u16string Summary(const std::map<std::string, std::string>& values) {
    for (const auto& [feature, value] : values) data_.values[feature] = value;
    CEditBox_PaperSummary box(nullptr, &data_, nullptr, "EDT_T003_PaperSummary");
    CMsgInfo message(WM_APP + 1, 0, 0, nullptr);
    // An EXPECT is needed here: ASSERT returns without a value, which does not compile in a
    // function that returns a string.
    EXPECT_EQ(box.UpdateFromDspInfo(&message), 1);
    return box.BuildSummary();
  }

  test::CTrayData data_;
};

// Holds neither PDLKind nor pfsst_DeviceType, so a row that depends on one of them has to set it.
const std::map<std::string, std::string> kAuto = {
    {"PaperSize", "A4"}, {"InputBin", "Auto"}, {"PaperColor", "White"}, {"PaperType", "Plain"}, {"JobType", "Normal"}};

TEST_F(PaperSummaryTest, LinesFollowTheJobAndTheTray) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> values;  // over kAuto
    std::u16string summary;
  };
  // The lines are joined by a carriage return and line feed, with no break after the last. Rows
  // also pin what is left out: the fax row turns on mixed sizes and a front cover and gets neither
  // line, and a BackCoverTray gives no line while AddBackCover is Off. Tab2 with NumberInSequence
  // 3 becomes "Tab 2(3)".
  const Case cases[] = {
      {"an automatic tray", {}, u"Paper Size: A4 (210 x 297 mm)\r\nPaper Color: White\r\nPaper Type: Plain [64-90 g]"},
      {"a fax job shows the size alone",
       {{"JobType", "Fax"}, {"PaperSize", "Letter"}, {"EnableMixSizePrint", "True"}, {"AddFrontCover", "On"}},
       u"Paper Size: Letter"},
      {"mixed sizes name the partner",
       {{"EnableMixSizePrint", "True"}},
       u"Paper Size: A4 (210 x 297 mm)\r\nMixed Sizes: A3 (297 x 420 mm)\r\nPaper Color: White\r\nPaper Type: Plain [64-90 g]"},
      {"mixed sizes without a partner keep their line",
       {{"EnableMixSizePrint", "True"}, {"PaperSize", "Letter"}, {"PaperColor", "Blue"}},
       u"Paper Size: Letter\r\nMixed Sizes: \r\nPaper Color: Blue\r\nPaper Type: Plain [64-90 g]"},
      {"a tab paper with its number",
       {{"PaperType", "Tab2"}, {"NumberInSequence", "3"}},
       u"Paper Size: A4 (210 x 297 mm)\r\nPaper Color: White\r\nPaper Type: Tab 2(3)"},
      {"a tray of a copier shows no paper lines", {{"InputBin", "Tray2"}}, u"Paper Size: A4 (210 x 297 mm)\r\nTray: Tray 2"},
      {"a tray of a printer shows the type",
       {{"InputBin", "Tray2"}, {"pfsst_DeviceType", "Printer"}},
       u"Paper Size: A4 (210 x 297 mm)\r\nPaper Type: Plain [64-90 g]\r\nTray: Tray 2"},
      {"the bypass tray under PS names the paper type",
       {{"InputBin", "Bypass"}, {"PDLKind", "PS"}, {"PaperType", "Tab2"}, {"NumberInSequence", "3"},
        {"BypassPaperType", "Plain"}, {"pfsst_DeviceType", "Printer"}},
       u"Paper Size: A4 (210 x 297 mm)\r\nBypass Tray, Tab 2(3)"},
      {"the bypass tray otherwise names its own type",
       {{"InputBin", "Bypass"}, {"PDLKind", "QNT"}, {"PaperType", "Tab2"}, {"BypassPaperType", "Plain"}},
       u"Paper Size: A4 (210 x 297 mm)\r\nBypass Tray, Plain Bypass"},
      {"a front cover on the interposer without tab stock shows the tray alone",
       {{"AddFrontCover", "On"}, {"FrontCoverTray", "Interposer"}, {"InterposerPaperType", "Plain"}},
       u"Paper Size: A4 (210 x 297 mm)\r\nPaper Color: White\r\nPaper Type: Plain [64-90 g]\r\nFront Cover: Interposer"},
      {"covers and separators with their trays",
       {{"AddFrontCover", "On"}, {"FrontCoverTray", "Interposer"}, {"InterposerPaperType", "TabStock"},
        {"AddBackCover", "Off"}, {"BackCoverTray", "Tray1"}, {"InsertSeparators", "On"}, {"SeparatorTray", "Bypass"},
        {"BypassPaperType", "Tab2"}, {"NumberInSequence", "2"}},
       u"Paper Size: A4 (210 x 297 mm)\r\nPaper Color: White\r\nPaper Type: Plain [64-90 g]\r\nFront Cover: Interposer, Tab Stock"
       u"\r\nSeparators: Bypass Tray, Tab 2(2)"},
      {"transparency separators from the automatic tray",
       {{"SeparatorOptions", "Blank"}, {"OHPPaperTray", "Auto"}},
       u"Paper Size: A4 (210 x 297 mm)\r\nPaper Color: White\r\nPaper Type: Plain [64-90 g]\r\nTransparency Separators: Auto Select "
       u"Tray"},
      {"transparency separators from the bypass tray under PS",
       {{"SeparatorOptions", "Blank"}, {"OHPPaperTray", "Bypass"}, {"PDLKind", "PS"}, {"OHPPaperType", "Clear"}},
       u"Paper Size: A4 (210 x 297 mm)\r\nPaper Color: White\r\nPaper Type: Plain [64-90 g]\r\nTransparency Separators: Bypass "
       u"Tray, Clear Film"},
      {"no transparency separators", {{"SeparatorOptions", "None"}, {"OHPPaperTray", "Auto"}},
       u"Paper Size: A4 (210 x 297 mm)\r\nPaper Color: White\r\nPaper Type: Plain [64-90 g]"},
  };
  for (const Case& c : cases) {
    // Also labels a failure of the check inside Summary, which knows nothing of the row.
    SCOPED_TRACE(c.name);
    // Replaces the whole map before Summary merges the row. Without this a PDLKind or
    // pfsst_DeviceType from one row would still hold in the next.
    data_.values = kAuto;
    EXPECT_EQ(Summary(c.values), c.summary);
  }
}

// The paper the device reports shows in brackets only while the sheets start the device's
// bidirectional communication.
TEST_F(PaperSummaryTest, TrayDetailsOnlyWithTheBidirectionalStart) {
  // The "*Size:" text gives width and height in micrometres, so 210000,297000 reads 210x297mm.
  // Tray1 has a plain size name, which is shown as it stands.
  const std::map<std::string, std::string> tray = {
      {"PaperSize", "A4"},          {"InputBin", "Tray2"},          {"PaperSize_Tray2", "*Size:210000,297000"},
      {"PaperColor_Tray2", "Blue"}, {"PaperType_Tray2", "Plain"},   {"AddBackCover", "On"},
      {"BackCoverTray", "Tray1"},   {"PaperSize_Tray1", "Letter"}, {"JobType", "Normal"}};
  EXPECT_EQ(Summary(tray), u"Paper Size: A4 (210 x 297 mm)\r\nTray: Tray 2\r\nBack Cover: Tray 1");
  data_.BidiOn();
  // The same map as before; only the state set by BidiOn differs.
  EXPECT_EQ(Summary(tray),
            u"Paper Size: A4 (210 x 297 mm)\r\nTray: Tray 2(210x297mm, Blue, Plain)\r\nBack Cover: Tray 1(Letter)");
  // Inches are cut, not rounded, to one decimal: 210000 / 25400 = 8.26 gives 8.2 and 297000 /
  // 25400 = 11.69 gives 11.6. The Paper Size line keeps its millimetres.
  data_.features["Units"].keywords["DefaultOption"] = {"Inches"};
  EXPECT_EQ(Summary(tray),
            u"Paper Size: A4 (210 x 297 mm)\r\nTray: Tray 2(8.2x11.6\", Blue, Plain)\r\nBack Cover: Tray 1(Letter)");
  // Summary does not overwrite this key, so it holds for the next call. It takes the brackets away
  // again although BidiOn is still in effect.
  data_.values["IsIEProtectedProcess"] = "True";
  EXPECT_EQ(Summary(tray), u"Paper Size: A4 (210 x 297 mm)\r\nTray: Tray 2\r\nBack Cover: Tray 1");
}

// A label string the library lacks drops its line, never the whole summary.
TEST_F(PaperSummaryTest, MissingLabelsDropTheirLines) {
  // Together the three missing strings remove the mixed sizes line and the tray line, and empty
  // the text after the transparency label.
  data_.strings.erase(3039);
  data_.strings.erase(3038);
  data_.strings.erase(3044);
  // A label that is found stays even when its value is missing, so the last line ends after the
  // colon and space.
  EXPECT_EQ(Summary({{"PaperSize", "A4"}, {"InputBin", "Tray1"}, {"EnableMixSizePrint", "True"},
                     {"SeparatorOptions", "Blank"}, {"OHPPaperTray", "Auto"}}),
            u"Paper Size: A4 (210 x 297 mm)\r\nTransparency Separators: ");
}

TEST_F(PaperSummaryTest, InputBinMenuItemsCarryTheTraysPaper) {
  // Tray2 has a full set of values, Tray1 only a size, and Bypass none, which gives the menu three
  // different amounts of paper data to work with.
  data_.values = {{"PaperSize_Tray2", "A4"}, {"PaperDirection_Tray2", "LEF"}, {"pfsst_FeedDirection", "FB"},
                  {"PaperType_Tray2", "Plain"}, {"PaperColor_Tray2", "White"}, {"PaperSize_Tray1", "Odd"}};
  CMenuItems_InputBin menu(nullptr, &data_, nullptr, "MI_InputBin", 10);
  // The menu takes ownership of the bins, while data_ is passed as a plain pointer. As a fixture
  // member it outlives the local menu.
  menu.SetDspInfo(std::make_unique<test::CFixedBins>(
      &data_, std::vector<DspOptionEntry>{{"Auto", u"Auto Select", 0},
                                          {"Tray1", u"Tray 1", 0},
                                          {"Tray2", u"Tray 2", 0},
                                          {"Bypass", u"Bypass Tray", 0}}));
  EXPECT_EQ(menu.GetItemText(0), u"Auto Select");
  // The size "Odd" adds nothing to the name, so Tray1 reads the same as a tray with no paper data.
  EXPECT_EQ(menu.GetItemText(1), u"Tray 1");
  // The details follow in the order size, feed edge, type, colour. LEF with the feed direction FB
  // reads "Short Edge", and no BidiOn call is needed for these details.
  EXPECT_EQ(menu.GetItemText(2), u"Tray 2 - A4 Base, Short Edge, Plain, White");
  EXPECT_EQ(menu.GetItemText(3), u"Bypass Tray");
}

}  // namespace
}  // namespace Qvpf
