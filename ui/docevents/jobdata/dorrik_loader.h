// The loader of the job-monitor client library "Dorrik32.dll": the tool's install folder comes from
// the registry (HKCU, then HKLM; each read plain, then through the 64-bit view), the library is
// loaded from there by path and started with "Dorrik_Init" for one monitor.
//
// - A handle is a DorrikDll object; its first word is kDorrikDllMark, which the loader checks before
//   trusting a handle it is given back. Releasing checks and takes the handle in one locked step, so
//   a handle released twice at once is released once.
// - The library is loaded with the plug-in's activation context active (its common controls).
// - Every failure (no folder, a value of another type or too long, a folder without the library, a
//   path of 260 characters or more (a 260-character buffer holds it with its terminator), a library
//   without one of the seven entry points, "Dorrik_Init" answering 0) gives a null handle and leaves
//   nothing loaded; no exception gets out.
// - Each DorrikLoader_ function writes its name to the debug output on entry, and its name with
//   " failed" when it failed; the steps of loading trace their own failure first. The log function
//   handed to the library writes nothing.
// - The registry's 64-bit view is tried after the plain read; on this machine both read the same keys.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/outside/dorrik/dorrik.h"

namespace Qvpf {

inline constexpr DWORD kDorrikDllMark = 44;
// The monitor the document events report to.
inline constexpr DWORD kDorrikTallyglassMonitor = 1;

struct DorrikDll {
  // What went wrong, by number; caught inside the loader, never thrown to its callers.
  struct Error {
    int number;
  };
  static constexpr int kNoInstallFolder = 1;
  static constexpr int kLoadFailed = 2;  // the path, the library or one of its entry points
  static constexpr int kInitFailed = 3;
  static constexpr int kUninitFailed = 4;
  static constexpr int kInvalidHandle = 5;
  static constexpr int kNoClientId = 6;
  static constexpr int kGetJobIdFailed = 7;
  static constexpr int kSetFailed = 8;
  static constexpr int kSendFailed = 9;

  // The live object behind a handle the loader made; Error 5 for anything else (null, a foreign or
  // released object, a wrong mark, no library).
  static DorrikDll* Get(HANDLE handle);

  DWORD size = kDorrikDllMark;
  DWORD monitor = 0;
  HMODULE module = nullptr;
  qv::outside::DorrikSetLogMethodWProc setLogMethod = nullptr;
  qv::outside::DorrikInitProc init = nullptr;
  qv::outside::DorrikUninitProc uninit = nullptr;
  qv::outside::DorrikGetClientIdWProc getClientId = nullptr;
  qv::outside::DorrikGetJobIdWProc getJobId = nullptr;
  qv::outside::DorrikSetWProc set = nullptr;
  qv::outside::DorrikSendProc send = nullptr;
  DWORD context = 0;
};

// The folder the library is loaded from (ending in a backslash); false when no registry try names
// an existing file or folder in fewer than 260 characters. Monitor 1 reads "SOFTWARE\KORVANEL\Tallyglass\Tallyg"
// "InstallDir", monitor 0 "SOFTWARE\KORVANEL\Relayfort" "InstalledPath"; a file stands for its folder.
bool DorrikInstallFolder(DWORD monitor, std::u16string& folder);

// The library loaded and started for `monitor`; null on any failure.
HANDLE DorrikLoader_Init(DWORD monitor);
// Stops the library's context, frees the library and the handle; false when "Dorrik_Uninit" failed
// (the library and the handle are released all the same). A null handle is nothing to release
// (true); a foreign or already released one is left alone (false).
bool DorrikLoader_Uninit(HANDLE handle);
// The library's client id; null when it has none or the handle is not the loader's.
LPCWSTR DorrikLoader_GetClientId(HANDLE handle);
// The library's id of the next job in `buffer` of `size` characters.
bool DorrikLoader_GetJobId(HANDLE handle, LPWSTR buffer, DWORD size);
// Hands the library record A (1188 bytes); false for none ("DorrikLoader_Set: info is null").
bool DorrikLoader_Set(HANDLE handle, const BYTE* recordA);
// Sends what was set.
bool DorrikLoader_Send(HANDLE handle);

// Whether the job-monitor library loads and starts for monitor 1 (it is released at once).
bool IsDorrikAvailable();

}  // namespace Qvpf
