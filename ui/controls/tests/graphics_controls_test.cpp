// The Graphics tab's controls on a page window: the zoom box's check only where the zoom is typed,
// the mailbox box's numbers (bounded, never wrapped), the print-position summary's text in both
// units, the colour-correction list hidden in "General" mode and the profiles emptied on reset.
#include "ui/controls/graphics_controls.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/named_edit_boxes.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/sub_class.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

// Id of the window under test. It is an Edit window even where the control is a list, a check box
// or a button; the tests change the number in the layout, not the window.
constexpr UINT kEdit = 1252;
constexpr const char* kLayout = "EDT_T005_Test";

class CGraphicsData : public test::CControlData {
 public:
  std::map<std::string, LONG> numbers;
  std::vector<std::string> writes;

  // Reads from numbers, not from the base's values, so a test has to seed a number here before a
  // control can read it; a feature without one fails with E_FAIL.
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = numbers.find(feature);
    if (it == numbers.end() || !value) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  // Logs the bare feature name, while SetValue logs "feature=option". An empty log therefore
  // proves that neither kind of write took place, and the order of entries is the order of the
  // writes.
  HRESULT SetCurrentOptionInt(const std::string& feature, int value) override {
    writes.push_back(feature);
    numbers[feature] = value;
    return S_OK;
  }
  HRESULT SetValue(const std::string& feature, const std::string& option) override {
    writes.push_back(feature + "=" + option);
    return test::CControlData::SetValue(feature, option);
  }
};

// A value the rules show checked (state 5).
class CCheckedInfo : public CDspInfo_Value {
 public:
  using CDspInfo_Value::CDspInfo_Value;
  // Fixed, so the zoom test gets its checked state without setting up rules that lead to it.
  int GetState() const override { return 5; }
};

class GraphicsControlsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    data_.layouts[kLayout] = {19, {{"Resource", kEdit}}, {}, ""};
    data_.itemFeatures[kLayout] = "AppZoomValue";
    // The zoom may run from 25 to 400, so 150 is accepted later on; the mailbox below takes 0 to
    // 9999.
    data_.features["AppZoomValue"] = {u"Zoom", {{"*MinValue:", {"25"}}, {"*MaxValue:", {"400"}}}, {}};
    data_.numbers["AppZoomValue"] = 100;
    data_.features["MailBoxNumber"] = {u"Mailbox", {{"*MinValue:", {"0"}}, {"*MaxValue:", {"9999"}}}, {}};
    data_.numbers["MailBoxNumber"] = 0;
    page_ = std::make_unique<test::CTestPage>();
    edit_ = page_->Add(u"Edit", kEdit, u"");
  }
  void TearDown() override {
    // The control was made on the page's window, so it goes first, while that window still exists.
    // Controls that tests hold as locals are gone by now, as the test body ends before TearDown.
    box_.reset();
    page_.reset();
    MachineTest::TearDown();
  }
  template <class T>
  T& Open(const std::string& feature) {
    // Must precede the construction below, because the control finds its feature through the
    // layout's name. A test that needs another layout number sets it before calling Open for the
    // same reason.
    data_.itemFeatures[kLayout] = feature;
    auto box = std::make_unique<T>(&context_, &data_, page_->Window(), kLayout);
    // Taken before the move, which passes on the pointer and leaves the object where it is. The
    // reference gives the test the concrete type and holds until box_ is replaced or reset.
    T& made = *box;
    box_ = std::move(box);
    box_->Initialize(nullptr);
    // Initialize alone does not stand for an opened page; the activation follows it, and after
    // both the tests read the text shown.
    CMsgInfo activate(WM_NOTIFY, 0, 0, page_->Window());
    box_->OnPageActivate(&activate);
    return made;
  }
  std::u16string Shown() {
    // Room for 63 characters and the terminator; a longer text would come back cut. The longest
    // one expected here, the two-line summary, has 48.
    char16_t text[64] = {};
    GetWindowTextW(edit_, text, 64);
    return text;
  }
  int Boxes() {
    int shown = 0;
    // A running total, as nothing here clears the recorder: the zoom test expects 0 and later 1.
    for (const auto& call : qv::user::Recorder::Calls()) shown += call.function == "MessageBoxW";
    return shown;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CGraphicsData data_;
  std::unique_ptr<test::CTestPage> page_;
  std::unique_ptr<CCtrlBase> box_;
  HWND edit_ = nullptr;
};

TEST_F(GraphicsControlsTest, ZoomIsCheckedOnlyOnTheGraphicsTab) {
  context_.SetPermission(true);
  auto& box = Open<CEditBox_AppZoomValue>("AppZoomValue");
  // Elsewhere the box passes untouched, however wrong its text.
  data_.values["CurrentDisplay"] = "TAB_T006_LayoutWatermark";
  SetWindowTextW(edit_, u"abc");
  EXPECT_TRUE(box.Validate());
  EXPECT_EQ(Boxes(), 0);
  EXPECT_TRUE(data_.writes.empty());

  data_.values["CurrentDisplay"] = "TAB_T005_Graphics";
  // The same "abc" that passed on the other tab is now refused, with one message.
  EXPECT_FALSE(box.Validate());
  EXPECT_EQ(Boxes(), 1);
  EXPECT_EQ(Shown(), u"100");  // the stored zoom back in the box

  SetWindowTextW(edit_, u"150");
  EXPECT_TRUE(box.Validate());
  EXPECT_EQ(data_.numbers["AppZoomValue"], 150);

  // A box shown checked by the rules (state 5) holds nothing typed: writing its empty text would set
  // the zoom.
  auto checked = std::make_unique<CCheckedInfo>(&data_, nullptr);
  // Bound and loaded while the test still holds it: the move below hands it to the box and leaves
  // this pointer empty.
  checked->BindFeature("AppZoomValue");
  checked->LoadValue();
  box.SetDspInfo(std::move(checked));
  // Stops the test if the state did not take hold, since the checks after it would then say
  // nothing about a checked box.
  ASSERT_EQ(box.GetDspState(), 5);
  // Drops the entry left by writing 150, so the empty log below speaks for this last Validate
  // alone.
  data_.writes.clear();
  SetWindowTextW(edit_, u"");
  EXPECT_TRUE(box.Validate());
  EXPECT_TRUE(data_.writes.empty());
  EXPECT_EQ(data_.numbers["AppZoomValue"], 150);
}

// One call takes off one digit and does not try again: 99999 becomes 9999, but 4294967308 becomes
// 429496730, still too large. Wrapped to 32 bits that number would be 12 and pass. Texts with
// other characters are refused unchanged, and twenty zeros pass, so the value decides and not the
// length.
TEST_F(GraphicsControlsTest, MailboxNumbersOutsideTheRangeLoseTheirLastDigit) {
  auto& box = Open<CEditBox_MailBoxNumber>("MailBoxNumber");
  EXPECT_EQ(Shown(), u"");  // 0 is no number
  const struct {
    std::u16string typed;
    bool invalid;
    std::u16string after;
  } cases[] = {
      {u"", false, u""},
      {u"0042", false, u"0042"},
      {u"9999", false, u"9999"},
      {u"99999", true, u"9999"},
      {u"12a", true, u"12a"},
      {u"-5", true, u"-5"},
      // Beyond 32 bits: out of range, never wrapped back into it.
      {u"4294967308", true, u"429496730"},
      {u"12345678901234567890", true, u"1234567890123456789"},
      {u"00000000000000000000", false, u"00000000000000000000"},
  };
  for (const auto& c : cases) {
    // IsInvalidNumber may shorten the text it is given, so it works on a copy and the typed text
    // stays for the failure message.
    std::u16string text = c.typed;
    EXPECT_EQ(box.IsInvalidNumber(text), c.invalid) << std::string(c.typed.begin(), c.typed.end());
    EXPECT_EQ(text, c.after) << std::string(c.typed.begin(), c.typed.end());
  }
}

// Shifts are held in tenths of a millimetre, 254 to the inch: -25 is -2.5 mm, or -25 / 254 =
// -0.098, written -0.10. Inches are rounded, not cut: 40 / 254 = 0.157 appears as 0.16.
TEST_F(GraphicsControlsTest, PrintPositionSummaryShowsShiftsInTheDefaultUnit) {
  const struct {
    int value;
    int decimals;
    bool inches;
    std::u16string text;
  } shifts[] = {
      {-25, 1, false, u"-2.5"}, {-25, 2, true, u"-0.10"}, {254, 2, true, u"1.00"},  {5, 1, false, u"0.5"},
      {0, 1, false, u"0.0"},    {-3, 2, true, u"-0.01"},  {1000, 1, false, u"100.0"},
  };
  for (const auto& s : shifts)
    EXPECT_EQ(CEditBox_ImageShiftSummary::FormatShift(s.value, s.decimals, s.inches), s.text) << s.value;

  data_.features["SpecifyPrintPosition"] = {u"Specify", {}, {{"On", u"Custom"}}};
  data_.features["PrintPositionTitle"] = {u"Print Position", {}, {}};
  data_.features["AdjustPrintPosition"] = {u"Shift", {}, {}};
  // The summary takes its unit from this keyword, not from a current value of "Units"; changing it
  // to "Inches" below switches the text.
  data_.features["Units"] = {u"Units", {{"DefaultOption", {"Millimeters"}}}, {}};
  data_.values["SpecifyPrintPosition"] = "On";
  data_.values["PrintPosition"] = "Adjust";
  data_.numbers["LeftRightShift"] = -25;
  data_.numbers["UpDownShift"] = 40;
  data_.layouts[kLayout] = {12, {{"Resource", kEdit}}, {}, ""};
  auto& summary = Open<CEditBox_ImageShiftSummary>("PrintPosition");
  EXPECT_EQ(Shown(), u"Print Position: Custom\r\nShift: X:-2.5mm, Y:4.0mm");
  // Its own window procedure is in place, so the summary's menu and keys reach it.
  EXPECT_NE(summary.GetPreviousWindowProc(), nullptr);
  EXPECT_NE(GetPropW(edit_, kSubClassProperty), nullptr);
  data_.features["Units"].keywords["DefaultOption"] = {"Inches"};
  // Without this value the first line goes, together with its line break, and the shift stands
  // alone.
  data_.values.erase("SpecifyPrintPosition");
  summary.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(Shown(), u"Shift: X:-0.10\", Y:0.16\"");
  // With any position but "Adjust" set here the shifts do not count, so the summary is empty
  // although both numbers are still stored.
  data_.values["PrintPosition"] = "Center";
  summary.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(Shown(), u"");
}

TEST_F(GraphicsControlsTest, GeneralModeHidesTheCorrectionList) {
  data_.features["RGBColorCorrection"] = {u"RGB", {}, {{"Perceptual", u"Perceptual"}}};
  // Starts out visible, so the later hiding is the mode's doing, and the way back to "Expert"
  // shows that it is not final.
  data_.values["GraphicsMode"] = "Expert";
  data_.layouts[kLayout] = {20, {{"Resource", kEdit}}, {}, ""};
  Open<CListBox_GraphicsMode>("RGBColorCorrection");
  EXPECT_TRUE(IsWindowVisible(edit_));
  data_.values["GraphicsMode"] = "General";
  box_->UpdateFromDspInfo(nullptr);
  EXPECT_FALSE(IsWindowVisible(edit_));
  data_.values["GraphicsMode"] = "Expert";
  box_->UpdateFromDspInfo(nullptr);
  EXPECT_TRUE(IsWindowVisible(edit_));

  CCstHandler_GraphicsMode handler(nullptr, &data_);
  data_.values["GraphicsMode"] = "General";
  // No feature "Anything" is set up: the answer follows from the mode, not from the feature asked
  // about.
  EXPECT_EQ(handler.GetFeatureState("Anything"), 9);
}

TEST_F(GraphicsControlsTest, TonerSaveCaptionFollowsTheCheckBox) {
  constexpr UINT kCaption = 1251;
  HWND caption = page_->Add(u"Static", kCaption, u"Toner Save");
  data_.layouts["TXT_T005_TonerSave"] = {13, {{"Resource", kCaption}}, {}, ""};
  data_.itemFeatures["TXT_T005_TonerSave"] = "TonerSaveTitle";
  data_.layouts[kLayout] = {14, {{"Resource", kEdit}}, {}, ""};
  data_.features["TonerSave"] = {u"Toner Save", {}, {{"Off", u"Off"}, {"On", u"On"}}};
  data_.itemFeatures[kLayout] = "TonerSave";
  // Built without Open, which passes four arguments and would also activate the page;
  // ShowByCurrentState is called directly instead.
  auto box = std::make_unique<CCheckBox_TonerSave>(&context_, &data_, page_->Window(), kLayout, 0);
  box->Initialize(nullptr);
  box->ShowByCurrentState();
  EXPECT_TRUE(IsWindowVisible(caption));
  // The feature gone: the box and its caption hide together.
  data_.features.erase("TonerSave");
  box->ShowByCurrentState();
  EXPECT_FALSE(IsWindowVisible(edit_));
  EXPECT_FALSE(IsWindowVisible(caption));
  // A caption over another feature is not the box's.
  ShowWindow(caption, SW_SHOW);
  // The caption was just shown by hand and "TonerSave" is still missing, so the box has cause to
  // hide it; that it stays visible comes from the other feature name.
  data_.itemFeatures["TXT_T005_TonerSave"] = "TonerSaveTitleComboBox";
  box->ShowByCurrentState();
  EXPECT_TRUE(IsWindowVisible(caption));
}

TEST_F(GraphicsControlsTest, ColourDefaultsEmptyTheProfilesFirst) {
  data_.layouts[kLayout] = {18, {{"Resource", kEdit}}, {}, ""};
  data_.itemFeatures[kLayout] = "Defaults";
  CButton_DefaultProFile profiles(&context_, &data_, page_->Window(), kLayout, "TAB_T009_Test", 0);
  CButton_DefaultColor colour(&context_, &data_, page_->Window(), kLayout, "TAB_T009_Test", 0);
  for (CButton* button : {static_cast<CButton*>(&profiles), static_cast<CButton*>(&colour)}) {
    // Both buttons share one log, so it is emptied before the second reset is judged.
    data_.writes.clear();
    button->ResetToDefault();
    // Guards the two reads below; further writes may follow them, as only the first two are fixed.
    ASSERT_GE(data_.writes.size(), 2u);
    EXPECT_EQ(data_.writes[0], "MonitorICCSetting=");
    EXPECT_EQ(data_.writes[1], "InputImageICCSetting=");
  }
}

// The combo-box form of the toner-save choice has a caption of its own feature.
TEST_F(GraphicsControlsTest, TonerSaveListCaptionFollowsTheList) {
  constexpr UINT kCaption = 1251;
  HWND caption = page_->Add(u"Static", kCaption, u"Toner Save");
  data_.layouts["TXT_T005_TonerSave"] = {13, {{"Resource", kCaption}}, {}, ""};
  // The mirror of the check box's case: the same caption layout, but tied to the list's own title
  // feature, so the list hides it.
  data_.itemFeatures["TXT_T005_TonerSave"] = "TonerSaveTitleComboBox";
  data_.layouts[kLayout] = {9, {{"Resource", kEdit}}, {}, ""};
  data_.features["TonerSave"] = {u"Toner Save", {}, {{"Off", u"Off"}, {"On", u"On"}}};
  data_.itemFeatures[kLayout] = "TonerSave";
  CComboBox_TonerSave box(&context_, &data_, page_->Window(), kLayout);
  box.Initialize(nullptr);
  box.ShowByCurrentState();
  EXPECT_TRUE(IsWindowVisible(caption));
  data_.features.erase("TonerSave");
  box.ShowByCurrentState();
  EXPECT_FALSE(IsWindowVisible(caption));
  // The check box's caption is not the list's.
  ShowWindow(caption, SW_SHOW);
  data_.itemFeatures["TXT_T005_TonerSave"] = "TonerSaveTitle";
  box.ShowByCurrentState();
  EXPECT_TRUE(IsWindowVisible(caption));
}

}  // namespace
}  // namespace Qvpf
