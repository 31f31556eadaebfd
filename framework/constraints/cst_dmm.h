// CCstDMM: the constraint engine's view of one device model. Reads see the engine's tentative
// overlay (feature -> option, ordered byte-wise by feature name) before the model; only the overlay
// is ever written, so checking a change never touches the model. Every model access of the engine
// goes through this class. Results are the manager's codes: S_OK (0) is success.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class CDeviceModelMgr;
class CMacroSwitchMap;

class CCstDMM {
 public:
  explicit CCstDMM(CDeviceModelMgr* manager) : manager_(manager) {}
  CCstDMM(const CCstDMM&) = delete;
  CCstDMM& operator=(const CCstDMM&) = delete;
  virtual ~CCstDMM() = default;

  // True, except for "PageOrder", which a model may lack: then it is available only when listed.
  virtual bool IsFeatureAvailable(const std::string& feature);
  virtual HRESULT GetFeatureNames(std::vector<std::string>& names);
  virtual HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& names, int filter);
  virtual HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& names, int filter);
  virtual HRESULT GetDeviceAttributeText(const std::string& keyword, std::string& text);
  virtual HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& keyword,
                                            std::vector<std::string>& values);
  virtual HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                           const std::string& keyword, std::vector<std::string>& values);
  // The tentative option first (as UTF-16, E_FAIL when it is not valid UTF-8), else the model's.
  virtual HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option);
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option);
  // The model's option, the overlay ignored.
  virtual HRESULT GetCommittedOption(const std::string& feature, std::string& option);
  // Narrowed as UTF-8 like every other wide text of the model; E_FAIL (overlay unchanged) when the
  // text is not valid UTF-16.
  virtual HRESULT SetTentativeOptionW(const std::string& feature, const std::u16string& option);
  virtual HRESULT SetTentativeOptionInt(const std::string& feature, int value);
  virtual HRESULT SetTentativeOption(const std::string& feature, const std::string& option);
  virtual void EraseTentativeOption(const std::string& feature) { overlay_.erase(feature); }
  virtual void ClearTentativeOptions() { overlay_.clear(); }
  virtual const std::map<std::string, std::string>& GetTentativeOptions() const { return overlay_; }
  virtual CDeviceModelMgr* GetDeviceModelMgr() { return manager_; }
  // Binds another model and empties the overlay.
  virtual void BindDeviceModel(CDeviceModelMgr* manager);
  virtual void SetMacroSwitchMap(CMacroSwitchMap* map) { switchMap_ = map; }
  virtual CMacroSwitchMap* GetMacroSwitchMap() { return switchMap_; }

  // The lock check of a customised driver asks these.
  virtual bool IsCustomizedDriver();
  // The customisation locks the feature ("*CustomizeFlag:" NotChange).
  virtual bool IsNotChangeFeature(const std::string& feature);

 private:
  CDeviceModelMgr* manager_;
  std::map<std::string, std::string> overlay_;
  CMacroSwitchMap* switchMap_ = nullptr;
};

}  // namespace Qvpf
