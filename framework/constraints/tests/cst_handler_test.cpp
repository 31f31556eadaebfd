/*
 * Checks the constraint handler by running it over a small rule text and a scripted model manager
 * whose current options each test edits directly. The fixture parses the rules once per test,
 * fills the manager and creates the handler from both. Tests then resolve a change, ask why it is
 * constrained, list display states or evaluate macros, and compare the result as plain strings.
 * The handler keeps tentative values in an overlay beside the model, so many tests also check that
 * the overlay is empty afterwards. A second fixture with its own rules covers settings locked in a
 * customised build. The small result containers are also tested without a handler.
 */
#include "framework/constraints/cst_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/tests/cst_test_support.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using test::CCstTestDescription;
using test::CCstTestModelMgr;

// One rule per array unless the rules are meant to condition each other.
std::string Array(const std::string& name, const std::vector<std::string>& members, bool forced = false) {
  // Normal and forced arrays differ only in this keyword; the member syntax is the same, so a rule
  // can be moved to the other pass by the flag alone.
  std::string text = (forced ? "*ForcedConstraintsArray: " : "*ConstraintsArray: ") + name + "\n{\n";
  for (const std::string& member : members) text += "    *Constraint: " + member + "\n";
  return text + "}\n";
}

// A rule chain of `length` features prefix01 -> prefix02 -> ...
std::string Chain(const std::string& prefix, int length) {
  std::string text;
  // Numbers are padded to two digits, so S09 sorts before S10 and the expected entries, which are
  // sorted by feature, come out in chain order. SetUp builds the same names and must keep the same
  // padding.
  auto name = [&](int i) { return prefix + (i < 10 ? "0" : "") + std::to_string(i); };
  // Stops one short of `length`, since a rule links two features: Chain("S", 20) writes 19 rules,
  // from S01 -> S02 to S19 -> S20.
  for (int i = 1; i < length; ++i)
    text += Array(name(i), {"(" + name(i) + ".On, SILENTCHANGE, " + name(i + 1) + ".On)"});
  return text;
}

// A member reads (trigger, level word, solution, message key). The tests see the words as numbers:
// NORMAL 0, SILENTCHANGE 1, CHANGE 2, SELECTIONCHANGE 3, NOTALLOW 5, SHOW 6, CHECKED 7, DIMOUT 8,
// HIDE 9. Most rules use features of their own so that one case does not set off another; a new
// rule on a feature named here can change the expected lists of existing tests.
const std::string kRules =
    Array("LoopA", {"(A.On, SILENTCHANGE, B.On)"}) + Array("LoopB", {"(B.On, SILENTCHANGE, A.On)"}) + Chain("S", 20) +
    Chain("T", 21) + Array("Sorted", {"(Zeta.On, CHANGE, Alpha.On)"}) +
    Array("ModeQuality", {"(Mode.Fast, SILENTCHANGE, Quality.Draft)"}) +
    Array("QualityMode", {"(Quality.Draft, SILENTCHANGE, Mode.Normal)"}, true) +
    Array("ForcedDuplex", {"(Duplex.On, NOTALLOW, NONE, FORCED)"}, true) +
    Array("NormalDuplex", {"(Duplex.On, HIDE, NONE, NORMAL)"}) +
    Array("LongDuplex", {"(Duplex.Long, CHANGE, Tray.Auto, LONG)"}) +
    Array("TwoA", {"(Job.Fax, CHANGE, Tray.Auto, KEY_A)"}) +
    Array("TwoB", {"(Job.Fax, SILENTCHANGE, Color.Mono, KEY_B)"}) +
    Array("Reason", {"(Media.Labels, NORMAL, NONE)", "(Staple.On, NOTALLOW, NONE, MSG_Staple)"}) +
    Array("Order", {"(PageOrder.Reverse, NORMAL, NONE)", "(Booklet.On, NOTALLOW, NONE)"}) +
    Array("Ghost", {"(Ghost.Any, NORMAL, NONE)", "(Punch.On, NOTALLOW, NONE)"}) +
    Array("Poster", {"(Poster.On, SILENTCHANGE, LIST(PaperSize.A3, Fit.On))"}) +
    Array("Fit", {"(Fit.On, SILENTCHANGE, OutSize.CURRENT_PAPERSIZE)"}) +
    Array("Sorter", {"(Sorter.On, SILENTCHANGE, OutputBin.@M_Bins)"}) +
    Array("Bins", {"(OutputBin.!@M_Bins, NOTALLOW, NONE)"}) + Array("Lock", {"(Lock.On, NOTALLOW, NONE)"}) +
    Array("S1n", {"(S1, HIDE, NONE)"}) + Array("S1f", {"(S1, CHECKED, NONE)"}, true) +
    Array("S2n", {"(S2, DIMOUT, NONE)"}) + Array("S2f", {"(S2, SELECTIONCHANGE, NONE)"}, true) +
    Array("S3n", {"(S3, SELECTIONCHANGE, NONE)"}) + Array("S3f", {"(S3, SILENTCHANGE, NONE)"}, true) +
    Array("S4f", {"(S4, SHOW, NONE)"}, true) + Array("S5n", {"(S5, DIMOUT, NONE)", "(Gate.Open, NORMAL, NONE)"}) +
    Array("Colors", {"(Color.LIST(Red,Blue), DIMOUT, NONE, K1)"}) +
    Array("RedShown", {"(Color.Red, SHOW, NONE, K2)"}, true) +
    // The administrator pre-configuration's enforced option: its triggers are no conditions.
    Array("PreConfig_Enforced_enforced_O",
          {"LIST(Enforced.!O, SILENTCHANGE, Enforced.O)", "LIST(AllProp:OPEN, SILENTCHANGE, Enforced.O)",
           "LIST(Printing:START, SILENTCHANGE, Enforced.O)"},
          true) +
    Array("NotSame", {"(OutputPaperSize_NotSameAsPaperSize.LIST(A4,A5), NOTALLOW, NONE, NSP)"}) +
    Array("Deep", {"(Fold.Deep, NOTALLOW, NONE, DEEP)", "(Holder.@M_Deep, NORMAL, NONE)"}) +
    R"(*ConstraintMacro: M_Deep
{
    *Switch: Finisher
    {
        *Case: .Installed
        {
            *Switch: Unit
            {
                *Case: .Big
                {
                    *Return: .Yes
                }
            }
            *Return: .No
        }
    }
    *Return: .No
}
*ConstraintMacro: M_Bins
{
    *Switch: Finisher
    {
        *Case: .Installed
        {
            *Return: .LIST(Upper,Lower)
        }
    }
    *Return: .Upper
}
*ConstraintMacro: M_Empty
{
    *Return: .LIST()
}
)";

// Keeps the order of the list, so a comparison checks the sorting as well as the contents.
std::vector<std::string> Entries(const CFinalSolutionsInfo& info) {
  std::vector<std::string> entries;
  for (const CstSettingRecord* e : info.GetEntries()) entries.push_back(e->feature + "." + e->option);
  return entries;
}
// Appends the level to the setting, as in "Tray.Auto:2", so that one string comparison covers
// feature, option, level and order.
std::vector<std::string> Records(const std::vector<CstSettingRecord*>& records) {
  std::vector<std::string> out;
  for (const CstSettingRecord* r : records)
    out.push_back(r->feature + "." + r->option + ":" + std::to_string(r->level));
  return out;
}

// The model state set here decides which conditions hold. "PageOrder" and "Ghost" are left out on
// purpose: some cases depend on the model not knowing them.
class CstHandlerTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Starting at Off matters for the rules that switch these features on: the solution then
    // differs from the current value and is a real change.
    for (const char* feature : {"A", "B", "Zeta", "Alpha", "Duplex", "Staple", "Booklet", "Lock", "Poster", "Fit"})
      manager_.current[feature] = "Off";
    // Runs to 21 because the T chain ends at T21. S21 is set along with it, but no rule names it.
    for (int i = 1; i <= 21; ++i) {
      const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
      manager_.current["S" + n] = manager_.current["T" + n] = "Off";
    }
    manager_.current["Mode"] = "Normal";
    manager_.current["Quality"] = "Fine";
    // Makes the condition in the "Reason" array hold, so Staple.On is refused until a test changes
    // the media.
    manager_.current["Media"] = "Labels";
    manager_.current["PaperSize"] = "A4";
    manager_.current["Finisher"] = "Installed";
    // Keeps the S5 rule quiet: its array also needs Gate.Open.
    manager_.current["Gate"] = "Closed";
    // A value other than O, so the condition Enforced.!O holds and the triggers beside it can
    // fire.
    manager_.current["Enforced"] = "X";
    manager_.current["Holder"] = "Yes";
    manager_.current["Unit"] = "Big";
    manager_.Options("Color", {"Red", "Blue", "Green"});
    // ResolveMacroOption is later called on the manager with nothing but the value, so the manager
    // needs the description to find the macros.
    manager_.SetDescription(description_.Get());
    handler_.reset(CreateCstHandler(description_.Get(), &manager_));
    ASSERT_NE(handler_, nullptr);
  }

  // The handler is created from raw pointers to the two members above it. Members are destroyed in
  // reverse order, so keep handler_ last.
  CCstTestDescription description_{kRules};
  CCstTestModelMgr manager_;
  std::unique_ptr<CCstHandler> handler_;
};

// A false result has two forms. An empty list means the change was refused or its chain ran too
// deep; a filled list means the rules settled, but on another option than the one asked for, as
// with Mode.Fast, which ends as Mode.Normal.
TEST_F(CstHandlerTest, ResolutionSettlesLoopsRefusesLongChainsAndSortsByFeature) {
  const struct {
    const char* feature;
    const char* option;
    // The expected return value: whether the requested option is still set once the rules have
    // settled.
    bool survives;
    std::vector<std::string> entries;
  } cases[] = {
      // A -> B -> A: the second visit of A finds it already set.
      {"A", "On", true, {"A.On", "B.On"}},
      // 20 features in a chain resolve; the 21st change is one too deep.
      {"S01", "On", true, {"S01.On", "S02.On", "S03.On", "S04.On", "S05.On", "S06.On", "S07.On",
                           "S08.On", "S09.On", "S10.On", "S11.On", "S12.On", "S13.On", "S14.On",
                           "S15.On", "S16.On", "S17.On", "S18.On", "S19.On", "S20.On"}},
      {"T01", "On", false, {}},
      {"Zeta", "On", true, {"Alpha.On", "Zeta.On"}},
      // The normal pass sets Quality, whose forced rule moves Mode away from what was asked.
      {"Mode", "Fast", false, {"Mode.Normal", "Quality.Draft"}},
      // A refused change gives nothing.
      {"Lock", "On", false, {}},
      {"Duplex", "On", false, {}},
      // Solutions that name the paper size take it from the same resolution; macros their first option.
      {"Poster", "On", true, {"Fit.On", "OutSize.A3", "PaperSize.A3", "Poster.On"}},
      {"Fit", "On", true, {"Fit.On", "OutSize.A4"}},
      {"Sorter", "On", true, {"OutputBin.Upper", "Sorter.On"}},
      // A change no rule concerns is its own only entry.
      {"Free", "X", true, {"Free.X"}},
      // Printing starts: the forced trigger enforces its option; what the forced pass adds is
      // sorted in with the rest.
      {"Printing", "START", true, {"Enforced.O", "Printing.START"}},
  };
  // The same handler serves all rows, so a tentative value left by one row would count as a
  // current option in the next. That is why the overlay is checked inside the loop.
  for (const auto& c : cases) {
    CFinalSolutionsInfo solutions;
    EXPECT_EQ(handler_->ResolveChange(0, 0, c.feature, c.option, solutions), c.survives) << c.feature;
    EXPECT_EQ(Entries(solutions), c.entries) << c.feature;
    EXPECT_TRUE(handler_->GetCstDMM()->GetTentativeOptions().empty()) << "the overlay is emptied";
  }
  // Counted once after the loop, so it covers the refused and too deep changes as well as the
  // successful ones.
  EXPECT_EQ(manager_.writes.size(), 0u) << "resolving never writes the model";
}

// Reasons are the conditions that held, with their current options; solutions are what the fired
// members would set. Both carry the level of the member they come from: Media.Labels is listed at
// 0, from its NORMAL member, although the check itself ends at 5.
TEST_F(CstHandlerTest, ChecksGiveLevelKeyReasonsAndSolutions) {
  const struct {
    const char* feature;
    const char* option;
    int level;
    const char* key;
    std::vector<std::string> reasons;
    std::vector<std::string> solutions;
  } cases[] = {
      // A forced array that fires keeps the normal ones from being read.
      {"Duplex", "On", 5, "FORCED", {}, {}},
      {"Duplex", "Long", 2, "LONG", {}, {"Tray.Auto:2"}},
      // Two members fire: the higher level stays, the key is the last one's.
      {"Job", "Fax", 2, "KEY_B", {}, {"Tray.Auto:2", "Color.Mono:1"}},
      {"Staple", "On", 5, "MSG_Staple", {"Media.Labels:0"}, {}},
      // "PageOrder" is missing from the model: the rule conditioned on it ignores the condition,
      // and names no reason.
      {"Booklet", "On", 5, "", {}, {}},
      {"Staple", "Off", 0, "", {}, {}},
      // A condition over a feature the model does not know fails, so the rule never fires.
      {"Punch", "On", 0, "", {}, {}},
  };
  for (const auto& c : cases) {
    CWhyCstInfo why;
    // The call returns true even for the rows that end at level 0, so whether a change is
    // constrained must be read from the level and not from the return value.
    EXPECT_TRUE(handler_->WhyConstrained(0, 0, c.feature, c.option, why));
    EXPECT_EQ(why.GetLevel(), c.level) << c.feature << "." << c.option;
    EXPECT_EQ(why.GetMessageKey(), c.key) << c.feature << "." << c.option;
    EXPECT_EQ(Records(why.GetReasons()), c.reasons) << c.feature << "." << c.option;
    EXPECT_EQ(Records(why.GetSolutions()), c.solutions) << c.feature << "." << c.option;
  }
}

TEST_F(CstHandlerTest, TriggersOnlyFireAndTheNotSameFormLeavesSameAsPaperSizeAlone) {
  // The enforced option already set: the condition member fails, so the trigger does not fire.
  manager_.current["Enforced"] = "O";
  CWhyCstInfo why;
  handler_->WhyConstrained(0, 0, "Printing", "START", why);
  EXPECT_EQ(why.GetLevel(), 0);
  // Away from O again: Enforced.!O holds, Printing.START triggers the SILENTCHANGE member, and the
  // level becomes 1.
  manager_.current["Enforced"] = "X";
  handler_->WhyConstrained(0, 0, "Printing", "START", why);
  EXPECT_EQ(why.GetLevel(), 1);
  EXPECT_EQ(Records(why.GetReasons()), std::vector<std::string>{"Enforced.X:1"}) << "a trigger is no reason";
  EXPECT_EQ(Records(why.GetSolutions()), std::vector<std::string>{"Enforced.O:1"});

  manager_.current["PaperSize"] = "A4";
  // A4 equals the current paper size and still gives 5, so the suffix in the rule's feature name
  // is no comparison with that size. The rule lists A4 and A5, and SameAsPaperSize stays at 0
  // because it is not among them.
  for (const auto& [option, level] : {std::pair{"SameAsPaperSize", 0}, {"A5", 5}, {"A4", 5}}) {
    // Drops the level 1 left by the Printing check, so that the 0 expected in the first row is
    // this check's own answer.
    why.Clear();
    handler_->WhyConstrained(0, 0, "OutputPaperSize", option, why);
    EXPECT_EQ(why.GetLevel(), level) << option;
  }
  CCstOptionsInfo options;
  // The options are reported under the plain feature name, without the suffix the rule is written
  // with.
  handler_->GetOptionsInfo(0, 0, "OutputPaperSize", options);
  std::vector<std::string> names;
  for (const CstOptionState& state : options.GetEntries()) names.push_back(state.option);
  EXPECT_EQ(names, (std::vector<std::string>{"A4", "A5"}));
}

TEST_F(CstHandlerTest, AConditionOnAnAvailableFeatureThatCannotBeReadFails) {
  // Makes the feature known to the model while it still has no current option. An unknown
  // PageOrder is ignored as a condition and Booklet.On gives 5; a known one that cannot be read
  // counts as not met and gives 0.
  manager_.listed = {"PageOrder"};
  CWhyCstInfo why;
  handler_->WhyConstrained(0, 0, "Booklet", "On", why);
  EXPECT_EQ(why.GetLevel(), 0);
  // Now the condition can be read and matches, so the rule fires and the feature is named as a
  // reason.
  manager_.current["PageOrder"] = "Reverse";
  why.Clear();
  handler_->WhyConstrained(0, 0, "Booklet", "On", why);
  EXPECT_EQ(why.GetLevel(), 5);
  EXPECT_EQ(Records(why.GetReasons()), std::vector<std::string>{"PageOrder.Reverse:0"});
  // The other way for a condition to fail: Media can be read, but its value is not Labels.
  manager_.current["Media"] = "Plain";
  why.Clear();
  handler_->WhyConstrained(0, 0, "Staple", "On", why);
  EXPECT_EQ(why.GetLevel(), 0);
}

TEST_F(CstHandlerTest, TheOverlayIsKeptOrClearedAsAsked) {
  CWhyCstInfo why;
  // The last argument asks for the overlay to be cleared. With false the entry stays behind, and a
  // caller that does this has to deal with it before the next check.
  handler_->CheckChange(0, 0, "Staple", "On", why, false);
  EXPECT_EQ(handler_->GetCstDMM()->GetTentativeOptions(), (std::map<std::string, std::string>{{"Staple", "Off"}}))
      << "the checked feature keeps its previous value in the overlay";
  handler_->CheckChange(0, 0, "Staple", "On", why, true);
  EXPECT_TRUE(handler_->GetCstDMM()->GetTentativeOptions().empty());
}

TEST_F(CstHandlerTest, SwitchMapsRecordTheMacroSwitchesOfFiredRules) {
  CWhyCstInfo why;
  // With the finisher installed M_Bins gives Upper and Lower, so Middle matches
  // OutputBin.!@M_Bins. The switch taken on the way, Finisher.Installed, is recorded at the rule's
  // level 5.
  handler_->CheckChangeWithSwitchMap(0, 0, "OutputBin", "Middle", why);
  EXPECT_EQ(why.GetLevel(), 5);
  EXPECT_EQ(Records(why.GetMacroSwitches()), std::vector<std::string>{"Finisher.Installed:5"});
  // The map is attached to the model for the length of the check only; a pointer left here would
  // let later checks record into it.
  EXPECT_EQ(handler_->GetCstDMM()->GetMacroSwitchMap(), nullptr);
  EXPECT_TRUE(handler_->GetCstDMM()->GetTentativeOptions().empty());
  // A switch inside a case is recorded too, by every member of the array with its own level.
  why.Clear();
  // M_Deep goes through Finisher.Installed, then Unit.Big, and returns Yes, which matches Holder.
  // The two switches are listed for the NOTALLOW member at 5 and again for the NORMAL member at 0,
  // so duplicates with different levels are expected.
  handler_->CheckChangeWithSwitchMap(0, 0, "Fold", "Deep", why);
  EXPECT_EQ(why.GetLevel(), 5);
  EXPECT_EQ(Records(why.GetMacroSwitches()),
            (std::vector<std::string>{"Finisher.Installed:5", "Unit.Big:5", "Finisher.Installed:0", "Unit.Big:0"}));
  // Both passes are made even when the forced one fires.
  why.Clear();
  // The forced rule gives 5 and the normal one 9, and the higher level stays with its key.
  // WhyConstrained stops after the forced pass for the same change and reports 5 with "FORCED".
  handler_->CheckChangeWithSwitchMap(0, 0, "Duplex", "On", why);
  EXPECT_EQ(why.GetLevel(), 9);
  EXPECT_EQ(why.GetMessageKey(), "NORMAL");
  why.Clear();
  handler_->CheckChange(0, 0, "OutputBin", "Middle", why, true);
  EXPECT_TRUE(why.GetMacroSwitches().empty()) << "only the switch-map check records switches";
}

// Display states come from rules that name a feature without an option. They are computed on
// refresh and then served from a cache, so a model change shows up only after RefreshFeaturesInfo.
TEST_F(CstHandlerTest, ForcedDisplayStatesMergeIntoNormalOnes) {
  EXPECT_EQ(handler_->GetFeatureState("S1"), 0) << "no state before the first refresh";
  handler_->RefreshFeaturesInfo();
  const struct {
    const char* feature;
    int level;
  } cases[] = {
      {"S1", 7},  // normal 9, forced 7: a forced display state wins
      {"S2", 8},  // normal 8, forced 3: a normal display state is not weakened
      {"S3", 1},  // normal 3, forced 1
      {"S4", 6},  // forced only
      {"S5", 0},  // its other member does not hold
      {"Nothing", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(handler_->GetFeatureState(c.feature), c.level) << c.feature;
  CCstFeaturesInfo info;
  // S5 is missing from the list while its gate is closed: a feature without a state is left out
  // rather than listed at 0.
  handler_->GetFeaturesInfo(0, 0, info);
  std::vector<std::string> order;
  for (const CstFeatureState& state : info.GetEntries()) order.push_back(state.feature);
  EXPECT_EQ(order, (std::vector<std::string>{"S1", "S2", "S3", "S4"})) << "forced-only names come last";
  manager_.current["Gate"] = "Open";
  EXPECT_EQ(handler_->GetFeatureState("S5"), 0) << "the cache changes only on refresh";
  handler_->RefreshFeaturesInfo();
  EXPECT_EQ(handler_->GetFeatureState("S5"), 8);

  CCstOptionsInfo options;
  // Red gets 8 from the normal rule and 6 from the forced one. The forced display state wins
  // although its number is lower, and brings its key K2 along. Blue keeps 8 and K1, and Green has
  // no rule, so two entries remain.
  handler_->GetOptionsInfo(0, 0, "Color", options);
  ASSERT_EQ(options.GetEntries().size(), 2u);
  EXPECT_EQ(options.GetEntries()[0].option, "Red");
  EXPECT_EQ(options.GetEntries()[0].level, 6);
  EXPECT_EQ(options.GetEntries()[0].messageKey, "K2");
  EXPECT_EQ(options.GetEntries()[1].option, "Blue");
  EXPECT_EQ(options.GetEntries()[1].level, 8);
  EXPECT_EQ(options.GetEntries()[1].messageKey, "K1");
}

// Merging is not a maximum: normal 3 with forced 1 drops to 1, normal 9 with forced 7 drops to 7,
// yet normal 5 with forced 4 stays 5.
TEST(CstInfoTest, MergeAndAddFollowTheLevelRules) {
  const struct {
    int normal;  // -1: not listed
    int forced;
    int merged;
  } cases[] = {{9, 7, 7}, {8, 3, 8}, {3, 1, 1}, {5, 4, 5}, {4, 9, 9}, {0, 2, 2}, {-1, 3, 3}};
  for (const auto& c : cases) {
    CCstFeaturesInfo normal, forced;
    // Listed first so that F is at index 1 in each row, whether the merge updates it in place or
    // appends it.
    normal.Add("Other", 1);
    if (c.normal >= 0) normal.Add("F", c.normal);
    forced.Add("F", c.forced);
    normal.Merge(forced);
    ASSERT_EQ(normal.GetEntries().size(), 2u);
    EXPECT_EQ(normal.GetEntries()[0].feature, "Other");
    EXPECT_EQ(normal.GetEntries()[1].level, c.merged) << c.normal << " " << c.forced;
  }
  CCstOptionsInfo options;
  options.Add("O", 5, "first");
  // An equal level does not replace the entry, so the first key stays; a strictly higher level, as
  // with 8 below, replaces both level and key.
  options.Add("O", 5, "same");
  options.Add("O", 3, "lower");
  EXPECT_EQ(options.GetEntries()[0].messageKey, "first");
  options.Add("O", 8, "higher");
  EXPECT_EQ(options.GetEntries()[0].level, 8);
  EXPECT_EQ(options.GetEntries()[0].messageKey, "higher");
  CWhyCstInfo why;
  why.AddReason("F", "A", 1);
  // Reasons are kept once per feature: the second F is dropped despite its other option and higher
  // level. Solutions are not filtered, so the same one added twice is listed twice.
  why.AddReason("F", "B", 2);
  why.AddSolution("G", "X", 1);
  why.AddSolution("G", "X", 1);
  EXPECT_EQ(Records(why.GetReasons()), std::vector<std::string>{"F.A:1"});
  EXPECT_EQ(why.GetSolutions().size(), 2u);
  CFinalSolutionsInfo final;
  final.SetSolution("F", "A");
  final.SetSolution("G", "B");
  // Setting a feature again replaces its option instead of adding an entry, so F.A is gone
  // afterwards and Contains no longer finds it.
  final.SetSolution("F", "C");
  EXPECT_EQ(Entries(final), (std::vector<std::string>{"F.C", "G.B"}));
  EXPECT_TRUE(final.Contains("F", "C"));
  EXPECT_FALSE(final.Contains("F", "A"));
}

TEST_F(CstHandlerTest, ChangesAreAllowedExceptNotAllowedDisabledAndHidden) {
  // Being allowed is no threshold on the number: 6 and 7 pass although they are above 5.
  for (int level = 0; level <= 9; ++level)
    EXPECT_EQ(handler_->IsChangeAllowed(level), level != 5 && level != 8 && level != 9) << level;
}

TEST_F(CstHandlerTest, MacrosEvaluateThroughTheHandlerAndWithoutOne) {
  std::vector<std::string> options{"kept"};
  // Results are appended to the vector, so "kept" stays in front. Callers that want just the
  // macro's options must clear it first, as the test does below.
  EXPECT_TRUE(handler_->EvaluateMacro("@M_Bins", "OutputBin", options));
  EXPECT_EQ(options, (std::vector<std::string>{"kept", "Upper", "Lower"}));
  options.clear();
  EXPECT_TRUE(EvaluateCstMacro(description_.Get(), &manager_, "@M_Bins", "", options));
  EXPECT_EQ(options, (std::vector<std::string>{"Upper", "Lower"}));
  options.clear();
  // An unknown macro, a text without '@' and a null description all answer false and leave the
  // vector untouched.
  EXPECT_FALSE(EvaluateCstMacro(description_.Get(), &manager_, "@NoSuchMacro", "", options));
  EXPECT_FALSE(EvaluateCstMacro(description_.Get(), &manager_, ".LIST(A,B)", "", options));
  EXPECT_FALSE(EvaluateCstMacro(nullptr, &manager_, "@M_Bins", "", options));
  EXPECT_FALSE(handler_->EvaluateMacro("Upper", "OutputBin", options));
  EXPECT_TRUE(options.empty());
  // An empty list is a successful evaluation, so true does not promise an option; check the vector
  // before taking its first element.
  EXPECT_TRUE(EvaluateCstMacro(description_.Get(), &manager_, "@M_Empty", "", options));
  EXPECT_TRUE(options.empty());
}

// The manager's macro values: a '@' value becomes the macro's first option; a macro that gives no
// option, or none at all, leaves the value as it was and answers false.
TEST_F(CstHandlerTest, TheManagerResolvesMacroValuesToTheirFirstOption) {
  const struct {
    const char* value;
    bool resolved;
    const char* result;
  } cases[] = {{"@M_Bins", true, "Upper"},      {"Plain", true, "Plain"},        {"", true, ""},
               {"@M_Empty", false, "@M_Empty"}, {"@Missing", false, "@Missing"}, {"@", false, "@"}};
  for (const auto& c : cases) {
    std::string value = c.value;
    // Plain and empty texts count as resolved, so false means a '@' value that gave no option.
    EXPECT_EQ(manager_.ResolveMacroOption(value), c.resolved) << c.value;
    EXPECT_EQ(value, c.result);
  }
}

TEST_F(CstHandlerTest, TentativeWideOptionsAreUtf8) {
  CCstDMM& model = *handler_->GetCstDMM();
  // The overlay holds narrow UTF-8 text: U+00FC is stored as the two bytes C3 BC, and the wide
  // getter converts back.
  EXPECT_EQ(model.SetTentativeOptionW("Owner", u"B\u00fcro \u6771\u4eac"), S_OK);
  std::string narrow;
  EXPECT_EQ(model.GetCurrentOption("Owner", narrow), S_OK);
  EXPECT_EQ(narrow, "B\xc3\xbcro \xe6\x9d\xb1\xe4\xba\xac");
  std::u16string wide;
  EXPECT_EQ(model.GetCurrentOptionW("Owner", wide), S_OK);
  EXPECT_EQ(wide, u"B\u00fcro \u6771\u4eac");
  // A lone surrogate has no UTF-8 form, so the wide setter refuses it before touching the stored
  // value.
  EXPECT_EQ(model.SetTentativeOptionW("Owner", std::u16string(1, char16_t(0xD800))), E_FAIL);
  EXPECT_EQ(model.GetCurrentOption("Owner", narrow), S_OK);
  EXPECT_EQ(narrow, "B\xc3\xbcro \xe6\x9d\xb1\xe4\xba\xac") << "a refused text leaves the overlay as it was";
  // The byte FF cannot occur in UTF-8. It is set through the narrow call, and the failure appears
  // when the value is read as wide text.
  model.SetTentativeOption("Owner", "\xff");
  EXPECT_EQ(model.GetCurrentOptionW("Owner", wide), E_FAIL);
  model.SetTentativeOptionInt("Copies", -3);
  EXPECT_EQ(model.GetTentativeOptions().at("Copies"), "-3");
  EXPECT_EQ(model.GetCommittedOption("Copies", narrow), E_FAIL) << "the model itself is never written";
  // Binding empties the overlay even when it is the same manager again.
  model.BindDeviceModel(&manager_);
  EXPECT_TRUE(model.GetTentativeOptions().empty());
}

// The lock check of a customised build: "Tray" is locked.
class CstLockTest : public qv::test::MachineTest {
 protected:
  // A fresh manager and handler for each case.
  void Fresh() {
    // The old handler was created from a raw pointer to the old manager, so it must go before the
    // manager is replaced.
    handler_.reset();
    manager_ = std::make_unique<CCstTestModelMgr>();
    manager_->customised = true;
    manager_->Lock("Tray");
    manager_->Lock("ImageOrder");
    // The order matters: when the default is not allowed the sizes are tried from the front. Legal
    // is refused by its rule, so Letter is the first that passes.
    manager_->Options("PaperSize", {"Legal", "Letter", "A3", "A4"});
    // Starting on a size that "LegalBad" refuses is what makes a substitute necessary in the first
    // rows.
    manager_->current["PaperSize"] = "Legal";
    manager_->current["Tray"] = "Auto";
    manager_->current["ImageOrder"] = "N";
    manager_->featureAttributes[{"PaperSize", "DefaultOption"}] = "A4";
    handler_.reset(CreateCstHandler(description_.Get(), manager_.get()));
  }

  CCstTestDescription description_{
      Array("PaperTray", {"(PaperSize.A3, SILENTCHANGE, Tray.Manual)"}) +
      Array("LegalBad", {"(PaperSize.Legal, NOTALLOW, NONE)"}) +
      Array("DuplexTray", {"(Duplex.On, SILENTCHANGE, Tray.Manual)"}) +
      Array("Shift", {"(Orientation.Landscape, SILENTCHANGE, LIST(MarginShiftPosition.Left, Tray.Manual))"}) +
      Array("NUp", {"(MultipleUp.On, SILENTCHANGE, LIST(ImageOrder.Z, Layout.Grid))"})};
  std::unique_ptr<CCstTestModelMgr> manager_;
  std::unique_ptr<CCstHandler> handler_;
};

// A3 would set Tray.Manual while Tray is locked at Auto, so the change is refused. Where a
// substitute is found it replaces the whole list and PartialSolution is set; otherwise the refused
// settings stay in the list. A caller must therefore look at the result and flags, not at whether
// entries exist.
TEST_F(CstLockTest, ALockedSolutionRefusesTheChangeWithTheWarningAndSubstituteItCalls) {
  const struct {
    const char* setup;
    const char* feature;
    const char* option;
    bool result;
    bool warning;
    bool warning115;
    bool partial;
    std::vector<std::string> entries;
  } cases[] = {
      // The committed size is itself not allowed: the description's default replaces it.
      {"", "PaperSize", "A3", false, true, false, true, {"PaperSize.A4"}},
      // A default that is not allowed gives the first allowed size.
      {"default Legal", "PaperSize", "A3", false, true, false, true, {"PaperSize.Letter"}},
      // No substitute: a committed size that is allowed, or no default keyword to start from.
      {"committed Letter", "PaperSize", "A3", false, true, false, false, {"PaperSize.A3", "Tray.Manual"}},
      {"no default", "PaperSize", "A3", false, true, false, false, {"PaperSize.A3", "Tray.Manual"}},
      // A locked installable option calls for WARNING_115.
      {"installable", "PaperSize", "A3", false, true, true, true, {"PaperSize.A4"}},
      // Another feature into the same conflict: refused, no substitute.
      {"", "Duplex", "On", false, true, false, false, {"Duplex.On", "Tray.Manual"}},
      // Orientation with a margin shift, and changes that touch no locked feature, pass.
      {"",
       "Orientation",
       "Landscape",
       true,
       false,
       false,
       false,
       {"MarginShiftPosition.Left", "Orientation.Landscape", "Tray.Manual"}},
      {"", "PaperSize", "Letter", true, false, false, false, {"PaperSize.Letter"}},
      // N-up with a locked image order: the unlocked changes are applied alone.
      {"", "MultipleUp", "On", true, false, false, false, {"Layout.Grid", "MultipleUp.On"}},
      // Not a customised build: no lock check.
      {"standard", "PaperSize", "A3", true, false, false, false, {"PaperSize.A3", "Tray.Manual"}},
  };
  for (const auto& c : cases) {
    // Must come before the setup edits, as it replaces the manager they change. The handler
    // already exists when they are made and they still count, because it reads the manager at the
    // time of the call.
    Fresh();
    const std::string setup = c.setup;
    // Legal as the default fails its own rule, which forces the search through the size list.
    if (setup == "default Legal") manager_->featureAttributes[{"PaperSize", "DefaultOption"}] = "Legal";
    if (setup == "committed Letter") manager_->current["PaperSize"] = "Letter";
    if (setup == "no default") manager_->featureAttributes.erase({"PaperSize", "DefaultOption"});
    // Having the locked Tray in this list is what turns on the second warning flag beside the
    // first.
    if (setup == "installable") manager_->Options("InstallableOptionList", {"Finisher", "Tray"});
    if (setup == "standard") manager_->customised = false;
    CFinalSolutionsInfo solutions;
    EXPECT_EQ(handler_->ResolveAndCheckLocks(0, 0, c.feature, c.option, solutions), c.result) << c.setup << c.feature;
    EXPECT_EQ(solutions.GetWarning(), c.warning) << c.setup << c.feature;
    EXPECT_EQ(solutions.GetWarning115(), c.warning115) << c.setup << c.feature;
    EXPECT_EQ(solutions.PartialSolution, c.partial) << c.setup << c.feature;
    EXPECT_EQ(Entries(solutions), c.entries) << c.setup << c.feature;
    EXPECT_TRUE(handler_->GetCstDMM()->GetTentativeOptions().empty());
  }
}

}  // namespace
}  // namespace Qvpf
