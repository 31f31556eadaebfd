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
std::u16string RoamingAppData() { return UserProfileFolder() + u"\\AppData\\Roaming"; }

// The variables every user's session has, in the names Windows gives them.
const Variable kVariables[] = {
    {u"SystemRoot", WindowsFolder},
    {u"windir", WindowsFolder},
    {u"SystemDrive", SystemDrive},
    {u"TEMP", UserTempFolder},
    {u"TMP", UserTempFolder},
    {u"USERPROFILE", UserProfileFolder},
    {u"APPDATA", RoamingAppData},
    {u"LOCALAPPDATA", UserLocalAppDataFolder},
    {u"ProgramFiles", ProgramFiles},
    {u"USERNAME", MachineUserName},
    {u"COMPUTERNAME", MachineComputerName},
};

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
  for (const std::u16string& folder : {profile + u"\\Documents", profile + u"\\AppData\\Roaming",
                                       profile + u"\\AppData\\Local\\Temp", std::u16string(u"C:\\Users\\Public\\Documents")}) {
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

std::optional<std::u16string> EnvironmentVariable(std::u16string_view name) {
  if (name.empty()) return std::nullopt;
  const Variable* known = nullptr;
  for (const auto& v : kVariables)
    if (EqualsNoCase(name, v.name)) known = &v;
  std::string knobName = kEnvironmentKnobPrefix + Utf16ToUtf8(ToUpper(name));
  if (auto knob = ReadKnob(knobName)) {
    if (knob->empty()) return std::nullopt;
    return Utf8ToUtf16(*knob);
  }
  if (!known) return std::nullopt;
  return known->value();
}

std::u16string ExpandEnvironment(std::u16string_view text) {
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
    if (auto value = EnvironmentVariable(name)) {
      out += *value;
    } else {
      out.append(text.substr(i, close - i + 1));  // unknown: "%NAME%" stays as written
    }
    i = close + 1;
  }
  return out;
}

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
  if (hToken) {  // only the current user's environment is known here
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpSrc || !lpDest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string expanded = qv::ExpandEnvironment(std::u16string_view(lpSrc, qv::WLen(lpSrc)));
  if (expanded.size() + 1 > dwSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(expanded.begin(), expanded.end(), lpDest);
  lpDest[expanded.size()] = 0;
  return TRUE;
}
