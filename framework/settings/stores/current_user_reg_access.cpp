#include "framework/settings/stores/current_user_reg_access.h"

#include <utility>

#include "platform/base/byte_order.h"
#include "platform/registry/registry.h"

namespace {

constexpr DWORD kValueNameLength = 260;
constexpr DWORD kEnumDataBytes = 33160;
// Key names are at most 255 units; one more for the terminator.
constexpr DWORD kSubKeyNameLength = 256;

// An open key that closes itself.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  bool Open(const std::u16string& path, REGSAM access) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, &key_) == ERROR_SUCCESS;
  }
  bool Create(const std::u16string& path) {
    return RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &key_, nullptr) == ERROR_SUCCESS;
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Type and size of a value; false when it is missing.
bool ValueInfo(HKEY key, const std::u16string& name, DWORD& type, DWORD& size) {
  size = 0;
  return RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

// Reads a value of the expected type whole.
bool ReadValue(HKEY key, const std::u16string& name, DWORD expectedType, std::vector<BYTE>& data) {
  DWORD type = 0;
  DWORD size = 0;
  if (!ValueInfo(key, name, type, size) || type != expectedType) return false;
  data.assign(size, 0);
  if (size == 0) return true;
  DWORD read = size;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &read) != ERROR_SUCCESS ||
      type != expectedType || read > size) {
    return false;
  }
  data.resize(read);
  return true;
}

// UTF-16 text from value data: up to the first terminator or the end of the data.
std::u16string TextOf(const BYTE* data, DWORD size) { return qv::LoadUtf16LE(data, size); }

bool WriteValue(const std::u16string& path, const std::u16string& name, DWORD type, const BYTE* data, DWORD size) {
  Key key;
  if (!key.Create(path)) return false;
  return RegSetValueExW(key.get(), name.c_str(), 0, type, data, size) == ERROR_SUCCESS;
}

std::vector<BYTE> Utf16Bytes(const std::u16string& text) {
  std::vector<BYTE> bytes;
  bytes.reserve(text.size() * 2 + 2);
  qv::AppendUtf16LE(bytes, text);
  return bytes;
}

}  // namespace

CCurrentUserRegAccess::CCurrentUserRegAccess(std::u16string keyPath) : keyPath_(std::move(keyPath)) {}

bool CCurrentUserRegAccess::SetMultiStringValue(const std::u16string& name, const std::vector<std::u16string>& values) {
  std::vector<BYTE> bytes;
  for (const auto& value : values) {
    const auto entry = Utf16Bytes(value);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    bytes.push_back(0);
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return WriteValue(keyPath_, name, REG_MULTI_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool CCurrentUserRegAccess::SetDwordValue(const std::u16string& name, DWORD value) {
  BYTE bytes[4];
  qv::StoreLE(bytes, value);
  return WriteValue(keyPath_, name, REG_DWORD, bytes, 4);
}

bool CCurrentUserRegAccess::SetBinaryValue(const std::u16string& name, const BYTE* data, DWORD size) {
  if (!data && size != 0) return false;
  return WriteValue(keyPath_, name, REG_BINARY, data, size);
}

bool CCurrentUserRegAccess::SetStringValue(const std::u16string& name, const std::u16string& text) {
  auto bytes = Utf16Bytes(text);
  bytes.push_back(0);
  bytes.push_back(0);
  return WriteValue(keyPath_, name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool CCurrentUserRegAccess::SetUnterminatedStringValue(const std::u16string& name, const std::u16string& text) {
  const auto bytes = Utf16Bytes(text);
  return WriteValue(keyPath_, name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool CCurrentUserRegAccess::QueryMultiStringValue(const std::u16string& name, std::vector<std::u16string>& values) {
  values.clear();
  Key key;
  if (!key.Open(keyPath_, KEY_READ)) return false;
  std::vector<BYTE> data;
  if (!ReadValue(key.get(), name, REG_MULTI_SZ, data) || data.size() < 2) return false;
  // Entries up to the empty one; an entry that runs to the end of the data ends there.
  size_t offset = 0;
  while (offset + 1 < data.size()) {
    const std::u16string entry = TextOf(data.data() + offset, static_cast<DWORD>(data.size() - offset));
    if (entry.empty()) break;
    values.push_back(entry);
    offset += (entry.size() + 1) * 2;
  }
  return true;
}

bool CCurrentUserRegAccess::QueryDwordValue(const std::u16string& name, DWORD& value) {
  Key key;
  if (!key.Open(keyPath_, KEY_READ)) return false;
  BYTE bytes[4] = {};
  DWORD size = sizeof bytes;
  DWORD type = 0;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, bytes, &size) != ERROR_SUCCESS || size != 4) {
    return false;
  }
  value = qv::LoadLE<DWORD>(bytes);
  return true;
}

bool CCurrentUserRegAccess::QueryTypedDwordValue(const std::u16string& name, DWORD& value) {
  Key key;
  if (!key.Open(keyPath_, KEY_READ)) return false;
  std::vector<BYTE> data;
  if (!ReadValue(key.get(), name, REG_DWORD, data) || data.size() != 4) return false;
  value = qv::LoadLE<DWORD>(data.data());
  return true;
}

bool CCurrentUserRegAccess::QueryBinaryValue(const std::u16string& name, BYTE* buffer, DWORD& size) {
  Key key;
  if (!key.Open(keyPath_, KEY_READ)) return false;
  DWORD type = 0;
  DWORD stored = 0;
  if (!ValueInfo(key.get(), name, type, stored) || type != REG_BINARY) return false;
  if (!buffer) {
    size = stored;
    return true;
  }
  const DWORD given = size;
  size = stored;
  if (stored > given) return false;
  if (stored == 0) return true;
  DWORD read = stored;
  return RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, buffer, &read) == ERROR_SUCCESS &&
         type == REG_BINARY && read == stored;
}

bool CCurrentUserRegAccess::QueryStringValue(const std::u16string& name, std::u16string& text) {
  Key key;
  if (!key.Open(keyPath_, KEY_READ)) return false;
  std::vector<BYTE> data;
  if (!ReadValue(key.get(), name, REG_SZ, data)) return false;
  text = TextOf(data.data(), static_cast<DWORD>(data.size()));
  return true;
}

bool CCurrentUserRegAccess::DeleteSubKey(const std::u16string& subKey) {
  Key key;
  if (!key.Open(keyPath_, KEY_ALL_ACCESS)) return false;
  return RegDeleteKeyW(key.get(), subKey.c_str()) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::DeleteValue(const std::u16string& name) {
  Key key;
  if (!key.Open(keyPath_, KEY_ALL_ACCESS)) return false;
  return RegDeleteValueW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::EnumSubKeys(std::vector<std::u16string>& names) {
  names.clear();
  Key key;
  if (!key.Open(keyPath_, KEY_READ)) return false;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kSubKeyNameLength] = {};
    DWORD length = kSubKeyNameLength;
    const LSTATUS status = RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    names.emplace_back(name, std::min(length, kSubKeyNameLength - 1));
  }
  return true;
}

bool CCurrentUserRegAccess::EnumValues(std::map<std::u16string, std::u16string>& values) {
  values.clear();
  Key key;
  if (!key.Open(keyPath_, KEY_READ)) return false;
  std::vector<BYTE> data(kEnumDataBytes);
  for (DWORD index = 0;; ++index) {
    WCHAR name[kValueNameLength] = {};
    DWORD nameLength = kValueNameLength;
    DWORD type = 0;
    DWORD size = kEnumDataBytes;
    if (RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
      break;
    }
    if (nameLength == 0) continue;
    values[std::u16string(name, std::min(nameLength, kValueNameLength - 1))] =
        TextOf(data.data(), std::min(size, kEnumDataBytes));
  }
  return true;
}

bool CCurrentUserRegAccess::EnumValueNames(std::vector<std::u16string>& names) {
  names.clear();
  Key key;
  if (!key.Open(keyPath_, KEY_READ)) return false;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kValueNameLength] = {};
    DWORD nameLength = kValueNameLength;
    if (RegEnumValueW(key.get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, std::min(nameLength, kValueNameLength - 1));
  }
  return true;
}

bool CCurrentUserRegAccess::KeyExists() {
  Key key;
  return key.Open(keyPath_, KEY_READ);
}
