/*
 * Passes constraint operations on to a wrapped handler, so a subclass need only replace the
 * answers it wants to change. The inner handler is fetched through the virtual GetInner on each
 * call, except in GetCstDMM. GetAction is not forwarded: it runs this object's own check and
 * builds the action from the resulting level, so overridden checks take effect there.
 */
#include "framework/constraints/cst_handler_override.h"

#include "framework/constraints/cst_action.h"

namespace Qvpf {

// Without an inner handler every answer is the empty or refusing one.

bool CCstHandler_Override::GetFeaturesInfo(int a, int b, CCstFeaturesInfo& info) {
  ICstHandler* inner = GetInner();
  return inner && inner->GetFeaturesInfo(a, b, info);
}

bool CCstHandler_Override::GetOptionsInfo(int a, int b, const std::string& feature, CCstOptionsInfo& info) {
  ICstHandler* inner = GetInner();
  return inner && inner->GetOptionsInfo(a, b, feature, info);
}

// Without an inner handler `why` is not touched, not even when `clear` is set, so after false it
// may still hold an earlier verdict.
bool CCstHandler_Override::CheckChange(int a, int b, const std::string& feature, const std::string& option,
                                       CWhyCstInfo& why, bool clear) {
  ICstHandler* inner = GetInner();
  return inner && inner->CheckChange(a, b, feature, option, why, clear);
}

bool CCstHandler_Override::CheckChangeWithSwitchMap(int a, int b, const std::string& feature, const std::string& option,
                                                    CWhyCstInfo& why) {
  ICstHandler* inner = GetInner();
  return inner && inner->CheckChangeWithSwitchMap(a, b, feature, option, why);
}

bool CCstHandler_Override::ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                                         CFinalSolutionsInfo& solutions) {
  ICstHandler* inner = GetInner();
  // Calls ResolveAndCheckLocks, not the inner ResolveChange, so the lock check is part of the
  // answer. A subclass that overrides this method without calling it leaves out that inner check.
  return inner && inner->ResolveAndCheckLocks(a, b, feature, option, solutions);
}

void CCstHandler_Override::RefreshFeaturesInfo() {
  if (ICstHandler* inner = GetInner()) inner->RefreshFeaturesInfo();
}

int CCstHandler_Override::GetFeatureState(const std::string& feature) {
  ICstHandler* inner = GetInner();
  // The fallback 0 cannot be told from an inner handler's own answer of 0.
  return inner ? inner->GetFeatureState(feature) : 0;
}

// On a missing inner handler `options` stays as the caller passed it, so the result must be tested
// before the list is used.
bool CCstHandler_Override::EvaluateMacro(const std::string& macro, const std::string& feature,
                                         std::vector<std::string>& options) {
  ICstHandler* inner = GetInner();
  return inner && inner->EvaluateMacro(macro, feature, options);
}

// The return value of WhyConstrained says only whether a check was made; whether the change is
// constrained is told by the level in `why`, which the caller can read afterwards too.
std::unique_ptr<CConstraintAction> CCstHandler_Override::GetAction(const std::string& feature,
                                                                   const std::string& option, CWhyCstInfo& why) {
  // A check that could not be made (no inner handler) must not let the change through unchecked as
  // a level-0 change would: it is refused.
  if (!WhyConstrained(0, 0, feature, option, why))
    return std::make_unique<CConstraintAction_NoSolution>(why.GetLevel());
  return CreateCstAction(why.GetLevel());
}

// Uses the field directly, so a subclass that replaces GetInner does not change which model view
// is returned.
CCstDMM* CCstHandler_Override::GetCstDMM() { return inner_ ? inner_->GetCstDMM() : nullptr; }

bool CCstHandler_Override::IsChangeAllowed(int level) {
  ICstHandler* inner = GetInner();
  return inner && inner->IsChangeAllowed(level);
}

}  // namespace Qvpf
