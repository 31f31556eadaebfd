// CGdiStampDrawer: the GDI engine of the Unidrv page stamping (watermark and header/footer).
//
// LoadBitmapFile reads a Windows bitmap file into one movable global block: a 40-byte
// BITMAPINFOHEADER, the colour table (4 bytes an entry) and the bits, ready for StretchDIBits.
// - The file header must be "BM"; the info header 40 bytes, or the 12-byte core header (its colour
//   table has 3-byte entries), which is widened to 40 bytes.
// - The image size is computed from width, height and bit count; an uncompressed bitmap whose
//   declared size is shorter is refused. A compressed (RLE) bitmap keeps its declared size.
// - At most 2^bitcount colour entries (256 at most); a colour table, bits offset or bits that reach
//   past the file's end refuse the file. Top-down bitmaps (negative height) keep their row order.
// - Grey (when asked) and the density's lightening apply to the colour table, and to the pixels
//   only of 24-bit bitmaps without a table; 16- and 32-bit bits are left as they are.
// Every refusal answers null: the caller draws nothing.
#pragma once

#include <string_view>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"

namespace Qvpf {

class IDeviceModelMgr;

class CGdiStampDrawer {
 public:
  CGdiStampDrawer(IDeviceModelMgr* model, const DEVMODEW* devmode, bool headerFooter);

  // The block (GHND) or null; the caller frees it with GlobalFree. Density is a percentage: 100
  // keeps the colours, 0 is white.
  static HGLOBAL LoadBitmapFile(std::u16string_view path, bool grey, int density);

 private:
  IDeviceModelMgr* model_;
  const DEVMODEW* devmode_;
  bool headerFooter_;
};

// One colour byte lightened by the density toward white; and the grey of a colour.
BYTE Lighten(BYTE value, int density);
BYTE GreyOf(BYTE red, BYTE green, BYTE blue);

}  // namespace Qvpf
