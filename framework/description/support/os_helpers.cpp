#include "framework/description/support/os_helpers.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/base/wformat.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/system_folders.h"
#include "platform/registry/registry.h"
#include "platform/user/window.h"

namespace {

// Cached answer: -1 until computed, then 0 or 1.
struct CachedFlag {
  std::atomic<int> value{-1};
  template <typename Compute>
  bool Get(Compute compute) {
    int v = value.load(std::memory_order_acquire);
    if (v < 0) {
      v = compute() ? 1 : 0;
      value.store(v, std::memory_order_release);
    }
    return v == 1;
  }
};

CachedFlag g_xpOrLater;
CachedFlag g_vistaOrLater;
CachedFlag g_win7OrLater;
CachedFlag g_win10OrLater;

// Printing-defaults titles known without asking printui: the Japanese and the English one.
const std::u16string kBuiltInDefaultsTitles[] = {u"\u6A19\u6E96\u306E\u8A2D\u5B9A", u"Printing Defaults"};

constexpr UINT kPrintUiTitleId = 18026;
constexpr UINT kPrintUiTitlePatternId = 15382;
constexpr int kTitleBufferLength = 260;
constexpr UINT kPathLength = 260;
constexpr DWORD kMuiLanguageName = 0x8;  // MUI_LANGUAGE_NAME

// Frees a library loaded for one question when the question is answered.
class ScopedLibrary {
 public:
  explicit ScopedLibrary(HMODULE module) : module_(module) {}
  ~ScopedLibrary() {
    if (module_) FreeLibrary(module_);
  }
  ScopedLibrary(const ScopedLibrary&) = delete;
  ScopedLibrary& operator=(const ScopedLibrary&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

// Reads a hexadecimal language id the way the C library's strtoul with base 16 would.
unsigned ParseHexLanguageId(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) i += 2;
  unsigned value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    unsigned digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else break;
    value = value * 16 + digit;
  }
  return value;
}

// The "MultiUILanguageID" text of the user's desktop settings, when there is one.
bool ReadMultiUiLanguageId(std::u16string& text) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  WCHAR buffer[260 + 1] = {};
  DWORD size = 520;
  DWORD type = 0;
  const LSTATUS status =
      RegQueryValueExW(key, u"MultiUILanguageID", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  text.assign(buffer, std::min<size_t>(size / sizeof(WCHAR), 260));
  const size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  return true;
}

std::u16string WindowsDirectory() {
  WCHAR buffer[kPathLength] = {};
  const UINT length = GetWindowsDirectoryW(buffer, kPathLength);
  return length > 0 && length < kPathLength ? std::u16string(buffer, length) : std::u16string();
}

std::u16string SystemDirectory() {
  WCHAR buffer[kPathLength] = {};
  const UINT length = GetSystemDirectoryW(buffer, kPathLength);
  return length > 0 && length < kPathLength ? std::u16string(buffer, length) : std::u16string();
}

// The first of the user's preferred interface languages, asked of Kernel32 by name.
bool FirstPreferredUiLanguage(std::u16string& language) {
  ScopedLibrary kernel(LoadLibraryW(u"Kernel32.dll"));
  if (!kernel.get()) return false;
  using GetLanguagesFn = BOOL (*)(DWORD, ULONG*, WCHAR*, ULONG*);
  auto getLanguages = reinterpret_cast<GetLanguagesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel.get(), "GetUserPreferredUILanguages")));
  if (!getLanguages) return false;
  ULONG count = 0;
  ULONG length = 0;
  if (!getLanguages(kMuiLanguageName, &count, nullptr, &length) || length == 0 || length > 0x10000) return false;
  std::vector<WCHAR> list(length + 1, u'\0');
  ULONG filled = length;
  if (!getLanguages(kMuiLanguageName, &count, list.data(), &filled)) return false;
  language.assign(list.data());  // the first entry of the double-NUL list
  return !language.empty();
}

}  // namespace

bool Qvpf::IsOsVersionAtLeast(DWORD major, DWORD minor) {
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  info.dwMajorVersion = major;
  info.dwMinorVersion = minor;
  ULONGLONG mask = 0;
  mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}

bool Qvpf::IsOsXpOrLater() {
  return g_xpOrLater.Get([] { return IsOsVersionAtLeast(5, 1); });
}
bool Qvpf::IsOsVistaOrLater() {
  return g_vistaOrLater.Get([] { return IsOsVersionAtLeast(6, 0); });
}
bool Qvpf::IsOsWin7OrLater() {
  return g_win7OrLater.Get([] { return IsOsVersionAtLeast(6, 1); });
}
bool Qvpf::IsOsWin10OrLater() {
  return g_win10OrLater.Get([] { return IsOsVersionAtLeast(10, 0); });
}

void Qvpf::ResetOsVersionCacheForTest() {
  for (CachedFlag* flag : {&g_xpOrLater, &g_vistaOrLater, &g_win7OrLater, &g_win10OrLater}) flag->value.store(-1);
}

int Qvpf::GetOsVersionClass() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info) || info.dwMajorVersion <= 4) return 0;
  if (info.dwMajorVersion == 5) {
    switch (info.dwMinorVersion) {
      case 0: return 1;
      case 1: return 2;
      case 2: return 3;
      default: return 0;
    }
  }
  if (info.dwMajorVersion == 6) return 4;
  return IsOsWin10OrLater() ? 5 : 0;
}

bool Qvpf::IsBetween1And3(int value) { return value >= 1 && value <= 3; }

int Qvpf::GetProcessorKind() {
  // GetNativeSystemInfo is missing from old systems: found by name, with GetSystemInfo in its place.
  ScopedLibrary kernel(LoadLibraryW(u"Kernel32.dll"));
  if (!kernel.get()) return 0;
  using SystemInfoFn = void (*)(LPSYSTEM_INFO);
  auto native =
      reinterpret_cast<SystemInfoFn>(reinterpret_cast<void*>(GetProcAddress(kernel.get(), "GetNativeSystemInfo")));
  SYSTEM_INFO info = {};
  if (native) native(&info);
  else GetSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: return 1;
    case PROCESSOR_ARCHITECTURE_AMD64: return 2;
    default: return 0;
  }
}

bool Qvpf::IsIEProtectedModeProcess() {
  ScopedLibrary ieframe(LoadLibraryExW(u"ieframe.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!ieframe.get()) return false;
  using ProtectedModeFn = HRESULT (*)(BOOL*);
  auto isProtected = reinterpret_cast<ProtectedModeFn>(
      reinterpret_cast<void*>(GetProcAddress(ieframe.get(), "IEIsProtectedModeProcess")));
  if (!isProtected) return false;
  BOOL result = FALSE;
  isProtected(&result);
  return result != FALSE;
}

bool Qvpf::TitleMatches(const std::u16string& word, const std::u16string& title, const std::u16string* extra) {
  const size_t first = title.find(word);
  if (first == std::u16string::npos) return false;
  if (extra && extra->find(word) != std::u16string::npos) {
    return title.find(word, first + word.size()) != std::u16string::npos;
  }
  return true;
}

bool Qvpf::GetPrintUILocalizedTitle(std::u16string& title) {
  std::u16string path;
  UINT id = kPrintUiTitleId;
  std::u16string languageId;
  if (ReadMultiUiLanguageId(languageId)) {
    char16_t folder[16];
    swprintf_s(folder, std::size(folder), u"%04x", ParseHexLanguageId(languageId));
    path = WindowsDirectory() + u"\\MUI\\Fallback\\" + folder + u"\\" + u"printui.dll" + u".mui";
  } else {
    const int versionClass = GetOsVersionClass();
    if (versionClass == 0) return false;
    if (IsBetween1And3(versionClass)) {
      path = SystemDirectory() + u"\\" + u"printui.dll";
    } else {
      id = kPrintUiTitlePatternId;
      std::u16string language;
      if (!FirstPreferredUiLanguage(language)) return false;
      path = SystemDirectory() + u"\\" + language + u"\\" + u"printui.dll" + u".mui";
    }
  }

  ScopedLibrary printui(LoadLibraryW(path.c_str()));
  if (!printui.get()) return false;
  WCHAR buffer[kTitleBufferLength] = {};
  const int length = LoadStringW(printui.get(), id, buffer, kTitleBufferLength);
  if (length <= 0) return false;
  std::u16string text(buffer, static_cast<size_t>(length));
  if (id == kPrintUiTitlePatternId) {
    // The pattern names the printer with a placeholder and a blank, at its start or its end.
    // Without anything beside the placeholder there is no title to compare with.
    if (text.size() <= 3) return false;
    text = text.find(u'%') == 0 ? text.substr(3) : text.substr(0, text.size() - 3);
  }
  title = std::move(text);
  return true;
}

bool Qvpf::ClassifyHostWindowTitle(const std::u16string& windowTitle, const std::u16string* extra, int& kind) {
  std::u16string localized;
  if (GetPrintUILocalizedTitle(localized) && TitleMatches(localized, windowTitle, extra)) {
    kind = 3;
    return false;
  }
  for (const auto& builtIn : kBuiltInDefaultsTitles) {
    if (TitleMatches(builtIn, windowTitle, extra)) {
      kind = 2;
      return false;
    }
  }
  kind = 1;
  return true;
}

bool Qvpf::IsShellParentWindow(HWND window) {
  if (!window) return false;
  while (HWND parent = GetParent(window)) window = parent;
  // Module handles are 32-bit values, so the 32-bit slot holds the whole handle.
  const auto instance = static_cast<DWORD>(GetWindowLongW(window, GWL_HINSTANCE));
  if (instance == 0) return false;
  WCHAR path[kPathLength] = {};
  const DWORD length =
      GetModuleFileNameW(reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(instance)), path, kPathLength);
  if (length == 0 || length >= kPathLength) return false;
  std::u16string name(path, length);
  const size_t slash = name.rfind(u'\\');
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  return name == u"SHELL32";
}

bool Qvpf::ClassifyHostWindow(HWND window, int& kind, const std::u16string* extra) {
  // Each window on the way up that has a parent gives its text, so the last one read is the text of
  // the highest window below the top-level one.
  std::u16string title;
  for (HWND at = window; at;) {
    HWND parent = GetParent(at);
    if (!parent) break;
    WCHAR text[kTitleBufferLength] = {};
    const int length = GetWindowTextW(at, text, kTitleBufferLength);
    title.assign(text, length > 0 ? static_cast<size_t>(length) : 0);
    at = parent;
  }
  return ClassifyHostWindowTitle(title, extra, kind);
}

void Qvpf::GetHostDialogKind(HWND window, const std::u16string* extra, int request, int& kind, int* detail) {
  kind = 0;
  int windowKind = 0;
  if (!IsOsXpOrLater()) {
    if (!IsShellParentWindow(window)) {
      request = 2;
    } else if (request == 2) {
      request = 1;
    }
  }
  switch (request) {
    case 0: kind = 0; break;
    case 1: kind = ClassifyHostWindow(window, windowKind, extra) ? 2 : 1; break;
    case 2: kind = 3; break;
    case 3: kind = 4; break;
    case 4: kind = 5; break;
    default: kind = 9; break;
  }
  if (detail) *detail = windowKind;
}
