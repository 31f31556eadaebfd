/*
 * Keeps the process-wide settings of the current driver, the one printer library loaded for them,
 * and a trace log in the temp folder. CoreMainSettingsFor derives settings from a model and
 * printer, and SetCoreMainSettings installs them, dropping a library that belongs to other
 * settings. The library is then loaded on first need, under a file name read from the resource
 * module. Settings and library share one recursive lock, because these functions call each other
 * while holding it.
 */
#include "ui/docevents/jobdata/coremain.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/plugin_act_ctx.h"
#include "framework/description/support/printer_identity.h"
#include "framework/jobheader/check_input_string.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/system_folders.h"

namespace Qvpf {
namespace {

// Indexed by trace level, so the order must follow the kTrace values and the last entry must be
// kTraceAssert.
constexpr const char* kLevelNames[] = {"NONE", "INFO", "NOTICE", "WARN", "ERROR", "ASSERT"};
// Printed as the line number of the load failure's trace, so that text stays the same when the
// code moves.
constexpr int kLoadFailureLine = 609;
constexpr DWORD kMaxTempPathChars = 259;
constexpr int kNameStringChars = 256;
constexpr DWORD kMaxPathChars = 260;

// Recursive: a failed load writes its trace line while it holds the lock.
std::recursive_mutex& Guard() {
  static std::recursive_mutex guard;
  return guard;
}

// Returns a reference to shared state: hold Guard() for as long as it is used, and hand only
// copies to outside callers.
CoreMainSettings& Settings() {
  static CoreMainSettings settings;
  return settings;
}

// The module may be set while the entry is null, when the library loaded but lacks the export. Its
// strings can still be read then, but LoadPrinterLibrary reports failure.
struct PrinterLibrary {
  HMODULE module = nullptr;
  FARPROC entry = nullptr;
};

PrinterLibrary& Library() {
  static PrinterLibrary library;
  return library;
}

// The folder part of a path, with its last '\'.
std::u16string FolderOf(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The plug-in's own folder; the description's folder (where the plug-in is installed) when the
// code runs outside the plug-in module.
std::u16string PluginFolder(CDeviceDescription_PlugIn* description) {
  if (HMODULE module = GetPluginModule()) {
    char16_t path[kMaxPathChars + 1] = {};
    const DWORD length = GetModuleFileNameW(module, path, kMaxPathChars);
    // A length equal to the buffer size means that Windows cut the path, so it is rejected and the
    // description's folder is used.
    if (length > 0 && length < kMaxPathChars) return FolderOf(path);
  }
  return description->GetFolder();
}

void AppendToTraceFile(const std::string& text) {
  char16_t folder[kMaxTempPathChars + 1] = {};
  const DWORD length = GetTempPathW(kMaxTempPathChars + 1, folder);
  // When the buffer is too small GetTempPathW returns the size it needs, so a larger value means
  // that no path was written.
  if (length == 0 || length > kMaxTempPathChars) return;
  const std::u16string path = std::u16string(folder, length) + GetCoreMainSettings().traceBaseName + u".log";
  // Existing content is kept. Writers are not shared, so while another thread or process has the
  // file open this open fails and the line is dropped rather than delaying the print job.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFilePointer(file, 0, nullptr, FILE_END);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[64] = {};
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  // A message that brings its own line end gets the file's CR LF instead.
  std::string line = stamp + (!text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text);
  line += "\r\n";
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

// A change of trace settings alone keeps the loaded library. After a change of folder or resource
// module, a handle or export fetched earlier may no longer be valid and must be fetched again.
void SetCoreMainSettings(const CoreMainSettings& settings) {
  std::lock_guard lock(Guard());
  CoreMainSettings& current = Settings();
  // The library belongs to the driver that named it: another driver's job must get its own.
  if (settings.baseFolder != current.baseFolder || settings.resourceModule != current.resourceModule)
    FreePrinterLibrary();
  current = settings;
}

// Gives a copy, so the caller can read it without the lock while another thread installs new
// settings.
CoreMainSettings GetCoreMainSettings() {
  std::lock_guard lock(Guard());
  return Settings();
}

bool CoreMainSettingsFor(CDeviceModelMgr& model, HANDLE printer, CoreMainSettings& settings) {
  CDeviceDescription_PlugIn* description = model.GetDescription();
  if (!description) return false;
  // Starts from defaults, so a resource library or trace level that is not found does not keep the
  // caller's earlier value.
  settings = CoreMainSettings{};
  settings.baseFolder = PluginFolder(description);
  std::u16string libraries;
  if (GetDefaultResourceDll(description, u"String", libraries))
    settings.resourceModule = CResourceHandler(description->GetFolder()).GetModule(libraries, 0, nullptr);
  const std::u16string config = FindDriverFileByExtension(printer, u".cfg");
  if (!config.empty()) {
    const UINT threshold = GetPrivateProfileIntW(u"Log", u"Trace", kTraceNone, config.c_str());
    // A number above the highest level turns tracing off instead of acting as a threshold.
    settings.traceThreshold = threshold <= kTraceAssert ? static_cast<int>(threshold) : kTraceNone;
  }
  settings.traceBaseName = u"qvui";
  return true;
}

bool ConfigureCoreMain(CDeviceModelMgr& model, HANDLE printer) {
  CoreMainSettings settings;
  // On failure nothing is installed and the previous settings stay in force.
  if (!CoreMainSettingsFor(model, printer, settings)) return false;
  SetCoreMainSettings(settings);
  return true;
}

bool ReadPrinterLibraryString(const CoreMainSettings& settings, UINT id, std::u16string& text) {
  // Held from the switch of settings to the end of the string load; otherwise another thread could
  // install its own driver in between and free the library being read. The settings passed in
  // remain the current ones afterwards.
  std::lock_guard lock(Guard());
  SetCoreMainSettings(settings);
  HMODULE library = GetPrinterLibrary();
  char16_t buffer[kNameStringChars] = {};
  const int length = library ? LoadStringW(library, id, buffer, kNameStringChars) : 0;
  // A library that does not load and a string that does not exist look the same to the caller, and
  // `text` is left alone. At most 255 characters are read.
  if (length <= 0) return false;
  text.assign(buffer, static_cast<std::size_t>(length));
  return true;
}

HMODULE GetPrinterLibrary() {
  std::lock_guard lock(Guard());
  // The result is ignored because a library without the export still serves for its strings; the
  // module is null only when none is loaded.
  LoadPrinterLibrary();
  return Library().module;
}

// Does not load anything: null until LoadPrinterLibrary has found the export, and null again after
// FreePrinterLibrary.
FARPROC GetPrinterLibraryExport() {
  std::lock_guard lock(Guard());
  return Library().entry;
}

bool LoadPrinterLibrary() {
  std::lock_guard lock(Guard());
  if (Library().module && Library().entry) return true;
  char16_t name[kNameStringChars] = {};
  const int length = LoadStringW(Settings().resourceModule, kPrinterLibraryNameString, name, kNameStringChars);
  if (length <= 0) return false;
  // The folder already ends in a backslash, so "C:\Drv\" and the name "abc" give "C:\Drv\abc.fpl".
  const std::u16string path = Settings().baseFolder + std::u16string(name, static_cast<std::size_t>(length)) + u".fpl";
  // A module left from an attempt that found no export is still loaded here; overwriting its
  // handle would lose the reference for good.
  FreePrinterLibrary();
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    // Taken at once, since the conversion and trace calls below may change the thread's last
    // error.
    const DWORD error = GetLastError();
    // The trace file is text of the ANSI code page, as the name is written.
    const std::string ansiPath = qv::WideToMultiByte(CP_ACP, path).value_or(std::string());
    TraceMessage(kTraceError, "coremain", kLoadFailureLine, nullptr, "Cannot load the Printer DLL [name = %s, err = %d].",
                 ansiPath.c_str(), static_cast<int>(error));
    return false;
  }
  Library().module = module;
  Library().entry = GetProcAddress(module, kPrinterLibraryExport);
  return Library().entry != nullptr;
}

void FreePrinterLibrary() {
  std::lock_guard lock(Guard());
  if (Library().module) FreeLibrary(Library().module);
  // Both members are cleared together, so the entry does not point into an unloaded module and a
  // second call does nothing.
  Library() = PrinterLibrary{};
}

int TraceMessage(int level, const char* source, int line, const char* function, const char* format, ...) {
  if (!format) return -1;
  const int threshold = GetCoreMainSettings().traceThreshold;
  // With a threshold of 3, level 2 is dropped and level 4 is written. A dropped message returns 0
  // just like a written one; only a null format gives -1.
  if (threshold == kTraceNone || level < threshold) return 0;
  // The finished text of a load failure begins "QVPS[ERROR]: coremain(609): ".
  std::string text = "QVPS[";
  text += level >= 0 && level <= kTraceAssert ? kLevelNames[level] : "NONE";
  text += "]: ";
  if (source) {
    // Keeps what follows the last backslash, so a source given as "ui\coremain.cpp" is shown as
    // "coremain.cpp".
    const char* name = source;
    for (const char* p = source; *p; ++p)
      if (*p == '\\') name = p + 1;
    text += name;
    text += "(" + std::to_string(line) + "): ";
  }
  if (function && *function) {
    text += function;
    text += ": ";
  }
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  // The measuring pass uses up its argument list, so the formatting pass needs a copy made
  // beforehand.
  va_copy(again, arguments);
  const int needed = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  // When formatting fails or yields nothing, the line is still written with its prefix alone.
  if (needed > 0) {
    std::vector<char> message(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(message.data(), message.size(), format, again);
    text.append(message.data(), static_cast<std::size_t>(needed));
  }
  va_end(again);
  // Never inside a double-byte character of the ANSI code page.
  AppendToTraceFile(text.substr(0, WholeCharacterCut(text, kTraceTextMaxBytes)));
  return 0;
}

}  // namespace Qvpf
