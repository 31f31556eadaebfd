// The core driver's side of a user-interface plug-in: how Unidrv and PScript5 load and call the
// plug-in that the driver's plug-in INI names (OEMConfigFile1).
//
// Loading, in this order, each step written to the log:
//   LoadLibraryExW by the INI's full path; DllGetClassObject(CLSID_OEMUI, IID_IClassFactory);
//   CreateInstance(IID_IPrintOemUI2); the factory released; GetInfo 5, and when it asks for the
//   helper family, PublishDriverInterface with a new helper of the core (IPrintCoreHelperUni or
//   IPrintCoreHelperPS); in a user-interface context, PublishDriverInterface with a new IPrintCoreUI2.
//   GetInfo 1 (signature) and GetInfo 3 (version) are asked before any DEVMODE work: a plug-in
//   without a signature or without a version gets no DevMode request.
// A plug-in once loaded stays loaded for the rest of the process (one reference is kept).
// A driver without a UI plug-in gives no host and the line "no UI plug-in"; a plug-in that cannot
// be loaded or made gives no host and a line with the step and its error. The core then works
// without one, as before.
//
// The spooler's printer events reach the plug-in's PrinterEvent through InstallPrinterEventSink.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/coredriver/oem_ui.h"
#include "platform/spooler/core_kind.h"

namespace qv::coredriver {

// What a core hands a plug-in it loads: its kind and makers of its helper objects (each new object
// carries one reference).
struct CoreOffer {
  qv::spooler::CoreKind kind = qv::spooler::CoreKind::Unidrv;
  std::function<IUnknown*()> createHelper;
  std::function<IUnknown*()> createCoreUI;
};

class UiPluginHost {
 public:
  // Loads the plug-in of the open `printer` (not owned; it must stay open while the host lives)
  // for `core`. `userInterface`: the call comes from a settings context (sheets, printing
  // preferences), where the core also offers IPrintCoreUI2. Null when there is none or it fails.
  static std::unique_ptr<UiPluginHost> Load(HANDLE printer, const CoreOffer& core, bool userInterface,
                                            std::vector<std::string>& log);
  ~UiPluginHost();
  UiPluginHost(const UiPluginHost&) = delete;
  UiPluginHost& operator=(const UiPluginHost&) = delete;

  IPrintOemUI2* Object() const { return object_; }
  HMODULE Module() const { return module_; }
  const std::u16string& Path() const { return path_; }
  // GetInfo answers at load: result and value of modes 1, 3 and 5.
  struct InfoAnswer {
    DWORD mode = 0;
    HRESULT hr = E_FAIL;
    DWORD value = 0;
    DWORD needed = 0;
    DWORD lastError = 0;
  };
  const std::vector<InfoAnswer>& InfoAnswers() const { return info_; }
  // True when GetInfo 1 answered a signature and GetInfo 3 a version: the core sends DevMode requests.
  bool TakesDevmodeWork() const { return signatureOk_; }
  // The interfaces offered through PublishDriverInterface and what the plug-in answered.
  struct Published {
    std::string interfaceName;
    HRESULT hr = E_FAIL;
  };
  const std::vector<Published>& PublishedInterfaces() const { return published_; }

 private:
  UiPluginHost() = default;

  HMODULE module_ = nullptr;
  std::u16string path_;
  IPrintOemUI2* object_ = nullptr;
  IUnknown* helper_ = nullptr;
  IUnknown* coreUI_ = nullptr;
  std::vector<InfoAnswer> info_;
  std::vector<Published> published_;
  bool signatureOk_ = false;
};

// Text of one HRESULT as the logs write it ("S_OK", "E_NOTIMPL", else 0x........).
std::string HresultText(HRESULT hr);

}  // namespace qv::coredriver
