// The constraint handler's interface, with the levels it answers, apart from the engine: the device
// model manager makes, keeps and asks its handler through this header alone, since the engine's own
// headers (cst_handler.h and the rules, targets and model view behind it) include the manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"

class CDeviceDescription_PlugIn;

namespace Qvpf {

class CConstraintAction;
class CCstDMM;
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

// The handler a device model manager keeps: bound to that manager's model view, and rebound when
// it moves to another manager.
class ICstModelHandler : public ICstHandler {
 public:
  virtual void BindDeviceModel(CDeviceModelMgr* manager) = 0;
};

// The manager's handler over the description's rules (CreateCstHandler, cst_handler.h); null without
// a description or manager, or when the rules cannot be read.
std::unique_ptr<ICstModelHandler> MakeCstModelHandler(CDeviceDescription_PlugIn* description,
                                                      CDeviceModelMgr* manager);
// The print-time derivation of the output bin over `inner` (CCstHandler_OutputBin,
// cst_handler_output_bin.h).
std::unique_ptr<ICstHandler> CreateOutputBinHandler(ICstHandler* inner, CDeviceModelMgr* manager);

// For model code without a handler: appends the options the macro target text `macro` ("@Name")
// gives over `feature`. False when the text is no macro, the macro cannot be found or evaluated,
// or there is no description or manager.
bool EvaluateCstMacro(CDeviceDescription_PlugIn* description, CDeviceModelMgr* manager, const std::string& macro,
                      const std::string& feature, std::vector<std::string>& options);

}  // namespace Qvpf
