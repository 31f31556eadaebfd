#include "framework/description/support/printer_driver_data.h"

#include <new>

#include "platform/base/byte_order.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printer_data.h"

namespace {

constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";

std::u16string KeyName(std::u16string_view subkey) {
  std::u16string key(kDriverDataKey);
  if (!subkey.empty()) {
    key += u'\\';
    key += subkey;
  }
  return key;
}

// The stored type and size of a value, by a size query with no buffer.
bool QueryValue(HANDLE printer, const std::u16string& key, const std::u16string& name, DWORD* type, DWORD* size) {
  DWORD storedType = 0;
  DWORD needed = 0;
  const DWORD result = GetPrinterDataExW(printer, key.c_str(), name.c_str(), &storedType, nullptr, 0, &needed);
  if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) return false;
  *type = storedType;
  *size = needed;
  return true;
}

bool ReadValue(HANDLE printer, const std::u16string& key, const std::u16string& name, BYTE* buffer, DWORD size,
               DWORD* type, DWORD* got) {
  DWORD storedType = 0;
  DWORD needed = 0;
  if (GetPrinterDataExW(printer, key.c_str(), name.c_str(), &storedType, buffer, size, &needed) != ERROR_SUCCESS) {
    return false;
  }
  if (type) *type = storedType;
  if (got) *got = needed;
  return true;
}

bool WriteValue(HANDLE printer, std::u16string_view subkey, std::u16string_view name, DWORD type, const BYTE* data,
                DWORD size) {
  const std::u16string key = KeyName(subkey);
  const std::u16string valueName(name);
  return SetPrinterDataExW(printer, key.c_str(), valueName.c_str(), type, data, size) == ERROR_SUCCESS;
}

std::vector<BYTE> WideBytes(std::u16string_view text) {
  std::vector<BYTE> bytes;
  bytes.reserve(text.size() * 2);
  qv::AppendUtf16LE(bytes, text);
  return bytes;
}

char16_t UnitAt(const std::vector<BYTE>& bytes, std::size_t index) {
  return qv::LoadLE<char16_t>(bytes.data() + 2 * index);
}

bool ReadBinary(HANDLE printer, std::u16string_view subkey, std::u16string_view name, std::vector<BYTE>* bytes,
                DWORD wantedType) {
  const std::u16string key = KeyName(subkey);
  const std::u16string valueName(name);
  DWORD type = 0;
  DWORD size = 0;
  if (!QueryValue(printer, key, valueName, &type, &size) || type != wantedType || size == 0) return false;
  std::vector<BYTE> data(size, 0);
  DWORD got = 0;
  if (!ReadValue(printer, key, valueName, data.data(), size, &type, &got) || type != wantedType) return false;
  data.resize(got < size ? got : size);
  *bytes = std::move(data);
  return true;
}

}  // namespace

bool Qvpf::GetPrinterDataString(HANDLE printer, std::u16string_view subkey, std::u16string_view name,
                                std::u16string* value) {
  if (!value) return false;
  std::vector<BYTE> bytes;
  if (!ReadBinary(printer, subkey, name, &bytes, REG_SZ)) {
    // An empty REG_SZ (no bytes at all) is still a text: the empty one.
    const std::u16string key = KeyName(subkey);
    DWORD type = 0;
    DWORD size = 0;
    if (!QueryValue(printer, key, std::u16string(name), &type, &size) || type != REG_SZ || size != 0) return false;
    value->clear();
    return true;
  }
  // The text ends at its terminator, or at the stored size when it has none.
  std::u16string text;
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t unit = UnitAt(bytes, i);
    if (unit == 0) break;
    text.push_back(unit);
  }
  *value = std::move(text);
  return true;
}

bool Qvpf::GetPrinterDataDword(HANDLE printer, std::u16string_view subkey, std::u16string_view name, DWORD* value) {
  if (!value) return false;
  const std::u16string key = KeyName(subkey);
  BYTE bytes[4] = {0, 0, 0, 0};
  if (!ReadValue(printer, key, std::u16string(name), bytes, sizeof bytes, nullptr, nullptr)) return false;
  *value = qv::LoadLE<DWORD>(bytes);
  return true;
}

bool Qvpf::GetPrinterDataBinary(HANDLE printer, std::u16string_view subkey, std::u16string_view name, DWORD* size,
                                BYTE* buffer) {
  if (!size) return false;
  const std::u16string key = KeyName(subkey);
  const std::u16string valueName(name);
  DWORD type = 0;
  DWORD stored = 0;
  if (!QueryValue(printer, key, valueName, &type, &stored) || type != REG_BINARY || stored == 0) return false;
  if (*size < stored) {
    *size = stored;
    return false;
  }
  if (!buffer) return false;
  std::vector<BYTE> data(stored, 0);
  DWORD got = 0;
  if (!ReadValue(printer, key, valueName, data.data(), stored, &type, &got) || type != REG_BINARY || got != stored) {
    return false;
  }
  for (DWORD i = 0; i < stored; ++i) buffer[i] = data[i];
  *size = stored;
  return true;
}

bool Qvpf::GetPrinterDataBytes(HANDLE printer, std::u16string_view subkey, std::u16string_view name,
                               std::vector<BYTE>* value) {
  if (!value) return false;
  return ReadBinary(printer, subkey, name, value, REG_BINARY);
}

bool Qvpf::GetPrinterDataMultiSz(HANDLE printer, std::u16string_view subkey, std::u16string_view name,
                                 std::vector<std::u16string>* value) {
  if (!value) return false;
  std::vector<BYTE> bytes;
  if (!ReadBinary(printer, subkey, name, &bytes, REG_MULTI_SZ)) return false;
  std::vector<std::u16string> entries;
  std::u16string entry;
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t unit = UnitAt(bytes, i);
    if (unit != 0) {
      entry.push_back(unit);
      continue;
    }
    if (entry.empty()) break;  // the empty entry ends the list
    entries.push_back(std::move(entry));
    entry.clear();
  }
  // A last entry that the stored bytes leave unterminated still counts.
  if (!entry.empty()) entries.push_back(std::move(entry));
  *value = std::move(entries);
  return true;
}

bool Qvpf::SetPrinterDataString(HANDLE printer, std::u16string_view subkey, std::u16string_view name,
                                std::u16string_view value) {
  std::vector<BYTE> bytes = WideBytes(value);
  bytes.push_back(0);
  bytes.push_back(0);
  return WriteValue(printer, subkey, name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool Qvpf::SetPrinterDataMultiSz(HANDLE printer, std::u16string_view subkey, std::u16string_view name,
                                 const std::vector<std::u16string>& value) {
  std::vector<BYTE> bytes;
  for (const auto& entry : value) {
    const auto entryBytes = WideBytes(entry);
    bytes.insert(bytes.end(), entryBytes.begin(), entryBytes.end());
    bytes.push_back(0);
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return WriteValue(printer, subkey, name, REG_MULTI_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool Qvpf::SetPrinterDataDword(HANDLE printer, std::u16string_view subkey, std::u16string_view name, DWORD value) {
  BYTE bytes[4];
  qv::StoreLE(bytes, value);
  return WriteValue(printer, subkey, name, REG_DWORD, bytes, 4);
}

bool Qvpf::SetPrinterDataBytes(HANDLE printer, std::u16string_view subkey, std::u16string_view name,
                               const std::vector<BYTE>& value) {
  return WriteValue(printer, subkey, name, REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
}

bool Qvpf::SetPrinterDataBinary(HANDLE printer, std::u16string_view subkey, std::u16string_view name,
                                const BYTE* buffer, DWORD size) {
  if (name.empty() || !buffer || size == 0) return false;
  return WriteValue(printer, subkey, name, REG_BINARY, buffer, size);
}

bool Qvpf::DeletePrinterDataValue(HANDLE printer, std::u16string_view subkey, std::u16string_view name) {
  if (name.empty()) return false;
  const std::u16string key = KeyName(subkey);
  const std::u16string valueName(name);
  return DeletePrinterDataExW(printer, key.c_str(), valueName.c_str()) == ERROR_SUCCESS;
}

BYTE* Qvpf::GetPrinterDataAlloc(HANDLE printer, std::u16string_view name, DWORD* size) {
  if (!size) return nullptr;
  const std::u16string key(kDriverDataKey);
  const std::u16string valueName(name);
  DWORD type = 0;
  DWORD needed = 0;
  if (GetPrinterDataExW(printer, key.c_str(), valueName.c_str(), &type, nullptr, 0, &needed) != ERROR_MORE_DATA ||
      needed == 0) {
    return nullptr;
  }
  auto* buffer = new (std::nothrow) BYTE[needed];
  if (!buffer) return nullptr;
  DWORD got = 0;
  if (GetPrinterDataExW(printer, key.c_str(), valueName.c_str(), &type, buffer, needed, &got) != ERROR_SUCCESS) {
    delete[] buffer;
    return nullptr;
  }
  *size = got;
  return buffer;
}

bool Qvpf::SetDriverDataBinary(HANDLE printer, std::u16string_view name, const BYTE* buffer, DWORD size) {
  if (name.empty() || !buffer || size == 0) return false;
  return WriteValue(printer, u"", name, REG_BINARY, buffer, size);
}
