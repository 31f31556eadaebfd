// Text measurement by one fixed-metric model of the font height, so that every machine measures the
// same widths and nothing needs a font library. The face name, italics and escapement change nothing.
// Window, screen and information contexts measure with it unless UseRealFonts switched them (and
// draw the mapped face at its em and advances, text_out.h); memory and printer DCs measure the real
// faces (font_metrics.h).
//
// The model, in pixels, for a LOGFONTW:
//   em       character height: -lfHeight when lfHeight < 0; when lfHeight > 0 (a cell height) the
//            largest em whose cell (em + leading) fits lfHeight; 11 (8 points at 96 DPI) when 0;
//            at least 1.
//   leading  internal leading = (em + 2) / 6
//   height   tmHeight = em + leading; tmDescent = (tmHeight + 2) / 6; tmAscent = the rest;
//            tmExternalLeading = 0
//   width    every character advances w = lfWidth when lfWidth > 0, else (em + 1) / 2, plus 1 for a
//            weight of FW_SEMIBOLD or more; East Asian full-width characters (Hangul Jamo,
//            CJK and Hangul syllables, compatibility ideographs, full-width forms) advance 2w.
//            A surrogate pair is one character. tmAveCharWidth = w, tmMaxCharWidth = 2w.
// For "MS Shell Dlg" at 8 points on 96 DPI (lfHeight -11): height 13, width 6, the usual dialog
// base units.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
static_assert(sizeof(TEXTMETRICW) == 60);
static_assert(offsetof(TEXTMETRICW, tmFirstChar) == 44);
static_assert(offsetof(TEXTMETRICW, tmItalic) == 52);
using LPTEXTMETRICW = TEXTMETRICW*;

// DrawTextW formats.
inline constexpr UINT DT_TOP = 0x00000000;
inline constexpr UINT DT_LEFT = 0x00000000;
inline constexpr UINT DT_CENTER = 0x00000001;
inline constexpr UINT DT_RIGHT = 0x00000002;
inline constexpr UINT DT_VCENTER = 0x00000004;
inline constexpr UINT DT_BOTTOM = 0x00000008;
inline constexpr UINT DT_WORDBREAK = 0x00000010;
inline constexpr UINT DT_SINGLELINE = 0x00000020;
inline constexpr UINT DT_EXPANDTABS = 0x00000040;
inline constexpr UINT DT_NOCLIP = 0x00000100;
inline constexpr UINT DT_CALCRECT = 0x00000400;
inline constexpr UINT DT_NOPREFIX = 0x00000800;
inline constexpr UINT DT_EDITCONTROL = 0x00002000;
inline constexpr UINT DT_END_ELLIPSIS = 0x00008000;

// (nNumber * nNumerator) / nDenominator in 64 bits, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit 32 bits.
int MulDiv(int nNumber, int nNumerator, int nDenominator);

// The model's metrics of the DC's selected font; FALSE with ERROR_INVALID_HANDLE for an unknown DC,
// ERROR_INVALID_PARAMETER for a null pointer.
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
// Width of c characters (every character counted, '&' included) and the font's height.
// FALSE with ERROR_INVALID_HANDLE / ERROR_INVALID_PARAMETER (c < 0, null pointers).
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl);
// Measures as GetTextExtentPoint32W does on the DC (the model or the face) and draws each line with
// ExtTextOutW, placed by DT_LEFT / DT_CENTER / DT_RIGHT (and DT_VCENTER / DT_BOTTOM
// for DT_SINGLELINE), cut to the rectangle unless DT_NOCLIP; DT_CALCRECT measures only. Lines end at CR, LF or CR LF unless DT_SINGLELINE; DT_WORDBREAK wraps at spaces
// to the rectangle's width (a longer word keeps its own line); with DT_EDITCONTROL a line below the
// first that the rectangle shows only in part is not drawn; unless DT_NOPREFIX "&x" counts as x
// and "&&" as one '&'. Answers the text's height (lines x tmHeight, one line for an empty text);
// with DT_CALCRECT the rectangle's right and bottom are set to fit the text. cchText -1 means up to
// the NUL. 0 with ERROR_INVALID_HANDLE / ERROR_INVALID_PARAMETER on bad arguments, or when the DC cannot draw.
int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, RECT* lprc, UINT format);

namespace qv::gdi {

struct FontMetrics {
  LONG em = 0;
  LONG height = 0;
  LONG ascent = 0;
  LONG descent = 0;
  LONG internalLeading = 0;
  LONG charWidth = 0;  // w of the model
};

FontMetrics MetricsOf(const LOGFONTW& font);
// Width of a text in the model (every code unit counted, a surrogate pair once).
LONG TextWidth(const LOGFONTW& font, std::u16string_view text);
// The font selected into a DC, or none for an unknown DC.
std::optional<LOGFONTW> SelectedFont(HDC hdc);
// The text as shown: "&x" gives x and "&&" one '&'.
std::u16string WithoutPrefixes(std::u16string_view text);
// Lines ending at CR, LF or CR LF.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);
// One line wrapped at spaces to a width as `measure` gives widths (a longer word keeps its own line).
void WrapLine(const std::function<LONG(std::u16string_view)>& measure, std::u16string_view line, LONG width,
              std::vector<std::u16string>& out);

}  // namespace qv::gdi
