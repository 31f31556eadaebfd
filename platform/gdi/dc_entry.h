// The entries that make and delete DCs of every kind: above the DC table (device_context.h), the
// printer contexts (printer_dc.h) and the printer information contexts (font_enum.h).
#pragma once

#include "platform/base/win_types.h"

struct DEVMODEW;

// CreateDCW: driver "DISPLAY" (any case) makes a display context; any other driver name makes a
// printer context for the printer pwszDevice (see printer_dc.h). CreateICW with "DISPLAY" makes a
// display information context; with no driver or another one, an information context for the
// printer pwszDevice, which enumerates its fonts (font_enum.h). An information context measures
// but never draws.
HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
HDC CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR pszPort, const DEVMODEW* pdmInit);
// Deletes a DC made by CreateDCW/CreateICW; a window or screen DC is given back with ReleaseDC.
BOOL DeleteDC(HDC hdc);
