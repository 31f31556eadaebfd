/*
 * Tests the display infos, which hold what a control shows for one feature, against a scripted
 * model and a table-driven constraint handler, then against the sample printer with its own rules.
 * A test fills the fakes' maps, binds an info with Update or BindFeature to read names, options,
 * limits and states, and then moves values. LoadValue and StoreValue go straight between the info
 * and the model. SelectIndex and ChangeValue instead ask the constraint handler for an action, and
 * that action does the writing, so an empty list of recorded actions shows that the rules were
 * left out. A value set on an info stays held there until the next load, even when a write or the
 * rules refuse it.
 */
#include "ui/core/ctrlbase/dsp_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_message_creator.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/user/recorder.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/tests/sample_data_fixture.h"

namespace Qvpf {
namespace {

// The scripted model with display names, numbers and wide writes.
class CDspTestModel : public test::CScriptedModelMgr {
 public:
  std::map<std::string, std::u16string> featureNames;
  std::map<std::pair<std::string, std::string>, std::u16string> optionNames;
  std::map<std::string, LONG> numbers;
  std::vector<std::pair<std::string, int>> numberWrites;

  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    auto it = featureNames.find(feature);
    if (it == featureNames.end()) return false;
    name = it->second;
    return true;
  }
  // An option missing from the table answers false and leaves `name` untouched. A test erases an
  // entry to get an option whose display name cannot be read.
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override {
    auto it = optionNames.find({feature, option});
    if (it == optionNames.end()) return false;
    name = it->second;
    return true;
  }
  // A feature without a number fails and leaves `*value` as it was, which lets a test make a later
  // read fail by erasing the entry.
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = numbers.find(feature);
    if (it == numbers.end()) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT SetCurrentOptionInt(const std::string& feature, int value) override {
    // Recorded before the refusal check, so the list holds refused attempts as well as accepted
    // ones.
    numberWrites.emplace_back(feature, value);
    if (refusedWrites.count(feature)) return E_FAIL;
    numbers[feature] = value;
    return S_OK;
  }
  // Narrows every UTF-16 unit to one char and takes the narrow setter's path, so wide and narrow
  // writes end up in the same table. Test texts have to stay within ASCII to survive this.
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) override {
    return SetCurrentOption(feature, std::string(option.begin(), option.end()));
  }
};

// An action that runs a test's body in place of the rules.
class CScriptedAction : public CConstraintAction {
 public:
  explicit CScriptedAction(std::function<bool(CDeviceModelMgr*)> body) : CConstraintAction(5), body_(std::move(body)) {}
  bool Execute(const std::string&, const std::string&, CDeviceModelMgr* manager, CWhyCstInfo*, ICstHandler*,
               CCstMessageCreator*) override {
    return body_(manager);
  }

 private:
  std::function<bool(CDeviceModelMgr*)> body_;
};

// A constraint handler answering levels from tables; GetAction runs `action` and counts its calls.
class CTableCstHandler : public ICstHandler {
 public:
  std::map<std::string, int> featureLevels;
  std::map<std::string, std::vector<std::pair<std::string, int>>> optionLevels;
  // The default accepts a change without writing anything. A test that expects the model to change
  // must supply an action that does the write itself.
  std::function<bool(CDeviceModelMgr*)> action = [](CDeviceModelMgr*) { return true; };
  // One "feature=option" entry for every GetAction call, in call order.
  std::vector<std::string> actions;

  bool GetFeaturesInfo(int, int, CCstFeaturesInfo&) override { return true; }
  bool GetOptionsInfo(int, int, const std::string& feature, CCstOptionsInfo& info) override {
    // Indexing creates an empty list for a feature without levels, so the call still succeeds and
    // simply adds no entries.
    for (const auto& [option, level] : optionLevels[feature]) info.Add(option, level, "");
    return true;
  }
  bool CheckChange(int, int, const std::string&, const std::string&, CWhyCstInfo&, bool) override { return true; }
  bool CheckChangeWithSwitchMap(int, int, const std::string&, const std::string&, CWhyCstInfo&) override {
    return true;
  }
  bool ResolveChange(int, int, const std::string&, const std::string&, CFinalSolutionsInfo&) override { return true; }
  void RefreshFeaturesInfo() override {}
  // A feature without an entry is at level 0, which maps to display state 0.
  int GetFeatureState(const std::string& feature) override {
    auto it = featureLevels.find(feature);
    return it == featureLevels.end() ? 0 : it->second;
  }
  bool EvaluateMacro(const std::string&, const std::string&, std::vector<std::string>&) override { return false; }
  std::unique_ptr<CConstraintAction> GetAction(const std::string& feature, const std::string& option,
                                               CWhyCstInfo&) override {
    actions.push_back(feature + "=" + option);
    // The action gets its own copy of the function, so replacing `action` later affects only the
    // actions handed out afterwards.
    return std::make_unique<CScriptedAction>(action);
  }
  CCstDMM* GetCstDMM() override { return nullptr; }
  bool IsChangeAllowed(int) override { return true; }
};

class DspInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_.SetModelMgr(&model_);
    data_.SetCstHandler(&handler_);
  }
  // A feature with options; each option's display name is the option's name in lower case.
  void Feature(const std::string& feature, const std::vector<std::string>& options) {
    // Replaces an earlier list of the same feature, so a test calls this again to make the options
    // grow, shrink or vanish under an info that is already bound.
    model_.Options(feature, options);
    model_.featureNames[feature] = std::u16string(feature.begin(), feature.end()) + u" name";
    for (const auto& option : options) {
      std::u16string name;
      for (char c : option) name += static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      model_.optionNames[{feature, option}] = name;
    }
  }
  // An empty `value` still creates the entry, which is not the same as leaving the keyword out.
  void Keyword(const std::string& feature, const std::string& keyword, const std::string& value) {
    model_.featureAttributes[{feature, keyword}] = value;
  }
  // Passes no handler of its own, so the info uses the one set on `data_`. Update binds the
  // feature but does not load the model's value; a test that needs it calls LoadValue.
  template <class T>
  std::unique_ptr<T> Bound(const std::string& feature) {
    auto info = std::make_unique<T>(&data_, nullptr);
    info->Update(feature);
    return info;
  }

  struct Model : CDspTestModel {
    void Options(const std::string& feature, std::vector<std::string> options) {
      optionLists[{feature, 0}] = std::move(options);
    }
  } model_;
  CTableCstHandler handler_;
  // Declared last and therefore destroyed first, while the model and the handler it was given
  // pointers to still exist.
  CDataMgr data_;
};

// Options decide first: a non-empty list gives Select, or SelectText if "*MaxLength:" is there
// too. Without options "*MaxValue:" wins over "*MaxLength:", as "Number" with both keywords shows.
// An empty option list counts as no options, so "Empty" becomes a plain info.
TEST_F(DspInfoTest, CreateDspInfoChoosesTheClassByTheFeaturesKeywords) {
  Feature("Listed", {"A", "B"});
  Feature("ListedText", {"A"});
  Keyword("ListedText", "*MaxLength:", "32");
  Keyword("Number", "*MaxValue:", "10");
  Keyword("Number", "*MaxLength:", "5");
  Keyword("Free", "*MaxLength:", "5");
  model_.Options("Empty", {});
  Keyword("EmptyKeyword", "*MaxValue:", "");  // a keyword with a value that is empty still has a value
  const struct {
    std::string feature;
    std::string kind;
  } rows[] = {{"Listed", "Select"},  {"ListedText", "SelectText"}, {"Number", "Value"},
              {"Free", "Text"},      {"Empty", "plain"},           {"Unknown", "plain"},
              {"EmptyKeyword", "Value"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.feature);
    std::unique_ptr<CDspInfo> info(CreateDspInfo(&data_, row.feature, nullptr));
    ASSERT_NE(info, nullptr);
    std::string kind = "plain";
    // SelectText is tried before Select, so an object that casts to both is reported as the more
    // specific kind.
    if (dynamic_cast<CDspInfo_SelectText*>(info.get())) kind = "SelectText";
    else if (dynamic_cast<CDspInfo_Select*>(info.get())) kind = "Select";
    else if (dynamic_cast<CDspInfo_Value*>(info.get())) kind = "Value";
    else if (dynamic_cast<CDspInfo_Text*>(info.get())) kind = "Text";
    EXPECT_EQ(kind, row.kind);
    EXPECT_EQ(info->GetFeatureName(), "") << "created unbound";
  }
  std::unique_ptr<CDspInfo> selectText(CreateDspInfo(&data_, "ListedText", nullptr));
  // The creator used the feature name only to choose the class; the limits and options are there
  // after this binding.
  selectText->Update("ListedText");
  EXPECT_EQ(selectText->GetMaxLength(), 32u);
  EXPECT_EQ(selectText->GetCount(), 1u);
}

// The feature and option levels of the constraint engine as display states.
TEST(DspInfoStateTable, LevelsMapToDisplayStates) {
  constexpr int kPrevious = 4;  // what the control showed before; kept where a level names no state
  // Read a row from the level to the right: level 2 leaves a feature as it was and gives an option
  // state 2, or 1 with warnings off. Level 9 gives an option state 7, but the fixed default keeps
  // its previous state. At level 5 the 4 is a state of its own that happens to equal kPrevious.
  const struct {
    int level;
    int feature;           // state of a feature at this level
    int optionWarningsOn;  // of an option with "WarningDisplaying" "Show"
    int optionWarningsOff;
    int optionFixed;  // of an option the customisation fixes as the feature's default, warnings on
  } rows[] = {
      {0, 0, kPrevious, kPrevious, kPrevious},
      {1, kPrevious, 1, 1, 1},
      {2, kPrevious, 2, 1, 2},
      {3, kPrevious, 3, 1, 3},
      {4, kPrevious, 3, 3, 3},
      {5, kPrevious, 4, 4, 4},
      {6, 0, 0, 0, 0},
      {7, 5, kPrevious, kPrevious, kPrevious},
      {8, 6, 6, 6, 6},
      {9, 7, 7, 7, kPrevious},
      {10, kPrevious, kPrevious, kPrevious, kPrevious},
      {-1, kPrevious, kPrevious, kPrevious, kPrevious},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("level " + std::to_string(row.level));
    EXPECT_EQ(FeatureLevelToDisplayState(row.level, kPrevious), row.feature);
    EXPECT_EQ(OptionLevelToDisplayState(row.level, kPrevious, true, false), row.optionWarningsOn);
    EXPECT_EQ(OptionLevelToDisplayState(row.level, kPrevious, false, false), row.optionWarningsOff);
    EXPECT_EQ(OptionLevelToDisplayState(row.level, kPrevious, true, true), row.optionFixed);
  }
}

// The warning setting and the customisation are read from the model when the states are mapped.
TEST_F(DspInfoTest, OptionStatesReadWarningsAndTheCustomisationFromTheModel) {
  Feature("Staple", {"None", "Corner", "Dual"});
  handler_.optionLevels["Staple"] = {{"Corner", 2}, {"None", 9}, {"Dual", 9}};
  model_.current["WarningDisplaying"] = "Show";
  // Both keywords are needed for the row's last column: the flag fixes the feature and
  // "DefaultOption" names the option it is fixed to. None and Dual are both at level 9, yet only
  // Dual gets state 7.
  Keyword("Staple", "*CustomizeFlag:", "NotChange");
  Keyword("Staple", "DefaultOption", "None");
  auto info = Bound<CDspInfo_Select>("Staple");
  EXPECT_EQ(info->GetOptionState(0), 0) << "the fixed default stays visible";
  EXPECT_EQ(info->GetOptionState(1), 2);
  EXPECT_EQ(info->GetOptionState(2), 7);

  model_.current["WarningDisplaying"] = "Hide";
  // None and Dual lose their entries here. Dual goes from 7 back to 0 rather than keeping its last
  // state, which differs from an option that is listed at a level naming no state.
  handler_.optionLevels["Staple"] = {{"Corner", 2}};
  // Reads the warning setting and the levels again and answers whether a state changed. Corner
  // goes from 2 to 1 and Dual from 7 to 0, so the first call is true, and the repeat finds nothing
  // new.
  EXPECT_TRUE(info->UpdateOptionStates());
  EXPECT_EQ(info->GetOptionState(1), 1);
  EXPECT_EQ(info->GetOptionState(2), 0) << "an option without a rule entry is normal";
  EXPECT_FALSE(info->UpdateOptionStates());

  handler_.featureLevels["Staple"] = 8;
  EXPECT_TRUE(info->UpdateFeatureState());
  EXPECT_EQ(info->GetState(), 6);
  handler_.featureLevels["Staple"] = 3;  // names no feature state
  EXPECT_FALSE(info->UpdateFeatureState());
  EXPECT_EQ(info->GetState(), 6);
}

// The maximum length is the number of characters in the "*MaxValue:" text, not a property of the
// parsed number: "9999" gives 4, and "12x" gives 3 although its value reads as 0. Without the
// keyword the length is 1, and a missing minimum is 0.
TEST_F(DspInfoTest, NumberLimitsComeFromTheValueKeywords) {
  const struct {
    std::string max, min;  // "" for a missing keyword
    unsigned maxLength;
    int maxValue, minValue;
  } rows[] = {
      {"999", "-10", 3, 999, -10},
      {"9999", "1", 4, 9999, 1},
      {"50", "", 2, 50, 0},
      {"", "", 1, 0, 0},  // built for a feature without "*MaxValue:": nothing to read
      {"12x", "", 3, 0, 0},
  };
  int n = 0;
  for (const auto& row : rows) {
    // A new feature name for each row keeps the keywords of earlier rows from showing through
    // where a row leaves one out.
    const std::string feature = "Number" + std::to_string(n++);
    SCOPED_TRACE(feature);
    if (!row.max.empty()) Keyword(feature, "*MaxValue:", row.max);
    if (!row.min.empty()) Keyword(feature, "*MinValue:", row.min);
    auto info = Bound<CDspInfo_Value>(feature);
    EXPECT_EQ(info->GetMaxLength(), row.maxLength);
    EXPECT_EQ(info->GetMinLength(), 1u);
    EXPECT_EQ(info->GetMaxValue(), row.maxValue);
    EXPECT_EQ(info->GetMinValue(), row.minValue);
  }
}

TEST_F(DspInfoTest, VisibleEntriesAndTheNextSelectableOne) {
  Feature("F", {"A", "B", "C"});
  // A gets state 4, visible but not selectable, and B gets state 7, hidden. C has no entry and is
  // normal. The visible entries are therefore A at position 0 and C at position 1, while C's index
  // is 2.
  handler_.optionLevels["F"] = {{"A", 5}, {"B", 9}};
  model_.current["F"] = "C";
  auto info = Bound<CDspInfo_Select>("F");
  info->LoadValue();
  ASSERT_EQ(info->GetCurrentIndex(), 2u);
  EXPECT_EQ(info->GetOptionState(0), 4);
  EXPECT_EQ(info->CountVisible(), 2u);
  EXPECT_EQ(info->VisibleToIndex(0), 0u);
  EXPECT_EQ(info->VisibleToIndex(1), 2u);
  EXPECT_EQ(info->VisibleToIndex(2), 0u) << "fewer visible entries";
  EXPECT_EQ(info->GetVisiblePosition(2), 1u);
  // An index past the end counts all visible entries, here 2, so the answer is one past the last
  // visible position.
  EXPECT_EQ(info->GetVisiblePosition(9), 2u);
  EXPECT_EQ(info->IndexOfDisplayName(u"c"), 2u);
  // An unknown name answers 0, the same as a match on the first entry, so the result alone does
  // not tell a caller whether the name was found.
  EXPECT_EQ(info->IndexOfDisplayName(u"z"), 0u);
  EXPECT_EQ(info->NextSelectable(), 2u);
  info->SetCurrentIndex(0);
  EXPECT_EQ(info->NextSelectable(), 2u) << "A is not selectable, B hidden";

  // SelectIndex on the current entry calls nothing.
  info->SetCurrentIndex(2);
  // SelectIndex takes a visible position, not an index: position 1 is C at index 2, which is
  // already current. The false here means there was nothing to do.
  EXPECT_FALSE(info->SelectIndex(nullptr, 1));
  EXPECT_TRUE(handler_.actions.empty());
  EXPECT_TRUE(model_.writes.empty());
}

// Follows one selection through the rules: the info moves to the new entry, asks the handler for
// the action "F=B" and answers what the action answers. Nothing the action wrote before it refused
// is rolled back.
TEST_F(DspInfoTest, ARefusedSelectionLeavesTheModelAsTheRulesLeftIt) {
  Feature("F", {"A", "B"});
  model_.current["F"] = "A";
  model_.current["Other"] = "X";
  handler_.action = [](CDeviceModelMgr* manager) {
    manager->SetCurrentOption("Other", "Y");  // what the rule's action did before refusing
    return false;
  };
  auto info = Bound<CDspInfo_Select>("F");
  info->LoadValue();
  EXPECT_FALSE(info->SelectIndex(nullptr, 1));
  EXPECT_EQ(handler_.actions, std::vector<std::string>{"F=B"});
  EXPECT_EQ(model_.current["F"], "A");
  EXPECT_EQ(model_.current["Other"], "Y");
  EXPECT_EQ(info->GetCurrentIndex(), 1u) << "held until the next refresh";
  // Puts the held index back to A. Without this the next SelectIndex would name the entry already
  // held and return without asking the rules.
  EXPECT_TRUE(info->LoadValue());
  EXPECT_EQ(info->GetCurrentIndex(), 0u);

  handler_.action = [](CDeviceModelMgr* manager) { return manager->SetCurrentOption("F", "B") == S_OK; };
  EXPECT_TRUE(info->SelectIndex(nullptr, 1));
  EXPECT_EQ(model_.current["F"], "B");
}

// BindFeature answers true when the binding or the option list changed. Binding the same feature
// again normally enumerates the options anew, but a "NeedOptionUpdate" that reads false skips
// this, so the held list of three stays although the model now lists one.
TEST_F(DspInfoTest, BindingAgainRebuildsOptionsOnlyWhenTheFeatureMayHaveNewOnes) {
  Feature("F", {"A", "B"});
  CDspInfo_Select info(&data_, nullptr);
  EXPECT_TRUE(info.BindFeature("F"));
  EXPECT_EQ(info.GetDisplayName(), u"F name");
  EXPECT_FALSE(info.BindFeature("F")) << "same options";
  Feature("F", {"A", "B", "C"});
  EXPECT_TRUE(info.BindFeature("F")) << "the rebuild found a new option";
  EXPECT_EQ(info.GetCount(), 3u);
  Keyword("F", "NeedOptionUpdate", "");  // reads false
  Feature("F", {"A"});
  EXPECT_FALSE(info.BindFeature("F"));
  EXPECT_EQ(info.GetCount(), 3u);
  // Display names are compared; a failed enumeration keeps the list.
  model_.featureAttributes.erase({"F", "NeedOptionUpdate"});
  // With no list at all the enumeration fails and the old entries stay. A list that is there but
  // empty is a valid result and does empty the info, as the next test shows.
  model_.optionLists.clear();
  EXPECT_FALSE(info.BindFeature("F"));
  EXPECT_EQ(info.GetCount(), 3u);
}

TEST_F(DspInfoTest, AnOptionListThatShrinksNeverReadsBeyondItsEnd) {
  Feature("F", {"A", "B", "C"});
  model_.current["F"] = "C";
  auto info = Bound<CDspInfo_Select>("F");
  info->LoadValue();
  ASSERT_EQ(info->GetCurrentIndex(), 2u);
  // The list shrinks from three entries to one while the held index is 2. The rebind has to move
  // the index to 0, or later reads through it would run past the end.
  Feature("F", {"A"});
  EXPECT_TRUE(info->BindFeature("F"));
  EXPECT_EQ(info->GetCurrentIndex(), 0u) << "clamped to the last entry";
  EXPECT_EQ(info->GetOptionName(2), "");
  EXPECT_EQ(info->GetOptionDisplayName(2), u"");
  EXPECT_EQ(info->GetOptionState(2), 0);
  // Index 5 in a list of one entry: the walk for a selectable entry restarts at 0, and a store
  // answers false without writing, because there is no option to name.
  info->SetCurrentIndex(5);  // a caller's index out of range
  EXPECT_EQ(info->NextSelectable(), 0u);
  EXPECT_FALSE(info->StoreValue());
  EXPECT_TRUE(model_.writes.empty());

  Feature("F", {});
  EXPECT_TRUE(info->BindFeature("F"));
  EXPECT_EQ(info->GetCount(), 0u);
  EXPECT_EQ(info->CountVisible(), 0u);
  // Position 0 has no entry in an empty list, so the selection stops before the handler is asked.
  EXPECT_FALSE(info->SelectIndex(nullptr, 0));
  EXPECT_FALSE(info->StoreValue());
  EXPECT_TRUE(handler_.actions.empty());
}

TEST_F(DspInfoTest, ASelectTextKeepsItsMatchingEntryAcrossUnchangedRefreshes) {
  Feature("Name", {"One", "Two"});
  Keyword("Name", "*MaxLength:", "8");
  Keyword("Name", "*MinLength:", "2");
  // This is the display name of option "Two", not the option's own name. The load finds entry 1
  // from it.
  model_.current["Name"] = "two";
  auto info = Bound<CDspInfo_SelectText>("Name");
  EXPECT_EQ(info->GetMaxLength(), 8u);
  EXPECT_EQ(info->GetMinLength(), 2u);
  EXPECT_TRUE(info->LoadValue());
  EXPECT_EQ(info->GetCurrentIndex(), 1u);
  EXPECT_FALSE(info->LoadValue()) << "nothing changed";
  EXPECT_EQ(info->GetCurrentIndex(), 1u) << "the matching entry stays";

  // A text that matches no entry sets the index to the number of entries, here 2. That is one past
  // the last, and reading a name there gives the empty string.
  model_.current["Name"] = "free text";
  EXPECT_TRUE(info->LoadValue());
  EXPECT_EQ(info->GetCurrentIndex(), 2u) << "no entry";
  EXPECT_EQ(info->GetOptionName(info->GetCurrentIndex()), "");

  // A text longer than its limit is held and written back whole; cutting it is the control's choice.
  info->SetText(u"a much longer text");
  EXPECT_TRUE(info->StoreValue());
  EXPECT_EQ(model_.current["Name"], "a much longer text");
  EXPECT_FALSE(info->StoreValue());
}

TEST_F(DspInfoTest, TextsAndNumbersLoadAndStoreThroughThePlainSetters) {
  Keyword("Text", "*MaxLength:", "4");
  model_.current["Text"] = "abcdefgh";
  auto text = Bound<CDspInfo_Text>("Text");
  EXPECT_EQ(text->GetMaxLength(), 4u);
  EXPECT_EQ(text->GetMinLength(), 0u);
  EXPECT_TRUE(text->LoadValue());
  EXPECT_EQ(text->GetText(), u"abcdefgh") << "an over-long stored text is shown whole";
  EXPECT_FALSE(text->LoadValue());
  text->SetText(u"ab");
  EXPECT_TRUE(text->StoreValue());
  EXPECT_EQ(model_.current["Text"], "ab");

  // Built for a feature without "*MaxLength:": no limits.
  auto noLimit = Bound<CDspInfo_Text>("Unlimited");
  // Zero stands for no limit, not for a text that must be empty.
  EXPECT_EQ(noLimit->GetMaxLength(), 0u);

  Keyword("Copies", "*MaxValue:", "999");
  auto number = Bound<CDspInfo_Value>("Copies");
  model_.numbers["Copies"] = 12;
  EXPECT_TRUE(number->LoadValue());
  EXPECT_EQ(number->GetNumber(), 12);
  // Makes the next read fail. A failed load answers false, just as an unchanged one does, and must
  // not overwrite the held 12.
  model_.numbers.erase("Copies");
  EXPECT_FALSE(number->LoadValue()) << "a failed read";
  EXPECT_EQ(number->GetNumber(), 12) << "keeps the held value";
  number->SetNumber(30);
  EXPECT_TRUE(number->StoreValue());
  EXPECT_EQ(model_.numbers["Copies"], 30);
  EXPECT_FALSE(number->StoreValue());
  // The number is the one already held, so the call returns before the rules are asked. A false
  // from ChangeValue can therefore mean no change as well as a refusal.
  EXPECT_FALSE(number->ChangeValue(nullptr, 30)) << "the held number";
  EXPECT_TRUE(handler_.actions.empty());
}

// A write the model refuses is not reported as written, and the held value stays for the next try.
TEST_F(DspInfoTest, AStoreTheModelRefusesAnswersFalse) {
  Feature("List", {"A", "B"});
  Feature("ListText", {"A", "B"});
  Keyword("ListText", "*MaxLength:", "8");
  Keyword("Text", "*MaxLength:", "8");
  Keyword("Number", "*MaxValue:", "99");
  // Each model value differs from the one set on its info below, since a store of an equal value
  // would answer false without attempting a write.
  model_.current = {{"List", "A"}, {"ListText", "a"}, {"Text", "old"}};
  model_.numbers["Number"] = 1;
  auto list = Bound<CDspInfo_Select>("List");
  list->SetCurrentIndex(1);
  auto listText = Bound<CDspInfo_SelectText>("ListText");
  listText->SetText(u"b");
  auto text = Bound<CDspInfo_Text>("Text");
  text->SetText(u"new");
  auto number = Bound<CDspInfo_Value>("Number");
  number->SetNumber(5);
  const struct {
    const char* feature;
    CDspInfo* info;
  } rows[] = {{"List", list.get()}, {"ListText", listText.get()}, {"Text", text.get()}, {"Number", number.get()}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.feature);
    // The first store is refused and the second goes through without the value being set again,
    // which shows that the info kept it across the refusal.
    model_.refusedWrites.insert(row.feature);
    EXPECT_FALSE(row.info->StoreValue()) << "refused";
    model_.refusedWrites.erase(row.feature);
    EXPECT_TRUE(row.info->StoreValue()) << "accepted";
  }
  EXPECT_EQ(model_.current["List"], "B");
  EXPECT_EQ(model_.current["ListText"], "b");
  EXPECT_EQ(model_.current["Text"], "new");
  EXPECT_EQ(model_.numbers["Number"], 5);
}

// A number change goes through the rules with the handler the display info was given, and answers
// what they answer; the held number follows the request until the next load.
TEST_F(DspInfoTest, ANumberChangeTakesTheConstraintRoadWithTheOverride) {
  Keyword("Number", "*MaxValue:", "99");
  model_.numbers["Number"] = 1;
  // `override` is a keyword only in certain places of a declaration, so it is a valid variable
  // name here.
  CTableCstHandler override;
  override.action = [](CDeviceModelMgr* manager) { return manager->SetCurrentOptionInt("Number", 7) == S_OK; };
  // Level 8 would give state 6. The override has no entry for the feature and answers level 0, so
  // a state of 0 shows which handler was asked.
  handler_.featureLevels["Number"] = 8;  // the data manager's own handler would dim it
  CDspInfo_Value number(&data_, &override);
  number.Update("Number");
  EXPECT_EQ(number.GetCstHandler(), &override);
  EXPECT_EQ(number.GetState(), 0) << "the override's level";
  EXPECT_TRUE(number.LoadValue());
  // The held 1 differs from 7, so the handler is asked with the number written as decimal text,
  // "Number=7". The model gets its 7 from the action, not from ChangeValue itself.
  EXPECT_TRUE(number.ChangeValue(nullptr, 7));
  EXPECT_EQ(override.actions, std::vector<std::string>{"Number=7"});
  EXPECT_TRUE(handler_.actions.empty());
  EXPECT_EQ(model_.numbers["Number"], 7);

  override.action = [](CDeviceModelMgr*) { return false; };
  EXPECT_FALSE(number.ChangeValue(nullptr, 50)) << "refused by the rules";
  EXPECT_EQ(number.GetNumber(), 50) << "held until the next load";
  EXPECT_TRUE(number.LoadValue());
  EXPECT_EQ(number.GetNumber(), 7);
}

// The walk for the next choosable entry, from the current one forward and round to the first.
TEST_F(DspInfoTest, NextSelectableWrapsAndFallsBackToTheStart) {
  Feature("F", {"A", "B", "C"});
  // Levels 5, 8 and 9 become states 4, 6 and 7, and the walk passes over these. In the second row
  // it starts at B (state 4), skips C (state 7) and wraps to A at index 0.
  const struct {
    std::vector<std::pair<std::string, int>> levels;  // option levels of the rules
    unsigned current;
    unsigned next;
  } rows[] = {
      {{}, 1, 1},                                  // the current one is choosable
      {{{"B", 5}, {"C", 9}}, 1, 0},                // round past the end to A
      {{{"C", 8}, {"A", 1}}, 2, 0},                // marked states can be chosen
      {{{"A", 5}, {"B", 8}, {"C", 9}}, 1, 1},      // none can: the start
      {{{"A", 4}, {"B", 3}}, 2, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.current);
    handler_.optionLevels["F"] = row.levels;
    // A new info for each row, so no state or index is carried over from the row before.
    auto info = Bound<CDspInfo_Select>("F");
    info->SetCurrentIndex(row.current);
    EXPECT_EQ(info->NextSelectable(), row.next);
  }
}

// The entry of the model's option, the first when the model's option is not listed.
TEST_F(DspInfoTest, ASelectLoadsTheModelsOptionAndStoresItsOwn) {
  Feature("F", {"A", "B", "C"});
  model_.current["F"] = "B";
  auto info = Bound<CDspInfo_Select>("F");
  EXPECT_TRUE(info->LoadValue());
  EXPECT_EQ(info->GetCurrentIndex(), 1u);
  // The model's option is no longer in the list. The held index falls from 1 to 0, and this counts
  // as a change, but the model keeps "Gone" until something is stored.
  model_.current["F"] = "Gone";
  EXPECT_TRUE(info->LoadValue());
  EXPECT_EQ(info->GetCurrentIndex(), 0u);
  info->SetCurrentIndex(2);
  // Writes the option's own name "C", not the display name "c" that a control shows.
  EXPECT_TRUE(info->StoreValue());
  EXPECT_EQ(model_.current["F"], "C");
  EXPECT_FALSE(info->StoreValue()) << "the model already has it";
  EXPECT_TRUE(handler_.actions.empty()) << "plain writes, no rules";
}

TEST_F(DspInfoTest, DisplayNamesAreKeptAsTheModelGivesThem) {
  Feature("F", {"A", "B"});
  // The ampersands come back unchanged, so a control that treats them as access-key marks has to
  // deal with them itself.
  model_.featureNames["F"] = u"&Staple&";
  model_.optionNames[{"F", "A"}] = u"Corner &";
  model_.optionNames.erase({"F", "B"});
  auto info = Bound<CDspInfo_Select>("F");
  EXPECT_EQ(info->GetDisplayName(), u"&Staple&");
  EXPECT_EQ(info->GetOptionDisplayName(0), u"Corner &");
  EXPECT_EQ(info->GetOptionDisplayName(1), u"") << "unreadable";
  auto unknown = Bound<CDspInfo>("Unknown");
  EXPECT_EQ(unknown->GetDisplayName(), u"");
  EXPECT_EQ(unknown->GetState(), 0);
}

// On the sample printer with its own rules: without the finisher a staple is listed but refused.
class DspInfoSampleTest : public test::SampleDataMgrTest {};

TEST_F(DspInfoSampleTest, ASelectionTheRulesRefuseAnswersFalseAndChangesNothing) {
  Manager().LoadSettings(printer_, 0, true, false);
  ASSERT_EQ(Manager().SetCurrentOption("Finisher", "None"), S_OK);
  std::string before;
  ASSERT_EQ(data_.GetValue("OutputBin", before), S_OK);
  std::unique_ptr<CDspInfo> info(CreateDspInfo(&data_, "OutputBin", nullptr));
  ASSERT_NE(dynamic_cast<CDspInfo_Select*>(info.get()), nullptr);
  info->Update("OutputBin");
  info->LoadValue();
  // Starts at the count, meaning not found, so the assertion after the loop catches a sample
  // printer without this option.
  unsigned finisher = info->GetCount();
  for (unsigned i = 0; i < info->GetCount(); ++i)
    if (info->GetOptionName(i) == "FinisherTray") finisher = i;
  ASSERT_LT(finisher, info->GetCount());
  // Selecting the entry already held asks no rules and also answers false, so the refusal below
  // would prove nothing if the two were equal.
  ASSERT_NE(finisher, info->GetCurrentIndex());
  const unsigned held = info->GetCurrentIndex();
  EXPECT_EQ(info->GetOptionState(finisher), 4);
  std::u16string library;
  data_.GetResourceDllName(u"String", library);
  CCstMessageCreator creator(&data_, library, nullptr);
  // The loop found an index, but SelectIndex expects a position among the visible entries, so it
  // is converted first. The two differ as soon as an entry before it is hidden.
  EXPECT_FALSE(info->SelectIndex(&creator, info->GetVisiblePosition(finisher)));
  std::string after;
  data_.GetValue("OutputBin", after);
  EXPECT_EQ(after, before);
  // The refused selection left the index on the finisher's tray, so loading the model's option is
  // a change and answers true.
  EXPECT_TRUE(info->LoadValue()) << "the refresh restores the model's option";
  EXPECT_EQ(info->GetCurrentIndex(), held);
}

// A text the user empties reaches the model as the empty text, for both text kinds.
// The sample's notice on faxing: a SELECTION rule (level 4) marks the option with the information
// state whether warnings are shown or not; the other job types stay plain.
TEST_F(DspInfoSampleTest, ASelectionRuleMarksItsOptionWhateverTheWarningSetting) {
  Manager().LoadSettings(printer_, 0, true, false);
  for (const char* warnings : {"Show", "Hide"}) {
    SCOPED_TRACE(warnings);
    data_.SetValue("WarningDisplaying", warnings);
    // The rules are refreshed after the setting changes and before the info is bound, because
    // binding reads the states. A new info in each round means that no state is left over from the
    // other setting.
    data_.RefreshFeaturesInfo();
    std::unique_ptr<CDspInfo> info(CreateDspInfo(&data_, "JobType", nullptr));
    info->Update("JobType");
    std::map<std::string, int> states;
    for (unsigned i = 0; i < info->GetCount(); ++i) states[info->GetOptionName(i)] = info->GetOptionState(i);
    EXPECT_EQ(states["Fax"], 3);
    EXPECT_EQ(states["NormalPrint"], 0);
    EXPECT_EQ(states["SecurePrint"], 0);
  }
}

TEST_F(DspInfoSampleTest, AnEmptiedTextIsStored) {
  Manager().LoadSettings(printer_, 0, true, false);
  // Built directly rather than through CreateDspInfo, so both kinds run on the same feature
  // whatever class its keywords would choose.
  std::unique_ptr<CDspInfo> infos[] = {std::make_unique<CDspInfo_Text>(&data_, nullptr),
                                       std::make_unique<CDspInfo_SelectText>(&data_, nullptr)};
  for (auto& info : infos) {
    // Set again in each round, because the round before leaves the feature empty.
    ASSERT_EQ(data_.SetCurrentOptionW("EMailAddress", u"me@example.com"), S_OK);
    info->Update("EMailAddress");
    EXPECT_TRUE(info->LoadValue());
    EXPECT_EQ(info->GetText(), u"me@example.com");
    info->SetText(u"");
    EXPECT_TRUE(info->StoreValue());
    std::u16string stored;
    // The read succeeds with an empty text: the feature has a value that is empty, which differs
    // from having none. The next store compares equal and writes nothing.
    EXPECT_EQ(data_.GetCurrentOptionW("EMailAddress", stored), S_OK);
    EXPECT_EQ(stored, u"");
    EXPECT_FALSE(info->StoreValue()) << "the model has it";
  }
}

}  // namespace
}  // namespace Qvpf
