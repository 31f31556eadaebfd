// Text output and the glyph queries.
// - TextOutW and ExtTextOutW draw the selected font's glyphs in the text colour at the reference
//   point placed by SetTextAlign (TA_LEFT / TA_CENTER / TA_RIGHT, TA_TOP / TA_BASELINE /
//   TA_BOTTOM, TA_UPDATECP), along the font's escapement. With the background mode OPAQUE the
//   text's cell is first filled with the background colour; ETO_OPAQUE fills the rectangle instead,
//   ETO_CLIPPED keeps the glyphs inside it, ETO_GLYPH_INDEX takes glyph indexes, lpDx gives each
//   character's advance in logical units. Underline and strike-out follow the font.
// - Memory and printer DCs place glyphs by the real face's advances; window and screen DCs draw
//   the mapped face at the fixed-metric model's em and advances, so text lands where it was
//   measured.
// - GetCharWidth32W answers advances as the DC measures them; GetGlyphIndicesW the real face's
//   indexes (0xFFFF for a missing one with GGI_MARK_NONEXISTING_GLYPHS); GetGlyphOutlineW
//   GGO_METRICS, GGO_BITMAP (1 bit a pixel, rows padded to 4 bytes) and GGO_BEZIER (cubic curves)
//   with the identity matrix; GGO_NATIVE and other matrices are refused (ERROR_NOT_SUPPORTED).
// - A DC without a surface draws nothing and fails (ERROR_NOT_SUPPORTED); a font whose file and
//   fall-back both fail to load gives ERROR_FILE_NOT_FOUND.
#pragma once

#include "platform/base/win_types.h"

inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;

inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
inline constexpr UINT ETO_GLYPH_INDEX = 0x0010;

inline constexpr DWORD GGI_MARK_NONEXISTING_GLYPHS = 0x0001;

inline constexpr UINT GGO_METRICS = 0;
inline constexpr UINT GGO_BITMAP = 1;
inline constexpr UINT GGO_NATIVE = 2;
inline constexpr UINT GGO_BEZIER = 3;
inline constexpr UINT GGO_GLYPH_INDEX = 0x0080;
inline constexpr WORD TT_POLYGON_TYPE = 24;
inline constexpr WORD TT_PRIM_LINE = 1;
inline constexpr WORD TT_PRIM_CSPLINE = 3;

struct FIXED {
  WORD fract;
  SHORT value;
};
struct MAT2 {
  FIXED eM11, eM12, eM21, eM22;
};
struct POINTFX {
  FIXED x, y;
};
struct TTPOLYGONHEADER {
  DWORD cb;
  DWORD dwType;
  POINTFX pfxStart;
};
struct TTPOLYCURVE {
  WORD wType;
  WORD cpfx;
  POINTFX apfx[1];
};
struct GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  POINT gmptGlyphOrigin;
  SHORT gmCellIncX;
  SHORT gmCellIncY;
};

UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx);
BOOL GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, INT* lpBuffer);
DWORD GetGlyphIndicesW(HDC hdc, LPCWSTR lpstr, int c, WORD* pgi, DWORD fl);
DWORD GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, GLYPHMETRICS* lpgm, DWORD cjBuffer, LPVOID pvBuffer,
                       const MAT2* lpmat2);
