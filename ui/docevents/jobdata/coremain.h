// The printer library loader and its trace file. The printer library (".fpl") carries the model's
// number that the accounting tool is told (string 8308); the loader finds it by the name in string
// 2 of the resource module, in the base folder, and keeps it loaded for the process. A failed load
// is written to the trace file "<temp folder><base name>.log" when the trace threshold lets it.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/kernel/builtin_modules.h"

namespace Qvpf {

class CDeviceModelMgr;

// Trace levels; 0 switches the trace off.
inline constexpr int kTraceNone = 0;
inline constexpr int kTraceInfo = 1;
inline constexpr int kTraceNotice = 2;
inline constexpr int kTraceWarn = 3;
inline constexpr int kTraceError = 4;
inline constexpr int kTraceAssert = 5;
// The longest text of one trace line, in bytes.
inline constexpr std::size_t kTraceTextMaxBytes = 255;
inline constexpr UINT kPrinterLibraryNameString = 2;
inline constexpr char kPrinterLibraryExport[] = "OupmFunction";

// The process-wide values the loader and the trace work with.
struct CoreMainSettings {
  std::u16string baseFolder;  // ends in '\' when not empty
  HMODULE resourceModule = nullptr;
  int traceThreshold = kTraceNone;
  std::u16string traceBaseName;
};

// The values are process-wide and one lock guards them: jobs of two printers may run on two threads.
// Replaces the values; a printer library loaded before stays while the base folder and the resource
// module stay, and is let go when they change (it is another driver's).
void SetCoreMainSettings(const CoreMainSettings& settings);
CoreMainSettings GetCoreMainSettings();
// The values for the printer of `model`: the plug-in's own folder, the description's default string
// library, the threshold in the driver's ".cfg" (section "Log", key "Trace", 0 to 5; anything else
// is 0) and the base name "qvui". False when the model has no description.
bool CoreMainSettingsFor(CDeviceModelMgr& model, HANDLE printer, CoreMainSettings& settings);
// CoreMainSettingsFor, then SetCoreMainSettings.
bool ConfigureCoreMain(CDeviceModelMgr& model, HANDLE printer);
// Takes `settings`, loads their printer library and reads its string `id`, all under the lock, so
// that another printer's job cannot swap the library in between. False when there is no text.
bool ReadPrinterLibraryString(const CoreMainSettings& settings, UINT id, std::u16string& text);

// LoadPrinterLibrary, then the module (null when not loaded). The module stays loaded until other
// settings or FreePrinterLibrary let it go.
HMODULE GetPrinterLibrary();
// True at once when the module and its export are known; else loads "<base folder><string 2>.fpl"
// (a library loaded before is freed first) and answers whether it has its export.
bool LoadPrinterLibrary();
void FreePrinterLibrary();
// The export of the loaded library; null when none.
FARPROC GetPrinterLibraryExport();

// Appends one line "YYYY/MM/DD hh:mm:ss QVPS[LEVEL]: source(line): function: message" to the trace
// file when `level` reaches the threshold; `source` is cut after its last '\', empty parts are left
// out. 0 written or skipped, -1 without a format.
int TraceMessage(int level, const char* source, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

}  // namespace Qvpf
