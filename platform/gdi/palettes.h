// Logical palettes and DIB colour tables. Every surface here is true colour, so a palette selected
// into a DC changes no drawing colour; what palettes act on are the colour tables of DIB sections
// of 1 to 8 bits a pixel, whose pixels are indexes.
// - CreatePalette takes a LOGPALETTE of version 0x300 and 1 to 1024 entries; else null with
//   ERROR_INVALID_PARAMETER. DeleteObject frees it unless a DC holds it (ERROR_BUSY).
// - GetPaletteEntries copies entries from `iStart` (a null buffer answers the palette's count).
// - SelectPalette answers the DC's previous palette (DEFAULT_PALETTE at first); RealizePalette maps
//   no entry into a system palette, there being none, and answers 0.
// - Get/SetDIBColorTable read and write the table of the DIB section selected into a memory DC:
//   the count done (entries past the table's end are left out), 0 when the DC holds no such
//   bitmap. Changing the table recolours every pixel that uses the entry.
// Unknown DCs and objects: null, 0 or GDI_ERROR with ERROR_INVALID_HANDLE.
#pragma once

#include "platform/base/win_types.h"
#include "platform/gdi/draw_objects.h"

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

HPALETTE CreatePalette(const LOGPALETTE* plpal);
UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries);
HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
UINT RealizePalette(HDC hdc);
UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);
UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq);
