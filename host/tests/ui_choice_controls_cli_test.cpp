// qvhost ui sheet over the sample printer's radio buttons, static texts, slider and time picker: what a
// click, a drag and a typed time store, and what the page shows afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

constexpr const char* kPrinter = "QV Office MFP C4500";

class UiChoiceControlsCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // The `--controls` record of `layout` from its layout name to the window's class and text (or
  // value); "" when there is none.
  std::string Control(const std::string& out, const std::string& layout, const std::string& upTo) {
    for (const auto& line : qvhost::test::Lines(out)) {
      const auto at = line.find(" " + layout + " ");
      const auto end = line.find(upTo, at);
      if (at != std::string::npos && end != std::string::npos) return line.substr(at + 1, end + upTo.size() - at - 1);
    }
    return "";
  }
  std::string Current(const std::string& feature) {
    const auto shown = Run({"model", "show", kPrinter});
    const auto at = shown.out.find("feature " + feature + "\t");
    if (at == std::string::npos) return "<none>";
    const auto value = shown.out.find("current=", at) + 8;
    return shown.out.substr(value, shown.out.find('\t', value) - value);
  }
};

TEST_F(UiChoiceControlsCliTest, AClickedRadioButtonAndATypedTimeReachTheModel) {
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "click:Landscape;time:#1095=13:05;page:3;ok", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_EQ(Control(sheet.out, "RBN_T013_Orientation_Landscape", "checked"),
            "RBN_T013_Orientation_Landscape - - #1027: 1027 Button \"Landscape\" 126,124 105x16 weight 400 checked");
  EXPECT_EQ(Control(sheet.out, "RBN_T013_Orientation_Portrait", "checked"),
            "RBN_T013_Orientation_Portrait - - #1016: 1016 Button \"Portrait\" 126,104 105x16 weight 400 unchecked");
  EXPECT_NE(Control(sheet.out, "DTM_T013_DelayedPrintTime", " 13:05:00"), "") << sheet.out;
  EXPECT_EQ(Control(sheet.out, "SLD_T005_AppZoomValue", "range 25-400"),
            "SLD_T005_AppZoomValue CSliderCtrl_AppZoomValue AppZoomValue #1090: 1090 msctls_trackbar32 \"\" "
            "126,211 162x26 pos 100 range 25-400");
  EXPECT_EQ(Current("Orientation"), "Landscape");
  EXPECT_EQ(Current("DelayedPrintTime"), "3333");

  // The next sheet opens with the stored time and option.
  auto again = Run({"ui", "sheet", kPrinter, "--do", "cancel", "--controls"});
  EXPECT_NE(Control(again.out, "DTM_T013_DelayedPrintTime", " 13:05:"), "") << again.out;
  EXPECT_NE(Control(again.out, "RBN_T013_Orientation_Landscape", " checked"), "") << again.out;
}

TEST_F(UiChoiceControlsCliTest, TheStapleDescriptionFollowsTheStapleChoiceAndTheSliderTheThumb) {
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:3;slide:#1090=250;cancel", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(Control(sheet.out, "TXT_T005_StapleDescription", "Static \"\""), "") << "Off has no description";
  EXPECT_NE(Control(sheet.out, "SLD_T005_AppZoomValue", "pos 251 range"), "") << sheet.out;
  EXPECT_NE(Control(sheet.out, "TXT_T005_PunchHole", "Static \"Punch\""), "") << sheet.out;

  ASSERT_EQ(Run({"model", "set", kPrinter, "Finisher=Installed"}).status, 0);
  ASSERT_EQ(Run({"model", "set", kPrinter, "StapleInMenu=Staple2"}).status, 0);
  auto stapled = Run({"ui", "sheet", kPrinter, "--do", "page:3;cancel", "--controls"});
  EXPECT_NE(Control(stapled.out, "TXT_T005_StapleDescription",
                    "Static \"Two staples along the edge the position names.\""),
            "")
      << stapled.out;
}

// A metric user's default unit is millimetres. Both openings are in one sheet session, so "Units"
// would keep the first opening's Inches unless opening the dialog puts it back.
TEST_F(UiChoiceControlsCliTest, TheMarginShiftUnitsGroupStartsAtItsDefaultAndTheUnitTextsFollowIt) {
  ASSERT_EQ(Run({"machine", "set", "locale.LOCALE_IMEASURE=0"}).status, 0);
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:3;click:#1049;click:#1049;cancel", "--dialog",
                    "click:Inches;ok", "--dialog", "ok", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  // Each opening lists the dialog's records: the first half are the first opening's.
  std::string first, second;
  std::vector<std::string> records;
  for (const auto& line : qvhost::test::Lines(sheet.out))
    if (line.find(" DLG_D028_MarginShift ") != std::string::npos) records.push_back(line);
  ASSERT_TRUE(!records.empty() && records.size() % 2 == 0) << sheet.out;
  for (std::size_t i = 0; i < records.size(); ++i) (i < records.size() / 2 ? first : second) += records[i] + "\n";

  EXPECT_NE(Control(first, "RBN_D028_Units_Inches", "\"Inches\""), "") << first;
  EXPECT_NE(Control(first, "RBN_D028_Units_Inches", " checked"), "") << first;
  for (const char* text : {"TXT_D028_MarginShiftSide1_Units", "TXT_D028_MarginShiftSide2_Units"})
    EXPECT_NE(Control(first, text, "Static \"inch\""), "") << text << "\n" << first;
  EXPECT_NE(Control(second, "RBN_D028_Units_Millimeter", " checked"), "") << second;
  EXPECT_NE(Control(second, "RBN_D028_Units_Inches", " unchecked"), "") << second;
  EXPECT_NE(Control(second, "TXT_D028_MarginShiftSide1_Units", "Static \"mm\""), "") << second;
}

}  // namespace
