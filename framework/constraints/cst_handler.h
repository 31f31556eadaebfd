// The constraint handler: what a change of one setting means under the description's rules.
// It checks a change (level, reasons, solutions), resolves it into the complete list of changes it
// makes, answers the display state of features and options, evaluates macros and, on a customised
// driver, checks the resolved changes against the locked features. It never writes the model: it
// works on the tentative overlay of its model view (CCstDMM) and hands its answers to the caller.
//
// The operations from GetFeaturesInfo to ResolveChange take two leading integers that every caller
// sets to 0; they are passed through and read nowhere.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/constraint.h"
#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_info.h"
#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/dxd_access.h"

namespace Qvpf {

class CConstraintAction;
class CDeviceModelMgr;

// Levels that refuse a change: not allowed, disabled, hidden.
constexpr int kCstLevelNotAllow = 5;
constexpr int kCstLevelDimout = 8;
constexpr int kCstLevelHide = 9;
// Rule chains deeper than this end as a refused change.
constexpr unsigned kMaxCstChangeDepth = 20;

class ICstHandler {
 public:
  virtual ~ICstHandler() = default;

  virtual bool GetFeaturesInfo(int, int, CCstFeaturesInfo& info) = 0;
  virtual bool GetOptionsInfo(int, int, const std::string& feature, CCstOptionsInfo& info) = 0;
  // Forced arrays first; the normal arrays only when the forced ones give level 0. With `clear`
  // the overlay is emptied afterwards.
  virtual bool CheckChange(int, int, const std::string& feature, const std::string& option, CWhyCstInfo& why,
                           bool clear) = 0;
  // Both passes, with the macro switches each fired member depends on.
  virtual bool CheckChangeWithSwitchMap(int, int, const std::string& feature, const std::string& option,
                                        CWhyCstInfo& why) = 0;
  virtual bool WhyConstrained(int a, int b, const std::string& feature, const std::string& option, CWhyCstInfo& why) {
    return CheckChange(a, b, feature, option, why, true);
  }
  // The complete list of changes, sorted by feature, the requested one included; false when the
  // requested change does not survive.
  virtual bool ResolveChange(int, int, const std::string& feature, const std::string& option,
                             CFinalSolutionsInfo& solutions) = 0;
  virtual void RefreshFeaturesInfo() = 0;
  // From the cache RefreshFeaturesInfo fills; 0 for a feature without a state.
  virtual int GetFeatureState(const std::string& feature) = 0;
  // The options a macro target text ("@Name") gives over `feature`; false when it is no macro or
  // cannot be evaluated.
  virtual bool EvaluateMacro(const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options) = 0;
  // WhyConstrained, then the action of the level it gives; the caller owns the action.
  virtual std::unique_ptr<CConstraintAction> GetAction(const std::string& feature, const std::string& option,
                                                       CWhyCstInfo& why) = 0;
  virtual CCstDMM* GetCstDMM() = 0;
  // False for 5, 8 and 9.
  virtual bool IsChangeAllowed(int level) = 0;

  // ResolveChange, then on a customised driver the lock check. Uses only the operations above, so
  // it works on any handler.
  bool ResolveAndCheckLocks(int a, int b, const std::string& feature, const std::string& option,
                            CFinalSolutionsInfo& solutions);

 private:
  bool CheckCustomizedLocks(const std::string& feature, const std::string& option, CFinalSolutionsInfo& solutions);
  bool ValidateUnlockedSolutions(const std::vector<CstSettingRecord>& locked,
                                 const std::vector<CstSettingRecord>& unlocked);
  void MarkWarningKind(const std::vector<CstSettingRecord>& locked, CFinalSolutionsInfo& solutions);
  bool FindAllowedPaperSize(std::string& substitute);
  bool IsSettingValid(const std::string& feature, const std::string& option);
  bool IsOptionSelectable(const std::string& feature, const std::string& option);
  bool SolutionsAgree(const std::string& feature, const std::string& option,
                      const std::vector<CstSettingRecord>& entries);
};

class CCstHandler : public ICstHandler {
 public:
  explicit CCstHandler(CDeviceDescription_PlugIn* description) : description_(description) {}
  CCstHandler(const CCstHandler&) = delete;
  CCstHandler& operator=(const CCstHandler&) = delete;
  ~CCstHandler() override = default;

  bool GetFeaturesInfo(int, int, CCstFeaturesInfo& info) override;
  bool GetOptionsInfo(int, int, const std::string& feature, CCstOptionsInfo& info) override;
  bool CheckChange(int, int, const std::string& feature, const std::string& option, CWhyCstInfo& why,
                   bool clear) override;
  bool CheckChangeWithSwitchMap(int, int, const std::string& feature, const std::string& option,
                                CWhyCstInfo& why) override;
  bool ResolveChange(int, int, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  void RefreshFeaturesInfo() override;
  int GetFeatureState(const std::string& feature) override;
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& options) override;
  std::unique_ptr<CConstraintAction> GetAction(const std::string& feature, const std::string& option,
                                               CWhyCstInfo& why) override;
  CCstDMM* GetCstDMM() override { return model_.get(); }
  bool IsChangeAllowed(int level) override;

  virtual void BindDeviceModel(CDeviceModelMgr* manager);
  // One pass over the forced or the normal arrays with `option` set tentatively for `feature`; the
  // feature's previous value is put back (and stays in the overlay) unless `clear` empties it.
  virtual bool EvaluateArrays(int, int, const std::string& feature, const std::string& option, CWhyCstInfo& why,
                              bool forced, bool clear);
  virtual bool Initialize(CDeviceModelMgr* manager);
  virtual void LoadConstraintsArrays();
  virtual void LoadForcedConstraintsArrays();
  // Sets the change tentatively with the solutions it needs, recursively.
  virtual bool ApplyChange(int, int, const std::string& feature, const std::string& option, bool forced,
                           unsigned depth);
  // Levels 1 to 4 carry solutions.
  virtual bool NeedsSolutions(int level);

  const std::vector<std::unique_ptr<CConstraintsArray>>& GetArrays() const { return arrays_; }
  const std::vector<std::unique_ptr<CConstraintsArray>>& GetForcedArrays() const { return forcedArrays_; }

 private:
  void LoadArrays(const char* keyword, std::vector<std::unique_ptr<CConstraintsArray>>& arrays);

  CDeviceDescription_PlugIn* description_;
  std::unique_ptr<CCstDMM> model_;
  std::unique_ptr<CDXDAccess> access_;
  std::vector<std::unique_ptr<CConstraintsArray>> arrays_;
  std::vector<std::unique_ptr<CConstraintsArray>> forcedArrays_;
  CCstFeaturesInfo featureStates_;
};

// A handler over the description's rules bound to `manager`; null without a description or manager.
CCstHandler* CreateCstHandler(CDeviceDescription_PlugIn* description, CDeviceModelMgr* manager);

// For model code without a handler: appends the options the macro target text `macro` ("@Name")
// gives over `feature`. False when the text is no macro, the macro cannot be found or evaluated,
// or there is no description or manager.
bool EvaluateCstMacro(CDeviceDescription_PlugIn* description, CDeviceModelMgr* manager, const std::string& macro,
                      const std::string& feature, std::vector<std::string>& options);

}  // namespace Qvpf
