// Render-specific keywords of the device description read through the job's device model, and the
// typed device-attribute reads and writes of the render engine. The keyword readers answer status
// 0 when they produced a result and 1 otherwise (missing argument, missing keyword, a value that is
// not one of the listed words, matched exactly), and leave the output alone on failure.
#pragma once

#include "platform/base/win_types.h"
#include "render/engine/render_pdev.h"

// 1 when the current option of "BypassPaperType" is among the options that the constraint macro
// "@CM_PaperType_CanSelectWhen_Duplex" gives for it, else 0; status 1 when the current option
// cannot be read.
WORD CanSelectPaperTypeWithDuplex(const RenderPdev* record, DWORD* result);
// The library file name of a kind as a new wide text (GlobalFree): 1 "*RMTavDLL:", 4
// "*RMTavIFDLL:", 5 "*RMMMRDLL:"; other kinds fail.
WORD GetRenderLibraryFileName(const RenderPdev* record, DWORD kind, LPWSTR* name);
// "*RMColorDevice:": "BW" 1, "COLOR" 2, "COLORONLY" 18.
WORD GetColorDeviceMode(const RenderPdev* record, DWORD* mode);
// "*RMUserPaperUnit:" as a decimal number.
WORD GetUserPaperUnit(const RenderPdev* record, WORD* unit);
// "*RMDeviceMode:": "PRINTER" 0, "DIRECTFAX" 1, "PRINTER_MN" 2, "MF_MN" 3.
WORD GetDeviceModeSetting(const RenderPdev* record, DWORD* mode);
// "*RMDeviceMode:" as a class: 1 "PRINTER", 2 "DIRECTFAX", 3 "PRINTER_MN", 4 "MF_MN";
// 0 when missing or another word.
int GetDeviceModeClass(const RenderPdev* record);
// "*MaxValue:" of the feature "Copies".
WORD GetMaxCopies(const RenderPdev* record, WORD* copies);
// "*RMFontStream:" as a decimal number.
WORD GetFontStreamSetting(const RenderPdev* record, DWORD* setting);
// The per-user registry base path of the record's printer followed by '\' (at most 512 bytes with
// its terminator) as a new wide text; status 1 only when no path can be made.
WORD GetDriverRegistryKeyPath(const RenderPdev* record, LPWSTR* path);
// "*RMTextgrayPointMin:", "*RMTextgrayPointMax:", "*RMTextgraySegment:" as decimal numbers.
WORD GetTextGrayPointMin(const RenderPdev* record, WORD* value);
WORD GetTextGrayPointMax(const RenderPdev* record, WORD* value);
WORD GetTextGraySegment(const RenderPdev* record, WORD* value);

// The driver DLL folder (GetDriverDllFolder) joined with the library file name of `kind` (see
// GetRenderLibraryFileName) as a new wide text (GlobalFree); null when either part is missing.
LPWSTR BuildDriverDllPath(const RenderPdev* record, HANDLE printer, DWORD kind);
