// The stand-in of one core driver (Unidrv or PScript5) loaded for one printer: its description from
// the printer's GPD or PPD, the DEVMODE it currently works on, and the helper objects it hands to
// the plug-ins. Tests can read every helper call back and make calls fail.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/coredriver/core_description.h"
#include "platform/coredriver/core_devmode.h"
#include "platform/coredriver/core_helper.h"
#include "platform/coredriver/core_ui.h"
#include "platform/coredriver/oem_dm_param.h"
#include "platform/coredriver/ui_plugin_host.h"

namespace qv::coredriver {


// The cores' configuration files ("PS5UI.DLL", "UNIDRVUI.DLL") have no file: the kernel answers a
// version block of the core's own for each name (version_info.h) once a core is loaded, which
// registers them; once per process.
void RegisterCoreVersionBlocks();

class CoreDriver : public std::enable_shared_from_this<CoreDriver> {
 public:
  // Loads the core for an installed printer from its driver's data file (the GPD or PPD).
  // Throws std::invalid_argument naming the printer or file when that fails.
  static std::shared_ptr<CoreDriver> ForPrinter(std::u16string_view printerName);
  static std::shared_ptr<CoreDriver> FromDescription(CoreDescription description, std::u16string deviceName);
  ~CoreDriver();

  const CoreDescription& Description() const { return description_; }
  CoreKind Kind() const { return description_.kind; }

  // Size of the plug-in area the core reserves after its own private part.
  void SetPluginSize(WORD size);
  // The plug-in's DevMode entry, as the core calls it when it builds, converts and merges a
  // DEVMODE (the UI plug-in fills it; qvhost and the tests set it). Setting one rebuilds the
  // current DEVMODE through it; a null hook goes back to the plain plug-in area of SetPluginSize.
  using DevModeHook = std::function<HRESULT(DWORD mode, OEMDMPARAM* param)>;
  void SetDevModeHook(DevModeHook hook, HANDLE printer = nullptr, HANDLE module = nullptr);
  // Loads the printer's user-interface plug-in as the core does (ui_plugin_host.h), keeps it for the
  // core's life and, when it takes DEVMODE work, makes its DevMode the hook (with the open `printer`,
  // which must stay open, and the plug-in's module; with `setHook` false the caller sets a hook of
  // its own). False, and nothing changed, when the driver has no plug-in or it cannot be loaded;
  // UiPluginLog tells why. Once; later calls keep the first plug-in.
  bool LoadUiPlugin(HANDLE printer, bool userInterface, bool setHook = true);
  // Takes the plug-in's hook off and releases the plug-in. The plug-in holds the core's helper, which
  // holds the core: whoever loaded the plug-in unloads it when done with the core.
  void UnloadUiPlugin();
  UiPluginHost* UiPlugin() const { return uiPlugin_.get(); }
  const std::vector<std::string>& UiPluginLog() const { return uiPluginLog_; }
  // The printer's default DEVMODE. With a hook: OEMDM_SIZE gives the plug-in area's size (a
  // failure or more than 0x8000 bytes gives none), OEMDM_DEFAULT fills it (pPublicDMIn the core's
  // DEVMODE without the area, pPublicDMOut the whole one); a refused default leaves it zero.
  // Without a hook the area is SetPluginSize's, zero-filled.
  std::vector<BYTE> DefaultDevmode() const;
  // The DEVMODE the core makes of an application's `input`: the defaults above with the input's
  // public fields that its dmFields names (the union of both dmFields), the input's own core
  // settings when its driver extra starts with this core's valid private part, and with a hook:
  // OEMDM_CONVERT when the input carries a plug-in area after that part (pOEMDMIn points there,
  // the input DEVMODE's sizes bound it), then OEMDM_MERGE; a refused merge keeps the default area.
  // nullopt when `input` is not a whole DEVMODE.
  std::optional<std::vector<BYTE>> MergeDevmode(std::span<const BYTE> input) const;
  // The DEVMODE the core works on when a helper call names none. Starts as the default.
  const std::vector<BYTE>& CurrentDevmode() const { return current_; }
  // False (and nothing changed) unless `devmode` is a DEVMODE of this core.
  bool SetCurrentDevmode(std::vector<BYTE> devmode);

  // A new helper object (one reference): IPrintCoreHelperUni on Unidrv, IPrintCoreHelperPS on PScript5.
  IPrintCoreHelper* CreateHelper();

  // A new user-interface helper (one reference) for an open sheet. Its SetOptions records each call
  // and answers what AnswerCoreUiSetOptions set; it does not change the core's settings.
  IPrintCoreUI2* CreateCoreUI();
  // This core's kind and helper makers, as it hands them to a plug-in it loads (the makers are valid while the core lives).
  CoreOffer Offer();
  // One IPrintCoreUI2::SetOptions call: the UI object, the flags and exactly the `size` bytes the
  // caller said its buffer held.
  struct CoreUiSetOptionsCall {
    const void* uiObject = nullptr;
    DWORD flags = 0;
    std::vector<BYTE> bytes;
  };
  std::vector<CoreUiSetOptionsCall> CoreUiSetOptionsCalls() const;
  // What a well-formed SetOptions of the core UI answers from now on (S_OK and
  // SETOPTIONS_RESULT_NO_CONFLICT until set).
  void AnswerCoreUiSetOptions(HRESULT hr, DWORD result);
  HRESULT CoreUiSetOptionsAnswer(DWORD* result) const;
  void RecordCoreUiSetOptions(CoreUiSetOptionsCall call);

  // Every helper call as one line, e.g. "SetOptions resolve=1 PaperSize=A4".
  std::vector<std::string> Calls() const;
  void ClearCalls();
  // SetOptions that includes this pair fails with E_FAIL and changes nothing.
  void RefuseOption(const std::string& feature, const std::string& option);
  // Every later call of `method` ("GetOption", "SetOptions", ...) raises qv::AccessViolation, as if
  // the core had crashed inside.
  void CrashIn(const std::string& method);

  // Used by the helper objects.
  void Record(std::string call);
  bool IsRefused(const std::string& feature, const std::string& option) const;
  void MaybeCrash(const std::string& method) const;
  std::vector<BYTE>& MutableCurrentDevmode() { return current_; }
  std::map<std::u16string, std::u16string>& FontSubstitutions() { return fontSubstitutions_; }

 private:
  CoreDriver(CoreDescription description, std::u16string deviceName);
  CoreDescription description_;
  std::unique_ptr<UiPluginHost> uiPlugin_;  // outlives the hook that calls it
  std::vector<std::string> uiPluginLog_;
  std::u16string deviceName_;
  WORD pluginSize_ = 0;
  DevModeHook devModeHook_;
  HANDLE hookPrinter_ = nullptr;
  HANDLE hookModule_ = nullptr;
  std::vector<BYTE> current_;
  std::map<std::u16string, std::u16string> fontSubstitutions_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::set<std::pair<std::string, std::string>> refused_;
  std::set<std::string> crashing_;
  std::vector<CoreUiSetOptionsCall> coreUiSetOptions_;
  HRESULT coreUiAnswer_ = S_OK;
  DWORD coreUiResult_ = SETOPTIONS_RESULT_NO_CONFLICT;
};

}  // namespace qv::coredriver
