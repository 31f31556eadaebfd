// The 8-bit registry calls, over the wide ones.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/kernel/codepage.h"
#include "platform/registry/registry.h"

namespace {

std::optional<std::u16string> Widen(LPCSTR text) {
  if (!text) return std::u16string();
  return qv::MultiByteToWide(CP_ACP, text);
}

bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The value's bytes as an 8-bit caller sees them: strings in the ANSI code page, terminators kept.
std::vector<std::uint8_t> Narrow(DWORD type, const std::vector<std::uint8_t>& data) {
  if (!IsString(type)) return data;
  const std::u16string units = qv::LoadUtf16LEUnits(data.data(), data.size());
  auto text = qv::WideToMultiByte(CP_ACP, units);
  if (!text) return data;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

// Reads a value through the wide call into `data`.
LSTATUS ReadWide(HKEY hKey, const std::u16string& name, DWORD& type, std::vector<std::uint8_t>& data) {
  DWORD size = 0;
  LSTATUS rc = RegQueryValueExW(hKey, name.c_str(), nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  data.resize(size);
  rc = RegQueryValueExW(hKey, name.c_str(), nullptr, &type, data.data(), &size);
  data.resize(size);
  return rc;
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult) {
  auto subKey = Widen(lpSubKey);
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return RegOpenKeyExW(hKey, lpSubKey ? subKey->c_str() : nullptr, ulOptions, samDesired, phkResult);
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  auto name = Widen(lpValueName);
  if (!name) return ERROR_INVALID_PARAMETER;
  DWORD type = 0;
  std::vector<std::uint8_t> data;
  if (LSTATUS rc = ReadWide(hKey, *name, type, data)) return rc;
  if (lpType) *lpType = type;
  return qv::registry::CopyValueData(Narrow(type, data), lpData, lpcbData);
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName) return ERROR_INVALID_PARAMETER;
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  DWORD maxName = 0;
  LSTATUS rc = RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, nullptr,
                                nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<char16_t> wideName(maxName + 1);
  DWORD cch = static_cast<DWORD>(wideName.size());
  rc = RegEnumValueW(hKey, dwIndex, wideName.data(), &cch, nullptr, nullptr, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  std::u16string name(wideName.data(), cch);
  auto narrowName = qv::WideToMultiByte(CP_ACP, name);
  if (!narrowName) return ERROR_INVALID_PARAMETER;
  if (*lpcchValueName <= narrowName->size()) return ERROR_MORE_DATA;
  DWORD type = 0;
  std::vector<std::uint8_t> data;
  if ((rc = ReadWide(hKey, name, type, data))) return rc;
  std::memcpy(lpValueName, narrowName->c_str(), narrowName->size() + 1);
  *lpcchValueName = static_cast<DWORD>(narrowName->size());
  if (lpType) *lpType = type;
  return qv::registry::CopyValueData(Narrow(type, data), lpData, lpcbData);
}
