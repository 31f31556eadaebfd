// IDataMgr: the data manager of one plug-in object as the constraint engine and the conflict messages
// reach it. The user-interface plug-in's CDataMgr implements it over the device model manager, the
// constraint handler, the layout handler and the resource handler of its plug-in object; tests and
// qvhost give their own small implementation. A message keeps the pointer for the length of one
// operation or one message and never deletes it.
//
// Declared here, below the user-interface plug-in, so that the framework calls upward only through
// this interface.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class CDeviceModelMgr;
class CWhyCstInfo;
class CFinalSolutionsInfo;

class IDataMgr {
 public:
  virtual ~IDataMgr() = default;

  // The device model manager the data manager works on; never null once it is set up.
  virtual CDeviceModelMgr* GetModelMgr() = 0;
  // The manager's GetCurrentOption: S_OK with the current option or value text; E_FAIL and an empty
  // text when the model has no such feature.
  virtual HRESULT GetValue(const std::string& feature, std::string& value) = 0;
  // The manager's GetCurrentOptionW: the current option or free-text value as wide text.
  virtual HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& value) = 0;
  // Display texts (several variants may be separated by carriage returns); a failure leaves the text
  // empty.
  virtual bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) = 0;
  virtual bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) = 0;
  // The values of a feature's keyword ("*Bitmap:" from the data manager's own table); an empty list
  // when the keyword is absent.
  virtual HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                                    std::vector<std::string>& values) = 0;
  // A device-level value of the description ("*MaxCommonForm:", "*MaxLocalForm:").
  virtual HRESULT GetGlobalKeyword(const std::string& keyword, std::string& value) = 0;
  virtual HANDLE GetPrinterHandle() = 0;
  // The resource library of a kind ("String": the description's "*DefaultStringDLL:").
  virtual HRESULT GetResourceDllName(const std::u16string& kind, std::u16string& name) = 0;
  // A string of the named library; a missing library or id gives false and an empty text.
  virtual bool LoadStringFromDlls(const std::u16string& libraries, UINT id, std::u16string& text) = 0;
  // The option names a constraint macro gives ("@CM_NoConstraintMessageFeatures").
  virtual HRESULT EvaluateMacro(const std::string& macro, const std::string& feature,
                                std::vector<std::string>& options) = 0;
  // Why an option is constrained, and the final solutions of choosing it with the locks checked.
  virtual HRESULT WhyConstrained(const std::string& feature, const std::string& option, CWhyCstInfo& info) = 0;
  virtual HRESULT ResolveAndCheckLocks(const std::string& feature, const std::string& option,
                                       CFinalSolutionsInfo& info) = 0;
};

}  // namespace Qvpf
