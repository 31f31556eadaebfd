// The loader of the job-monitor client library "Dorrik32.dll": the tool's install folder comes from
// the registry (HKCU, then HKLM; each read plain, then through the 64-bit view), the library is
// loaded from there by path and started with "Dorrik_Init" for one monitor.
//
// - A handle is a DorrikDll object; its first word is kDorrikDllMark, which the loader checks before
//   trusting a handle it is given back.
// - Every failure (no folder, a value of another type or too long, a folder without the library, a
//   path over 260 characters, a library without one of the seven entry points, "Dorrik_Init"
//   answering 0) gives a null handle and leaves nothing loaded; no exception gets out.
// - The log function handed to the library writes nothing.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/outside/dorrik/dorrik.h"

namespace Qvpf {

inline constexpr DWORD kDorrikDllMark = 44;
// The monitor the document events report to.
inline constexpr DWORD kDorrikTallyglassMonitor = 1;

struct DorrikDll {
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
// an existing file or folder within 260 characters. Monitor 1 reads "SOFTWARE\KORVANEL\Tallyglass\Tallyg"
// "InstallDir", monitor 0 "SOFTWARE\KORVANEL\Relayfort" "InstalledPath"; a file stands for its folder.
bool DorrikInstallFolder(DWORD monitor, std::u16string& folder);

// The library loaded and started for `monitor`; null on any failure.
HANDLE DorrikLoader_Init(DWORD monitor);
// Stops the library's context, frees the library and the handle. A null or foreign handle does
// nothing.
void DorrikLoader_Uninit(HANDLE handle);

// Whether the job-monitor library loads and starts for monitor 1 (it is released at once).
bool IsDorrikAvailable();

}  // namespace Qvpf
