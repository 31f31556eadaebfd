// What the render engine tells GDI about the device: the GDIINFO and DEVINFO answers built from
// sizes in 0.1 mm and the device attributes that shape them. The reading of the attributes and of
// the page paper is the caller's; this part does the arithmetic and the bounded copies.
#pragma once

#include "platform/base/win_types.h"
#include "platform/gdi/ddi.h"
#include "render/engine/render_pdev.h"

// a*b/c rounded half up on the first decimal; 0 when c is 0.
LONG RoundMulDiv(LONG a, LONG b, LONG c);

// Page sizes in 0.1 mm.
struct PageSizes {
  LONG paperWidth = 0;
  LONG paperHeight = 0;
  LONG left = 0;
  LONG top = 0;
  LONG printableWidth = 0;
  LONG printableHeight = 0;
};

// The margin rules on top of the page paper's sizes: with `borderless` (attribute 383 = 1 or 473
// set) no margins and the printable size is the paper; else with `userMargins` (attribute 387 = 1
// and the record filled) the margins come from the record, in the orientation `portraitMargins`
// (attribute 7 = 1) or with the roles exchanged. User margins that are negative or leave no
// printable area are ignored.
PageSizes ApplyMarginRules(PageSizes sizes, bool borderless, const RenderUserMargins* userMargins,
                           bool portraitMargins);

struct GdiInfoInputs {
  PageSizes sizes;
  LONG resolution = 0;   // attribute 20, dots per inch
  LONG scale = 100;      // percent for ulHorzSize/ulVertSize; not positive counts as 100
  LONG logicalDpi = 0;   // the record's logical resolution
  bool colour = false;   // attribute 15 = 2
  bool trueColour = false;        // attribute 464 = 1
  bool halftoneFormatZero = false;  // attribute 270 = 1
};

// The full 304-byte GDIINFO content.
GDIINFO BuildGdiInfo(const GdiInfoInputs& inputs);
// The first min(size, 304) bytes of `info` into `out`; FALSE for a missing buffer.
BOOL CopyGdiInfo(const GDIINFO& info, ULONG size, GDIINFO* out);

inline constexpr FLONG kDeviceGraphicsCaps = 0x11F;
inline constexpr FLONG kGraphicsCapsDontJournal = 0x2000;
// DEVINFO without device fonts: the capabilities (plus "don't journal" when asked), 24-bit dither
// format and the given palette.
DEVINFO BuildDevInfo(bool dontJournal, HENGPALETTE palette);
// The first min(size, 300) bytes; FALSE for a missing buffer.
BOOL CopyDevInfo(const DEVINFO& info, ULONG size, DEVINFO* out);

// The logical resolution: resolution times scale percent / 100; a scale that is not positive
// counts as 100.
DWORD LogicalResolution(LONG resolution, LONG scale);
