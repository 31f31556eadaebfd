// Drawing objects: bitmaps, brushes, pens and regions in the GDI handle table (gdi_objects.h
// rules: handles tagged by kind, never reused; a deleted one is refused with ERROR_INVALID_HANDLE;
// an object selected into a DC is not deleted, DeleteObject answers FALSE with ERROR_BUSY).
// - Bitmaps (DC-made ones are in bitmaps.h): CreateBitmap makes a device monochrome bitmap for 1 bit
//   a pixel and a 32-bit one for any other count (its rows, when given, only for 1 or 32 bits: rows
//   padded to 2 bytes). A bitmap sits in one DC at a time. LoadImageW bitmaps are selectable too.
// - More than 2^28 pixels: ERROR_NOT_ENOUGH_MEMORY. Zero or negative sizes: ERROR_INVALID_PARAMETER.
// - Brushes: solid, the six 8 x 8 hatches (drawn in the brush colour over the background colour
//   when the background mode is OPAQUE), bitmap patterns (a monochrome pattern takes the text and
//   background colours) and packed-DIB patterns; stock brushes, DC_BRUSH and system colour brushes.
// - Palettes (palettes.h): DEFAULT_PALETTE holds the 20 static colours.
// - Pens: LOGPEN styles with width and colour; stock pens and DC_PEN. CreatePen's wide pens are
//   geometric with round caps and joins; ExtCreatePen chooses them.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/raster/surface.h"
#include "platform/gdi/region.h"
#include "platform/kernel/resources.h"

QV_DECLARE_HANDLE(HBRUSH);
QV_DECLARE_HANDLE(HPEN);
QV_DECLARE_HANDLE(HRGN);
QV_DECLARE_HANDLE(HPALETTE);

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Stock objects (fonts are in gdi_objects.h).
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int DC_BRUSH = 18;
inline constexpr int DC_PEN = 19;

// Object types of GetObjectType and GetCurrentObject.
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_DC = 3;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;
inline constexpr UINT OBJ_REGION = 8;
inline constexpr UINT OBJ_PAL = 5;
inline constexpr UINT OBJ_MEMDC = 10;

inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr UINT BS_PATTERN = 3;
inline constexpr UINT BS_DIBPATTERNPT = 6;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
inline constexpr int PS_USERSTYLE = 7;
inline constexpr int PS_ALTERNATE = 8;
inline constexpr DWORD PS_STYLE_MASK = 0x0000000F;
inline constexpr DWORD PS_ENDCAP_ROUND = 0x00000000;
inline constexpr DWORD PS_ENDCAP_SQUARE = 0x00000100;
inline constexpr DWORD PS_ENDCAP_FLAT = 0x00000200;
inline constexpr DWORD PS_ENDCAP_MASK = 0x00000F00;
inline constexpr DWORD PS_JOIN_ROUND = 0x00000000;
inline constexpr DWORD PS_JOIN_BEVEL = 0x00001000;
inline constexpr DWORD PS_JOIN_MITER = 0x00002000;
inline constexpr DWORD PS_JOIN_MASK = 0x0000F000;
inline constexpr DWORD PS_COSMETIC = 0x00000000;
inline constexpr DWORD PS_GEOMETRIC = 0x00010000;
inline constexpr DWORD PS_TYPE_MASK = 0x000F0000;

inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;

// System colours.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};

struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};
static_assert(sizeof(LOGPEN) == 16);

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

struct EXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  DWORD elpStyleEntry[1];
};

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP hbm);
// lpPackedDIB: a BITMAPINFOHEADER, its colours and rows in one block.
HBRUSH CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);
HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);
HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* plpen);
// A cosmetic pen (width 1, a solid brush) or a geometric one (any width, its brush solid or
// BS_NULL) with its end caps and joins; PS_USERSTYLE takes 1 to 16 dash and gap lengths (pixels
// for a cosmetic pen, logical units for a geometric one), no other style any. Anything else:
// null with ERROR_INVALID_PARAMETER (ERROR_NOT_SUPPORTED for a hatched or pattern brush).
// GetObjectW answers an EXTLOGPEN for these pens.
HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle);

DWORD GetSysColor(int nIndex);
// Stock brushes of the system colours; never deleted.
HBRUSH GetSysColorBrush(int nIndex);
// OBJ_ kind of a live object, 0 with ERROR_INVALID_HANDLE otherwise.
DWORD GetObjectType(HGDIOBJ h);

namespace qv::gdi {

// One object of the table. `selections` counts the DC states that hold it.
struct DrawObject {
  explicit DrawObject(HandleKind k) : kind(k) {}
  virtual ~DrawObject() = default;
  HandleKind kind;
  std::atomic<int> selections{0};
  bool stock = false;
};

// What printer drivers realised of a brush (ddi_objects.h), by device surface and the colours it
// was realised with.
using RealisedBrushes = std::map<std::array<std::uint32_t, 3>, std::shared_ptr<std::vector<std::uint8_t>>>;

struct Bitmap : DrawObject {
  Bitmap() : DrawObject(HandleKind::kBitmap) {}
  std::shared_ptr<raster::Surface> surface;
  bool dibSection = false;
  const void* owner = nullptr;  // the drawing state it is selected into
};

struct Brush : DrawObject {
  Brush() : DrawObject(HandleKind::kBrush) {}
  LOGBRUSH log{};
  std::shared_ptr<const raster::Surface> pattern;  // BS_PATTERN and BS_DIBPATTERNPT
  bool dcBrush = false;                            // DC_BRUSH: the DC's brush colour
  // What printer drivers realised of this brush (ddi_objects.h), by device surface and the
  // colours it was realised with; kept as long as the brush lives. Under DrawMutex().
  RealisedBrushes realised;
};

struct Pen : DrawObject {
  Pen() : DrawObject(HandleKind::kPen) {}
  LOGPEN log{};  // lopnStyle holds the style only; caps, joins and type are in `extended`
  bool dcPen = false;
  // ExtCreatePen's pens: the whole style word, the brush style and the user dash lengths.
  bool ext = false;
  DWORD extended = 0;
  UINT brushStyle = BS_SOLID;
  std::vector<DWORD> userStyle;
};

// Logical palettes; every surface is true colour, so they matter to colour tables only.
struct PaletteObject : DrawObject {
  PaletteObject() : DrawObject(HandleKind::kPalette) {}
  std::vector<PALETTEENTRY> entries;
};

struct RegionObject : DrawObject {
  RegionObject() : DrawObject(HandleKind::kRegion) {}
  Region region;
};

// Adds an object and answers its handle; null (ERROR_NOT_ENOUGH_MEMORY) when handles ran out.
HGDIOBJ AddDrawObject(std::shared_ptr<DrawObject> object);
// The object of a live handle (stock ones included), or null. LoadImageW bitmaps are given a
// surface the first time they are asked for.
std::shared_ptr<DrawObject> DrawObjectOf(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> DrawObjectAs(HGDIOBJ handle) {
  return std::dynamic_pointer_cast<T>(DrawObjectOf(handle));
}
// DeleteObject of a drawing object: 1 deleted (or stock), 0 not one, -1 busy (selected).
int DeleteDrawObject(HGDIOBJ handle);
// GetObjectW of a drawing object: the count copied, or -1 when the handle is not one.
int GetDrawObject(HGDIOBJ handle, int c, LPVOID pv);
// Stock brushes, pens and DEFAULT_PALETTE by index, null for another index.
HGDIOBJ StockDrawObject(int index);
// The stock 1 x 1 monochrome bitmap every memory DC starts with.
HGDIOBJ StockBitmap();
// Live drawing objects made by this process (stock objects not counted).
std::size_t LiveDrawObjectCount();

// The format a BITMAPINFO describes. The header is trusted as far as biSize says (40, 52, 56, 108
// or 124); RLE, unknown bit counts, colour counts over 2^bpp, DIB_PAL_COLORS and more than 2^28
// pixels are refused with the last error set (ERROR_NOT_ENOUGH_MEMORY for the size, else
// ERROR_INVALID_PARAMETER).
struct DibFormat {
  int width = 0;
  int height = 0;  // positive
  int bpp = 0;
  bool topDown = false;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::uint32_t masks[3] = {0, 0, 0};
  std::size_t headerBytes = 0;  // header, masks and colours: where packed rows begin
  std::uint32_t Stride() const { return raster::Surface::StrideOf(width, bpp); }
};
std::optional<DibFormat> ReadDibFormat(const BITMAPINFO* info, UINT usage);
// A blank surface of a DIB format; null (ERROR_NOT_ENOUGH_MEMORY) when it cannot be made.
std::unique_ptr<raster::Surface> SurfaceOf(const DibFormat& format);

}  // namespace qv::gdi
