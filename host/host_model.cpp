#include "host/host_model.h"

#include <stdexcept>

namespace qvhost {

using qv::coredriver::CoreDriver;

PrinterModel::PrinterModel(const std::string& name, DWORD access, std::unique_ptr<Qvpf::CDeviceModelMgr> manager)
    : printer_(name, access) {
  try {
    core_ = CoreDriver::ForPrinter(Wide(name));
  } catch (const std::invalid_argument& e) {
    throw CommandError{e.what(), 2};
  }
  // Setting the hook makes the core build its default DEVMODE through the requests; the stored
  // DEVMODE (or, before one is stored, that default) is then merged into it as the core merges every
  // DEVMODE it is handed: its private part comes over (or the default one when it has none of this
  // driver) and a fresh part gets its locale and pre-configured settings pushed into the core.
  hookHelper_.reset(core_->CreateHelper());
  handler_ = std::make_unique<CDevmodeHandler>(printer_.get(), CDevmodeHandler::kUserInterface);
  hookRemover_.core = core_.get();
  core_->SetDevModeHook(
      [this](DWORD mode, OEMDMPARAM* param) {
        return Qvpf::AnswerDevModeRequestAsUserInterface(*handler_, mode, param, hookHelper_.get());
      },
      printer_.get());
  std::vector<BYTE> stored = StoredDevmode(printer_.get());
  if (stored.empty()) stored = core_->CurrentDevmode();
  if (auto merged = core_->MergeDevmode(stored)) core_->SetCurrentDevmode(std::move(*merged));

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

}  // namespace qvhost
