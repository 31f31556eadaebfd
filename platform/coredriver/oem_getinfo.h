// The GetInfo modes both plug-in interfaces answer, and the helper bit of mode 5.
#pragma once

#include "platform/base/win_types.h"

inline constexpr DWORD OEMGI_GETSIGNATURE = 1;
inline constexpr DWORD OEMGI_GETINTERFACEVERSION = 2;
inline constexpr DWORD OEMGI_GETVERSION = 3;
inline constexpr DWORD OEMGI_GETPUBLISHERINFO = 4;
inline constexpr DWORD OEMGI_GETREQUESTEDHELPERINTERFACES = 5;
// GetInfo mode 5 bit: the plug-in asks for the IPrintCoreHelper family.
inline constexpr DWORD OEMPUBLISH_IPRINTCOREHELPER = 1;
