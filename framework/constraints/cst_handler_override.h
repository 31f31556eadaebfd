// A constraint handler that wraps another one to change its answers for one situation: every
// operation goes to the inner handler (fetched through GetInner, which a subclass may replace too),
// and a subclass replaces the few it needs. Resolving through the wrapper includes the inner
// handler's lock check, and the action of a change is chosen from this object's WhyConstrained, so
// an override of CheckChange or WhyConstrained decides the action. The wrapper owns nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"

namespace Qvpf {

class CCstHandler_Override : public ICstHandler {
 public:
  explicit CCstHandler_Override(ICstHandler* inner) : inner_(inner) {}
  CCstHandler_Override(const CCstHandler_Override&) = delete;
  CCstHandler_Override& operator=(const CCstHandler_Override&) = delete;
  ~CCstHandler_Override() override = default;

  bool GetFeaturesInfo(int a, int b, CCstFeaturesInfo& info) override;
  bool GetOptionsInfo(int a, int b, const std::string& feature, CCstOptionsInfo& info) override;
  bool CheckChange(int a, int b, const std::string& feature, const std::string& option, CWhyCstInfo& why,
                   bool clear) override;
  bool CheckChangeWithSwitchMap(int a, int b, const std::string& feature, const std::string& option,
                                CWhyCstInfo& why) override;
  // The inner handler's resolution with its customised-driver lock check.
  bool ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  void RefreshFeaturesInfo() override;
  int GetFeatureState(const std::string& feature) override;
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& options) override;
  // This object's WhyConstrained, then the action of its level; refused when no check could be made.
  std::unique_ptr<CConstraintAction> GetAction(const std::string& feature, const std::string& option,
                                               CWhyCstInfo& why) override;
  // The inner handler's model view, read from the field.
  CCstDMM* GetCstDMM() override;
  bool IsChangeAllowed(int level) override;

  virtual ICstHandler* GetInner() { return inner_; }

 private:
  ICstHandler* inner_;
};

}  // namespace Qvpf
