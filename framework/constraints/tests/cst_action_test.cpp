#include "framework/constraints/cst_action.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/tests/cst_test_messages.h"
#include "framework/constraints/tests/cst_test_support.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using test::CCstTestDescription;
using test::CCstTestModelMgr;
using test::CScriptedMessageCreator;
using test::MessageScript;

std::string Array(const std::string& name, const std::vector<std::string>& members) {
  std::string text = "*ConstraintsArray: " + name + "\n{\n";
  for (const std::string& member : members) text += "    *Constraint: " + member + "\n";
  return text + "}\n";
}

// A model that knows only the features it was given and, where it lists a feature's options, only
// those options: writes of anything else fail, as the real model's do.
class CKnownFeaturesModelMgr : public CCstTestModelMgr {
 public:
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    if (!current.count(feature)) return E_FAIL;
    auto listed = optionLists.find({feature, 0});
    if (listed != optionLists.end() &&
        std::find(listed->second.begin(), listed->second.end(), option) == listed->second.end())
      return E_FAIL;
    return CCstTestModelMgr::SetCurrentOption(feature, option);
  }
};

// The settings that differ from `before`, as "feature.option".
std::vector<std::string> Changes(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> changes;
  for (const auto& [feature, option] : after) {
    auto it = before.find(feature);
    if (it == before.end() || it->second != option) changes.push_back(feature + "." + option);
  }
  return changes;
}

class CstActionTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Fresh();
  }
  // A fresh model and handler.
  void Fresh() {
    handler_.reset();
    manager_ = std::make_unique<CKnownFeaturesModelMgr>();
    for (const char* feature : {"Plain", "Silent", "Chg", "Ask", "Conf", "Bad", "V6", "V7", "V8", "V9", "Other",
                                "Poster", "Fit", "Haunt", "Color", "Job"})
      manager_->current[feature] = "Off";
    manager_->current["Media"] = "Labels";
    manager_->current["PaperSize"] = "A4";
    manager_->current["OutSize"] = "A4";
    manager_->current["Tray"] = "Upper";
    manager_->Options("Tray", {"Upper", "Auto"});
    manager_->current["WarningDisplaying"] = "Show";
    handler_.reset(CreateCstHandler(description_.Get(), manager_.get()));
  }

  CCstTestDescription description_{
      Array("Silent", {"(Silent.On, SILENTCHANGE, Other.On)"}) + Array("Chg", {"(Chg.On, CHANGE, Other.On, MSG_Chg)"}) +
      Array("Ask", {"(Media.Labels, NORMAL, NONE)", "(Ask.On, SELECTIONCHANGE, Other.On, MSG_Ask)"}) +
      Array("Conf", {"(Conf.On, SELECTION, Other.On, MSG_Conf)"}) +
      Array("Bad", {"(Media.Labels, NORMAL, NONE)", "(Bad.On, NOTALLOW, NONE, MSG_Bad)"}) +
      Array("V6", {"(V6.On, SHOW, NONE)"}) + Array("V7", {"(V7.On, CHECKED, NONE)"}) +
      Array("V8", {"(V8.On, DIMOUT, NONE)"}) + Array("V9", {"(V9.On, HIDE, NONE)"}) +
      Array("TwoA", {"(Job.Fax, CHANGE, Tray.Auto, KEY_A)"}) +
      Array("TwoB", {"(Job.Fax, SILENTCHANGE, Color.Mono, KEY_B)"}) +
      Array("Poster", {"(Poster.On, SILENTCHANGE, LIST(PaperSize.A3, Fit.On))"}) +
      Array("Fit", {"(Fit.On, SILENTCHANGE, OutSize.CURRENT_PAPERSIZE)"}) +
      Array("Haunt", {"(Haunt.On, SILENTCHANGE, LIST(Ghost.On, Other.On, Tray.NoSuchTray))"})};
  std::unique_ptr<CKnownFeaturesModelMgr> manager_;
  std::unique_ptr<CCstHandler> handler_;
};

TEST_F(CstActionTest, EachActionKindChecksAsksInformsOrRefusesAsItsLevelSays) {
  using Answer = MessageScript::Answer;
  using Make = MessageScript::Make;
  const struct {
    const char* feature;
    int level;
    const char* warnings;  // "WarningDisplaying"
    Answer answer;
    Make type3;
    bool noMessages;
    bool result;
    std::vector<std::string> log;
    std::vector<std::string> changes;
  } cases[] = {
      {"Plain", 0, "Show", Answer::Consent, Make::Asking, false, true, {}, {"Plain.On"}},
      {"Silent", 1, "Show", Answer::Consent, Make::Asking, false, true, {}, {"Other.On", "Silent.On"}},
      // Informed when warnings are shown; the answer does not matter.
      {"Chg",
       2,
       "Show",
       Answer::Refusal,
       Make::Asking,
       false,
       true,
       {"type 2 MSG_Chg", "ShowSolutions Chg.On [Chg.On Other.On]"},
       {"Chg.On", "Other.On"}},
      {"Chg", 2, "Hide", Answer::Consent, Make::Asking, false, true, {}, {"Chg.On", "Other.On"}},
      {"Chg", 2, "Show", Answer::Consent, Make::Asking, true, true, {"type 2 MSG_Chg"}, {"Chg.On", "Other.On"}},
      // Asked with the reasons and the changes; a refusal leaves everything, the request included.
      {"Ask",
       3,
       "Show",
       Answer::Consent,
       Make::Asking,
       false,
       true,
       {"type 3 MSG_Ask", "Ask Ask.On [Media.Labels] [Ask.On Other.On]"},
       {"Ask.On", "Other.On"}},
      {"Ask",
       3,
       "Show",
       Answer::Refusal,
       Make::Asking,
       false,
       false,
       {"type 3 MSG_Ask", "Ask Ask.On [Media.Labels] [Ask.On Other.On]"},
       {}},
      {"Ask", 3, "Hide", Answer::Refusal, Make::Asking, false, true, {}, {"Ask.On", "Other.On"}},
      // A type-3 message that cannot ask, or none, leaves the user unasked: refused.
      {"Ask", 3, "Show", Answer::Consent, Make::Plain, false, false, {"type 3 MSG_Ask"}, {}},
      {"Ask", 3, "Show", Answer::Consent, Make::None, false, false, {"type 3 MSG_Ask"}, {}},
      // Confirmed whether or not warnings are shown.
      {"Conf",
       4,
       "Hide",
       Answer::Consent,
       Make::Asking,
       false,
       true,
       {"type 4 MSG_Conf", "ShowSolutions Conf.On [Conf.On Other.On]"},
       {"Conf.On", "Other.On"}},
      {"Conf",
       4,
       "Show",
       Answer::Refusal,
       Make::Asking,
       false,
       false,
       {"type 4 MSG_Conf", "ShowSolutions Conf.On [Conf.On Other.On]"},
       {}},
      {"Conf", 4, "Show", Answer::Consent, Make::Asking, true, false, {"type 4 MSG_Conf"}, {}},
      // Refused with the reasons, whatever the user answers and whether or not warnings are shown.
      {"Bad",
       5,
       "Hide",
       Answer::Consent,
       Make::Asking,
       false,
       false,
       {"type 5 MSG_Bad", "ShowSolutions Bad.On [Media.Labels]"},
       {}},
      {"Bad", 5, "Show", Answer::Consent, Make::Asking, true, false, {"type 5 MSG_Bad"}, {}},
      {"V6", 6, "Show", Answer::Consent, Make::Asking, false, false, {}, {}},
      {"V7", 7, "Show", Answer::Consent, Make::Asking, false, false, {}, {}},
      {"V8", 8, "Show", Answer::Consent, Make::Asking, false, false, {}, {}},
      {"V9", 9, "Show", Answer::Consent, Make::Asking, false, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + c.warnings);
    Fresh();
    ASSERT_NE(handler_, nullptr);
    manager_->current["WarningDisplaying"] = c.warnings;
    const auto before = manager_->current;
    MessageScript script;
    script.answer = c.answer;
    script.type3 = c.type3;
    script.noMessages = c.noMessages;
    CScriptedMessageCreator creator(script);
    CWhyCstInfo why;
    std::unique_ptr<CConstraintAction> action = handler_->GetAction(c.feature, "On", why);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetLevel(), c.level);
    EXPECT_EQ(action->Execute(c.feature, "On", manager_.get(), &why, handler_.get(), &creator), c.result);
    EXPECT_EQ(script.log, c.log);
    EXPECT_EQ(Changes(before, manager_->current), c.changes);
    EXPECT_TRUE(handler_->GetCstDMM()->GetTentativeOptions().empty());
  }
}

TEST_F(CstActionTest, TheActionClassFollowsTheLevel) {
  const struct {
    int level;
    const std::type_info& type;
  } cases[] = {
      {0, typeid(CConstraintAction_Normal)},      {1, typeid(CConstraintAction_SilentChange)},
      {2, typeid(CConstraintAction_Change)},      {3, typeid(CConstraintAction_SelectionChange)},
      {4, typeid(CConstraintAction_Selection)},   {5, typeid(CConstraintAction_NotAllow)},
      {6, typeid(CConstraintAction_NoSolution)},  {9, typeid(CConstraintAction_NoSolution)},
      {-1, typeid(CConstraintAction_NoSolution)}, {10, typeid(CConstraintAction_NoSolution)},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CConstraintAction> action = CreateCstAction(c.level);
    EXPECT_EQ(typeid(*action), c.type) << c.level;
    EXPECT_EQ(action->GetLevel(), c.level);
  }
}

// Two members fire with levels 2 and 1: the change informs with the later member's key and applies
// both solutions; a "CURRENT_PAPERSIZE" solution takes the size the same change set.
TEST_F(CstActionTest, FiredMembersGiveTheStrongestLevelTheLastKeyAndTentativeSizes) {
  MessageScript script;
  CScriptedMessageCreator creator(script);
  auto before = manager_->current;
  CWhyCstInfo why;
  std::unique_ptr<CConstraintAction> action = handler_->GetAction("Job", "Fax", why);
  EXPECT_EQ(action->GetLevel(), 2);
  EXPECT_TRUE(action->Execute("Job", "Fax", manager_.get(), &why, handler_.get(), &creator));
  EXPECT_EQ(script.log,
            (std::vector<std::string>{"type 2 KEY_B", "ShowSolutions Job.Fax [Color.Mono Job.Fax Tray.Auto]"}));
  EXPECT_EQ(Changes(before, manager_->current), (std::vector<std::string>{"Color.Mono", "Job.Fax", "Tray.Auto"}));

  before = manager_->current;
  CWhyCstInfo posterWhy;
  action = handler_->GetAction("Poster", "On", posterWhy);
  EXPECT_TRUE(action->Execute("Poster", "On", manager_.get(), &posterWhy, handler_.get(), &creator));
  EXPECT_EQ(Changes(before, manager_->current),
            (std::vector<std::string>{"Fit.On", "OutSize.A3", "PaperSize.A3", "Poster.On"}));
}

// Solutions the model cannot take (an unknown feature, an option the feature lacks) are passed
// over; the others apply. No creator, or no handler or model, never crashes.
TEST_F(CstActionTest, SolutionsTheModelLacksAreSkippedAndMissingPartsRefuse) {
  const auto before = manager_->current;
  CWhyCstInfo why;
  std::unique_ptr<CConstraintAction> action = handler_->GetAction("Haunt", "On", why);
  EXPECT_TRUE(action->Execute("Haunt", "On", manager_.get(), &why, handler_.get(), nullptr));
  EXPECT_EQ(Changes(before, manager_->current), (std::vector<std::string>{"Haunt.On", "Other.On"}));
  EXPECT_FALSE(manager_->current.count("Ghost"));

  for (int level = 0; level <= 9; ++level) {
    std::unique_ptr<CConstraintAction> any = CreateCstAction(level);
    EXPECT_FALSE(any->Execute("Silent", "On", nullptr, nullptr, handler_.get(), nullptr)) << level;
    EXPECT_FALSE(any->ResolveAndApply("Silent", "On", nullptr, handler_.get())) << level;
    if (level > 0) {
      EXPECT_FALSE(any->Execute("Silent", "On", manager_.get(), nullptr, nullptr, nullptr)) << level;
    }
  }
  // Without a why-information the messages get no key and no reasons.
  MessageScript script;
  CScriptedMessageCreator creator(script);
  EXPECT_FALSE(CreateCstAction(5)->Execute("Bad", "On", manager_.get(), nullptr, handler_.get(), &creator));
  EXPECT_EQ(script.log, (std::vector<std::string>{"type 5 ", "ShowSolutions Bad.On []"}));
  EXPECT_EQ(Changes(before, manager_->current), (std::vector<std::string>{"Haunt.On", "Other.On"}));
}

// The silent road resolves and applies without asking; refusing levels stay refused.
TEST_F(CstActionTest, ResolveAndApplyMakesTheChangeWithoutMessages) {
  const struct {
    const char* feature;
    bool result;
    std::vector<std::string> changes;
  } cases[] = {
      {"Plain", true, {"Plain.On"}},
      {"Ask", true, {"Ask.On", "Other.On"}},
      {"Conf", true, {"Conf.On", "Other.On"}},
      {"Bad", false, {}},
      {"V8", false, {}},
  };
  for (const auto& c : cases) {
    Fresh();
    ASSERT_NE(handler_, nullptr);
    const auto before = manager_->current;
    CWhyCstInfo why;
    std::unique_ptr<CConstraintAction> action = handler_->GetAction(c.feature, "On", why);
    EXPECT_EQ(action->ResolveAndApply(c.feature, "On", manager_.get(), handler_.get()), c.result) << c.feature;
    EXPECT_EQ(Changes(before, manager_->current), c.changes) << c.feature;
  }
}

// A customised build with "Tray" locked: a change that needs the tray refuses with the lock
// warning; a paper size applies its substitute and still answers false.
class CstActionLockTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Fresh();
  }
  void Fresh() {
    handler_.reset();
    manager_ = std::make_unique<CCstTestModelMgr>();
    manager_->customised = true;
    manager_->Lock("Tray");
    manager_->Options("PaperSize", {"Legal", "Letter", "A3", "A4"});
    manager_->current = {{"PaperSize", "Legal"}, {"Tray", "Auto"}, {"Duplex", "Off"}, {"WarningDisplaying", "Show"}};
    manager_->featureAttributes[{"PaperSize", "DefaultOption"}] = "A4";
    handler_.reset(CreateCstHandler(description_.Get(), manager_.get()));
  }

  CCstTestDescription description_{Array("PaperTray", {"(PaperSize.A3, SILENTCHANGE, Tray.Manual)"}) +
                                   Array("LegalBad", {"(PaperSize.Legal, NOTALLOW, NONE)"}) +
                                   Array("DuplexTray", {"(Duplex.On, SELECTIONCHANGE, Tray.Manual)"})};
  std::unique_ptr<CCstTestModelMgr> manager_;
  std::unique_ptr<CCstHandler> handler_;
};

TEST_F(CstActionLockTest, AFailedResolutionShowsTheLockWarningAndAppliesOnlyTheSubstitute) {
  const struct {
    const char* setup;
    const char* feature;
    const char* option;
    std::vector<std::string> log;
    std::vector<std::string> changes;
  } cases[] = {
      {"", "PaperSize", "A3", {"key WARNING_113", "Show WARNING_113"}, {"PaperSize.A4"}},
      {"installable", "PaperSize", "A3", {"key WARNING_115", "Show WARNING_115"}, {"PaperSize.A4"}},
      // The committed size is allowed: no substitute, nothing changes.
      {"committed Letter", "PaperSize", "A3", {"key WARNING_113", "Show WARNING_113"}, {}},
      // Another feature: refused before any question is asked.
      {"", "Duplex", "On", {"key WARNING_113", "Show WARNING_113"}, {}},
      {"no messages", "PaperSize", "A3", {"key WARNING_113"}, {"PaperSize.A4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setup) + " " + c.feature);
    Fresh();
    ASSERT_NE(handler_, nullptr);
    const std::string setup = c.setup;
    if (setup == "installable") manager_->Options("InstallableOptionList", {"Finisher", "Tray"});
    if (setup == "committed Letter") manager_->current["PaperSize"] = "Letter";
    const auto before = manager_->current;
    MessageScript script;
    script.noMessages = setup == "no messages";
    CScriptedMessageCreator creator(script);
    CWhyCstInfo why;
    std::unique_ptr<CConstraintAction> action = handler_->GetAction(c.feature, c.option, why);
    EXPECT_FALSE(action->Execute(c.feature, c.option, manager_.get(), &why, handler_.get(), &creator));
    EXPECT_EQ(script.log, c.log);
    EXPECT_EQ(Changes(before, manager_->current), c.changes);

    // The silent road applies the same substitute without a message.
    Fresh();
    ASSERT_NE(handler_, nullptr);
    if (setup == "installable") manager_->Options("InstallableOptionList", {"Finisher", "Tray"});
    if (setup == "committed Letter") manager_->current["PaperSize"] = "Letter";
    EXPECT_FALSE(action->ResolveAndApply(c.feature, c.option, manager_.get(), handler_.get()));
    EXPECT_EQ(Changes(before, manager_->current), c.changes);
  }
}

}  // namespace
}  // namespace Qvpf
