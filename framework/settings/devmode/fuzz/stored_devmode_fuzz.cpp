// libFuzzer target: a user's stored DEVMODE as the document sheet reads it. The core driver merges
// the stored bytes into its default (as it does when printing preferences open) and the setting
// stores read every feature of the merged DEVMODE through the private part it locates. Whatever the
// stored sizes, offset words and part header say, nothing may be read outside the buffers (each held
// in a vector of exactly its size).
//
// Input: byte 0 chooses the core driver (bit 0) and whether the stores also read the unmerged bytes
// (bit 1); the rest is the stored DEVMODE.
//
// Once per process the sample printer is installed on both cores in a scratch machine root; the
// sample driver folder is found from the fuzzer's own path (the build tree's samples/driver).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/settings/stores/preservation.h"
#include "framework/settings/stores/printer_driver_settings.h"
#include "platform/base/byte_order.h"
#include "platform/coredriver/core_driver.h"
#include "platform/machine/machine.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;
using qv::coredriver::CoreDriver;
using qv::spooler::CoreKind;

struct Printer {
  HANDLE handle = nullptr;
  std::shared_ptr<CoreDriver> core;
  std::unique_ptr<Qvpf::CPrinterDriverSettings> settings;
  std::vector<std::string> features;
  DWORD host = 0;
};

Printer g_printers[2];

void Install(Printer& printer, const fs::path& driver, const std::u16string& name, CoreKind kind, DWORD host) {
  if (qv::spooler::InstallPrinter({name, u"", driver, kind}) != ERROR_SUCCESS) return;
  if (!OpenPrinterW(name.c_str(), &printer.handle, nullptr)) return;
  printer.core = CoreDriver::ForPrinter(name);
  printer.host = host;
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer.handle);
  if (!description) return;
  printer.settings = std::make_unique<Qvpf::CPrinterDriverSettings>(description, printer.handle, std::span<BYTE>());
  if (Qvpf::CPreservation* store = printer.settings->GetStore(Qvpf::CPrinterDriverSettings::kDevmodeStore))
    for (const auto& [feature, value] : store->FeatureValues()) printer.features.push_back(feature);
}

// Every DEVMODE feature read from `devmode` as the sheet's model reads it.
void ReadAll(Printer& printer, const Bytes& devmode) {
  Qvpf::SetCoreDriverKindFlag(printer.host);
  for (const std::string& feature : printer.features) {
    LPCSTR text = nullptr;
    printer.settings->GetOption(reinterpret_cast<const DEVMODEW*>(devmode.data()), static_cast<DWORD>(devmode.size()),
                                feature.c_str(), &text);
  }
}

}  // namespace

// The sample printer on both cores of the current machine, from the driver folder `driver`.
void InstallStoredDevmodePrinters(const fs::path& driver) {
  Install(g_printers[0], driver, u"Fuzz Unidrv", CoreKind::Unidrv, Qvpf::kCoreDriverKindUnidrv);
  Install(g_printers[1], driver, u"Fuzz PS", CoreKind::PostScript, Qvpf::kCoreDriverKindPScript);
}

// Whether both printers have their stores (the description loaded).
bool StoredDevmodePrintersReady() {
  return g_printers[0].settings && g_printers[1].settings && !g_printers[0].features.empty();
}

// What a bounded run in a test leaves behind: the printers and their stores go before the machine.
void ReleaseStoredDevmodePrinters() {
  for (Printer& printer : g_printers) {
    printer.settings.reset();
    printer.core.reset();
    if (printer.handle) ClosePrinter(printer.handle);
    printer = Printer{};
  }
  Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnknown);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const auto root = fs::temp_directory_path() / "qv_stored_devmode_fuzz";
  fs::remove_all(root);
  fs::create_directories(root);
  qv::Machine::Open(root);
  fs::path driver;
  if (*argc > 0) {
    for (fs::path dir = fs::absolute((*argv)[0]).parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (fs::exists(dir / "samples" / "driver" / "qvsample.dxd")) {
        driver = dir / "samples" / "driver";
        break;
      }
      if (dir == dir.parent_path()) break;
    }
  }
  if (!driver.empty()) InstallStoredDevmodePrinters(driver);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Printer& printer = g_printers[data[0] & 1];
  if (!printer.core || !printer.settings) return 0;
  printer.core->ClearCalls();
  const Bytes stored(data + 1, data + size);
  if (data[0] & 2) ReadAll(printer, stored);
  if (auto merged = printer.core->MergeDevmode(stored)) ReadAll(printer, *merged);
  return 0;
}
