#include "host/host_model.h"

#include <optional>
#include <span>
#include <stdexcept>

#include "framework/description/support/core_driver_kind.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "framework/settings/stores/private_devmode_part.h"

namespace qvhost {

using qv::coredriver::CoreDriver;

PrinterModel::PrinterModel(const std::string& name, DWORD access, std::unique_ptr<Qvpf::CDeviceModelMgr> manager,
                           bool pluginPart)
    : printer_(name, access) {
  try {
    core_ = CoreDriver::ForPrinter(Wide(name));
  } catch (const std::invalid_argument& e) {
    throw CommandError{e.what(), 2};
  }
  struct Release {
    void operator()(IPrintCoreHelper* helper) const { helper->Release(); }
  };
  std::vector<BYTE> stored = StoredDevmode(printer_.get());
  if (pluginPart) {
    // The requests go to the framework's DEVMODE handler as the settings plug-in's would; the hook
    // is removed again once the DEVMODE is made.
    CDevmodeHandler handler(printer_.get(), CDevmodeHandler::kUserInterface);
    std::unique_ptr<IPrintCoreHelper, Release> hookHelper(core_->CreateHelper());
    core_->SetDevModeHook(
        [&handler, &hookHelper](DWORD mode, OEMDMPARAM* param) {
          return Qvpf::AnswerDevModeRequestAsUserInterface(handler, mode, param, hookHelper.get());
        },
        printer_.get());
    // A stored DEVMODE of the size the requests make, with the plug-ins' part in it, is taken as
    // it is (merging would also bring its public fields in step with the settings); any other is
    // merged, or replaced by the default when it is no whole DEVMODE.
    std::vector<BYTE> made = core_->DefaultDevmode();
    const DWORD hostKind =
        core_->Kind() == qv::spooler::CoreKind::Unidrv ? Qvpf::kCoreDriverKindUnidrv : Qvpf::kCoreDriverKindPScript;
    if (stored.size() != made.size() || Qvpf::GetPrivateDevmodeBlock(std::span<const BYTE>(stored), hostKind).empty()) {
      std::optional<std::vector<BYTE>> merged;
      if (!stored.empty()) merged = core_->MergeDevmode(stored);
      stored = merged ? std::move(*merged) : std::move(made);
    }
    core_->SetDevModeHook(nullptr);
  }
  if (stored.empty() || !core_->SetCurrentDevmode(std::move(stored))) core_->SetCurrentDevmode(core_->DefaultDevmode());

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

}  // namespace qvhost
