// libFuzzer target: the values of the security-marking library's "PRINTERS" key as any installer or
// damaged registry may leave them, read by the driver-registration check: any number of values,
// names of any length made of the letters that matter, data of any bytes and size (past the
// check's first buffer too).
//
// The answer is the registry's own: a driver counts as registered exactly when a value whose name
// holds "TYPE_" with a digit as sixth character holds the driver's name in double quotes.
//
// Input: byte 0 the driver name's length, then its bytes (each taken from the alphabet below); then
// values, each: 1 byte the name's length in units of 128 characters plus 1 byte more (so names
// reach past 16383 characters), that many name characters taken cyclically from the next bytes (of which
// at most 8 are used up), 2 bytes the data's length and the data (cut where the input ends).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "ui/docevents/jobdata/krw_library.h"

namespace {

constexpr char kAlphabet[] = "TYPE_019xQV \"";
constexpr char16_t kPrintersKey[] = u"SOFTWARE\\KORVANEL\\Sigmark Basic\\PRINTERS";

char Letter(std::uint8_t byte) { return kAlphabet[byte % (sizeof kAlphabet - 1)]; }

bool ListsDriverName(const std::string& name) {
  return name.find("TYPE_") != std::string::npos && name.size() > 5 && name[5] >= '0' && name[5] <= '9';
}

}  // namespace

int FuzzKrwRegistry(const std::uint8_t* bytes, std::size_t size) {
  if (size < 1 || size > 65536) return 0;
  std::size_t at = 0;
  const std::size_t driverLength = std::min<std::size_t>(bytes[at++], size - 1);
  std::string driver;
  for (std::size_t i = 0; i < driverLength; ++i) driver += Letter(bytes[at++]);

  SHDeleteKeyW(HKEY_LOCAL_MACHINE, kPrintersKey);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 0;
  std::map<std::string, std::string> values;  // as stored: a later value of the same name replaces it
  while (at + 2 <= size) {
    const std::size_t nameLength = bytes[at] * std::size_t{128} + bytes[at + 1];
    at += 2;
    const std::size_t from = at;
    std::string name;
    for (std::size_t i = 0; i < nameLength && from < size; ++i) name += Letter(bytes[from + i % (size - from)]);
    at = std::min(size, at + std::min<std::size_t>(nameLength, 8));
    if (at + 2 > size) break;
    const std::size_t dataLength = std::min<std::size_t>(bytes[at] | (bytes[at + 1] << 8), size - at - 2);
    at += 2;
    const std::string data(reinterpret_cast<const char*>(bytes + at), dataLength);
    at += dataLength;
    const std::u16string wideName(name.begin(), name.end());
    if (RegSetValueExW(key, wideName.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size())) == ERROR_SUCCESS)
      values[name] = data;
  }
  RegCloseKey(key);

  bool listed = false;
  for (const auto& [name, data] : values)
    listed = listed || (!driver.empty() && ListsDriverName(name) && data.find('"' + driver + '"') != std::string::npos);
  if (Qvpf::KrwLib_IsPrinterRegistered(driver) != listed) __builtin_trap();
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
#include <filesystem>

#include "platform/machine/machine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto root = std::filesystem::temp_directory_path() / "qv_krw_registry_fuzz";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  qv::Machine::Open(root);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return FuzzKrwRegistry(data, size); }
#endif
