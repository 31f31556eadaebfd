// One printer's device model for the commands that show and change settings.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/model/opened_printer.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "framework/settings/stores/printer_driver_settings.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"
#include "platform/machine/settings_lock.h"
#include "platform/spooler/core_kind.h"

namespace qvhost {

// Whether a save with store kind `kind` writes the values of setting store `store` somewhere
// (printer data, the per-user registry or copy, the saved-settings entry or the doc-property file).
inline bool StoreKindSaves(int kind, int store) {
  const int medium = Qvpf::CPrinterDriverSettings::SaveMedium(kind, store);
  return medium == 0 || medium == 1 || medium == 2 || medium == 4 || medium == 6;
}

// The store kinds (of 0 to 10) that save setting store `store`, as "1, 2, 7".
inline std::string StoreKindsThatSave(int store) {
  std::string kinds;
  for (int kind = 0; kind < Qvpf::CPrinterDriverSettings::kStoreKindCount; ++kind)
    if (StoreKindSaves(kind, store)) kinds += (kinds.empty() ? "" : ", ") + std::to_string(kind);
  return kinds;
}

// The settings of the plug-in's model of `manager`; null without one.
Qvpf::CPrinterDriverSettings* PlugInSettings(Qvpf::CDeviceModelMgr& manager);
// One "note: ..." line for each saved setting of a feature the description no longer has (renamed
// or removed after the printer was installed): the job and the sheets go without it, so the user is
// told which one, once for each command that loads the settings.
std::vector<std::string> MissingFeatureNotes(Qvpf::CDeviceModelMgr& manager);
// The setting store that keeps a description feature's value; -1 when none does (the feature stands
// for a core-driver feature, or the core driver or the public DEVMODE keeps it under its own name).
int PlugInStoreOf(Qvpf::CDeviceModelMgr& manager, const std::string& feature);

// The machine's settings lock, held across one read-modify-write of stored settings; a lock that
// cannot be taken is a CommandError (a change made without it could be lost).
std::unique_ptr<qv::SettingsLock> LockSettingsForChange();

// Sets each "FEATURE=OPTION" of `pairs` in the model, in memory; a command error (status 2) for a
// pair without a feature, one the model refuses, or one that reads back otherwise.
void SetOptionPairs(Qvpf::CDeviceModelMgr& manager, const std::vector<std::string>& pairs);

// One printer's device model: its core driver working on the printer's default DEVMODE, opened
// over the core's current DEVMODE, so that every model writes into the one buffer that `Save` stores.
// The core's DevMode requests are answered by the framework as the settings plug-in answers them, so
// the DEVMODE carries the plug-in's private part: the core builds its default through them and
// merges the stored DEVMODE through them, as it does for the plug-in.
class PrinterModel {
 public:
  // `manager` is the device model manager to open (a plain one when null). A stored DEVMODE that is
  // the core's alone, without the plug-ins' part, gets the default part added instead of a merge.
  // With `devmode` (an application's DEVMODE), that is merged in place of the stored one; one that
  // is not a whole DEVMODE is refused with an error naming `devmodeName`.
  PrinterModel(const std::string& name, DWORD access, std::unique_ptr<Qvpf::CDeviceModelMgr> manager = nullptr,
               const std::vector<BYTE>* devmode = nullptr, const std::string& devmodeName = {});
  PrinterModel(const PrinterModel&) = delete;
  PrinterModel& operator=(const PrinterModel&) = delete;

  Qvpf::CDeviceModelMgr& Manager() { return opened_->Manager(); }
  HANDLE Handle() const { return printer_.get(); }
  std::string CoreName() const { return qv::Utf16ToUtf8(qv::spooler::CoreKindName(core_->Kind())); }

  // The DEVMODE the models work on (public part and driver-extra part).
  const std::vector<BYTE>& Devmode() { return core_->MutableCurrentDevmode(); }

  // Where Save stores the DEVMODE, for a person to read.
  const char* SavedAs() const { return usersOwn_ ? "the user's own default" : "the printer's default"; }
  // Stores the DEVMODE the models worked on where it came from: as the user's own default when the
  // user has one, else as the printer's default.
  void Save(const std::string& name) {
    PRINTER_INFO_8W info{};
    info.pDevMode = reinterpret_cast<DEVMODEW*>(core_->MutableCurrentDevmode().data());
    if (!SetPrinterW(printer_.get(), usersOwn_ ? 9 : 8, reinterpret_cast<LPBYTE>(&info), 0))
      qvhost::FailWithError("saving the default DEVMODE of \"" + name + "\"", GetLastError());
  }

 private:
  bool AddDefaultPart(std::vector<BYTE>& stored, const std::vector<BYTE>& made, std::size_t areaAt);

  // A writer's (full access) hold on the settings lock, taken before the DEVMODE and the stores are
  // read and kept until the model goes, so that a change saved by another process in between is not
  // overwritten; a reader takes none.
  std::unique_ptr<qv::SettingsLock> settingsLock_;
  qvhost::Printer printer_;
  bool usersOwn_ = false;
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  // The helper and the handler that answer the core's DevMode requests; the hook is taken off the
  // core before they go, also when the constructor throws.
  struct ReleaseHelper {
    void operator()(IPrintCoreHelper* helper) const { helper->Release(); }
  };
  std::unique_ptr<IPrintCoreHelper, ReleaseHelper> hookHelper_;
  std::unique_ptr<CDevmodeHandler> handler_;
  struct HookRemover {
    qv::coredriver::CoreDriver* core = nullptr;
    ~HookRemover() {
      if (core) {
        core->SetDevModeHook(nullptr);
        core->UnloadUiPlugin();
      }
    }
  } hookRemover_;
  // Declared after the core, so that the model goes first.
  std::unique_ptr<Qvpf::COpenedPrinter> opened_;
};

// The pairs set in the printer's model as the settings pages set them, over its stored settings: a
// change a constraint rule touches is carried out by the rule, printing what the rules do as `model
// set` prints it ("rules: ...", their message boxes, "also changed: F=O (was OLD)"); a change no rule
// touches, or one whose rule only asks to confirm the choice itself (the command line asked for it),
// as SetOptionPairs sets it, and an option already current is left as it is. A change the
// rules refuse is an error ending in "; NOTHING_DONE", and so is one whose rules move a setting for
// which `whyNotCarried` answers a reason, or a pair that a later change's rules moved back.
void SetOptionPairsThroughRules(PrinterModel& model, const std::vector<std::string>& pairs,
                                const std::function<std::string(const std::string& feature)>& whyNotCarried,
                                const std::string& nothingDone);

}  // namespace qvhost
