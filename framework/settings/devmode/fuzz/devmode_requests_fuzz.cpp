// libFuzzer target: DEVMODEs from applications, as the core drivers hand them to the DEVMODE handler.
// Converting and merging must stay inside the buffers (each held in a vector of exactly its size)
// whatever the public sizes and the private part's header say, on both core drivers.
//
// Input: byte 0 chooses the core driver and the paths; bytes 1-2 split the rest into an input and
// an output piece; byte 3 the feature-byte size of the handler without a description.
//
// Once per process the sample printer is installed on both cores in a scratch machine root; the
// sample driver folder is found from the fuzzer's own path (the build tree's samples/driver).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "framework/settings/devmode/devmode_handler.h"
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
  IPrintCoreHelper* helper = nullptr;
  std::unique_ptr<CDevmodeHandler> userInterface;
  std::unique_ptr<CDevmodeHandler> renderer;
};

Printer g_printers[2];
bool g_ready = false;

void Install(Printer& printer, const fs::path& driver, const std::u16string& name, CoreKind kind) {
  if (qv::spooler::InstallPrinter({name, u"", driver, kind}) != ERROR_SUCCESS) return;
  if (!OpenPrinterW(name.c_str(), &printer.handle, nullptr)) return;
  printer.core = CoreDriver::ForPrinter(name);
  printer.helper = printer.core->CreateHelper();
  printer.userInterface = std::make_unique<CDevmodeHandler>(printer.handle, CDevmodeHandler::kUserInterface);
  printer.renderer = std::make_unique<CDevmodeHandler>(printer.handle, CDevmodeHandler::kRenderer);
  Printer* self = &printer;
  printer.core->SetDevModeHook(
      [self](DWORD mode, OEMDMPARAM* param) {
        return Qvpf::AnswerDevModeRequestAsUserInterface(*self->userInterface, mode, param, self->helper);
      },
      printer.handle);
}

// The conversion and the merge steps straight on the pieces, with the input DEVMODE's sizes as they
// are (only its own buffer is readable) and the part pointer anywhere inside it.
void RequestsOnPieces(CDevmodeHandler& handler, Bytes& devmode, std::size_t inOffset, Bytes& out, bool merge) {
  const qv::DevmodeView view(devmode);
  if (!view.IsValid() || view.TotalSize() != devmode.size()) return;
  Bytes publicOut(sizeof(DEVMODEW), 0);
  std::memcpy(publicOut.data(), devmode.data(), std::min(publicOut.size(), devmode.size()));
  qv::StoreLE<WORD>(publicOut.data() + offsetof(DEVMODEW, dmSize), sizeof(DEVMODEW));
  qv::StoreLE<WORD>(publicOut.data() + offsetof(DEVMODEW, dmDriverExtra), 0);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = handler.Printer();
  param.pPublicDMIn = reinterpret_cast<PDEVMODEW>(devmode.data());
  param.pPublicDMOut = reinterpret_cast<PDEVMODEW>(publicOut.data());
  param.pOEMDMIn = devmode.data() + inOffset % devmode.size();
  param.pOEMDMOut = out.empty() ? nullptr : out.data();
  param.cbBufSize = static_cast<DWORD>(out.size());
  handler.ConvertDevmode(&param);
  if (merge) handler.ValidateAndMergeDevmode(&param);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const auto root = fs::temp_directory_path() / "qv_devmode_requests_fuzz";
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
  if (!driver.empty()) {
    Install(g_printers[0], driver, u"Fuzz Unidrv", CoreKind::Unidrv);
    Install(g_printers[1], driver, u"Fuzz PS", CoreKind::PostScript);
    g_ready = g_printers[0].core && g_printers[1].core;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const BYTE mode = data[0];
  const std::size_t split = qv::LoadLE<WORD>(data + 1);
  const DWORD featureBytes = data[3];
  const std::span<const BYTE> rest(data + 4, size - 4);
  const std::size_t first = std::min(split, rest.size());
  Bytes one(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(first));
  Bytes two(rest.begin() + static_cast<std::ptrdiff_t>(first), rest.end());
  const DWORD host = mode & 1 ? Qvpf::kCoreDriverKindPScript : Qvpf::kCoreDriverKindUnidrv;

  // Without a description: the conversion over byte ranges and through the request record.
  CDevmodeHandler bare(nullptr, CDevmodeHandler::kRenderer, host, [featureBytes] { return featureBytes; });
  Bytes out = two;
  bare.ConvertPart(one, out, nullptr, nullptr);
  Bytes in = one;
  Bytes target = two;
  RequestsOnPieces(bare, in, split, target, mode & 2);

  if (!g_ready) return 0;
  Printer& printer = g_printers[mode & 1];
  printer.core->ClearCalls();  // the core keeps every helper call for tests; nobody reads them here
  // The whole input as an application's DEVMODE, merged by the core: SIZE, DEFAULT, CONVERT, MERGE.
  Bytes application(rest.begin(), rest.end());
  if (auto merged = printer.core->MergeDevmode(application)) {
    if (mode & 4) {
      // The renderer's merge steps on the merged DEVMODE.
      const auto part = Qvpf::GetPrivateDevmodeBlock(std::span<BYTE>(*merged), host);
      OEMDMPARAM param{};
      param.cbSize = sizeof param;
      param.hPrinter = printer.handle;
      param.pPublicDMIn = reinterpret_cast<PDEVMODEW>(application.data());
      param.pPublicDMOut = reinterpret_cast<PDEVMODEW>(merged->data());
      param.pOEMDMOut = part.empty() ? nullptr : part.data();
      param.cbBufSize = static_cast<DWORD>(part.size());
      if (qv::DevmodeView(application).IsValid()) printer.renderer->ApplyDevmodeEmulation(&param);
      printer.renderer->SyncPublicDevmode(param.pPublicDMOut, part.empty() ? nullptr : part.data(), printer.helper);
    }
  }
  if (mode & 8) {
    Bytes piece = one;
    Bytes output = two;
    RequestsOnPieces(*printer.userInterface, piece, split, output, true);
  }
  return 0;
}
