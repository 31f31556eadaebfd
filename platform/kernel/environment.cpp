#include "platform/kernel/environment.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/base/wtext.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/machine.h"

namespace qv {
namespace {

struct Variable {
  const char16_t* name;
  std::u16string (*value)();
};

std::u16string WindowsFolder() { return u"C:\\Windows"; }
std::u16string SystemDrive() { return u"C:"; }
std::u16string ProgramFiles() { return u"C:\\Program Files"; }
std::u16string SystemTemp() { return u"C:\\Windows\\TEMP"; }
std::u16string RoamingAppData() { return UserProfileFolder() + u"\\AppData\\Roaming"; }

// The machine's (system) variables, in the names Windows gives them.
const Variable kSystemVariables[] = {
    {u"SystemRoot", WindowsFolder},
    {u"windir", WindowsFolder},
    {u"SystemDrive", SystemDrive},
    {u"ProgramFiles", ProgramFiles},
    {u"COMPUTERNAME", MachineComputerName},
    {u"TEMP", SystemTemp},
    {u"TMP", SystemTemp},
};

// What the user's session adds or sets over them.
const Variable kUserVariables[] = {
    {u"TEMP", UserTempFolder},
    {u"TMP", UserTempFolder},
    {u"USERPROFILE", UserProfileFolder},
    {u"APPDATA", RoamingAppData},
    {u"LOCALAPPDATA", UserLocalAppDataFolder},
    {u"USERNAME", MachineUserName},
};

// A knob's value for the variable: nullopt without the knob, an empty optional-value for "removed".
std::optional<std::optional<std::u16string>> FromKnob(const char* prefix, std::u16string_view name) {
  auto knob = ReadKnob(prefix + Utf16ToUtf8(ToUpper(name)));
  if (!knob) return std::nullopt;
  if (knob->empty()) return std::optional<std::u16string>();
  return std::optional<std::u16string>(Utf8ToUtf16(*knob));
}

std::optional<std::u16string> FromTable(const auto& table, std::u16string_view name) {
  for (const auto& v : table)
    if (EqualsNoCase(name, v.name)) return v.value();
  return std::nullopt;
}

using Lookup = std::optional<std::u16string> (*)(std::u16string_view);

std::u16string Expand(std::u16string_view text, Lookup lookup) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'%') {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t close = text.find(u'%', i + 1);
    if (close == std::u16string_view::npos) {  // a lone '%' stays as written
      out.append(text.substr(i));
      break;
    }
    std::u16string_view name = text.substr(i + 1, close - i - 1);
    if (auto value = lookup(name)) {
      out += *value;
    } else {
      out.append(text.substr(i, close - i + 1));  // unknown: "%NAME%" stays as written
    }
    i = close + 1;
  }
  return out;
}

}  // namespace

// A logged-on user's profile always exists on Windows; here it is made the first time a machine's
// user is asked for, so that files can be put in the folders handed out.
static void EnsureProfileExists(const std::u16string& profile) {
  static std::mutex mutex;
  static unsigned doneGeneration = 0;
  static std::u16string doneProfile;
  if (!Machine::IsOpen()) return;
  unsigned generation = Machine::Current().Generation();
  std::lock_guard lock(mutex);
  if (generation == doneGeneration && profile == doneProfile) return;
  for (const std::u16string& folder :
       {profile + u"\\Documents", profile + u"\\AppData\\Roaming", profile + u"\\AppData\\Local\\Temp",
        std::u16string(u"C:\\Users\\Public\\Documents")}) {
    if (auto host = HostPathFromWindows(folder)) {
      std::error_code ec;
      std::filesystem::create_directories(*host, ec);
    }
  }
  doneGeneration = generation;
  doneProfile = profile;
}

std::u16string UserProfileFolder() {
  std::u16string profile = u"C:\\Users\\" + MachineUserName();
  EnsureProfileExists(profile);
  return profile;
}
std::u16string UserLocalAppDataFolder() { return UserProfileFolder() + u"\\AppData\\Local"; }
std::u16string UserTempFolder() { return UserLocalAppDataFolder() + u"\\Temp"; }

std::optional<std::u16string> SystemEnvironmentVariable(std::u16string_view name) {
  if (name.empty()) return std::nullopt;
  if (auto knob = FromKnob(kSystemEnvironmentKnobPrefix, name)) return *knob;
  return FromTable(kSystemVariables, name);
}

std::optional<std::u16string> EnvironmentVariable(std::u16string_view name) {
  if (name.empty()) return std::nullopt;
  if (auto knob = FromKnob(kEnvironmentKnobPrefix, name)) return *knob;
  if (auto user = FromTable(kUserVariables, name)) return user;
  return SystemEnvironmentVariable(name);
}

std::u16string ExpandEnvironment(std::u16string_view text) { return Expand(text, EnvironmentVariable); }

std::u16string ExpandSystemEnvironment(std::u16string_view text) { return Expand(text, SystemEnvironmentVariable); }

}  // namespace qv

DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
  if (!lpSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string expanded = qv::ExpandEnvironment(std::u16string_view(lpSrc, qv::WLen(lpSrc)));
  DWORD needed = static_cast<DWORD>(expanded.size() + 1);
  if (lpDst && nSize >= needed) {
    std::copy(expanded.begin(), expanded.end(), lpDst);
    lpDst[expanded.size()] = 0;
  }
  return needed;
}

BOOL ExpandEnvironmentStringsForUserW(HANDLE hToken, LPCWSTR lpSrc, LPWSTR lpDest, DWORD dwSize) {
  if (hToken) {  // no user token is handed out here
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpSrc || !lpDest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Without a user's token Windows expands the machine's variables only.
  std::u16string expanded = qv::ExpandSystemEnvironment(std::u16string_view(lpSrc, qv::WLen(lpSrc)));
  if (expanded.size() + 1 > dwSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(expanded.begin(), expanded.end(), lpDest);
  lpDest[expanded.size()] = 0;
  return TRUE;
}
