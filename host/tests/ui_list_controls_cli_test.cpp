// qvhost ui sheet over the sample printer's check boxes, the device sheet's owner-drawn list, the
// Finishing tab's tree and its edit combo box: what a click and a pick store, and what the pages show.
#include <gtest/gtest.h>

#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

constexpr const char* kPrinter = "QV Office MFP C4500";

// Control reads what a sheet displayed, from the output of its own run. Current asks a further
// qvhost run, so it tells what the model holds and not what a page showed.
class UiListControlsCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // The `--controls` record of `layout`; "" when there is none.
  std::string Control(const std::string& out, const std::string& layout) {
    // The spaces on both sides keep a layout name from matching inside a longer one. The first
    // matching line wins, and an empty result makes the caller's search fail, so an absent control
    // fails the test.
    for (const auto& line : qvhost::test::Lines(out))
      if (line.find(" " + layout + " ") != std::string::npos) return line;
    return "";
  }
  std::string Current(const std::string& feature) {
    const auto shown = Run({"model", "show", kPrinter, feature});
    const auto at = shown.out.find("current=");
    if (at == std::string::npos) return "<none>";
    // Skips the 8 characters of "current=" and stops before the next tab, so "current=Off"
    // followed by a tab gives "Off". With no tab the count becomes huge and substr cuts it at the
    // end of the output.
    return shown.out.substr(at + 8, shown.out.find('\t', at) - at - 8);
  }
};

TEST_F(UiListControlsCliTest, TheCheckBoxesStoreTheOptionOfTheirState) {
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:3;check:Collate=0;ok", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(Control(sheet.out, "CHK_T005_Collate").find("CCheckBox Collate #1048: 1048 Button \"Collate\""),
            std::string::npos)
      << sheet.out;
  EXPECT_NE(Control(sheet.out, "CHK_T005_Collate").find(" unchecked"), std::string::npos) << sheet.out;
  EXPECT_EQ(Current("Collate"), "Off");

  // The model holds Off from the first run, so On can only come from this click.
  auto again = Run({"ui", "sheet", kPrinter, "--do", "page:3;check:Collate=1;ok", "--controls"});
  ASSERT_EQ(again.status, 0) << again.err << again.out;
  EXPECT_EQ(Current("Collate"), "On");
}

TEST_F(UiListControlsCliTest, TheDeviceListDrawsItsEntriesAndAPickStoresTheOption) {
  auto sheet = Run({"ui", "sheet", kPrinter, "--device", "--do", "page:2;select:#1050=Installed;ok", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  const std::string list = Control(sheet.out, "LST_T020_InstallableOptions");
  EXPECT_NE(list.find("CListBox Finisher #1050: 1050 ListBox"), std::string::npos) << sheet.out;
  // The asterisk marks the selected entry, here the one just picked. The eight entries are matched
  // as one string, so a change in their order or number fails too.
  EXPECT_NE(list.find("items \"Not Installed\" *\"Installed\" \"Finisher A\" \"Finisher B\" \"Finisher C\" "
                      "\"Finisher D\" \"Finisher D with Folding\" \"Finisher SB\" drawn 2"),
            std::string::npos)
      << list;
  EXPECT_EQ(Current("Finisher"), "Installed");
}

TEST_F(UiListControlsCliTest, TheFinishingTabShowsItsTreeAndTheFontSizeAsText) {
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:3;cancel", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(Control(sheet.out, "TREE_T005_Finishing").find("CTreeView - #1081: 1081 SysTreeView32 \"\""),
            std::string::npos)
      << sheet.out;
  EXPECT_NE(Control(sheet.out, "TREE_T005_Finishing").find(" items 3"), std::string::npos) << sheet.out;
  const std::string combo = Control(sheet.out, "CMB_T005_HFFontSize");
  EXPECT_NE(combo.find("CEditComboBox HFFontSize #1082: 1082 ComboBox \"10\""), std::string::npos) << sheet.out;
  EXPECT_NE(combo.find("items \"8\" *\"10\" \"12\""), std::string::npos) << combo;

  // A size chosen from the list is the text the next sheet shows.
  auto chosen = Run({"ui", "sheet", kPrinter, "--do", "page:3;select:#1082=12;ok", "--controls"});
  ASSERT_EQ(chosen.status, 0) << chosen.err << chosen.out;
  EXPECT_EQ(Current("HFFontSize"), "12");
  // Nothing is picked and the sheet is cancelled, so the 12 it shows must come from the stored
  // setting.
  auto again = Run({"ui", "sheet", kPrinter, "--do", "page:3;cancel", "--controls"});
  EXPECT_NE(Control(again.out, "CMB_T005_HFFontSize").find("ComboBox \"12\""), std::string::npos) << again.out;
}

}  // namespace
