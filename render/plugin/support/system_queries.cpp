/*
 * Answers questions about the Windows version and converts text between wide characters and code
 * pages. The raw version goes through VersionCodeOf into a small code, from which IsNewerWindows
 * draws its answer; the check for 5.1 uses a separate system call and keeps its result in the
 * plug-in state. The code-page converters written out here measure the result first and convert
 * second, so the space is known before anything is written to it.
 */
#include "render/plugin/support/system_queries.h"

#include <cstring>
#include <string>

#include "platform/base/memory.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/sysinfo.h"
#include "render/plugin/support/plugin_environment.h"
#include "render/plugin/support/plugin_state.h"
#include "render/plugin/support/render_result.h"

namespace {

constexpr DWORD kDescribedAttribute = 36905;

// Bytes of the whole conversion without the terminator; -1 when it fails.
int ConvertedBytes(UINT page, LPCWSTR text) {
  // The count for length -1 includes the terminator, so "ABC" gives 4 and answers 3. An empty text
  // answers 0, which keeps it apart from the -1 of a failure.
  const int needed = WideCharToMultiByte(page, 0, text, -1, nullptr, 0, nullptr, nullptr);
  return needed > 0 ? needed - 1 : -1;
}

}  // namespace

WORD VersionCodeOf(DWORD platformId, DWORD major, DWORD minor) {
  if (platformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (major == 4 && minor == 0) return 257;
    if ((major == 4 && minor > 0) || major > 4) return 258;
    return 256;
  }
  if (platformId == VER_PLATFORM_WIN32_NT) {
    if (major < 4) return 512;
    if (major == 4) return 513;
    return 514;
  }
  return 0;
}

int GetWindowsVersionCode(WORD* code) {
  if (!code) return -1;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) return -1;
  *code = VersionCodeOf(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
  return 1;
}

int IsNewerWindows() {
  WORD code = 0;
  if (GetWindowsVersionCode(&code) != 1) return -1;
  // Codes 258 and 514 answer 1, and so does 0, the code of an unknown platform.
  return code == 256 || code == 257 || code == 512 || code == 513 ? 0 : 1;
}

BOOL IsWindowsAtLeast(DWORD major, DWORD minor) {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  info.dwMajorVersion = major;
  info.dwMinorVersion = minor;
  // The minor version counts only when the major versions are equal, so 6.0 passes a check for
  // 5.1.
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask);
}

BOOL IsWindowsXpOrLater() {
  qvrender::PluginState& state = qvrender::State();
  // A negative value means not asked yet.
  if (state.xpOrLater < 0) state.xpOrLater = IsWindowsAtLeast(5, 1) ? 1 : 0;
  return state.xpOrLater;
}

WORD GetDeviceAttributeDescription(DWORD attribute, DWORD* type, DWORD* size, DWORD* value) {
  if (!type || !size || !value) return kRenderInvalidArgument;
  if (attribute != kDescribedAttribute) return kRenderNotFound;
  *type = 1;
  *size = 4;
  *value = 0;
  return kRenderOk;
}

int WideToMultiByteCounted(UINT codePage, LPCWSTR text, LPSTR buffer, int size) {
  if (!text || size < 0) return 0;
  const UINT page = CheckCodePage(codePage);
  const int bytes = ConvertedBytes(page, text);
  if (bytes < 0) return 0;
  // Comes before the buffer check, so a size query may pass null. "ABC" in a single-byte page
  // answers 4 for size 0, 3 for size 4, and 0 for size 3. An empty text also answers 0 when it
  // succeeds.
  if (size == 0) return bytes + 1;
  if (!buffer) return 0;
  buffer[0] = '\0';
  if (bytes + 1 > size) return 0;
  if (WideCharToMultiByte(page, 0, text, -1, buffer, size, nullptr, nullptr) != bytes + 1) {
    buffer[0] = '\0';
    return 0;
  }
  return bytes;
}

LPSTR WideToMultiByteAllocZ(UINT codePage, LPCWSTR text) {
  LPSTR block = nullptr;
  DWORD length = 0;
  return WideToMultiByteAlloc(text, &block, &length, codePage) ? block : nullptr;
}

LPWSTR MultiByteToWideAllocZ(UINT codePage, LPCSTR text, DWORD* count) {
  if (count) *count = 0;
  if (!text || !count) return nullptr;
  const UINT page = CheckCodePage(codePage);
  const std::size_t bytes = std::strlen(text);
  if (bytes > 0x7FFFFFFE) return nullptr;
  const int length = static_cast<int>(bytes);
  // The converter's own count: a character of two or more bytes (double-byte pages, UTF-8) is
  // one character.
  const int characters = length > 0 ? MultiByteToWideChar(page, 0, text, length, nullptr, 0) : 0;
  if (length > 0 && characters <= 0) return nullptr;
  // The conversion is given an explicit length and writes no terminator; the extra zeroed
  // character provides it. An empty text gives a block of one zero and count 0, not null.
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(characters) + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  if (length > 0 && MultiByteToWideChar(page, 0, text, length, block, characters) != characters) {
    GlobalFree(block);
    return nullptr;
  }
  *count = static_cast<DWORD>(characters);
  return block;
}

int MultiByteToWideBounded(LPWSTR buffer, LPCSTR text, int slots) {
  if (!buffer || !text || slots <= 0) return -1;
  const int needed = MultiByteToWideChar(GetACP(), 0, text, -1, nullptr, 0);
  std::u16string wide;
  // A failed conversion is treated as an empty text and answers 0, not -1.
  if (needed > 1) {
    wide.resize(static_cast<std::size_t>(needed));
    if (MultiByteToWideChar(GetACP(), 0, text, -1, wide.data(), needed) != needed) wide.clear();
    else wide.resize(static_cast<std::size_t>(needed - 1));
  }
  const std::size_t count = std::min<std::size_t>(wide.size(), static_cast<std::size_t>(slots - 1));
  std::memcpy(buffer, wide.data(), count * sizeof(char16_t));
  buffer[count] = u'\0';
  buffer[slots - 1] = u'\0';
  return static_cast<int>(count);
}

void CopyWideStringPadded(LPWSTR destination, LPCWSTR source, std::size_t slots) {
  if (!destination || slots == 0) return;
  std::size_t i = 0;
  if (source)
    for (; i + 1 < slots && source[i]; ++i) destination[i] = source[i];
  // The tail is cleared so that no earlier contents remain: "AB" in 5 slots is followed by three
  // zeros.
  for (; i < slots; ++i) destination[i] = u'\0';
}
