// The booklet's subset limit: the maximum read from the finisher's option, the rule hooks of the
// divide and finishing choices, the sheets box that turns finishing off, and the centre margin's
// unit conversions.
#include "ui/dialogs/booklet_creation.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/dialogs/tests/sample_dialog_fixture.h"

namespace Qvpf {
namespace {

// The page's handler: every change allowed at level 0, resolved to itself.
class CPlainInner : public CCstHandler_Override {
 public:
  CPlainInner() : CCstHandler_Override(nullptr) {}
  bool CheckChange(int, int, const std::string&, const std::string&, CWhyCstInfo&, bool) override { return !refuse; }
  bool ResolveChange(int, int, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override {
    if (refuse) return false;
    solutions.SetSolution(feature, option);
    return true;
  }
  bool refuse = false;
};

std::map<std::string, std::string> OverLimit() {
  return {{"PageLayout", "Booklet"},       {"Divide", "CustomSubsets"},   {"BookletFinishing", "FoldAndStaple"},
          {"SheetsPerSubsets", "16"},      {"MaxBookletNumber", "MaxBookletNum_15"}, {"PDLKind", "PS"},
          {"FoldingType", "BiFoldAndStapleMultiple"}};
}

std::vector<std::string> Entries(const CFinalSolutionsInfo& solutions) {
  std::vector<std::string> entries;
  for (const CstSettingRecord* record : solutions.GetEntries()) entries.push_back(record->feature + "=" + record->option);
  return entries;
}

TEST(BookletLimitTest, TheMaximumIsTheNumberAfterTheLastUnderscore) {
  const std::pair<const char*, int> cases[] = {
      {"MaxBookletNum_15", 15},
      {"MaxBookletNum_20", 20},
      {"Max_Sheets_7", 7},
      {"25", 25},                          // no underscore: the whole name
      {"None", 0},                         // no digits
      {"MaxBookletNum_", 0},
      {"MaxBookletNum_999999999999", INT_MAX},  // twelve digits saturate, never wrap
      {"MaxBookletNum_12abc", 12},
  };
  for (const auto& [option, maximum] : cases) {
    test::CControlData data;
    data.values = {{"MaxBookletNumber", option}};
    EXPECT_EQ(GetMaxBookletNumber(&data), maximum) << option;
  }
  test::CControlData unreadable;
  EXPECT_EQ(GetMaxBookletNumber(&unreadable), 0);
  EXPECT_EQ(GetMaxBookletNumber(nullptr), 0);
}

TEST(BookletLimitTest, OnlyADividedFoldedAndStapledBookletOverTheMaximumIsOverTheLimit) {
  const std::pair<std::map<std::string, std::string>, bool> cases[] = {
      {{}, true},
      {{{"SheetsPerSubsets", "15"}}, false},
      {{{"SheetsPerSubsets", "99999999999999"}}, true},
      {{{"SheetsPerSubsets", "many"}}, false},
      {{{"SheetsPerSubsets", "-16"}}, false},
      {{{"Divide", "Off"}}, false},
      {{{"BookletFinishing", "Fold"}}, false},
      {{{"PageLayout", "None"}}, false},
      {{{"MaxBookletNumber", "MaxBookletNum_20"}}, false},
      {{{"MaxBookletNumber", "MaxBookletNum_999999999999"}}, false},
  };
  for (const auto& [changes, over] : cases) {
    test::CControlData data;
    data.values = OverLimit();
    for (const auto& [feature, value] : changes) data.values[feature] = value;
    EXPECT_EQ(IsBookletOverLimit(&data), over) << (changes.empty() ? "16 over 15" : changes.begin()->second);
  }
  test::CControlData noSheets;
  noSheets.values = OverLimit();
  noSheets.values.erase("SheetsPerSubsets");
  EXPECT_FALSE(IsBookletOverLimit(&noSheets));
}

TEST(BookletLimitTest, ChoosingCustomSubsetsOverTheMaximumLowersTheSheets) {
  for (const char* pdl : {"PS", "PCL", "QNT"}) {
    SCOPED_TRACE(pdl);
    test::CControlData data;
    data.values = OverLimit();
    data.values["Divide"] = "Off";
    data.values["SheetsPerSubsets"] = "20";
    data.values["PDLKind"] = pdl;
    CPlainInner inner;
    CCstHandler_Divide hook(&inner, &data);

    CWhyCstInfo why;
    ASSERT_TRUE(hook.WhyConstrained(0, 0, "Divide", "CustomSubsets", why));
    std::vector<std::string> reasons;
    for (const CstSettingRecord* r : why.GetReasons()) reasons.push_back(r->feature + "=" + r->option);
    if (std::string(pdl) == "QNT") {
      EXPECT_EQ(why.GetLevel(), 3);
      EXPECT_EQ(reasons, (std::vector<std::string>{"SheetsPerSubsets=20", "PageLayout=Booklet", "Divide=CustomSubsets",
                                                   "BookletFinishing=FoldAndStaple"}));
    } else {
      EXPECT_EQ(why.GetLevel(), 1);
      EXPECT_TRUE(reasons.empty());
    }
    CFinalSolutionsInfo solutions;
    ASSERT_TRUE(hook.ResolveChange(0, 0, "Divide", "CustomSubsets", solutions));
    EXPECT_TRUE(solutions.Contains("SheetsPerSubsets", "15"));
    EXPECT_TRUE(solutions.Contains("Divide", "CustomSubsets"));
  }
}

TEST(BookletLimitTest, TheHooksLeaveOtherChangesAndRefusalsAlone) {
  test::CControlData data;
  data.values = OverLimit();
  CPlainInner inner;
  CCstHandler_Divide divide(&inner, &data);
  CCstHandler_BookletFinishing finishing(&inner, &data);
  struct Case {
    const char* name;
    ICstHandler* hook;
    const char* feature;
    const char* option;
    std::map<std::string, std::string> changes;
    bool caught;
  };
  const Case cases[] = {
      {"fold and staple on PS", &finishing, "BookletFinishing", "FoldAndStaple", {}, true},
      {"fold and staple on PCL", &finishing, "BookletFinishing", "FoldAndStaple", {{"PDLKind", "PCL"}}, false},
      {"fold and staple on QNT", &finishing, "BookletFinishing", "FoldAndStaple", {{"PDLKind", "QNT"}}, false},
      {"fold only", &finishing, "BookletFinishing", "Fold", {}, false},
      {"fold and staple within the maximum", &finishing, "BookletFinishing", "FoldAndStaple",
       {{"SheetsPerSubsets", "15"}}, false},
      {"fold and staple, automatic subsets", &finishing, "BookletFinishing", "FoldAndStaple",
       {{"Divide", "AutoSubsets"}}, false},
      {"custom subsets, fold only", &divide, "Divide", "CustomSubsets", {{"BookletFinishing", "Fold"}}, false},
      {"custom subsets, no booklet", &divide, "Divide", "CustomSubsets", {{"PageLayout", "None"}}, false},
      {"divide off", &divide, "Divide", "Off", {}, false},
      {"another feature", &divide, "PaperSize", "A4", {}, false},
  };
  for (const Case& c : cases) {
    data.values = OverLimit();
    for (const auto& [feature, value] : c.changes) data.values[feature] = value;
    CWhyCstInfo why;
    ASSERT_TRUE(c.hook->WhyConstrained(0, 0, c.feature, c.option, why)) << c.name;
    EXPECT_EQ(why.GetLevel(), c.caught ? 1 : 0) << c.name;
    CFinalSolutionsInfo solutions;
    ASSERT_TRUE(c.hook->ResolveChange(0, 0, c.feature, c.option, solutions)) << c.name;
    EXPECT_EQ(Entries(solutions).size(), c.caught ? 2u : 1u) << c.name;
  }

  // A refusal of the page's rules passes through, with nothing added.
  data.values = OverLimit();
  inner.refuse = true;
  CWhyCstInfo why;
  EXPECT_FALSE(finishing.WhyConstrained(0, 0, "BookletFinishing", "FoldAndStaple", why));
  CFinalSolutionsInfo solutions;
  EXPECT_FALSE(divide.ResolveChange(0, 0, "Divide", "CustomSubsets", solutions));
  EXPECT_TRUE(solutions.GetEntries().empty());
}

TEST(BookletLimitTest, TheCentreMarginConvertsThroughWholeMillimetresAndTenthsOfAnInch) {
  struct Case {
    int value;
    int units;
    int toModel;
    int fromModel;
  };
  const Case cases[] = {
      {25, 1, 60, 10},     // 0.25" = 6.35 mm -> 6 mm; 2.5 mm = 0.098" -> 0.1"
      {64, 1, 160, 30},    // 0.64" = 16.256 mm -> 16 mm; 6.4 mm = 0.252" -> 0.3"
      {-25, 1, 60, 10},    // inches lose their sign
      {0, 1, 0, 0},
      {2, 1, 10, 0},       // 0.508 mm rounds up to 1 mm; 0.2 mm is under half a tenth of an inch
      {300, 1, 760, 120},  // 3" = 76.2 mm -> 76 mm; 30 mm = 1.181" -> 1.2"
      {64, 0, 64, 64},     // millimetres pass
      {-5, 0, -5, -5},
      {64, 2, 0, 0},       // points have no centre margin
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CenterMarginToModel(c.value, c.units), c.toModel) << c.value << " units " << c.units;
    EXPECT_EQ(CenterMarginFromModel(c.value, c.units, true), c.fromModel) << c.value << " units " << c.units;
  }
  // Without rounding the tenths are cut: 6.4 mm shows 0.2".
  EXPECT_EQ(CenterMarginFromModel(64, 1, false), 20);
  // A value no length holds does not wrap to a small margin.
  EXPECT_EQ(CenterMarginToModel(INT_MAX, 1), INT_MAX);
  EXPECT_EQ(CenterMarginFromModel(INT_MIN, 1, true), INT_MAX);
}

// The booklet dialog's own controls over the sample printer, as the catalogue makes them.
class BookletCreationDialogTest : public test::SampleDialogTest {
 protected:
  std::unique_ptr<CCtrlBase> MakeControl(const char* name) {
    return MakeDialogControl(name, "DLG_D016_BookletCreation");
  }
};

// Leaving the sheets box with more sheets than the finisher folds turns the booklet's finishing and
// folding off; at the limit, or without custom subsets, they stay.
TEST_F(BookletCreationDialogTest, LeavingTheSheetsBoxOverTheMaximumTurnsFinishingOff) {
  struct Case {
    const char16_t* typed;
    const char* stored;
    const char* divide;
    bool turnedOff;
  };
  const Case cases[] = {
      {u"16", "16", "CustomSubsets", true},
      {u"15", "15", "CustomSubsets", false},
      {u"16", "16", "AutoSubsets", false},
  };
  HWND edit = page_->Add(u"Edit", 1490, u"");
  HWND other = page_->Add(u"Edit", 1499, u"");
  for (const Case& c : cases) {
    Set("PageLayout", "Booklet");
    Set("Divide", c.divide);
    Set("BookletFinishing", "FoldAndStaple");
    Set("FoldingType", "BiFoldAndStapleMultiple");
    Set("SheetsPerSubsets", "10");
    auto control = MakeControl("EDT_D016_SheetsPerSubsets");
    ASSERT_NE(dynamic_cast<CEditBox_SheetsPerSubsets*>(control.get()), nullptr);
    control->Initialize(nullptr);
    CMsgInfo activate(WM_NOTIFY, 0, 0, page_->Window());
    control->OnPageActivate(&activate);
    SetWindowTextW(edit, c.typed);
    SetFocus(other);
    CMsgInfo leave(WM_COMMAND, MAKEWPARAM(1490, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit), page_->Window());
    control->OnCommand(&leave);
    const std::string name = std::string(c.divide) + " " + c.stored;
    EXPECT_EQ(Get("SheetsPerSubsets"), c.stored) << name;
    EXPECT_EQ(Get("BookletFinishing"), c.turnedOff ? "Off" : "FoldAndStaple") << name;
    EXPECT_EQ(Get("FoldingType"), c.turnedOff ? "Off" : "BiFoldAndStapleMultiple") << name;
  }
}

// The dialog's radio buttons and unit text answer their states through their own rules, over the
// page's: a control made without them would never lower the sheets or name the units' limits.
TEST_F(BookletCreationDialogTest, TheChoicesAskTheirOwnRules) {
  for (UINT id = 1400; id <= 1402; ++id) page_->Add(u"Button", id, u"");
  for (UINT id = 1491; id <= 1493; ++id) page_->Add(u"Button", id, u"");
  page_->Add(u"Button", 1496, u"");
  page_->Add(u"Button", 1497, u"");
  page_->Add(u"Static", 1498, u"");
  using Asks = bool (*)(ICstHandler*);
  const std::pair<const char*, Asks> cases[] = {
      {"RBN_D016_Divide", [](ICstHandler* h) { return dynamic_cast<CCstHandler_Divide*>(h) != nullptr; }},
      {"RBN_D016_BookletFinishing",
       [](ICstHandler* h) { return dynamic_cast<CCstHandler_BookletFinishing*>(h) != nullptr; }},
      {"RBN_D016_Units", [](ICstHandler* h) { return dynamic_cast<CCstHandler_BookletCreationUnits*>(h) != nullptr; }},
      {"TXT_D016_CenterMarginsUnit",
       [](ICstHandler* h) { return dynamic_cast<CCstHandler_BookletCreationUnitsText*>(h) != nullptr; }},
  };
  for (const auto& [name, asks] : cases) {
    auto control = MakeControl(name);
    ASSERT_NE(control, nullptr) << name;
    ASSERT_TRUE(control->Initialize(nullptr)) << name;
    ASSERT_NE(control->GetDspInfo(), nullptr) << name;
    ICstHandler* handler = control->GetDspInfo()->GetCstHandler();
    EXPECT_TRUE(asks(handler)) << name;
  }
}

// The centre margin box shows inches rounded to the nearest tenth, but a margin at either end of
// its range as it is cut, so that the limits read as the limits (0 to 30 mm).
TEST_F(BookletCreationDialogTest, TheCentreMarginBoxRoundsOnlyInsideItsRange) {
  page_->Add(u"Edit", 1494, u"");
  page_->Add(UPDOWN_CLASSW, 1495, u"");
  Set("Units", "Inches");
  auto control = MakeControl("SPN_D016_CenterMarginWidth");
  auto* box = dynamic_cast<CSpinEditBox_CenterMarginWidth*>(control.get());
  ASSERT_NE(box, nullptr);
  box->Initialize(nullptr);
  CMsgInfo activate(WM_NOTIFY, 0, 0, page_->Window());
  box->OnPageActivate(&activate);
  ASSERT_EQ(box->GetMinValue(), 0);
  ASSERT_EQ(box->GetMaxValue(), 300);
  const std::pair<int, int> cases[] = {
      {64, 30},    // 6.4 mm = 0.252": rounded
      {299, 120},  // 29.9 mm = 1.177": rounded
      {300, 110},  // the maximum, 1.181", cut
      {0, 0},
  };
  for (const auto& [model, shown] : cases) EXPECT_EQ(box->FromModel(model), shown) << model;
  EXPECT_EQ(box->ToModel(25), 60);  // 0.25" = 6.35 mm: whole millimetres
}

}  // namespace
}  // namespace Qvpf
