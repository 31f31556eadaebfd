#include "host/host_model.h"

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>

#include "framework/description/model/device_model_plug_in.h"
#include "framework/description/model/feature.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "host/command_registry.h"
#include "platform/coredriver/core_sheets.h"
#include "platform/coredriver/ui_plugin_host.h"

namespace qvhost {

using qv::coredriver::CoreDriver;

std::unique_ptr<qv::SettingsLock> LockSettingsForChange() {
  try {
    return std::make_unique<qv::SettingsLock>();
  } catch (const std::system_error& e) {
    throw CommandError{std::string("the settings cannot be locked for a change: ") + e.what(), 1};
  }
}

namespace {

std::unique_ptr<qv::SettingsLock> WriterLock(DWORD access) {
  return access == PRINTER_ALL_ACCESS ? LockSettingsForChange() : nullptr;
}

}  // namespace

// `stored` (the public fields and the core's part, `areaAt` bytes) followed by the plug-ins' area of
// `made`, when the core takes the result as its DEVMODE; false and `stored` unchanged otherwise.
bool PrinterModel::AddDefaultPart(std::vector<BYTE>& stored, const std::vector<BYTE>& made, std::size_t areaAt) {
  if (stored.size() < sizeof(DEVMODEW) || made.size() < areaAt) return false;
  const auto* madeHeader = reinterpret_cast<const DEVMODEW*>(made.data());
  const auto* storedHeader = reinterpret_cast<const DEVMODEW*>(stored.data());
  if (storedHeader->dmSize != madeHeader->dmSize ||
      std::size_t{storedHeader->dmSize} + storedHeader->dmDriverExtra != stored.size())
    return false;
  std::vector<BYTE> joined(stored);
  joined.insert(joined.end(), made.begin() + static_cast<std::ptrdiff_t>(areaAt), made.end());
  reinterpret_cast<DEVMODEW*>(joined.data())->dmDriverExtra = madeHeader->dmDriverExtra;
  if (!core_->SetCurrentDevmode(joined)) return false;
  stored = std::move(joined);
  return true;
}

PrinterModel::PrinterModel(const std::string& name, DWORD access, std::unique_ptr<Qvpf::CDeviceModelMgr> manager,
                           const std::vector<BYTE>* devmode, const std::string& devmodeName)
    : settingsLock_(WriterLock(access)), printer_(name, access) {
  try {
    core_ = CoreDriver::ForPrinter(Wide(name));
  } catch (const std::invalid_argument& e) {
    throw CommandError{e.what(), 2};
  }
  // Setting the hook makes the core build its default DEVMODE through the requests; the stored
  // DEVMODE (or, before one is stored, that default) is then merged into it as the core merges every
  // DEVMODE it is handed: its private part comes over (or the default one when it has none of this
  // driver) and a fresh part gets its locale and pre-configured settings pushed into the core.
  // The requests go to the driver's UI plug-in when the core loads one; a driver without one (or
  // whose plug-in does not load) has them answered by the framework as the plug-in answers them.
  hookRemover_.core = core_.get();
  const bool pluginHooked = core_->LoadUiPlugin(printer_.get(), false) && core_->UiPlugin() &&
                            core_->UiPlugin()->TakesDevmodeWork();
  if (!pluginHooked) {
    hookHelper_.reset(core_->CreateHelper());
    handler_ = std::make_unique<CDevmodeHandler>(printer_.get(), CDevmodeHandler::kUserInterface);
    core_->SetDevModeHook(
        [this](DWORD mode, OEMDMPARAM* param) {
          return Qvpf::AnswerDevModeRequestAsUserInterface(*handler_, mode, param, hookHelper_.get());
        },
        printer_.get());
  }
  if (devmode) {
    // An application's DEVMODE, merged as the core merges the one it is handed.
    auto merged = core_->MergeDevmode(*devmode);
    if (!merged) throw CommandError{devmodeName + " does not hold a whole DEVMODE", 2};
    core_->SetCurrentDevmode(std::move(*merged));
  } else {
    // The DEVMODE an application gets by default: the user's own (printing preferences keep it) or
    // the printer's.
    std::vector<BYTE> stored = qv::coredriver::ApplicationDefaultDevmode(printer_.get());
    usersOwn_ = !StoredUserDevmode(printer_.get()).empty();
    const std::vector<BYTE> made = core_->CurrentDevmode();
    if (stored.empty()) stored = made;
    const DWORD hostKind =
        core_->Kind() == qv::spooler::CoreKind::Unidrv ? Qvpf::kCoreDriverKindUnidrv : Qvpf::kCoreDriverKindPScript;
    const std::span<const BYTE> madePart = Qvpf::GetPrivateDevmodeBlock(std::span<const BYTE>(made), hostKind);
    const std::span<const BYTE> storedPart = Qvpf::GetPrivateDevmodeBlock(std::span<const BYTE>(stored), hostKind);
    const std::size_t areaAt = madePart.empty() ? 0 : static_cast<std::size_t>(madePart.data() - made.data());
    if (!madePart.empty() && storedPart.empty() && stored.size() == areaAt && AddDefaultPart(stored, made, areaAt)) {
      // The core's DEVMODE alone, as an older qvhost stored it: the plug-ins' default part is added
      // after it. A merge would take the part for a new one and push the administrator's defaults
      // (the duplex) over the core settings stored here.
    } else if (auto merged = core_->MergeDevmode(stored)) {
      core_->SetCurrentDevmode(std::move(*merged));
    }
  }
  struct Release {
    void operator()(IPrintCoreHelper* helper) const { helper->Release(); }
  };


  std::unique_ptr<IPrintCoreHelper, Release> helper(core_->CreateHelper());
  try {
    opened_ =
        Qvpf::COpenedPrinter::Open(printer_.get(), helper.get(), core_->MutableCurrentDevmode(), 1, std::move(manager));
  } catch (const Qvpf::COpenedPrinter::Error& e) {
    switch (e.GetFailure()) {
      case Qvpf::COpenedPrinter::Failure::kNoDescriptionFile:
        throw CommandError{"printer \"" + name + "\" has no device description file", 2};
      case Qvpf::COpenedPrinter::Failure::kBrokenDescription:
        throw CommandError{std::string("description of \"") + name + "\": " + e.what(), 2};
      case Qvpf::COpenedPrinter::Failure::kNoDescription:
        throw CommandError{"printer \"" + name + "\" has no device description", 2};
      case Qvpf::COpenedPrinter::Failure::kNoCoreHelper:
        throw CommandError{"the core driver of \"" + name + "\": " + e.what()};
      case Qvpf::COpenedPrinter::Failure::kNotInitialised: break;
    }
    throw CommandError{"the device model of \"" + name + "\" did not initialise"};
  }
}

Qvpf::CPrinterDriverSettings* PlugInSettings(Qvpf::CDeviceModelMgr& manager) {
  auto* plugIn = dynamic_cast<Qvpf::CDeviceModel_PlugIn*>(manager.Models().GetModel(Qvpf::kPlugInModelId));
  return plugIn ? plugIn->Settings() : nullptr;
}

std::vector<std::string> MissingFeatureNotes(Qvpf::CDeviceModelMgr& manager) {
  std::vector<std::string> notes;
  if (Qvpf::CPrinterDriverSettings* settings = PlugInSettings(manager))
    for (const std::string& feature : settings->SettingsOfMissingFeatures()) {
      const bool held = settings->IsSettingHeld(feature);
      notes.push_back("note: " + Field(Qvpf::CPrinterDriverSettings::UnusedSettingText(feature, held)));
    }
  return notes;
}

int PlugInStoreOf(Qvpf::CDeviceModelMgr& manager, const std::string& feature) {
  auto* object = dynamic_cast<Qvpf::CFeature_PlugIn*>(manager.FindFeature(feature));
  Qvpf::CPrinterDriverSettings* settings = PlugInSettings(manager);
  if (!object || object->IsMapped() || !settings) return -1;
  return settings->FindStoreOf(feature.c_str());
}

void SetOptionPairs(Qvpf::CDeviceModelMgr& manager, const std::vector<std::string>& pairs) {
  for (const auto& pair : pairs) {
    const auto equals = pair.find('=');
    if (equals == std::string::npos || equals == 0)
      throw qvhost::CommandError{"expected FEATURE=OPTION, got \"" + qvhost::Field(pair) + "\"", 2};
    const std::string feature = pair.substr(0, equals);
    const std::string option = pair.substr(equals + 1);
    std::string current;
    if (manager.SetCurrentOption(feature, option) != S_OK)
      throw qvhost::CommandError{"the device model did not take " + qvhost::Field(pair), 2};
    if (manager.GetCurrentOption(feature, current) != S_OK || current != option)
      throw qvhost::CommandError{qvhost::Field(pair) + " reads back as \"" + qvhost::Field(current) + "\"", 2};
  }
}

}  // namespace qvhost
