// libFuzzer target: the stored DeviceCapabilities entries as a user, an application or a damaged
// registry leaves them ("Result" any DWORD or another type, "Data" of any size or absent, in the
// printer's entries and the user's copies), read through the cache as the list answers read them.
// An entry is used only when its count is one the model can have and its data holds exactly the
// bytes that count asks for: the bytes copied never go past the caller's buffer, which is sized for
// the most entries the model has.
//
// Input: byte 0: bits 0-1 the answer's element size (2, 8, 64 or 128 bytes), bit 2 the user's copy
// instead of the printer's entry, bit 3 no "Data", bit 4 "Result" as text; bytes 1-4 "Result"; the
// rest "Data".
//
// Once per process the sample printer is installed in a scratch machine root; the sample driver
// folder is found from the fuzzer's own path (the build tree's samples/driver).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "framework/description/support/printer_driver_data.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/base/byte_order.h"
#include "platform/machine/machine.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "ui/core/devcaps/dev_caps_cache.h"

namespace {

namespace fs = std::filesystem;

// The most entries the answer's model has in this target.
constexpr DWORD kModelEntries = 12;
constexpr char16_t kEntry[] = u"DC_BINNAMES_LONGTIME";

HANDLE g_printer = nullptr;
std::u16string g_userEntry;

}  // namespace

// Installs the sample printer on the current machine and makes the user's key of it.
void InstallDevCapsCachePrinter(const fs::path& driver) {
  if (qv::spooler::InstallPrinter({u"Fuzz Caps", u"", driver, qv::spooler::CoreKind::Unidrv}) != ERROR_SUCCESS) return;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(u"Fuzz Caps"), &g_printer, &all)) return;
  std::u16string userKey;
  if (!Qvpf::GetPerUserPrinterKeyPath(g_printer, userKey)) return;
  CCurrentUserRegAccess(userKey).SetDwordValue(u"Marker", 1);
  g_userEntry = userKey + u"\\" + Qvpf::kDevCapsKey + u"\\" + kEntry;
}

void ReleaseDevCapsCachePrinter() {
  if (g_printer) ClosePrinter(g_printer);
  g_printer = nullptr;
  g_userEntry.clear();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const auto root = fs::temp_directory_path() / "qv_dev_caps_cache_fuzz";
  fs::remove_all(root);
  fs::create_directories(root);
  qv::Machine::Open(root);
  if (*argc > 0) {
    for (fs::path dir = fs::absolute((*argv)[0]).parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (fs::exists(dir / "samples" / "driver" / "qvsample.dxd")) {
        InstallDevCapsCachePrinter(dir / "samples" / "driver");
        break;
      }
      if (dir == dir.parent_path()) break;
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5 || !g_printer) return 0;
  const BYTE mode = data[0];
  static constexpr DWORD kElementSizes[] = {2, 8, 64, 128};
  const DWORD element = kElementSizes[mode & 3];
  const bool user = mode & 4, noData = mode & 8, textResult = mode & 16;
  const DWORD result = qv::LoadLE<DWORD>(data + 1);
  const std::vector<BYTE> stored(data + 5, data + size);

  const std::u16string printerEntry = std::u16string(Qvpf::kDevCapsKey) + u"\\" + kEntry;
  if (user) {
    CCurrentUserRegAccess key(g_userEntry);
    key.DeleteValue(u"Data");
    if (!noData) key.SetBinaryValue(u"Data", stored.data(), static_cast<DWORD>(stored.size()));
    if (textResult) key.SetStringValue(u"Result", u"12");
    else key.SetDwordValue(u"Result", result);
  } else {
    DeletePrinterDataExW(g_printer, (u"PrinterDriverData\\" + printerEntry).c_str(), u"Data");
    if (!noData) Qvpf::SetPrinterDataBinary(g_printer, printerEntry, u"Data", stored.data(), static_cast<DWORD>(stored.size()));
    if (textResult) Qvpf::SetPrinterDataString(g_printer, printerEntry, u"Result", u"12");
    else Qvpf::SetPrinterDataDword(g_printer, printerEntry, u"Result", result);
  }

  // The caller's buffer holds the model's most entries and not a byte more.
  std::vector<BYTE> buffer(std::size_t{kModelEntries} * element);
  const Qvpf::CDevCapsCache::DataSizeFor dataSize = [element](DWORD count) -> std::optional<std::uint64_t> {
    if (count > kModelEntries) return std::nullopt;
    return std::uint64_t{element} * count;
  };
  Qvpf::CDevCapsCache cache(g_printer, true);
  DWORD copied = 0, value = 0;
  const bool read = user ? cache.ReadUserEntry(kEntry, buffer.data(), dataSize, copied, value)
                         : cache.ReadPrinterEntry(kEntry, buffer.data(), dataSize, copied, value);
  // Only a count the model can have, with its data, is ever answered.
  if (read && (value > kModelEntries || copied != std::uint64_t{element} * value)) __builtin_trap();
  return 0;
}
