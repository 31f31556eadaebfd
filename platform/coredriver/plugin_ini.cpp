#include "platform/coredriver/plugin_ini.h"

#include <vector>

#include "platform/base/win_errors.h"
#include "platform/kernel/profile.h"
#include "platform/spooler/drivers.h"

namespace qv::coredriver {
namespace {

bool EndsWithIni(std::u16string_view path) {
  if (path.size() < 4) return false;
  std::u16string_view tail = path.substr(path.size() - 4);
  for (std::size_t i = 0; i < 4; ++i) {
    char16_t c = tail[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != u".ini"[i]) return false;
  }
  return true;
}

// Leaves `out` empty for a missing or empty key; ERROR_BAD_PATHNAME when the value is not a plain
// file name or fills the buffer (an over-long value would come back cut).
DWORD ReadPlugin(const std::u16string& ini, const std::u16string& folder, const char16_t* key,
                 std::optional<std::u16string>& out) {
  constexpr DWORD kSize = 260;  // MAX_PATH
  char16_t value[kSize] = {};
  DWORD n = GetPrivateProfileStringW(u"OEMFiles", key, u"", value, kSize, ini.c_str());
  if (n >= kSize - 1) return ERROR_BAD_PATHNAME;
  std::u16string name(value, n);
  if (name.empty()) return ERROR_SUCCESS;
  if (name == u"." || name == u".." || name.find_first_of(u"\\/:") != std::u16string::npos) return ERROR_BAD_PATHNAME;
  out = folder + u"\\" + name;
  return ERROR_SUCCESS;
}

}  // namespace

DWORD ReadPluginFiles(HANDLE printer, PluginFiles& out) {
  out = PluginFiles{};
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed == 0) return GetLastError() ? GetLastError() : ERROR_INVALID_HANDLE;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) return GetLastError();
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  for (LPCWSTR file = info->pDependentFiles; file && *file; file += std::u16string_view(file).size() + 1) {
    if (!EndsWithIni(file)) continue;
    // Other INI files of the driver's libraries may lie beside it; the plug-in INI has [OEMFiles].
    char16_t keys[8] = {};
    if (GetPrivateProfileStringW(u"OEMFiles", nullptr, u"", keys, 8, file) == 0) continue;
    out.iniPath = file;
    break;
  }
  if (out.iniPath.empty()) return ERROR_SUCCESS;
  std::u16string folder = out.iniPath.substr(0, out.iniPath.find_last_of(u"\\"));
  out.uiPluginError = ReadPlugin(out.iniPath, folder, u"OEMConfigFile1", out.uiPlugin);
  out.renderPluginError = ReadPlugin(out.iniPath, folder, u"OEMDriverFile1", out.renderPlugin);
  return ERROR_SUCCESS;
}

}  // namespace qv::coredriver
