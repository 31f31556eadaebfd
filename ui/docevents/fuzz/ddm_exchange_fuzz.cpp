// libFuzzer target: a management application's command blocks through the document event's escape
// (escape 0x1200), in sequence on one printer's settings exchange, each declared with any cjInput
// (negative, shorter than the header, shorter or longer than the block) and any size field: open,
// load and save, value lists, the DEVMODE with its "ddm" property file, font pairs, watermark names,
// margins per paper, the marking block and the auto-configuration address.
//
// Each buffer holds exactly the bytes declared to the escape, so a byte the exchange reads or writes
// beyond them is a sanitizer report. A block the exchange does not take keeps its result word; one it
// takes gets one of the exchange's result codes.
//
// Input: blocks one after another, each: byte 0 the escape (below 0xF0: 0x1200; otherwise 0x1200 plus
// that byte); byte 1 the cjInput's difference to the block's length, signed; 2 bytes the class; 2 the
// function id; 4 the flags; 4 the size field; 2 the count n of data bytes, which follow (cut where the
// input ends). A count of 0xFFFF asks for an area of the size the last size query answered (at most
// 64 KiB, zeros), 0xFFFE for the bytes the last read delivered, and with either a size field of 0
// stands for their length: so a DEVMODE read and written back is reachable.
//
// Standalone, the sample printer is installed once per process in a scratch machine root; the sample
// driver folder is found from the fuzzer's own path (the build tree's samples/driver).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/spooler/document_events.h"
#include "ui/docevents/ddm_command_block.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/model_helper.h"

namespace {

constexpr std::size_t kBlockHeader = 16;
constexpr WORD kAreaOfLastAnswer = 0xFFFF;
constexpr WORD kLastReadBytes = 0xFFFE;
constexpr DWORD kMostArea = 64 * 1024;
constexpr INT kUntouched = 0x5A5A5A5A;

HANDLE g_printer = nullptr;
IUnknown* g_helper = nullptr;

bool IsExchangeResult(INT result) {
  static constexpr INT kResults[] = {Qvpf::kDdmOk,          Qvpf::kDdmBadFlags13,        Qvpf::kDdmAreaTooSmall,
                                     Qvpf::kDdmWrongDevmodeSize, Qvpf::kDdmFailed,      Qvpf::kDdmBadFlags14,
                                     Qvpf::kDdmNoPaperOption,    Qvpf::kDdmNoWatermark, Qvpf::kDdmPrinterNotOpened,
                                     Qvpf::kDdmNoPufc};
  if (result <= Qvpf::kDdmAdcFirstFailure && result >= Qvpf::kDdmAdcFirstFailure - 7) return true;
  return std::find(std::begin(kResults), std::end(kResults), result) != std::end(kResults);
}

}  // namespace

// The printer (opened with full access) and core helper the document events run on.
void SetDdmFuzzPrinter(HANDLE printer, IUnknown* helper) {
  g_printer = printer;
  g_helper = helper;
}

int FuzzDdmExchange(const std::uint8_t* bytes, std::size_t size) {
  if (!g_printer || !Qvpf::CreateDocEvent(g_printer, Qvpf::kDocEventHostUnidrv)) return 0;
  DWORD lastAnswer = 0;
  std::vector<BYTE> lastRead;
  for (std::size_t at = 0; at + kBlockHeader <= size;) {
    const std::uint8_t* h = bytes + at;
    const int escape = h[0] < 0xF0 ? Qvpf::kDdmEscape : Qvpf::kDdmEscape + h[0];
    const int delta = static_cast<std::int8_t>(h[1]);
    const WORD count = qv::LoadLE<WORD>(h + 14);
    at += kBlockHeader;
    std::vector<BYTE> data;
    if (count == kAreaOfLastAnswer) {
      data.assign(std::min(lastAnswer, kMostArea), 0);
    } else if (count == kLastReadBytes) {
      data = lastRead;
    } else {
      const std::size_t taken = std::min<std::size_t>(count, size - at);
      data.assign(bytes + at, bytes + at + taken);
      at += taken;
    }
    std::vector<BYTE> block(kBlockHeader, 0);
    qv::StoreLE<INT>(block.data(), kUntouched);
    std::memcpy(block.data() + 4, h + 2, 12);
    if ((count == kAreaOfLastAnswer || count == kLastReadBytes) && qv::LoadLE<DWORD>(h + 10) == 0)
      qv::StoreLE<DWORD>(block.data() + 12, static_cast<DWORD>(data.size()));
    block.insert(block.end(), data.begin(), data.end());
    const int declared = static_cast<int>(block.size()) + delta;
    // The buffer is exactly what is declared: cut short, or grown with zeros.
    block.resize(static_cast<std::size_t>(std::max(declared, 0)), 0);
    DOCEVENT_ESCAPE event{escape, declared, block.empty() ? nullptr : block.data()};
    const INT taken = Qvpf::HandleDocumentEvent(g_printer, nullptr, DOCUMENTEVENT_ESCAPE, sizeof event, &event, 0,
                                                nullptr, g_helper, Qvpf::kDocEventHostUnidrv);
    if (block.size() < 4) continue;
    const INT result = qv::LoadLE<INT>(block.data());
    if (taken != 1) {
      if (result != kUntouched) __builtin_trap();
      continue;
    }
    if (!IsExchangeResult(result)) __builtin_trap();
    if (result != Qvpf::kDdmOk || block.size() < kBlockHeader) continue;
    const WORD cls = qv::LoadLE<WORD>(block.data() + 4);
    if (cls == 1) lastAnswer = qv::LoadLE<DWORD>(block.data() + 12);
    if (cls == 2) lastRead.assign(block.begin() + kBlockHeader, block.end());
  }
  Qvpf::DeleteDocEvent(g_printer);
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
#include "platform/coredriver/core_driver.h"
#include "platform/machine/machine.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  namespace fs = std::filesystem;
  const auto root = fs::temp_directory_path() / "qv_ddm_exchange_fuzz";
  fs::remove_all(root);
  fs::create_directories(root);
  qv::Machine::Open(root);
  if (*argc < 1) return 0;
  for (fs::path dir = fs::absolute((*argv)[0]).parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / "samples" / "driver" / "qvsample.dxd")) {
      if (qv::spooler::InstallPrinter({u"Fuzz DDM", u"", dir / "samples" / "driver", qv::spooler::CoreKind::Unidrv}) !=
          ERROR_SUCCESS)
        return 0;
      PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
      HANDLE printer = nullptr;
      if (!OpenPrinterW(const_cast<LPWSTR>(u"Fuzz DDM"), &printer, &all)) return 0;
      SetDdmFuzzPrinter(printer, qv::coredriver::CoreDriver::ForPrinter(u"Fuzz DDM")->CreateHelper());
      break;
    }
    if (dir == dir.parent_path()) break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzDdmExchange(data, size);
}
#endif
