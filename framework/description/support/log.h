// CLog: the optional support log. A bit mask in section "Log", key "Log" of the driver's ".cfg" INI
// file switches it on; then every log statement appends lines to "DEBUG_LOG.txt" in the folder
// "DEBUG_LOG" at the root of the Windows drive. The mask is read once per process, at the first
// CLog, so a changed INI value counts from the next process on.
//
// Each statement builds a CLog, writes whole lines and destroys it. The CLog holds the process-wide
// log lock for its whole life, so the lines of one statement never interleave with another
// thread's.
#pragma once

#include <ostream>
#include <string>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"

namespace Qvpf {

class CDeviceModel;
class CDeviceModelMgr;

// Mask bits. The low three choose the dumps; the others the trace lines of the entry points.
inline constexpr DWORD kLogPublicDevmode = 0x00000001;
inline constexpr DWORD kLogDmFields = 0x00000002;
inline constexpr DWORD kLogPrivateDevmode = 0x00000004;
inline constexpr DWORD kLogUniDevModeMerge = 0x00010000;
inline constexpr DWORD kLogUniDevModeConvert = 0x00020000;
inline constexpr DWORD kLogUniEnablePdev = 0x00040000;
inline constexpr DWORD kLogUniStartDoc = 0x00100000;
inline constexpr DWORD kLogUniStartPage = 0x00200000;
inline constexpr DWORD kLogUiDevModeMerge = 0x01000000;
inline constexpr DWORD kLogUiDevModeConvert = 0x02000000;
inline constexpr DWORD kLogUiDocumentPropertySheets = 0x04000000;

// Stores the ".cfg" path when none is stored yet; later calls change nothing.
void SetLogConfigPath(LPCWSTR path);
// Reads the mask and opens the log file; does its work only once per process.
void ReadLogSwitch();
// The Windows drive root ("C:\"); cached once known.
std::u16string GetWindowsDriveRoot();
// "<drive root>DEBUG_LOG\" once that folder exists or can be made; otherwise "<drive root>DEBUG_LOG"
// (not cached), so the log file then lies in the drive root under the joined name.
std::u16string GetDebugLogFolder();
// The mask, after reading the switch when it has not been read yet.
DWORD GetLogMask();
// Whether any of the bits is set in the mask.
bool IsLogOn(DWORD bits);

class CLog : public std::ostream {
 public:
  CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;
  virtual ~CLog();

  void DumpPublicDevmode(const DEVMODEW* devmode);
  void DumpDmFields(const DEVMODEW* devmode);
  // Reads the settings through the manager, or directly through the plug-in model. These dumps and
  // LogPrivateDump read a device model, so they are defined with the model
  // (framework/description/model/log_model_dumps.cpp): only code that links the model library
  // may call them.
  void DumpPrivateDevmode(CDeviceModelMgr* manager);
  void DumpPrivateSettingsOfModel(CDeviceModel* model);

 private:
  void Field(const char* name, const std::string& value);
  template <typename Reader, typename DefaultReader>
  void DumpPrivate(Reader readOption, DefaultReader readPdlDefault);
};

// What the entry points call. A trace line is written when its bit is set; each guard writes its
// dumps (each behind its own bit), every dump followed by an empty line. A missing model or manager
// writes no private dump.
void LogTrace(DWORD bit, const char* text);
void LogPublicDevmodeDumps(const DEVMODEW* devmode);
void LogPrivateDump(CDeviceModelMgr* manager);
void LogPrivateDump(CDeviceModel* model);

// Back to a freshly loaded plug-in: no path, mask 0, switch unread, file closed, caches empty.
void ResetLogStateForTest();

}  // namespace Qvpf
