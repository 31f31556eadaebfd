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
//
// DrawTextWatermark and DrawBitmapWatermark draw with plain GDI on the page's DC between SaveDC and
// RestoreDC (MM_TEXT, no clip). Repeated drawing is drawn at the first item's place, each item
// announced to the renderer by escape 0x5004 with its shift from the first (text escapes' answers
// do not change the result; a refused one stops a bitmap's tiling with false).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"
#include "ui/docevents/stamp_layout.h"

namespace Qvpf {

class IDeviceModelMgr;

inline constexpr int kEscapePageStampInfo = 0x5001;
inline constexpr int kEscapeSheetDraw = 0x5003;
inline constexpr int kEscapePlacement = 0x5004;

// The renderer's page record (escape 0x5001, 44 bytes): three words, then two rectangles of four
// floats (left, top, right, bottom) in device pixels: the first for a drawing placed once, the
// second for one repeated or placed through the renderer's origin.
struct PageStampInfo {
  static constexpr std::size_t kSize = 44;
  std::uint32_t sheet = 0;
  std::uint32_t page = 0;
  std::uint32_t headerFooter = 0;
  std::array<float, 4> rect1{};
  std::array<float, 4> rect2{};
  static PageStampInfo FromBytes(std::span<const BYTE, kSize> bytes);
};

struct StampOffsets {
  double dx = 0;  // device pixels, right
  double dy = 0;  // device pixels, up
};

class CGdiStampDrawer {
 public:
  CGdiStampDrawer(IDeviceModelMgr* model, const DEVMODEW* devmode, bool headerFooter);

  // False when the font cannot be made, the page has no usable size, or repeating would take more
  // than kMaxStampTiles items (then nothing is drawn).
  bool DrawTextWatermark(HDC dc, const PageStampInfo& page, int position, const LOGFONTW& font,
                         std::u16string_view text, COLORREF color, BorderType border, bool single);
  // `resolution` in dots per inch, `scale` a percentage. True when drawn or nothing to draw (no
  // bitmap, a file refused, a size below one pixel); false when a placement escape is refused.
  bool DrawBitmapWatermark(HDC dc, const PageStampInfo& page, int resolution, int position, std::u16string_view path,
                           bool transparent, int scale, bool single, bool grey, int density);
  // The watermark offsets of "wmHorizontal"/"wmVertical" (tenths of a millimetre) in device pixels
  // of a page (width, height) that spans the paper's imageable area ("ImageableArea": bottom, top,
  // right, left); none for the header and footer or when a setting cannot be read.
  StampOffsets GetOffsets(double pageWidth, double pageHeight);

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
