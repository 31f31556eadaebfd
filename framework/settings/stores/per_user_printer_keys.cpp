#include "framework/settings/stores/per_user_printer_keys.h"

#include <exception>
#include <memory>
#include <set>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/printer_identity.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/printer_read_scope.h"
#include "platform/base/byte_order.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printers.h"

using Qvpf::CPrinterReadScope;
using Qvpf::EnsurePerUserPrinterKey;
using Qvpf::GetPerUserPrinterKeyPath;
using Qvpf::GetUserRegistryBasePath;

namespace {

constexpr DWORD kPrinterAttributeLocal = 0x40;
constexpr size_t kMinRemovableKeyNameLength = 34;  // longer than 33 characters
constexpr size_t kOldIdentityKeyLength = 32;
constexpr DWORD kListNameLength = 260;
const char16_t kShellDontShowKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";

// The driver's per-user base path; false when the printer's description cannot be loaded, so
// that nothing is read or written under a made-up path.
bool BasePath(HANDLE printer, std::u16string& path) {
  try {
    path = GetUserRegistryBasePath(printer);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::u16string SectionPath(const std::u16string& printerKey, const std::u16string& section) {
  return section.empty() ? printerKey : printerKey + u"\\" + section;
}

bool SectionKey(HANDLE printer, const std::u16string& section, std::u16string& path) {
  std::u16string printerKey;
  if (!GetPerUserPrinterKeyPath(printer, printerKey)) return false;
  path = SectionPath(printerKey, section);
  return true;
}

// The section key for a write, after making sure the printer key exists.
bool SectionKeyForWrite(HANDLE printer, const std::u16string& section, std::u16string& path) {
  std::u16string printerKey;
  if (!GetPerUserPrinterKeyPath(printer, printerKey) || !EnsurePerUserPrinterKey(printerKey, printer)) return false;
  path = SectionPath(printerKey, section);
  return true;
}

// Attributes of the printer (PRINTER_INFO_5), for the default value of its per-user key.
bool ReadPrinterAttributes(HANDLE printer, DWORD& attributes) {
  DWORD needed = 0;
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_5W)) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 5, buffer.data(), needed, &needed)) return false;
  attributes = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data())->Attributes;
  return true;
}

std::u16string UpperHex(const BYTE* bytes, size_t count) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string text;
  for (size_t i = 0; i < count; ++i) {
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 0xF]);
  }
  return text;
}

enum class IdentityRead { kFound, kNone, kUnknown };

// The identity a printer's per-user key is named by: its REG_SZ "PRNID", or the 32 hexadecimal
// digits of an older REG_BINARY one. kNone when the printer has no "PRNID" at all (it never used
// the driver's per-user settings); kUnknown when the value could not be read or is unusable.
IdentityRead ReadStoredIdentity(HANDLE printer, std::u16string& identity) {
  DWORD type = 0;
  DWORD needed = 0;
  DWORD status = GetPrinterDataExW(printer, u"PrinterDriverData", u"PRNID", &type, nullptr, 0, &needed);
  if (status == ERROR_FILE_NOT_FOUND) return IdentityRead::kNone;
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return IdentityRead::kUnknown;
  if (type == REG_SZ) {
    std::vector<BYTE> data(needed + 2, 0);
    if (GetPrinterDataExW(printer, u"PrinterDriverData", u"PRNID", &type, data.data(), needed, &needed) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
      return IdentityRead::kUnknown;
    }
    identity = qv::LoadUtf16LE(data.data(), needed);
    return IdentityRead::kFound;
  }
  if (type == REG_BINARY && needed <= 16) {
    BYTE bytes[16] = {};
    if (needed > 0 &&
        GetPrinterDataExW(printer, u"PrinterDriverData", u"PRNID", &type, bytes, needed, &needed) != ERROR_SUCCESS) {
      return IdentityRead::kUnknown;
    }
    identity = UpperHex(bytes, sizeof bytes);
    return IdentityRead::kFound;
  }
  return IdentityRead::kUnknown;
}

// The identities of all local printers; false when any of them could not be determined.
bool KnownIdentities(std::set<std::u16string>& identities) {
  DWORD needed = 0;
  DWORD returned = 0;
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return false;
  }
  if (needed <= 11) return true;  // no local printers
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &returned)) return false;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    HANDLE handle = nullptr;
    if (!printers[i].pPrinterName || !OpenPrinterW(printers[i].pPrinterName, &handle, nullptr)) return false;
    std::u16string identity;
    const IdentityRead read = ReadStoredIdentity(handle, identity);
    ClosePrinter(handle);
    if (read == IdentityRead::kUnknown) return false;
    if (read == IdentityRead::kFound) identities.insert(identity);
  }
  return true;
}

// The key's 4-byte default value.
bool ReadKeyMarker(HKEY base, const std::u16string& name, DWORD& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(base, name.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  BYTE bytes[4] = {};
  DWORD size = sizeof bytes;
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExW(key, u"", nullptr, &type, bytes, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || size != 4) return false;
  value = qv::LoadLE<DWORD>(bytes);
  return true;
}

bool DeleteBaseSubTree(HANDLE printer, const char16_t* name) {
  std::u16string basePath;
  HKEY base = nullptr;
  if (!BasePath(printer, basePath) ||
      RegOpenKeyExW(HKEY_CURRENT_USER, basePath.c_str(), 0, KEY_ALL_ACCESS, &base) != ERROR_SUCCESS) {
    return false;
  }
  const bool deleted = SHDeleteKeyW(base, name) == ERROR_SUCCESS;
  RegCloseKey(base);
  return deleted;
}

}  // namespace

bool Qvpf::GetPerUserPrinterKeyPath(HANDLE printer, std::u16string& path) {
  CPrinterReadScope* scope = CPrinterReadScope::For(printer);
  if (const std::u16string* known = scope ? scope->KeyPath() : nullptr) {
    path = *known;
    return true;
  }
  std::u16string base;
  std::u16string identity;
  if (!BasePath(printer, base) || !GetPrinterIdentity(printer, &identity)) return false;
  path = base + u"\\" + identity;
  if (scope) scope->RememberKeyPath(path);
  return true;
}

bool Qvpf::ReadPerUserString(HANDLE printer, const std::u16string& section, const std::u16string& name,
                             std::u16string& text) {
  std::u16string path;
  return SectionKey(printer, section, path) && CCurrentUserRegAccess(path).QueryStringValue(name, text);
}

bool Qvpf::ReadPerUserDword(HANDLE printer, const std::u16string& section, const std::u16string& name, DWORD& value) {
  std::u16string path;
  return SectionKey(printer, section, path) && CCurrentUserRegAccess(path).QueryDwordValue(name, value);
}

bool Qvpf::ReadPerUserTypedDword(HANDLE printer, const std::u16string& section, const std::u16string& name,
                                 DWORD& value) {
  std::u16string path;
  return SectionKey(printer, section, path) && CCurrentUserRegAccess(path).QueryTypedDwordValue(name, value);
}

BYTE* Qvpf::ReadPerUserBinary(HANDLE printer, const std::u16string& section, const std::u16string& name, DWORD& size) {
  std::u16string path;
  if (!SectionKey(printer, section, path)) return nullptr;
  CCurrentUserRegAccess access(path);
  DWORD stored = 0;
  if (!access.QueryBinaryValue(name, nullptr, stored)) return nullptr;
  auto buffer = std::make_unique<BYTE[]>(stored ? stored : 1);
  DWORD read = stored;
  if (!access.QueryBinaryValue(name, buffer.get(), read) || read != stored) return nullptr;
  size = stored;
  return buffer.release();
}

bool Qvpf::ReadPerUserBinaryList(HANDLE printer, const std::u16string& section, const std::u16string& name,
                                 std::vector<BYTE>& bytes) {
  std::u16string path;
  if (!SectionKey(printer, section, path)) return false;
  CCurrentUserRegAccess access(path);
  DWORD stored = 0;
  if (!access.QueryBinaryValue(name, nullptr, stored) || stored == 0) return false;
  std::vector<BYTE> data(stored);
  DWORD read = stored;
  if (!access.QueryBinaryValue(name, data.data(), read) || read != stored) return false;
  bytes = std::move(data);
  return true;
}

bool Qvpf::ReadPerUserMultiString(HANDLE printer, const std::u16string& section, const std::u16string& name,
                                  std::vector<std::u16string>& values) {
  std::u16string path;
  return SectionKey(printer, section, path) && CCurrentUserRegAccess(path).QueryMultiStringValue(name, values);
}

bool Qvpf::WritePerUserString(HANDLE printer, const std::u16string& section, const std::u16string& name,
                              const std::u16string& text) {
  std::u16string path;
  return SectionKeyForWrite(printer, section, path) && CCurrentUserRegAccess(path).SetStringValue(name, text);
}

bool Qvpf::WritePerUserDword(HANDLE printer, const std::u16string& section, const std::u16string& name, DWORD value) {
  std::u16string path;
  return SectionKeyForWrite(printer, section, path) && CCurrentUserRegAccess(path).SetDwordValue(name, value);
}

bool Qvpf::WritePerUserBinary(HANDLE printer, const std::u16string& section, const std::u16string& name,
                              const std::vector<BYTE>& bytes) {
  static const BYTE kNothing = 0;
  return WritePerUserBinaryBuffer(printer, section, name, bytes.empty() ? &kNothing : bytes.data(),
                                  static_cast<DWORD>(bytes.size()));
}

bool Qvpf::WritePerUserBinaryBuffer(HANDLE printer, const std::u16string& section, const std::u16string& name,
                                    const BYTE* data, DWORD size) {
  std::u16string path;
  return SectionKeyForWrite(printer, section, path) && CCurrentUserRegAccess(path).SetBinaryValue(name, data, size);
}

bool Qvpf::WritePerUserMultiString(HANDLE printer, const std::u16string& section, const std::u16string& name,
                                   const std::vector<std::u16string>& values) {
  std::u16string path;
  return SectionKeyForWrite(printer, section, path) && CCurrentUserRegAccess(path).SetMultiStringValue(name, values);
}

bool Qvpf::DeletePerUserValue(HANDLE printer, const std::u16string& section, const std::u16string& name) {
  std::u16string path;
  return SectionKey(printer, section, path) && CCurrentUserRegAccess(path).DeleteValue(name);
}

std::u16string Qvpf::MakeFavoriteSubKey(const std::u16string& settingName) {
  return u"Favorite\\" + EncodeHexW(settingName);
}

bool Qvpf::WritePerUserDwordPath(const std::u16string& path, const std::u16string& name, DWORD value) {
  return CCurrentUserRegAccess(path).SetDwordValue(name, value);
}

bool Qvpf::ReadPerUserDwordPath(const std::u16string& path, const std::u16string& name, DWORD& value) {
  return CCurrentUserRegAccess(path).QueryDwordValue(name, value);
}

bool Qvpf::EnsurePerUserPrinterKey(const std::u16string& printerKeyPath, HANDLE printer) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, printerKeyPath.c_str(), 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    return true;
  }
  RemoveStalePerUserKeys(printer);
  if (RegCreateKeyExW(HKEY_CURRENT_USER, printerKeyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool written = false;
  DWORD attributes = 0;
  if (ReadPrinterAttributes(printer, attributes)) {
    if (attributes & kPrinterAttributeLocal)
      attributes = (attributes & ~kPrinterAttributeLocal) | kPerUserLocalPrinterMarker;
    BYTE bytes[4];
    qv::StoreLE(bytes, attributes);
    written = RegSetValueExW(key, u"", 0, REG_BINARY, bytes, 4) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return written;
}

void Qvpf::RemoveStalePerUserKeys(HANDLE printer) {
  std::set<std::u16string> known;
  if (!KnownIdentities(known)) return;
  std::vector<std::u16string> candidates;
  for (auto& name : ListPerUserPrinterKeys(printer)) {
    if (!known.count(name)) candidates.push_back(std::move(name));
  }
  if (!candidates.empty()) DeleteMarkedPerUserKeys(candidates, printer);
}

bool Qvpf::DeleteMarkedPerUserKeys(const std::vector<std::u16string>& names, HANDLE printer) {
  std::u16string basePath;
  HKEY base = nullptr;
  if (!BasePath(printer, basePath) ||
      RegOpenKeyExW(HKEY_CURRENT_USER, basePath.c_str(), 0, KEY_ALL_ACCESS, &base) != ERROR_SUCCESS) {
    return false;
  }
  bool result = true;
  for (const auto& name : names) {
    DWORD marker = 0;
    if (!ReadKeyMarker(base, name, marker)) continue;
    if ((marker & kPerUserLocalPrinterMarker) && name.size() >= kMinRemovableKeyNameLength) {
      SHDeleteKeyW(base, name.c_str());
    } else {
      result = false;
    }
  }
  RegCloseKey(base);
  return result;
}

std::vector<std::u16string> Qvpf::ListPerUserPrinterKeys(HANDLE printer) {
  std::vector<std::u16string> names;
  std::u16string basePath;
  HKEY base = nullptr;
  if (!BasePath(printer, basePath) ||
      RegOpenKeyExW(HKEY_CURRENT_USER, basePath.c_str(), 0, KEY_READ, &base) != ERROR_SUCCESS) {
    return names;
  }
  for (DWORD index = 0;; ++index) {
    WCHAR name[kListNameLength] = {};
    DWORD length = kListNameLength;
    if (RegEnumKeyExW(base, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, std::min(length, kListNameLength - 1));
  }
  RegCloseKey(base);
  return names;
}

bool Qvpf::UpgradePerUserKeyFlags(HANDLE printer) {
  bool result = true;
  std::u16string base;
  if (!BasePath(printer, base)) return false;
  for (const auto& name : ListPerUserPrinterKeys(printer)) {
    if (name.size() != kOldIdentityKeyLength) continue;
    CCurrentUserRegAccess key(base + u"\\" + name);
    DWORD value = 0;
    if (!key.QueryDwordValue(u"", value) || !(value & kPrinterAttributeLocal)) continue;
    value = (value & ~kPrinterAttributeLocal) | kPerUserLocalPrinterMarker;
    BYTE bytes[4];
    qv::StoreLE(bytes, value);
    result = key.SetBinaryValue(u"", bytes, 4);
  }
  return result;
}

bool Qvpf::DeletePerUserWaterMarks(HANDLE printer) { return DeleteBaseSubTree(printer, u"WaterMark"); }

bool Qvpf::DeletePerUserCustomForms(HANDLE printer) { return DeleteBaseSubTree(printer, u"CustomForms"); }

bool Qvpf::DeletePerUserPrinterData(HANDLE printer) {
  std::u16string identity;
  if (!GetPrinterDataString(printer, u"", u"PRNID", &identity)) return false;
  if (DeleteMarkedPerUserKeys({identity}, printer)) {
    CCurrentUserRegAccess shell(kShellDontShowKey);
    auto deleteIfPresent = [&](const std::u16string& name) {
      std::u16string unused;
      if (shell.QueryStringValue(name, unused)) shell.DeleteValue(name);
    };
    deleteIfPresent(identity);
    deleteIfPresent(identity + u"IsInitialized");
  }
  return true;
}
