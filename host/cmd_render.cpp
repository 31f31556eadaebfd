// render env [PRINTER]: what the rendering plug-in learns about its surroundings in this process,
// as the render engine would be told: program name and host tests, user, region answers, Windows
// version code, ANSI code page, the plug-in's folder with its DDI trace switch, word, ids and log.
//
// The plug-in's folder exists only when the plug-in is loaded: with PRINTER, qvhost loads the
// driver folder's "qvrender.dll" (without running its entry) as the core driver would; otherwise,
// or when that file is missing, "plugin-folder none" is printed and the trace is off. With PRINTER
// also the resource-string library is named (this stores "ResourseStringdll" in the printer data
// when only the description names it, as the plug-in does), loaded from the plug-in folder, and
// its custom paper name and language code are shown.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "platform/base/memory.h"
#include "platform/base/utf.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/modules.h"
#include "render/plugin/ddi_trace_log.h"
#include "render/plugin/extended_hook_host.h"
#include "render/plugin/plugin_environment.h"
#include "render/plugin/plugin_state.h"
#include "render/plugin/printer_info.h"
#include "render/plugin/region_info.h"
#include "render/plugin/resource_string_library.h"
#include "render/plugin/system_queries.h"

namespace {

std::string Narrow(const std::u16string& text) { return qv::Utf16ToUtf8(text); }

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(value));
  return text;
}

const char* YesNo(BOOL value) { return value ? "yes" : "no"; }

// Loads the driver folder's render plug-in as a data module and keeps it as the plug-in's own.
HMODULE LoadRenderPlugin(HANDLE printer) {
  LPWSTR folder = GetDriverDllFolder(printer);
  if (!folder) return nullptr;
  const std::u16string path = std::u16string(folder) + u"qvrender.dll";
  GlobalFree(folder);
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return nullptr;
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (module) SetPluginModule(module);
  return module;
}

void PrintProcess() {
  LPWSTR exe = GetProcessExeNameAlloc();
  std::cout << "exe-name " << (exe ? Narrow(exe) : std::string("none")) << "\n";
  GlobalFree(exe);
  std::cout << "splwow64 " << YesNo(IsSplwow64Process()) << "\n";
  std::cout << "extended-hooks " << YesNo(IsExtendedHookHost()) << "\n";
  char16_t user[257] = {};
  DWORD size = 257;
  GetLogonUserName(user, &size);
  std::cout << "user " << Narrow(user) << "\n";
}

void PrintRegionAndSystem() {
  std::cout << "paper-region " << GetPaperRegion(TRUE) << "\n";
  std::cout << "region-class " << static_cast<int>(GetRegionClass(FALSE)) << "\n";
  std::cout << "region-class-flagged " << static_cast<int>(GetRegionClass(TRUE)) << "\n";
  std::cout << "region-flag " << static_cast<int>(GetRegionFlag()) << "\n";
  WORD code = 0;
  if (GetWindowsVersionCode(&code) == 1) std::cout << "version-code " << code << "\n";
  else std::cout << "version-code unknown\n";
  std::cout << "xp-or-later " << YesNo(IsWindowsXpOrLater()) << "\n";
  std::cout << "ansi-code-page " << GetACP() << "\n";
}

void PrintTrace() {
  char16_t folder[260] = {};
  if (!GetPluginFolder(folder, sizeof(folder))) {
    std::cout << "plugin-folder none\n";
  } else {
    std::cout << "plugin-folder " << Narrow(folder) << "\n";
    std::cout << "trace-switch " << Narrow(std::u16string(folder) + u"TRQBMVK.CFG") << "\n";
  }
  const DWORD word = GetDdiTraceWord();
  std::cout << "trace-word " << Hex(word) << "\n";
  std::cout << "trace-ids";
  for (WORD id : GetDdiTraceIds()) std::cout << " " << id;
  std::cout << "\n";
  if ((word & (kDdiTraceOn | kDdiTraceInOut)) != (kDdiTraceOn | kDdiTraceInOut)) {
    std::cout << "trace-lines off\n";
  } else if (word & kDdiTraceToDebugger) {
    std::cout << "trace-lines debugger\n";
  } else {
    std::u16string path;
    if (GetDdiTraceLogPath(path)) std::cout << "trace-lines file\ntrace-log " << Narrow(path) << "\n";
    else std::cout << "trace-lines off (the log folder cannot be made)\n";
  }
}

void PrintStringLibrary(HANDLE printer) {
  char16_t name[260] = {};
  if (FindResourceStringDll(printer, name, 260)) std::cout << "resource-string-dll " << Narrow(name) << "\n";
  else std::cout << "resource-string-dll none\n";
  const bool loaded = LoadResourceStringLibrary(printer) == 0;
  std::cout << "resource-string-library " << (loaded ? "loaded" : "not loaded") << "\n";
  char16_t custom[64] = {};
  MakeCustomSizeName(0, custom, 64);
  std::cout << "custom-size-name " << Narrow(custom) << "\n";
  WORD language = 0;
  if (GetResourceLanguageCode(&language)) std::cout << "language-code " << language << "\n";
  else std::cout << "language-code none\n";
  if (loaded) UnloadResourceStringLibrary();
}

void Env(const std::optional<std::string>& printerName) {
  std::unique_ptr<qvhost::Printer> printer;
  HMODULE plugin = nullptr;
  if (printerName) {
    printer = std::make_unique<qvhost::Printer>(*printerName, PRINTER_ACCESS_USE);
    plugin = LoadRenderPlugin(printer->get());
  }
  PrintProcess();
  PrintRegionAndSystem();
  PrintTrace();
  if (printer) PrintStringLibrary(printer->get());
  ResetRenderPluginForTest();
  if (plugin) FreeLibrary(plugin);
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* render = qvhost::Subcommand(app, "render", "the rendering plug-in's side");
  auto* env = render->add_subcommand("env", "print what the rendering plug-in learns about its surroundings");
  auto printer = std::make_shared<std::string>();
  env->add_option("printer", *printer, "installed printer whose render plug-in and string library to use");
  env->callback([env, printer] {
    Env(env->count("printer") ? std::optional<std::string>(*printer) : std::nullopt);
  });
});

}  // namespace
