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
#include <unordered_map>
#include <vector>

#include "framework/constraints/constraint.h"
#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_handler_interface.h"
#include "framework/constraints/cst_info.h"
#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/dxd_access.h"

namespace Qvpf {

class CDeviceModelMgr;

class CCstHandler : public ICstModelHandler {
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

  void BindDeviceModel(CDeviceModelMgr* manager) override;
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
  std::unordered_map<std::string, int> stateIndex_;
};

// A handler over the description's rules bound to `manager`; null without a description or manager.
CCstHandler* CreateCstHandler(CDeviceDescription_PlugIn* description, CDeviceModelMgr* manager);

}  // namespace Qvpf
