// EnumFontFamiliesExW and EnumFontFamiliesW over the machine's installed fonts (installed_fonts.h,
// knob "fonts.installed"), and on a printer's information context also over the printer's fonts.
// - An information context for a printer (CreateICW with no driver, or one other than "DISPLAY",
//   and the printer's name) enumerates the installed fonts and then the printer's device fonts, each
//   a family of one face reported as DEVICE_FONTTYPE. On a PostScript printer a PostScript OpenType
//   face is a device font too (DEVICE_FONTTYPE with NTM_PS_OPENTYPE). The core-driver stand-in says
//   which fonts a printer has (SetPrinterFontLister); an unknown printer gives null with
//   ERROR_INVALID_PRINTER_NAME, no printer name null with ERROR_INVALID_PARAMETER.
// - EnumFontFamiliesW: a null or empty family name gives one call per family (its first face), a
//   name one call per face of that family (any case), with an ENUMLOGFONTW (elfFullName the face's
//   full name, lfFaceName the family) and a NEWTEXTMETRICW.
// - EnumFontFamiliesExW with an empty lfFaceName: one call per family (its first face), in the list's order.
// - With a face name: one call per face of the family of that name (any case); none when unknown.
// - lfCharSet is DEFAULT_CHARSET or ANSI_CHARSET (every installed face answers ANSI_CHARSET);
//   another character set enumerates nothing.
// - FontType is TRUETYPE_FONTTYPE or DEVICE_FONTTYPE; a PostScript OpenType face carries
//   NTM_PS_OPENTYPE in ntmFlags. Metrics come from the text model at the font's 12-point height.
// - Every face is reported as of variable pitch (the knob knows no pitch): lfPitchAndFamily is
//   VARIABLE_PITCH, and tmPitchAndFamily has TMPF_FIXED_PITCH set (the bit means variable pitch),
//   with TMPF_VECTOR | TMPF_TRUETYPE for a TrueType face and TMPF_DEVICE for a device face; the
//   family bits (FF_DONTCARE) are the same in both.
// - The answer is the last callback's; a callback answering 0 stops the enumeration. 0 with
//   ERROR_INVALID_HANDLE for a DC that is not open, with ERROR_INVALID_PARAMETER for a null font
//   or callback; 1 when nothing was enumerated.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"

inline constexpr DWORD RASTER_FONTTYPE = 0x0001;
inline constexpr DWORD DEVICE_FONTTYPE = 0x0002;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
inline constexpr DWORD NTM_PS_OPENTYPE = 0x00020000;
// tmPitchAndFamily bits.
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;  // set for a variable-pitch font
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;
inline constexpr BYTE TMPF_DEVICE = 0x08;
inline constexpr DWORD NTM_TT_OPENTYPE = 0x00040000;
inline constexpr int LF_FULLFACESIZE = 64;

struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
  WCHAR elfScript[LF_FACESIZE];
};
static_assert(sizeof(ENUMLOGFONTEXW) == 348);

struct NEWTEXTMETRICW {
  TEXTMETRICW tm;  // the TEXTMETRICW fields, in the same order
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
static_assert(sizeof(NEWTEXTMETRICW) == 76);

struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};

struct NEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;
  FONTSIGNATURE ntmFontSig;
};
static_assert(sizeof(NEWTEXTMETRICEXW) == 100);

// The first fields of ENUMLOGFONTEXW, as EnumFontFamiliesW reports them.
struct ENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
};
static_assert(sizeof(ENUMLOGFONTW) == 284);
static_assert(offsetof(ENUMLOGFONTEXW, elfStyle) == offsetof(ENUMLOGFONTW, elfStyle));

// The callback receives an ENUMLOGFONTEXW and a NEWTEXTMETRICEXW through the base pointer types.
using FONTENUMPROCW = int (*)(const LOGFONTW* lpelfe, const TEXTMETRICW* lpntme, DWORD FontType, LPARAM lParam);

int EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD dwFlags);
int EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfamily, FONTENUMPROCW lpProc, LPARAM lParam);

namespace qv::gdi {

// What a printer has besides the installed fonts, for its information contexts.
struct PrinterFonts {
  bool postScript = false;
  std::vector<std::u16string> deviceFonts;
};
// Answers a printer's fonts by its name, or nullopt when there is no such printer.
using PrinterFontLister = std::optional<PrinterFonts> (*)(LPCWSTR printerName);
void SetPrinterFontLister(PrinterFontLister lister);
// The information context of CreateICW for a printer.
HDC CreatePrinterInfoContext(LPCWSTR printerName);

}  // namespace qv::gdi
