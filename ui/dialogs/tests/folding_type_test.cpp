// The folding controls' hook: the subset limit of folding and stapling several sheets on PS, and the
// state of the four title names from the fold types under them.
#include "ui/dialogs/folding_type.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

// The page's handler: changes resolve to themselves, "FoldingType" options have the scripted levels,
// every feature answers 3.
class CFoldInner : public CCstHandler_Override {
 public:
  // Ends the handler chain: the base gets no further handler, so the overrides below answer by
  // themselves.
  CFoldInner() : CCstHandler_Override(nullptr) {}
  // Agrees to everything and leaves the reason untouched, so a level found in the tests must come
  // from the hook.
  bool CheckChange(int, int, const std::string&, const std::string&, CWhyCstInfo&, bool) override { return true; }
  bool ResolveChange(int, int, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override {
    solutions.SetSolution(feature, option);
    return true;
  }
  bool GetOptionsInfo(int, int, const std::string& feature, CCstOptionsInfo& info) override {
    // Refuses other features, so the title states can be worked out only by asking for the options
    // of "FoldingType", not of the title.
    if (feature != "FoldingType") return false;
    // Only scripted options are listed. A fold type left out of levels is missing from the answer,
    // not present with level 0.
    for (const auto& [option, level] : levels) info.Add(option, level, "");
    return true;
  }
  // 3 differs from the 0 and 8 expected for titles, so it shows when the hook passed the question
  // on.
  int GetFeatureState(const std::string&) override { return 3; }
  std::map<std::string, int> levels;
};

// Each case changes one condition of a base state that breaks the limit, which shows that the rule
// needs every one of the changed conditions except the finishing setting.
TEST(FoldingTypeTest, FoldingAndStaplingSeveralSheetsOnPsLowersTheSubsetToTheMaximum) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> changes;
    const char* option;
    bool caught;
  };
  const Case cases[] = {
      {"PS, 20 sheets over 15", {}, "BiFoldAndStapleMultiple", true},
      {"PCL", {{"PDLKind", "PCL"}}, "BiFoldAndStapleMultiple", false},
      {"QNT", {{"PDLKind", "QNT"}}, "BiFoldAndStapleMultiple", false},
      {"another fold", {}, "BiFoldMutiple", false},
      {"15 sheets", {{"SheetsPerSubsets", "15"}}, "BiFoldAndStapleMultiple", false},
      {"automatic subsets", {{"Divide", "Off"}}, "BiFoldAndStapleMultiple", false},
      {"no booklet", {{"PageLayout", "None"}}, "BiFoldAndStapleMultiple", false},
      // The finishing setting is not the folding rule's business.
      {"booklet finishing off", {{"BookletFinishing", "Off"}}, "BiFoldAndStapleMultiple", true},
  };
  for (const Case& c : cases) {
    test::CControlData data;
    // The base state breaks the rule: 20 sheets per subset against the maximum of 15 held in
    // "MaxBookletNum_15". Exactly 15 is still allowed, as the "15 sheets" case shows.
    data.values = {{"PDLKind", "PS"},           {"PageLayout", "Booklet"},       {"Divide", "CustomSubsets"},
                   {"SheetsPerSubsets", "20"},  {"MaxBookletNumber", "MaxBookletNum_15"},
                   {"BookletFinishing", "FoldAndStaple"}};
    for (const auto& [feature, value] : c.changes) data.values[feature] = value;
    CFoldInner inner;
    CCstHandler_FoldingType hook(&inner, &data);
    CWhyCstInfo why;
    // The call succeeds whether or not the option is constrained; the answer is in the level of
    // the reason object.
    ASSERT_TRUE(hook.WhyConstrained(0, 0, "FoldingType", c.option, why)) << c.name;
    EXPECT_EQ(why.GetLevel() != 0, c.caught) << c.name;
    CFinalSolutionsInfo solutions;
    ASSERT_TRUE(hook.ResolveChange(0, 0, "FoldingType", c.option, solutions)) << c.name;
    // The subset is lowered to the maximum only when the rule applies; otherwise no such change
    // may be added.
    EXPECT_EQ(solutions.Contains("SheetsPerSubsets", "15"), c.caught) << c.name;
    // The chosen fold must survive in both outcomes, because the conflict is settled by changing
    // the subset and not by giving up the fold.
    EXPECT_TRUE(solutions.Contains("FoldingType", c.option)) << c.name;
  }
}

// A title has no level of its own; its state comes from the two fold types under it. It is 8 when
// both have level 8 and 0 in the other title cases, including 8 paired with 9 or with an unlisted
// option.
TEST(FoldingTypeTest, ATitleIsDimmedExactlyWhenBothItsFoldTypesAre) {
  struct Case {
    const char* title;
    std::map<std::string, int> levels;
    int state;
  };
  const Case cases[] = {
      {"BiFoldSingleTitle", {{"BiFoldSingleInside", 8}, {"BiFoldSingleOutside", 8}}, 8},
      {"BiFoldSingleTitle", {{"BiFoldSingleInside", 8}}, 0},
      {"BiFoldSingleTitle", {{"BiFoldSingleInside", 8}, {"BiFoldSingleOutside", 9}}, 0},
      {"BiFoldMultipleTitle", {{"BiFoldMutiple", 8}, {"BiFoldAndStapleMultiple", 8}}, 8},
      {"BiFoldMultipleTitle", {{"BiFoldSingleInside", 8}, {"BiFoldSingleOutside", 8}}, 0},
      {"CTriFoldSingleTitle", {{"CTriFoldSingleInside", 8}, {"CTriFoldSingleOutside", 8}}, 8},
      {"ZTriFoldSingleTitle", {{"ZTriFoldSingleInside", 8}, {"ZTriFoldSingleOutside", 8}}, 8},
      {"ZTriFoldSingleTitle", {{"CTriFoldSingleInside", 8}, {"CTriFoldSingleOutside", 8}}, 0},
      {"FoldingType", {{"ZTriFoldSingleInside", 8}, {"ZTriFoldSingleOutside", 8}}, 3},  // not a title
  };
  for (const Case& c : cases) {
    // Left empty, since the title states depend on the option levels and not on control values.
    test::CControlData data;
    CFoldInner inner;
    inner.levels = c.levels;
    CCstHandler_FoldingType hook(&inner, &data);
    EXPECT_EQ(hook.GetFeatureState(c.title), c.state) << c.title << " with " << c.levels.size() << " levels";
  }
}

}  // namespace
}  // namespace Qvpf
