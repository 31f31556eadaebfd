/*
 * Answers questions about the process's surroundings for the rendering code: the plug-in's folder,
 * the user's name and the debug-log folder, with number parsing, code-page conversion and bounded
 * lengths beside them. SetPluginModule has to run before GetPluginFolder, which derives the folder
 * from that module handle and keeps it in the shared PluginState. Functions that fill a caller's
 * wide buffer check its size and copy through CopyCut; those that hand out a new text allocate it
 * with GlobalAlloc, and the caller then owns the block. The debug-log pair is layered: one
 * function builds the path, the other also creates the folders.
 */
#include "render/plugin/support/plugin_environment.h"

#include <climits>
#include <cstring>
#include <string>

#include "framework/description/support/device_codes.h"
#include "platform/base/memory.h"
#include "platform/base/wtext.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/system_folders.h"
#include "platform/registry/registry.h"
#include "render/plugin/support/plugin_state.h"

namespace {

// Counts characters with the terminator, so a reported path length of 260 or more means the path
// did not fit.
constexpr DWORD kMaxPath = 260;
constexpr const char16_t* kWinlogonKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\";
constexpr const char16_t* kUnknownUser = u"UnknownUser";

// Copies at most chars - 1 characters and a terminator; answers the characters copied.
DWORD CopyCut(LPWSTR buffer, DWORD chars, std::u16string_view text) {
  if (!buffer || chars == 0) return 0;
  // `chars` is at least 1 here, so the subtraction cannot wrap. With 5 characters of room,
  // "ABCDEFG" gives 4 copied characters and the terminator at index 4.
  const DWORD count = static_cast<DWORD>(std::min<std::size_t>(text.size(), chars - 1));
  std::memcpy(buffer, text.data(), count * sizeof(char16_t));
  buffer[count] = u'\0';
  return count;
}

// An empty name also answers true, which is how GetLogonUserName turns it into the unknown user.
bool IsBlankOnly(std::u16string_view name) {
  for (char16_t c : name)
    if (c != u' ' && c != u'\u3000') return false;
  return true;
}

// "DefaultUserName" of the Winlogon key, when it is a text that fits `chars` with its terminator.
bool ReadDefaultUserName(DWORD chars, std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // The zero fill matters: a registry text may be stored without its terminator, and the untouched
  // rest of the buffer then supplies one.
  std::u16string data(chars, u'\0');
  DWORD type = 0;
  DWORD bytes = chars * sizeof(char16_t);
  const LSTATUS status =
      RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  // With 8 characters of room, "Anna" stored without a terminator is 8 bytes, so 4 units, and the
  // zero at index 4 ends it. Eight characters with no zero among them leave nothing to find, and
  // the name is refused.
  const std::size_t units = bytes / sizeof(char16_t);
  const std::size_t end = data.find(u'\0');
  // Without a terminator inside the buffer the name did not fit.
  if (end == std::u16string::npos || end >= chars || (end == units && units == chars)) return false;
  name = data.substr(0, end);
  return true;
}

// Makes the folder unless it is one already.
bool EnsureFolder(const std::u16string& path) {
  // An existing file of that name answers false. CreateDirectoryW makes one level only, so the
  // parent folder has to exist before this is called for its child.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return CreateDirectoryW(path.c_str(), nullptr) != FALSE;
}

LPWSTR NewWideBlock(std::u16string_view text) {
  // GPTR zero-fills the block, so the one extra character is already the terminator and only the
  // text itself is copied.
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(char16_t)));
  if (block) std::memcpy(block, text.data(), text.size() * sizeof(char16_t));
  return block;
}

}  // namespace

void SetPluginModule(HMODULE module) { qvrender::State().module = module; }

BOOL GetPluginFolder(LPWSTR buffer, DWORD sizeInBytes) {
  if (!buffer || sizeInBytes < kMaxPath * sizeof(char16_t)) return FALSE;
  qvrender::PluginState& state = qvrender::State();
  if (state.folder.empty()) {
    if (!state.module) return FALSE;
    char16_t path[kMaxPath] = {};
    const DWORD length = GetModuleFileNameW(state.module, path, kMaxPath);
    // GetModuleFileNameW answers the full buffer size when it had to cut the path. Refusing that
    // keeps a wrong folder out of the cache, and a later call tries again.
    if (length == 0 || length >= kMaxPath) return FALSE;
    const std::u16string_view file(path, length);
    const std::size_t slash = file.rfind(u'\\');
    if (slash == std::u16string_view::npos) return FALSE;
    // The backslash is kept: in "C:\drv\plug.dll" the last one is at index 6, so the folder is the
    // 7 characters "C:\drv\".
    state.folder = std::u16string(file.substr(0, slash + 1));
  }
  // The caller's size is in bytes, while CopyCut counts characters. The check at the top
  // guarantees room for 260, and the cached folder has at most 259, so nothing is lost.
  CopyCut(buffer, sizeInBytes / sizeof(char16_t), state.folder);
  return TRUE;
}

DWORD GetLogonUserName(LPWSTR buffer, LPDWORD size) {
  if (!buffer || !size || *size == 0) return 0;
  const DWORD chars = *size;
  std::u16string name;
  bool found = false;
  std::u16string user(chars, u'\0');
  // A separate copy, because GetUserNameW overwrites it; `*size` stays as the caller set it until
  // the outcome is known.
  DWORD userSize = chars;
  if (GetUserNameW(user.data(), &userSize)) {
    // Drops the terminator and the unused tail, so that the comparison and the length below see
    // the name alone.
    user.resize(std::min<std::size_t>(user.find(u'\0'), chars));
    // A process under the system account gets that account's name rather than a person's, so the
    // registry's default user is asked instead.
    if (!qv::EqualsNoCase(user, u"System")) {
      name = user;
      found = true;
    }
  }
  if (!found) found = ReadDefaultUserName(chars, name);
  // The substitute must pass the same length test as a real name: in a buffer of 8 characters
  // "UnknownUser", 11 long, fails too.
  if (!found || IsBlankOnly(name)) name = kUnknownUser;
  // A name cut short would be another user's: one that does not fit fails with an empty buffer.
  if (name.size() >= chars) {
    buffer[0] = u'\0';
    *size = 0;
    return 0;
  }
  const DWORD length = CopyCut(buffer, chars, name);
  *size = length;
  return length;
}

BOOL IsAtLeast(DWORD a, DWORD b) { return a >= b; }

// The record is never looked at, so null is accepted for it.
BOOL GetZeroOffsetPair(const void*, LONG pair[2]) {
  if (!pair) return FALSE;
  pair[0] = 0;
  pair[1] = 0;
  return TRUE;
}

BOOL ParseNumberW(LPCWSTR text, DWORD* value) {
  if (!text || !value || !*text) return FALSE;
  unsigned long long number = 0;
  const bool hex = text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
  const char16_t* p = hex ? text + 2 : text;
  // A bare "0x" has no digits and is refused here.
  if (!*p) return FALSE;
  for (; *p; ++p) {
    int digit = -1;
    if (*p >= u'0' && *p <= u'9') digit = *p - u'0';
    else if (hex && *p >= u'a' && *p <= u'f') digit = *p - u'a' + 10;
    else if (hex && *p >= u'A' && *p <= u'F') digit = *p - u'A' + 10;
    // Signs, blanks and trailing characters all end up here: the whole text must be digits, unlike
    // in WideToInt.
    if (digit < 0) return FALSE;
    number = number * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    // Testing after each digit keeps `number` within 32 bits before the next multiplication, so
    // the 64-bit value cannot overflow however long the text is. "4294967295" passes; "4294967296"
    // fails on its last digit.
    if (number > 0xFFFFFFFFull) return FALSE;
  }
  *value = static_cast<DWORD>(number);
  return TRUE;
}

int WideToInt(LPCWSTR text) {
  if (!text) return 0;
  const char16_t* p = text;
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  long long number = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    number = number * 10 + (*p - u'0');
    // Stops once the value is past 2147483648, before the sum can overflow. That bound itself is
    // let through so that "-2147483648" comes out exactly; "99999999999" stops after ten digits
    // and is then clamped to INT_MAX.
    if (number > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) number = -number;
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

UINT CheckCodePage(UINT codePage) {
  CPINFO info{};
  // Zero is replaced by the real number from GetACP, so callers pass an actual code page to the
  // conversion calls.
  if (codePage == 0 || !GetCPInfo(codePage, &info)) return GetACP();
  return codePage;
}

BOOL WideToMultiByteAlloc(LPCWSTR text, LPSTR* out, DWORD* length, UINT codePage) {
  if (!out || !length) return FALSE;
  *out = nullptr;
  *length = 0;
  if (!text) return FALSE;
  const UINT page = CheckCodePage(codePage);
  // The length -1 makes the count include the terminator. For "ABC" in a single-byte page `needed`
  // is 4, the block ends terminated and the reported length is 3.
  const int needed = WideCharToMultiByte(page, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return FALSE;
  auto* block = static_cast<LPSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(needed)));
  if (!block) return FALSE;
  // The second pass must produce exactly the measured count. Otherwise the block is freed, and the
  // outputs keep the null and 0 set at the start.
  if (WideCharToMultiByte(page, 0, text, -1, block, needed, nullptr, nullptr) != needed) {
    GlobalFree(block);
    return FALSE;
  }
  *out = block;
  *length = static_cast<DWORD>(needed - 1);
  return TRUE;
}

BOOL MultiByteToWideGlobal(LPCSTR text, LPWSTR* out, DWORD* length, UINT codePage) {
  if (!out || !length) return FALSE;
  *out = nullptr;
  *length = 0;
  if (!text) return FALSE;
  const UINT page = CheckCodePage(codePage);
  // Measured with the terminator as well, but here the full count is reported: "ABC" gives 4, not
  // 3.
  const int needed = MultiByteToWideChar(page, 0, text, -1, nullptr, 0);
  if (needed <= 0) return FALSE;
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(needed) * sizeof(char16_t)));
  if (!block) return FALSE;
  if (MultiByteToWideChar(page, 0, text, -1, block, needed) != needed) {
    GlobalFree(block);
    return FALSE;
  }
  *out = block;
  *length = static_cast<DWORD>(needed);
  return TRUE;
}

LPWSTR GetProcessExeNameAlloc() {
  std::u16string name;
  if (!Qvpf::GetProcessExeName(name)) return nullptr;
  // Null can also mean that the block could not be allocated; the caller cannot tell the two
  // failures apart.
  return NewWideBlock(name);
}

BOOL IsSplwow64Process() { return Qvpf::IsSplwow64Host(); }

BOOL GetDebugLogFolderName(LPWSTR buffer, DWORD chars) {
  if (!buffer || chars == 0) return FALSE;
  // Emptied before the size test, so a buffer that is too small still holds a terminated text
  // after the failure.
  buffer[0] = u'\0';
  if (chars < kMaxPath) return FALSE;
  char16_t windows[kMaxPath] = {};
  const UINT length = GetWindowsDirectoryW(windows, kMaxPath);
  if (length == 0 || length >= kMaxPath) return FALSE;
  std::u16string folder(windows, length);
  // Keeps only what precedes the first backslash: "C:\Windows" becomes "C:", and the finished path
  // is "C:\DEBUG_LOG\WIN2000", 20 characters.
  folder = folder.substr(0, folder.find(u'\\'));
  folder += u"\\DEBUG_LOG\\WIN2000";
  if (folder.size() >= chars) return FALSE;
  CopyCut(buffer, chars, folder);
  return TRUE;
}

BOOL GetDebugLogFolder(LPWSTR buffer, DWORD chars) {
  if (!GetDebugLogFolderName(buffer, chars)) return FALSE;
  const std::u16string folder(buffer);
  // The order counts: the parent DEBUG_LOG has to exist before WIN2000 can be made in it. If the
  // second step fails, a parent just made stays behind.
  if (!EnsureFolder(folder.substr(0, folder.rfind(u'\\'))) || !EnsureFolder(folder)) {
    buffer[0] = u'\0';
    return FALSE;
  }
  return TRUE;
}

// The limit is tested before the character is read, so text[limit] is never touched and the buffer
// needs no terminator. "ABCDEF" with a limit of 4 gives 4.
std::size_t WideStrLenBounded(LPCWSTR text, std::size_t limit) {
  if (!text) return 0;
  std::size_t count = 0;
  while (count < limit && text[count]) ++count;
  return count;
}

std::size_t StrLenBounded(LPCSTR text, std::size_t limit) {
  if (!text) return 0;
  std::size_t count = 0;
  while (count < limit && text[count]) ++count;
  return count;
}
