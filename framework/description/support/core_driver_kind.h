// CoreDriverKindFlag: which core driver hosts the plug-in in this process. The user-interface
// plug-in sets it when the core driver hands over its helper interface, the device model manager
// when it is initialised with a helper; every host-specific rule of the framework reads it (the
// keyword map of the description, where the private DEVMODE part sits). Any value other than
// Unidrv counts as PScript5 where the setting stores read it.
#pragma once

#include "platform/base/win_types.h"

namespace Qvpf {

inline constexpr DWORD kCoreDriverKindUnknown = 2;  // no core driver yet
inline constexpr DWORD kCoreDriverKindPScript = 1;
inline constexpr DWORD kCoreDriverKindUnidrv = 0;

DWORD GetCoreDriverKindFlag();
void SetCoreDriverKindFlag(DWORD kind);

}  // namespace Qvpf
