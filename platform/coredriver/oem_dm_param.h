// The record the core drivers pass with every DevMode request to a plug-in (OEMDM_SIZE, _DEFAULT,
// _CONVERT, _MERGE), with pointer-sized fields (it is exchanged in memory, never stored).
#pragma once

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"

inline constexpr DWORD OEMDM_SIZE = 1;
inline constexpr DWORD OEMDM_DEFAULT = 2;
inline constexpr DWORD OEMDM_CONVERT = 3;
inline constexpr DWORD OEMDM_MERGE = 4;

struct OEMDMPARAM {
  DWORD cbSize;
  PVOID pdriverobj;
  HANDLE hPrinter;
  HANDLE hModule;
  PDEVMODEW pPublicDMIn;
  PDEVMODEW pPublicDMOut;
  PVOID pOEMDMIn;
  PVOID pOEMDMOut;
  DWORD cbBufSize;
};
using POEMDMPARAM = OEMDMPARAM*;
