#include "ui/docevents/jobdata/krw_handler.h"

#include <algorithm>
#include <vector>

#include "framework/description/support/printer_identity.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/open_files.h"
#include "platform/registry/registry.h"

namespace Qvpf {

namespace {

constexpr char kKrwKey[] = "SOFTWARE\\KORVANEL\\Sigmark Basic";
constexpr char kPrintersKey[] = "SOFTWARE\\KORVANEL\\Sigmark Basic\\PRINTERS";
constexpr char kInstallPathValue[] = "DRVIFInstallPath";
constexpr DWORD kInstallPathBytes = 256;
constexpr DWORD kMaxValueNameChars = 16383;

class CRegKey {
 public:
  explicit CRegKey(const char* path) {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~CRegKey() {
    if (key_) RegCloseKey(key_);
  }
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool ReadInstallPath(std::string& path) {
  CRegKey key(kKrwKey);
  if (!key.get()) return false;
  char buffer[kInstallPathBytes + 1] = {};
  DWORD size = kInstallPathBytes;
  DWORD type = 0;
  if (RegQueryValueExA(key.get(), kInstallPathValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  path.assign(buffer);  // up to the first terminator; the extra byte keeps one in place
  return !path.empty();
}

bool OpensForReading(const std::string& path) {
  const int units = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (units <= 0) return false;
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), units) != units) return false;
  HANDLE file =
      CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// A value of "PRINTERS" that lists drivers: its name holds "TYPE_" and its sixth character is a digit.
bool IsDriverListName(const std::string& name) {
  return name.find("TYPE_") != std::string::npos && name.size() > 5 && name[5] >= '0' && name[5] <= '9';
}

bool ListsDriver(const std::string& data, const std::string& driverName) {
  const std::size_t at = data.find(driverName);
  if (at == std::string::npos || at == 0) return false;
  const std::size_t after = at + driverName.size();
  return data[at - 1] == '"' && after < data.size() && data[after] == '"';
}

std::string ToAnsi(const std::u16string& text) {
  if (text.empty()) return {};
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), bytes, nullptr, nullptr) != bytes) return {};
  narrow.resize(static_cast<std::size_t>(bytes) - 1);
  return narrow;
}

}  // namespace

bool KrwLib_IsInstalled() {
  std::string path;
  return ReadInstallPath(path) && OpensForReading(path);
}

bool KrwLib_IsPrinterRegistered(const std::string& driverName) {
  if (driverName.empty()) return false;
  CRegKey key(kPrintersKey);
  if (!key.get()) return false;
  std::vector<char> name(kMaxValueNameChars + 1);
  std::vector<BYTE> data(1024);
  for (DWORD index = 0;;) {
    DWORD nameChars = static_cast<DWORD>(name.size());
    DWORD dataBytes = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LSTATUS status =
        RegEnumValueA(key.get(), index, name.data(), &nameChars, nullptr, &type, data.data(), &dataBytes);
    if (status == ERROR_MORE_DATA && dataBytes > data.size()) {
      data.resize(dataBytes);  // the same value again with room for its data
      continue;
    }
    if (status != ERROR_SUCCESS) return false;  // the end of the values, or a failed enumeration
    const std::string valueName(name.data(), std::min<std::size_t>(nameChars, name.size()));
    const std::string valueData(reinterpret_cast<const char*>(data.data()),
                                std::min<std::size_t>(dataBytes, data.size()));
    if (IsDriverListName(valueName) && ListsDriver(valueData, driverName)) return true;
    ++index;
  }
}

CKrwHandler::CKrwHandler(HANDLE printer, CDeviceModelMgr* model) : printer_(printer), model_(model) {}

bool CKrwHandler::IsEnabled() {
  if (!model_) return false;
  std::string capability;
  if (model_->GetDeviceAttributeText("*CapSupport_ENABLE_KRW_INTERACTION:", capability) != S_OK ||
      capability != "True") {
    return false;
  }
  if (!KrwLib_IsInstalled()) return false;
  driverName_ = ToAnsi(GetPrinterDriverName(printer_));
  return KrwLib_IsPrinterRegistered(driverName_);
}

}  // namespace Qvpf
