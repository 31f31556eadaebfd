/*
 * Computes the device description that GDI asks a printer driver for, from page sizes in tenths of
 * a millimetre, a resolution and a scale. ApplyMarginRules settles the printable area in the same
 * PageSizes form that BuildGdiInfo takes in its inputs, and RoundMulDiv turns those sizes into
 * millimetres and pixels. The builders return whole structures by value, and the copy functions
 * then cut them to the size the caller gives. No state is kept between calls.
 */
#include "render/engine/gdi_info_builder.h"

#include <algorithm>
#include <cstring>

#include "render/engine/render_engine.h"

namespace {

// An application may pass a scale of 0 or below; dividing by it would fail, so it counts as 100.
LONG SaneScale(LONG scale) { return scale > 0 ? scale : 100; }

LONG ToPixels(LONG tenthMm, LONG resolution) { return RoundMulDiv(tenthMm, resolution, 254); }

}  // namespace

LONG RoundMulDiv(LONG a, LONG b, LONG c) {
  if (c == 0) return 0;
  // The 64-bit product keeps two large LONG factors from overflowing before the division.
  const long long product = static_cast<long long>(a) * b;
  const long long quotient = product / c;
  const long long remainder = product % c;
  long long answer = quotient;
  // The first decimal decides: 2100 at 600 dpi gives 1260000 / 254 = 4960 remainder 160, and 1600
  // / 254 = 6 is above 4, so the answer is 4961.
  if (remainder * 10 / c > 4) ++answer;
  return static_cast<LONG>(answer);
}

// Truncates where RoundMulDiv rounds: 203 at 50 percent gives 101.
DWORD LogicalResolution(LONG resolution, LONG scale) {
  return static_cast<DWORD>(static_cast<long long>(resolution) * SaneScale(scale) / 100);
}

PageSizes ApplyMarginRules(PageSizes sizes, bool borderless, const RenderUserMargins* margins,
                           bool portraitMargins) {
  if (borderless) {
    sizes.left = sizes.top = 0;
    sizes.printableWidth = sizes.paperWidth;
    sizes.printableHeight = sizes.paperHeight;
    return sizes;
  }
  if (!margins) return sizes;
  // Margins that are negative or leave no printable area are not the user's page: the page keeps
  // its own, rather than GDI receiving a negative size.
  if (margins->left < 0 || margins->right < 0 || margins->top < 0 || margins->bottom < 0 ||
      sizes.paperWidth - (portraitMargins ? margins->left + margins->right : margins->top + margins->bottom) < 1 ||
      sizes.paperHeight - (portraitMargins ? margins->top + margins->bottom : margins->left + margins->right) < 1)
    return sizes;
  if (portraitMargins) {
    sizes.left = margins->left;
    sizes.top = margins->top;
    sizes.printableWidth = sizes.paperWidth - margins->left - margins->right;
    sizes.printableHeight = sizes.paperHeight - margins->top - margins->bottom;
  } else {
    // The page lies turned against the record, so each edge takes its neighbour's margin. With
    // paper 2970 x 2100 and margins left 50, right 60, top 70, bottom 80, the origin is (80, 50)
    // and the printable size 2820 x 1990.
    sizes.left = margins->bottom;
    sizes.top = margins->left;
    sizes.printableWidth = sizes.paperWidth - margins->top - margins->bottom;
    sizes.printableHeight = sizes.paperHeight - margins->left - margins->right;
  }
  return sizes;
}

GDIINFO BuildGdiInfo(const GdiInfoInputs& in) {
  GDIINFO info{};
  const LONG dpi = in.resolution;
  const LONG scale = SaneScale(in.scale);
  info.ulVersion = 0x400;
  info.ulTechnology = DT_RASPRINTER;
  // Scale changes the reported millimetres but not the pixels below: a width of 2000 is 200 mm at
  // 100 percent and 100 mm at 200 percent.
  info.ulHorzSize = static_cast<ULONG>(RoundMulDiv(in.sizes.printableWidth, 10, scale));
  info.ulVertSize = static_cast<ULONG>(RoundMulDiv(in.sizes.printableHeight, 10, scale));
  info.ulHorzRes = static_cast<ULONG>(ToPixels(in.sizes.printableWidth, dpi));
  info.ulVertRes = static_cast<ULONG>(ToPixels(in.sizes.printableHeight, dpi));
  info.cBitsPixel = in.colour ? 24 : 1;
  info.cPlanes = 1;
  info.ulNumColors = in.colour ? (in.trueColour ? 0xFFFFFF : 16) : 2;
  info.ulLogPixelsX = info.ulLogPixelsY = in.logicalDpi;
  info.flTextCaps = 0x19F7;
  info.ulAspectX = info.ulAspectY = static_cast<ULONG>(dpi);
  info.ulAspectXY = static_cast<ULONG>(static_cast<long long>(dpi) * 1414 / 1000);
  info.xStyleStep = info.yStyleStep = 1;
  info.denStyleStep = dpi / 25;
  info.ptlPhysOffset = {ToPixels(in.sizes.left, dpi), ToPixels(in.sizes.top, dpi)};
  info.szlPhysSize = {ToPixels(in.sizes.paperWidth, dpi), ToPixels(in.sizes.paperHeight, dpi)};
  // These fields carry four implied decimals, so a gamma of 12500 means 1.25.
  COLORINFO& c = info.ciDevice;
  c.Red = {6380, 3350, 0};
  c.Green = {2345, 6075, 0};
  c.Blue = {1410, 932, 0};
  c.Cyan = {2000, 2450, 0};
  c.Magenta = {5210, 2100, 0};
  c.Yellow = {4750, 5100, 0};
  c.AlignmentWhite = {3127, 3290, 0};
  c.RedGamma = c.GreenGamma = c.BlueGamma = 12500;
  c.MagentaInCyanDye = 585;
  c.YellowInCyanDye = 120;
  const ULONG pattern = PickHalftonePatternSize(static_cast<ULONG>(dpi), static_cast<ULONG>(dpi), FALSE);
  info.ulHTPatternSize = pattern > 15 ? 5 : pattern;
  info.ulHTOutputFormat = in.colour && !in.halftoneFormatZero ? 2 : 0;
  info.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  return info;
}

// A size below the structure's copies just its first bytes, and a larger one leaves the rest of
// the buffer untouched.
BOOL CopyGdiInfo(const GDIINFO& info, ULONG size, GDIINFO* out) {
  if (!out) return FALSE;
  std::memcpy(out, &info, std::min<std::size_t>(size, sizeof info));
  return TRUE;
}

DEVINFO BuildDevInfo(bool dontJournal, HENGPALETTE palette) {
  DEVINFO info{};
  info.flGraphicsCaps = kDeviceGraphicsCaps | (dontJournal ? kGraphicsCapsDontJournal : 0);
  info.cFonts = 0;
  info.iDitherFormat = BMF_24BPP;
  info.hpalDefault = palette;
  return info;
}

BOOL CopyDevInfo(const DEVINFO& info, ULONG size, DEVINFO* out) {
  if (!out) return FALSE;
  std::memcpy(out, &info, std::min<std::size_t>(size, sizeof info));
  return TRUE;
}
