/*
 * Tests a wrapper that forwards constraint operations to an inner handler and can be subclassed to
 * change single answers. The fixture builds a real inner handler from a small rule text, and the
 * tests compare the wrapper's answers with known levels or with the inner handler itself. The main
 * difference lies in ResolveChange, which also checks locks when called on the wrapper. The inner
 * handler is passed as a raw pointer and remains owned by the test, so it must outlive the
 * wrapper; a null pointer is accepted and leads to empty or refusing answers.
 */
#include "framework/constraints/cst_handler_override.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/tests/cst_test_support.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using test::CCstTestDescription;
using test::CCstTestModelMgr;

// Writes one constraints array in the description's text format, with one line per member. Each
// block ends in a newline, so blocks can be joined by plain concatenation.
std::string Array(const std::string& name, const std::vector<std::string>& members) {
  std::string text = "*ConstraintsArray: " + name + "\n{\n";
  for (const std::string& member : members) text += "    *Constraint: " + member + "\n";
  return text + "}\n";
}

// Each rule serves a different check: PaperSize.A3 pulls in another setting, Booklet constrains a
// whole feature, and Color constrains two options with message key K1. Color.Green appears in no
// rule, so the tests use it as the unconstrained choice.
const std::string kRules = Array("PaperTray", {"(PaperSize.A3, SILENTCHANGE, Tray.Manual)"}) +
                           Array("Bare", {"(Booklet, DIMOUT, NONE)"}) +
                           Array("Colors", {"(Color.LIST(Red,Blue), DIMOUT, NONE, K1)"}) +
                           R"(*ConstraintMacro: M_Two
{
    *Return: .LIST(Red,Blue)
}
)";

// Flattens the solutions to "feature.option" texts in their stored order, so comparisons check the
// order too.
std::vector<std::string> Entries(const CFinalSolutionsInfo& info) {
  std::vector<std::string> entries;
  for (const CstSettingRecord* e : info.GetEntries()) entries.push_back(e->feature + "." + e->option);
  return entries;
}

// The manager is declared before the inner handler that points to it, so it is destroyed after it.
class CstHandlerOverrideTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    manager_.customised = true;
    // Resolving PaperSize.A3 also sets Tray.Manual, so this lock is what the checked resolve runs
    // into.
    manager_.Lock("Tray");
    manager_.current = {{"PaperSize", "A4"}, {"Tray", "Auto"}, {"Color", "Red"}};
    manager_.Options("Color", {"Red", "Blue", "Green"});
    manager_.Options("PaperSize", {"A4", "A3"});
    inner_.reset(CreateCstHandler(description_.Get(), &manager_));
    // The tests dereference the inner handler, so a failed creation has to stop here.
    ASSERT_NE(inner_, nullptr);
  }

  CCstTestDescription description_{kRules};
  CCstTestModelMgr manager_;
  std::unique_ptr<CCstHandler> inner_;
};

TEST_F(CstHandlerOverrideTest, EveryOperationReachesTheInnerHandler) {
  CCstHandler_Override wrapper(inner_.get());
  EXPECT_EQ(wrapper.GetInner(), inner_.get());
  EXPECT_EQ(wrapper.GetCstDMM(), inner_->GetCstDMM());

  CCstFeaturesInfo features;
  EXPECT_TRUE(wrapper.GetFeaturesInfo(0, 0, features));
  // Only the Booklet rule names a feature without an option; the others apply to single options
  // and are not listed here. The assertion is fatal because the next line indexes the first entry.
  ASSERT_EQ(features.GetEntries().size(), 1u);
  EXPECT_EQ(features.GetEntries()[0].feature, "Booklet");
  CCstOptionsInfo options;
  EXPECT_TRUE(wrapper.GetOptionsInfo(0, 0, "Color", options));
  // Red and Blue from the rule's list; Green is left out.
  EXPECT_EQ(options.GetEntries().size(), 2u);

  CWhyCstInfo why;
  EXPECT_TRUE(wrapper.CheckChange(0, 0, "Color", "Blue", why, true));
  EXPECT_EQ(why.GetLevel(), 8);
  EXPECT_EQ(why.GetMessageKey(), "K1");
  CWhyCstInfo switches;
  // Red is already the current color and still gets level 8, so being current does not exempt an
  // option.
  EXPECT_TRUE(wrapper.CheckChangeWithSwitchMap(0, 0, "Color", "Red", switches));
  EXPECT_EQ(switches.GetLevel(), 8);

  EXPECT_EQ(wrapper.GetFeatureState("Booklet"), 0) << "nothing cached before the refresh";
  // The refresh goes through the wrapper but fills the inner handler's cache, which is why both
  // report level 8 afterwards.
  wrapper.RefreshFeaturesInfo();
  EXPECT_EQ(wrapper.GetFeatureState("Booklet"), 8);
  EXPECT_EQ(inner_->GetFeatureState("Booklet"), 8);

  std::vector<std::string> macro;
  EXPECT_TRUE(wrapper.EvaluateMacro("@M_Two", "Color", macro));
  EXPECT_EQ(macro, (std::vector<std::string>{"Red", "Blue"}));
  // Level 4 is the highest of the two that is still allowed, so the dimmed level 8 used above lies
  // on the refused side.
  EXPECT_FALSE(wrapper.IsChangeAllowed(5));
  EXPECT_TRUE(wrapper.IsChangeAllowed(4));
}

// Resolving through the wrapper includes the lock check that the inner ResolveChange leaves out.
TEST_F(CstHandlerOverrideTest, ResolvingThroughTheWrapperChecksTheCustomisedLocks) {
  CCstHandler_Override wrapper(inner_.get());
  CFinalSolutionsInfo plain;
  // The plain resolve succeeds with both settings although Tray is locked, which gives the
  // baseline for the wrapper's refusal below.
  EXPECT_TRUE(inner_->ResolveChange(0, 0, "PaperSize", "A3", plain));
  EXPECT_EQ(Entries(plain), (std::vector<std::string>{"PaperSize.A3", "Tray.Manual"}));
  CFinalSolutionsInfo checked;
  // Same change and same rule, but Tray.Manual now meets the lock, so the result is false with the
  // warning set.
  EXPECT_FALSE(wrapper.ResolveChange(0, 0, "PaperSize", "A3", checked));
  EXPECT_TRUE(checked.GetWarning());
  // The action's own lock check on the wrapper runs it once more, with the same answer.
  CFinalSolutionsInfo twice;
  EXPECT_FALSE(wrapper.ResolveAndCheckLocks(0, 0, "PaperSize", "A3", twice));
  EXPECT_TRUE(twice.GetWarning());
  // The refused attempts must leave no tentative options behind, or later checks would see a
  // change that was never made.
  EXPECT_TRUE(inner_->GetCstDMM()->GetTentativeOptions().empty());
}

// A subclass that replaces WhyConstrained decides the action; one that replaces GetInner routes
// every forwarder but GetCstDMM elsewhere.
TEST_F(CstHandlerOverrideTest, SubclassesDecideTheActionAndMayReplaceTheInnerHandler) {
  struct Refusing : CCstHandler_Override {
    using CCstHandler_Override::CCstHandler_Override;
    // Answers level 5 for any feature and option without asking the inner handler.
    bool WhyConstrained(int, int, const std::string&, const std::string&, CWhyCstInfo& why) override {
      why.SetLevel(5);
      return true;
    }
  } refusing(inner_.get());
  CWhyCstInfo why;
  std::unique_ptr<CConstraintAction> action = refusing.GetAction("Color", "Green", why);
  // Green is unconstrained in the inner rules, so level 5 can only come from the override.
  EXPECT_EQ(action->GetLevel(), 5);
  CWhyCstInfo plainWhy;
  // The temporary wrapper lasts until the end of the full expression, which covers reading the
  // level of the returned action.
  EXPECT_EQ(CCstHandler_Override(inner_.get()).GetAction("Color", "Green", plainWhy)->GetLevel(), 0);
  EXPECT_EQ(CCstHandler_Override(inner_.get()).GetAction("Color", "Blue", plainWhy)->GetLevel(), 8);

  // Constrains the one color that the fixture's rules leave free, so the level tells which handler
  // answered.
  CCstTestDescription otherDescription{Array("Other", {"(Color.Green, HIDE, NONE)"})};
  std::unique_ptr<CCstHandler> other(CreateCstHandler(otherDescription.Get(), &manager_));
  struct Rerouted : CCstHandler_Override {
    // The base class keeps the first handler and the override returns the second, so the two
    // routes can be told apart.
    Rerouted(ICstHandler* field, ICstHandler* routed) : CCstHandler_Override(field), routed_(routed) {}
    ICstHandler* GetInner() override { return routed_; }
    ICstHandler* routed_;
  } rerouted(inner_.get(), other.get());
  CWhyCstInfo reroutedWhy;
  // Level 9 comes from the HIDE rule of the rerouted handler; the fixture's handler would give 0
  // for Green.
  EXPECT_EQ(rerouted.GetAction("Color", "Green", reroutedWhy)->GetLevel(), 9);
  EXPECT_EQ(rerouted.GetCstDMM(), inner_->GetCstDMM()) << "the model view comes from the field";
}

// A null inner handler is a supported state: queries return false, zero or null, and the output
// objects may be reused across calls because nothing is added to them.
TEST_F(CstHandlerOverrideTest, WithoutAnInnerHandlerEveryAnswerIsEmpty) {
  CCstHandler_Override wrapper(nullptr);
  CCstFeaturesInfo features;
  CCstOptionsInfo options;
  CWhyCstInfo why;
  CFinalSolutionsInfo solutions;
  std::vector<std::string> macro;
  EXPECT_FALSE(wrapper.GetFeaturesInfo(0, 0, features));
  EXPECT_FALSE(wrapper.GetOptionsInfo(0, 0, "Color", options));
  EXPECT_FALSE(wrapper.CheckChange(0, 0, "Color", "Blue", why, true));
  EXPECT_FALSE(wrapper.ResolveChange(0, 0, "Color", "Blue", solutions));
  EXPECT_FALSE(wrapper.ResolveAndCheckLocks(0, 0, "Color", "Blue", solutions));
  EXPECT_FALSE(wrapper.EvaluateMacro("@M_Two", "Color", macro));
  // Has nothing to forward to and must simply return, leaving the feature state at 0.
  wrapper.RefreshFeaturesInfo();
  EXPECT_EQ(wrapper.GetFeatureState("Booklet"), 0);
  EXPECT_EQ(wrapper.GetCstDMM(), nullptr);
  // Even level 0 is refused, although a wrapper with an inner handler allows 4.
  EXPECT_FALSE(wrapper.IsChangeAllowed(0));
  // Both resolve calls above shared this object, so neither may have left a partial solution.
  EXPECT_TRUE(solutions.GetEntries().empty());

  // No check could be made, so the change is refused rather than set as an unconstrained one.
  manager_.current["Color"] = "Red";
  // GetAction still returns an object here, so callers get a refusal from the action instead of a
  // null pointer.
  std::unique_ptr<CConstraintAction> action = wrapper.GetAction("Color", "Green", why);
  ASSERT_NE(action, nullptr);
  // Both ways of applying the action must fail and leave the color at Red, even though Green is
  // unconstrained in the fixture's rules.
  EXPECT_FALSE(action->Execute("Color", "Green", &manager_, &why, &wrapper, nullptr));
  EXPECT_FALSE(action->ResolveAndApply("Color", "Green", &manager_, &wrapper));
  EXPECT_EQ(manager_.current["Color"], "Red");
}

}  // namespace
}  // namespace Qvpf
