// The unit, shift and creep controls: the levels their wrappers give, the wrapped binding that
// makes a control follow them, the tab-margin templates, the creep range and the paper type's size.
#include "ui/controls/unit_controls.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "platform/user/combo_box.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

constexpr UINT kItem = 1044;
constexpr const char* kLayout = "CMB_D046_Test";

class CUnitData : public test::CNumberData {
 public:
  using CControlData::ChangeOption;
  bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler*,
                    CCstMessageCreator*) override {
    if (option == refused) return false;
    values[feature] = option;
    return true;
  }
  std::string refused;
};

// The page's own handler: every feature at level 3.
class CLevelThree : public CCstHandler_Override {
 public:
  CLevelThree() : CCstHandler_Override(nullptr) {}
  int GetFeatureState(const std::string&) override { return 3; }
};

class UnitControlsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::DropRefreshes();
    RegisterControlClasses();
    context_.SetPermission(true);
    page_ = std::make_unique<test::CTestPage>();
    item_ = page_->Add(u"ComboBox", kItem, u"");
  }
  void TearDown() override {
    page_.reset();
    test::DropRefreshes();
    MachineTest::TearDown();
  }
  // The layout item over `feature` with its options.
  void Bind(const std::string& feature, std::vector<std::pair<std::string, std::u16string>> options, int type) {
    data_.layouts[kLayout] = {type, {{"Resource", kItem}}, {}, ""};
    data_.itemFeatures[kLayout] = feature;
    data_.features[feature] = {u"Feature", {}, std::move(options)};
  }
  std::string Look() { return !IsWindowVisible(item_) ? "hidden" : IsWindowEnabled(item_) ? "shown" : "dimmed"; }
  // Picks the listed option at `position` as the user's choice does.
  LRESULT Choose(CComboBox& box, int position) {
    SendMessageW(item_, CB_SETCURSEL, position, 0);
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kItem, CBN_SELENDOK), reinterpret_cast<LPARAM>(item_), page_->Window());
    return box.ApplySelection(&message);
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CUnitData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND item_ = nullptr;
};

TEST_F(UnitControlsTest, EachWrapperOverridesTheLevelOnlyInItsOwnSituation) {
  CLevelThree inner;
  struct Case {
    const char* wrapper;
    std::map<std::string, std::string> values;
    int level;
  } cases[] = {
      {"PrintPositionUnits", {{"PrintPosition", "NotAdjust"}}, 9},
      {"PrintPositionUnits", {{"PrintPosition", "Adjust"}}, 3},
      {"PrintPositionUnits", {}, 3},
      {"BookletFinishingUnits", {{"PageLayout", "None"}}, 8},
      {"BookletFinishingUnits", {{"PageLayout", "Booklet"}}, 3},
      {"BookletFinishingUnits", {}, 3},
      {"BookletCreationUnits", {{"PageLayout", "None"}}, 8},
      {"BookletFinishingUnitsText", {{"PageLayout", "None"}, {"CenterMargin", "On"}}, 3},
      {"BookletFinishingUnitsText", {{"PageLayout", "Booklet"}, {"CenterMargin", "Off"}}, 8},
      {"BookletCreationUnitsText", {{"CenterMargin", "Off"}}, 8},
      {"TabMarginShift", {{"TabMarginShift", "Custom"}}, 3},
      {"TabMarginShift", {{"TabMarginShift", "NoShift"}}, 8},
      {"TabMarginShift", {}, 8},
      {"CreepSettingUnits", {{"Creep", "Off"}}, 8},
      {"CreepSettingUnits", {{"Creep", "On"}}, 3},
      {"CreepSettingUnits", {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wrapper) + " " + (c.values.empty() ? "(unreadable)" : c.values.begin()->second));
    data_.values = c.values;
    std::unique_ptr<ICstHandler> handler;
    const std::string w = c.wrapper;
    if (w == "PrintPositionUnits") handler = std::make_unique<CCstHandler_PrintPositionUnits>(&inner, &data_);
    if (w == "BookletFinishingUnits") handler = std::make_unique<CCstHandler_BookletFinishingUnits>(&inner, &data_);
    if (w == "BookletCreationUnits") handler = std::make_unique<CCstHandler_BookletCreationUnits>(&inner, &data_);
    if (w == "BookletFinishingUnitsText")
      handler = std::make_unique<CCstHandler_BookletFinishingUnitsText>(&inner, &data_);
    if (w == "BookletCreationUnitsText")
      handler = std::make_unique<CCstHandler_BookletCreationUnitsText>(&inner, &data_);
    if (w == "TabMarginShift") handler = std::make_unique<CCstHandler_TabMarginShift>(&inner, &data_);
    if (w == "CreepSettingUnits") handler = std::make_unique<CCstHandler_CreepSettingUnits>(&inner, &data_);
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->GetFeatureState("Units"), c.level);
  }
}

// The wrapped binding: the control's shown state follows its wrapper, not the page's handler.
TEST_F(UnitControlsTest, AWrappedUnitTextFollowsItsWrapper) {
  Bind("Units", {{"Millimeter", u"mm"}, {"Inches", u"inch"}}, 5);
  data_.values = {{"Units", "Millimeter"}, {"PrintPosition", "Adjust"}, {"TabMarginShift", "Custom"}};
  CStaticText_PrintPositionUnits position(&context_, &data_, page_->Window(), kLayout, "DLG_D024_PrintPosition", 0);
  ASSERT_TRUE(position.Initialize(nullptr));
  position.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(Look(), "shown");
  data_.values["PrintPosition"] = "NotAdjust";
  position.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(Look(), "hidden");

  CStaticText_TabMarginShiftUnitsText tab(&context_, &data_, page_->Window(), kLayout, "DLG_D046_TabMarginShift", 0);
  ASSERT_TRUE(tab.Initialize(nullptr));
  tab.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(Look(), "shown");
  data_.values["TabMarginShift"] = "NoShift";
  tab.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(Look(), "dimmed");
  // A control whose feature the model lacks stays unbound, as its family leaves it.
  data_.features.erase("Units");
  CStaticText_PrintPositionUnits missing(&context_, &data_, page_->Window(), kLayout, "DLG_D024_PrintPosition", 0);
  EXPECT_FALSE(missing.Initialize(nullptr));
}

// At each refresh the template decides the unit (a plain write) and the shift value; no template
// leaves both.
TEST_F(UnitControlsTest, TheTabMarginTemplateSetsTheValueAndTheUnitAtTheRefresh) {
  Bind("Units", {{"Millimeter", u"mm"}, {"Inches", u"inch"}}, 15);
  data_.layouts["SPN_D046_Value"] = {19, {{"Resource", kItem + 1}}, {}, ""};
  data_.itemFeatures["SPN_D046_Value"] = "TabMarginShiftValue";
  data_.features["TabMarginShiftValue"] = {u"Shift", {{"*MinValue:", {"0"}}, {"*MaxValue:", {"500"}}}, {}};
  page_->Add(u"Edit", kItem + 1, u"");
  struct Case {
    const char* shift;
    LONG value;
    const char* unit;
  } cases[] = {{"LetterTemplate", 127, "Inches"},
               {"NoShift", 0, "Inches"},
               {"A4Template", 127, "Millimeter"},
               {"Custom", 42, "Millimeter"},
               {"NoShift", 0, "Millimeter"}};
  data_.values["Units"] = "Millimeter";
  CRadioButtons_TabMarginShiftUnits units(&context_, &data_, page_->Window(), kLayout, 3);
  CSpinEditBox_TabMarginShiftValue value(&context_, &data_, page_->Window(), "SPN_D046_Value", 1, 10, true);
  ASSERT_TRUE(units.Initialize(nullptr));
  ASSERT_TRUE(value.Initialize(nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    data_.values["TabMarginShift"] = c.shift;
    data_.numbers["TabMarginShiftValue"] = 42;
    EXPECT_EQ(units.GetStateFlags(), 1u);
    value.UpdateFromDspInfo(nullptr);
    EXPECT_EQ(data_.values["Units"], c.unit);
    EXPECT_EQ(data_.numbers["TabMarginShiftValue"], c.value);
  }
}

TEST_F(UnitControlsTest, ChoosingATemplateInTheComboSetsItsValueOnlyWhenTheChoiceTook) {
  Bind("TabMarginShift", {{"NoShift", u"None"}, {"LetterTemplate", u"Letter"}, {"Custom", u"Custom"}}, 9);
  data_.values["TabMarginShift"] = "Custom";
  data_.numbers["TabMarginShiftValue"] = 42;
  CComboBox_TabMarginShift box(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.UpdateFromDspInfo(nullptr);
  data_.refused = "NoShift";
  Choose(box, 0);
  EXPECT_EQ(data_.numbers["TabMarginShiftValue"], 42);
  Choose(box, 1);
  EXPECT_EQ(data_.values["TabMarginShift"], "LetterTemplate");
  EXPECT_EQ(data_.numbers["TabMarginShiftValue"], 127);
  data_.refused.clear();
  Choose(box, 0);
  EXPECT_EQ(data_.numbers["TabMarginShiftValue"], 0);
  EXPECT_GE(test::RefreshesPosted(page_->Window()), 3);
}

TEST_F(UnitControlsTest, TheCreepRangeWidensByHalfAHiddenDigit) {
  struct Case {
    int bound, divisor, decimals, widened;
  } cases[] = {
      {500, 100, 1, 505}, {-500, 100, 1, -505}, {0, 100, 1, 0},   {500, 10, 1, 500},  {500, 1000, 1, 550},
      {500, 1000, 2, 505}, {500, 100, 0, 550},  {500, 0, 1, 500}, {500, -10, 1, 500}, {INT32_MAX, 100, 1, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bound) + " / " + std::to_string(c.divisor) + " . " + std::to_string(c.decimals));
    EXPECT_EQ(unit_rules::WidenBound(c.bound, c.divisor, c.decimals), c.widened);
  }
  data_.layouts[kLayout] = {19, {{"Resource", kItem}}, {}, ""};
  data_.itemFeatures[kLayout] = "CreepSize";
  data_.features["CreepSize"] = {u"Creep", {{"*MinValue:", {"-500"}}, {"*MaxValue:", {"500"}}}, {}};
  data_.numbers["CreepSize"] = 30;
  CSpinEditBox_CreepMarginSize box(&context_, &data_, page_->Window(), kLayout, 1, 100, false);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.UpdateFromDspInfo(nullptr);
  int maximum = 0, minimum = 0;
  box.GetRange(maximum, minimum);
  EXPECT_EQ(maximum, 505);
  EXPECT_EQ(minimum, -505);
}

TEST_F(UnitControlsTest, ThePaperTypeCopiesItsCreepSizeReadWhenBound) {
  Bind("CreepPaperType", {{"Normal", u"Normal"}, {"Thick", u"Thick"}}, 9);
  data_.values["CreepPaperType"] = "Normal";
  data_.numbers = {{"NormalPaperCreepSize", 30}, {"ThickPaperCreepSize", 55}, {"CreepSize", 0}};
  CComboBox_CreepPaperType box(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(data_.numbers["CreepSize"], 30);
  // Read once: a later change of the size does not reach the open page.
  data_.numbers["ThickPaperCreepSize"] = 70;
  Choose(box, 1);
  EXPECT_EQ(data_.values["CreepPaperType"], "Thick");
  EXPECT_EQ(data_.numbers["CreepSize"], 55);
  // A size that could not be read leaves "CreepSize" as it is.
  data_.numbers.erase("NormalPaperCreepSize");
  CComboBox_CreepPaperType unread(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(unread.Initialize(nullptr));
  data_.values["CreepPaperType"] = "Normal";
  unread.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(data_.numbers["CreepSize"], 55);
}

}  // namespace
}  // namespace Qvpf
