// GDI objects: fonts and the stock objects. Nothing is rasterised; a font is its LOGFONTW, measured
// by the text model (text_model.h).
// - Handles are 32-bit values tagged by kind, never null and never reused, so a deleted object's
//   handle stays refused (ERROR_INVALID_HANDLE).
// - Stock objects are never deleted; DeleteObject on one succeeds and changes nothing.
// - A font stays live while it is selected into a device context: DeleteObject refuses it (FALSE,
//   ERROR_BUSY) until every DC has deselected it (SelectObject of another font, DeleteDC, ReleaseDC).
#pragma once

#include <cstddef>
#include <memory>

#include "platform/base/win_types.h"

using HGDIOBJ = void*;

inline constexpr int LF_FACESIZE = 32;

// Font weights.
inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_SEMIBOLD = 600;
inline constexpr LONG FW_BOLD = 700;

inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;

// The 32-bit LOGFONTW: fixed-width fields, kept by the driver and copied by size.
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfWeight) == 16);
static_assert(offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfCharSet) == 23);
static_assert(offsetof(LOGFONTW, lfPitchAndFamily) == 27);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);
using PLOGFONTW = LOGFONTW*;
using LPLOGFONTW = LOGFONTW*;

// The narrow LOGFONTA: the same fields with an 8-bit face name.
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60);
static_assert(offsetof(LOGFONTA, lfFaceName) == 28);

// GetStockObject font indexes (brushes and pens are in draw_objects.h).
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;

// A new font object; null with ERROR_INVALID_PARAMETER for a null pointer. The face name is taken
// up to its first NUL or its 32nd character.
HFONT CreateFontIndirectW(const LOGFONTW* lplf);
// For a font: with a null buffer the size of LOGFONTW (92); otherwise copies min(c, 92) bytes of
// its LOGFONTW and answers the count. Bitmaps give BITMAP (DIBSECTION for a DIB section when c
// holds it), brushes LOGBRUSH, pens LOGPEN. 0 with ERROR_INVALID_HANDLE for an unknown handle, with
// ERROR_INVALID_PARAMETER for a negative size.
int GetObjectW(HGDIOBJ h, int c, LPVOID pv);
// DEFAULT_GUI_FONT ("MS Shell Dlg", 8 points at 96 DPI), SYSTEM_FONT, and the stock brushes, pens
// of draw_objects.h; null for other indexes.
HGDIOBJ GetStockObject(int i);
// Deletes a font, a drawing object, or a bitmap from LoadImageW/LoadBitmapW. FALSE with
// ERROR_INVALID_HANDLE for a handle that is not a live object, with ERROR_BUSY for an object
// selected into a DC (it stays live).
BOOL DeleteObject(HGDIOBJ ho);

namespace qv::gdi {

// One font object as the DCs and the text model see it.
struct Font {
  LOGFONTW logFont{};
};

// The font behind a live font handle (stock fonts included), or null.
std::shared_ptr<const Font> FontOf(HGDIOBJ handle);
// Fonts made and not yet deleted by this process (stock objects not counted).
std::size_t LiveObjectCount();
// Whether the handle is a stock font.
bool IsStockObject(HGDIOBJ handle);
// The stock font of a GetStockObject index, or null.
HGDIOBJ StockFontObject(int index);
// DeleteObject of a font: 1 deleted (or stock), 0 not a font, -1 busy (selected into a DC).
int DeleteFontObject(HGDIOBJ handle);
// Counts of the DCs a font is selected into (stock fonts are not counted); the DC table keeps them
// as fonts go in and out of its DCs.
void NoteFontSelected(HGDIOBJ handle);
void NoteFontDeselected(HGDIOBJ handle);

// The 32-bit handle kinds of GDI tables; the high byte of every handle says its kind.
enum class HandleKind : std::uint32_t {
  kDeviceContext = 0x01,
  kRegion = 0x04,
  kBitmap = 0x05,
  kPalette = 0x08,
  kFont = 0x0A,
  kBrush = 0x10,
  kPen = 0x30,
};
// A fresh handle value of a kind: never null, never reused; 0 when the kind's values ran out.
std::uint32_t NextHandleValue(HandleKind kind);
// The fixed value of a kind's stock object: the top half of the kind's values, which counted handles
// never reach, so a stock handle is never an object made later.
std::uint32_t StockHandleValue(HandleKind kind, std::uint32_t index);
inline HandleKind KindOf(const void* handle) {
  return static_cast<HandleKind>((reinterpret_cast<std::uintptr_t>(handle) >> 24) & 0xFF);
}

}  // namespace qv::gdi
