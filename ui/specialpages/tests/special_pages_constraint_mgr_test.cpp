#include "ui/specialpages/special_pages_constraint_mgr.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ui/core/pages/dsp_creator.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/specialpages/special_pages_element.h"
#include "ui/specialpages/special_pages_list_info.h"
#include "ui/specialpages/summary/tools/special_pages_summary_builder.h"
#include "ui/specialpages/tab_sepcial_page.h"
#include "ui/specialpages/tests/special_pages_test_data.h"

namespace Qvpf {
namespace {

// The sets as a refresh would leave them.
class CFilledConstraints : public CSPConstraintMgr {
 public:
  CFilledConstraints(const std::string& set, const std::string& keyword) {
    if (set == "cover") coverOptions_.insert(keyword);
    if (set == "printing") coverPrinting_.insert(keyword);
    if (set == "duplex") exceptionDuplex_.insert(keyword);
    if (set == "size") paperSizes_.insert(keyword);
    if (set == "type") paperTypes_.insert(keyword);
  }
};

// Each kind is tested on its own values only: an insert on paper size and type, an exception also on
// its duplex setting, a cover also on its cover and printing options.
TEST(SPConstraintMgrTest, AnElementIsConstrainedByItsOwnValuesOnly) {
  const CSP_CoverElement front(kSPKindFrontCover, "Both", "A4", "Blue", "Thick", "Front", "Off", "Millimeter", 0, 0);
  const CSP_CoverElement back(kSPKindBackCover, "Both", "A4", "Blue", "Thick", "Front", "Off", "Millimeter", 0, 0);
  const CSP_InsertElement insert("After", "A4", "Blue", "Thick", "Off", "Millimeter", 1, 3, 0, 0);
  const CSP_ExceptionElement exception("A4", "Blue", "Thick", "Simplex", "Millimeter", 5, 6, 0, 0);
  const CSPElement other(5, "A4", "Blue", "Thick", "Millimeter", 0, 0);
  struct Case {
    const char* set;
    const char* keyword;
    bool front, back, insert, exception, other;
  } cases[] = {
      {"size", "A4", true, true, true, true, false},          {"type", "Thick", true, true, true, true, false},
      {"cover", "Both", true, true, false, false, false},     {"printing", "Front", true, true, false, false, false},
      {"duplex", "Simplex", false, false, false, true, false}, {"size", "A3", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.set) + " " + c.keyword);
    const CFilledConstraints constraints(c.set, c.keyword);
    EXPECT_EQ(constraints.IsConstrained(nullptr, &front), c.front);
    EXPECT_EQ(constraints.IsConstrained(nullptr, &back), c.back);
    EXPECT_EQ(constraints.IsConstrained(nullptr, &insert), c.insert);
    EXPECT_EQ(constraints.IsConstrained(nullptr, &exception), c.exception);
    EXPECT_EQ(constraints.IsConstrained(nullptr, &other), c.other);
  }
  // Until a refresh fills them the sets are empty.
  const CSPConstraintMgr unfilled;
  EXPECT_FALSE(unfilled.IsConstrained(nullptr, &front));
}

// The engine's option states from a table; the calls that matter to the page in the order made.
class CStatesData : public test::CSPTestData {
 public:
  std::map<std::string, std::vector<std::pair<std::string, int>>> states;
  std::string throwsOn;
  bool macrosThrow = false;
  std::vector<std::string> calls;
  // The three dialog values as each GetOptionsInfo saw them.
  std::vector<std::string> seen;

  bool GetOptionsInfo(const std::string& feature, CCstOptionsInfo& info) override {
    calls.push_back("states " + feature);
    seen.push_back(values["IsOpenAddCoversDialog"] + values["IsOpenAddInsertsDialog"] +
                   values["IsOpenAddExceptionsDialog"]);
    if (feature == throwsOn) throw std::runtime_error("a rule the engine cannot evaluate");
    const auto found = states.find(feature);
    if (found == states.end()) return false;
    for (const auto& [option, level] : found->second) info.Add(option, level, "");
    return true;
  }
  HRESULT EvaluateMacro(const std::string& macro, const std::string& feature,
                        std::vector<std::string>& options) override {
    if (macrosThrow) throw std::runtime_error("a macro the engine cannot evaluate");
    return CSPTestData::EvaluateMacro(macro, feature, options);
  }
  HRESULT SetValue(const std::string& feature, const std::string& option) override {
    calls.push_back("set " + feature + "=" + option);
    return CSPTestData::SetValue(feature, option);
  }
  HRESULT GetFeatureData(const std::string& feature, void* buffer, DWORD size) override {
    calls.push_back("data " + feature);
    return CSPTestData::GetFeatureData(feature, buffer, size);
  }
  int Index(const std::string& call) const {
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i] == call) return static_cast<int>(i);
    return -1;
  }
};

using Sets = std::map<std::string, std::set<std::string>>;

Sets Collected(const CSPConstraintMgr& manager) {
  Sets sets;
  for (const auto& [feature, set] : manager.Sets()) sets[feature] = *set;
  return sets;
}

// Only the disabled (8) and hidden (9) options are collected, with the add dialogs looking open;
// a second refresh starts from empty sets.
TEST(SPConstraintMgrTest, RefreshCollectsDisabledAndHiddenOptionsWithTheAddDialogsOpen) {
  CStatesData data;
  data.values["IsOpenAddCoversDialog"] = "False";
  data.values["IsOpenAddInsertsDialog"] = "False";
  data.values["IsOpenAddExceptionsDialog"] = "False";
  data.states["CoverOptions"] = {{"Both", 8}, {"BothDifferent", 7}};
  data.states["CoverPrintingOptions"] = {{"Back", 9}, {"Front", 6}};
  data.states["ExceptionDuplex"] = {{"Simplex", 0}, {"DuplexLongEdge", 5}};
  data.states["SPPaperSize"] = {{"A3", 9}};
  data.states["SPPaperType"] = {{"Transparency", 8}, {"Labels", 6}, {"Thick", 9}};
  CSPConstraintMgr manager;
  manager.Refresh(&data);
  EXPECT_EQ(Collected(manager), (Sets{{"CoverOptions", {"Both"}},
                                      {"CoverPrintingOptions", {"Back"}},
                                      {"ExceptionDuplex", {}},
                                      {"SPPaperSize", {"A3"}},
                                      {"SPPaperType", {"Thick", "Transparency"}}}));
  EXPECT_EQ(data.seen, std::vector<std::string>(5, "TrueTrueTrue"));
  const CSP_InsertElement insert("After", "A4", "White", "Thick", "Off", "Millimeter", 1, 3, 0, 0);
  EXPECT_TRUE(manager.IsConstrained(&data, &insert));

  data.states["SPPaperType"] = {{"Transparency", 8}, {"Thick", 0}};
  data.states.erase("CoverOptions");
  manager.Refresh(&data);
  EXPECT_EQ(Collected(manager), (Sets{{"CoverOptions", {}},
                                      {"CoverPrintingOptions", {"Back"}},
                                      {"ExceptionDuplex", {}},
                                      {"SPPaperSize", {"A3"}},
                                      {"SPPaperType", {"Transparency"}}}));
  EXPECT_FALSE(manager.IsConstrained(&data, &insert));
}

// The dialogs' values go back as they were, an open dialog's "True" included and an unreadable
// value as the empty text, also when the engine fails half way (the failure is passed on).
TEST(SPConstraintMgrTest, RefreshPutsTheDialogValuesBackOnEveryWayOut) {
  for (const char* throwsOn : {"", "ExceptionDuplex"}) {
    SCOPED_TRACE(throwsOn);
    CStatesData data;
    data.values["IsOpenAddCoversDialog"] = "False";
    data.values["IsOpenAddInsertsDialog"] = "True";
    data.throwsOn = throwsOn;
    CSPConstraintMgr manager;
    if (*throwsOn) EXPECT_THROW(manager.Refresh(&data), std::runtime_error);
    else manager.Refresh(&data);
    EXPECT_EQ(data.values["IsOpenAddCoversDialog"], "False");
    EXPECT_EQ(data.values["IsOpenAddInsertsDialog"], "True");
    EXPECT_EQ(data.values["IsOpenAddExceptionsDialog"], "");
    EXPECT_EQ(data.calls.back(), "set IsOpenAddExceptionsDialog=");
  }
}

// The Special Pages tab from the display factory over `data`, whose stored list holds one insert
// and whose units the base resets.
std::unique_ptr<CDspBase> MakeTabWithAnInsert(CStatesData& data) {
  RegisterSpecialPagesClasses();
  data.values["Units"] = "Inches";
  data.keywords["Units DefaultOption"] = {"Millimeter"};
  const auto value = sp::SummaryBuilder().Insert(2, 3, 1, sp::Media{9, 1, 3, 0, 1, 0, 0}).Bytes();
  data.data["SpecialPagesSummary"].assign(value.begin(), value.end());
  GetSPListInfoMap()->GetListInfo(0)->Clear();
  return CDspCreator().CreateTab(nullptr, &data, true, "TAB_T010_SpecialPages");
}

// The tab comes from the display factory once the special pages are registered. Becoming active it
// refreshes the constraint manager and loads the sheet's list before the base stores the page;
// left, it writes the flags before the base resets the units.
TEST(SPConstraintMgrTest, TheTabRefreshesAndLoadsOnActivationAndChecksBeforeItIsLeft) {
  CStatesData data;
  data.states["SPPaperType"] = {{"Thick", 8}};
  std::unique_ptr<CDspBase> made = MakeTabWithAnInsert(data);
  auto* tab = dynamic_cast<CTabSepcialPage*>(made.get());
  ASSERT_NE(tab, nullptr);
  CMsgInfo message(WM_NOTIFY, 0, 0, nullptr);
  tab->OnSetActive(&message);
  const auto* list = GetSPListInfoMap()->GetListInfo(0);
  ASSERT_EQ(list->Elements().size(), 1u);
  EXPECT_TRUE(GetSPConstraintMgr()->IsConstrained(&data, list->Elements()[0].get()));
  EXPECT_LT(data.Index("states SPPaperType"), data.Index("data SpecialPagesSummary"));
  EXPECT_LT(data.Index("data SpecialPagesSummary"), data.Index("set CurrentDisplay=TAB_T010_SpecialPages"));

  data.calls.clear();
  data.values["Units"] = "Inches";
  EXPECT_EQ(tab->OnKillActive(&message), 0);
  EXPECT_EQ(data.values["SP_CNST_7031"], "True");
  EXPECT_EQ(data.values["SP_CNST_6558"], "True");
  EXPECT_EQ(data.Index("set SP_CNST_6624=False"), 0);
  EXPECT_LT(data.Index("set SP_CNST_7031=True"), data.Index("set Units=Millimeter"));
}

// An engine that fails while the tab refreshes or checks costs the marks or the flags, not the page:
// the sheet's list is still loaded and the base still stores the page, then validates it and resets
// the units.
TEST(SPConstraintMgrTest, TheTabStillLoadsAndLetsGoOfThePageWhenTheEngineFails) {
  CStatesData data;
  data.throwsOn = "CoverOptions";
  data.macrosThrow = true;
  std::unique_ptr<CDspBase> made = MakeTabWithAnInsert(data);
  auto* tab = dynamic_cast<CTabSepcialPage*>(made.get());
  ASSERT_NE(tab, nullptr);
  CMsgInfo message(WM_NOTIFY, 0, 0, nullptr);
  tab->OnSetActive(&message);
  EXPECT_EQ(GetSPListInfoMap()->GetListInfo(0)->Elements().size(), 1u);
  EXPECT_NE(data.Index("set CurrentDisplay=TAB_T010_SpecialPages"), -1);

  data.calls.clear();
  data.values["Units"] = "Inches";
  EXPECT_EQ(tab->OnKillActive(&message), 0);
  EXPECT_NE(data.Index("set Units=Millimeter"), -1);
}

}  // namespace
}  // namespace Qvpf
