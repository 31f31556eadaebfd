// The outside auto-configuration library "qvadc.dll" as its callers see it: a device is opened,
// attributes set, the device selected, then its answers read by attribute name. Codes 0 and 8 are
// both answers; any other code is the library's failure.
#pragma once

#include <cstddef>

#include "platform/base/win_types.h"

namespace qv::outside {

inline constexpr INT kAdcOk = 0;
inline constexpr INT kAdcAlsoOk = 8;
inline constexpr INT kAdcBadHandle = 6;
inline constexpr INT kAdcBadArgument = 87;
inline constexpr INT kAdcBufferTooSmall = 122;
inline constexpr INT kAdcNoDevice = 16;          // the device does not answer (or not at that address)
inline constexpr INT kAdcUnknownAttribute = 17;  // the device has no such attribute
inline constexpr INT kAdcNotSelected = 4317;     // values asked before a device was selected

// Buffers of GetValueString, by attribute.
inline constexpr std::size_t kAdcAddressBytes = 256;    // "_QVZADC_NetworkAddress"
inline constexpr std::size_t kAdcCommunityBytes = 32;   // "_QVZADC_CommunityName"
// The tray information record.
inline constexpr std::size_t kAdcTrayRecordSize = 552;
inline constexpr std::size_t kAdcTrayWidth = 8;         // int32
inline constexpr std::size_t kAdcTrayLength = 12;       // int32
inline constexpr std::size_t kAdcTrayMediaType = 424;   // char[64]
inline constexpr std::size_t kAdcTrayMediaColour = 488; // char[64]
inline constexpr std::size_t kAdcTrayNameBytes = 64;

using QvzadcOpenDeviceProc = DWORD (*)(LPCSTR additionalResources, LPCSTR deviceLibrary, DWORD zero);
using QvzadcCloseDeviceProc = INT (*)(DWORD handle);
using QvzadcSelectDeviceProc = INT (*)(DWORD handle, HWND owner, LPCSTR port, LPCSTR driver, LPCSTR sysObjectId);
using QvzadcSetAttributeProc = INT (*)(DWORD handle, LPCSTR name, const void* value);
using QvzadcGetValueBooleanProc = INT (*)(DWORD handle, LPCSTR name, DWORD index, WORD* value);
using QvzadcGetValueIntegerProc = INT (*)(DWORD handle, LPCSTR name, DWORD index, LONG* value);
using QvzadcGetValueStringProc = INT (*)(DWORD handle, LPCSTR name, DWORD index, LPSTR buffer);
using QvzadcGetNumberOfInputTrayInfoProc = INT (*)(DWORD handle, WORD* count);
using QvzadcGetInputTrayInfoProc = INT (*)(DWORD handle, DWORD index, BYTE* record);

}  // namespace qv::outside
