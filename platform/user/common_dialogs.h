// The common dialogs: open and save file names, colour and font. Nobody sees them: each call takes
// its answer from a knob, as message boxes do (recorder.h), and is recorded with its arguments.
// Answers are separated by '|' (or ';' in a script without '|'), each call takes (and removes) the
// first; with none left the user cancels. An answer that does not parse makes the setter throw
// std::invalid_argument naming it.
// - GetOpenFileNameW / GetSaveFileNameW, knob "script.filedialog": a Windows path (a bare name or a
//   relative path is taken in lpstrInitialDir) or "cancel". lStructSize must be 88 (the 32-bit
//   size), 76 (the size before the reserved fields) or sizeof(OPENFILENAMEW), else CDERR_STRUCTSIZE.
//   A null structure, a null lpstrFile, nMaxFile 0, a filter that is not closed by two NULs within
//   32,767 characters, or OFN_ENABLEHOOK without a hook give CDERR_INITIALIZATION (CDERR_NOHOOK for
//   the hook). An existing folder is never the file chosen, whatever the flags (in the dialog its
//   name opens it). OFN_FILEMUSTEXIST refuses a file that does not exist, OFN_PATHMUSTEXIST a folder that
//   does not; OFN_OVERWRITEPROMPT on a save asks MessageBoxW (its script answers) whether to replace
//   an existing file and only IDYES takes it. A refused answer is recorded ("FileDialogRefused",
//   with the path and why) and the next answer is taken. The answer fills lpstrFile (the full path;
//   FNERR_BUFFERTOOSMALL when nMaxFile is short, the size needed in its first WORD), lpstrFileTitle
//   (the name, cut to nMaxFileTitle), nFileOffset, nFileExtension (0 without '.'), nFilterIndex (the
//   first filter from 1 whose patterns match the name, else unchanged), and lpstrDefExt is added to
//   a name without an extension. With OFN_ENABLEHOOK | OFN_EXPLORER the hook's child dialog is made
//   under a hidden frame: the hook gets WM_INITDIALOG (lParam the structure), then WM_NOTIFY
//   CDN_INITDONE (OFNOTIFYW), before the answer is taken.
// - ChooseColorW, knob "script.choosecolor": "R,G,B" (0 to 255 each) or "cancel". lStructSize 36
//   or sizeof; lpCustColors (16 colours) is required. With CC_RGBINIT the dialog starts at
//   rgbResult. The answer sets rgbResult.
// - ChooseFontW, knob "script.choosefont": "FACE,SIZE[,bold][,italic]" (SIZE in points, 1 to 1638)
//   or "cancel". lStructSize 60 or sizeof; lpLogFont is required. CF_SCREENFONTS offers the
//   machine's installed fonts, CF_PRINTERFONTS the fonts of hDC (null: CFERR_NOFONTS),
//   CF_TTONLY TrueType faces only; CF_LIMITSIZE refuses sizes outside nSizeMin..nSizeMax
//   (CFERR_MAXLESSTHANMIN when min > max). A face not offered or a size outside the limits is
//   refused and recorded, and the next answer is taken. The answer fills lpLogFont (lfHeight
//   -MulDiv(size, LOGPIXELSY of hDC or the display, 72), lfWeight 700 or 400, lfItalic, the face),
//   iPointSize in tenths and nFontType.
// - CommDlgExtendedError answers the error of this thread's last common dialog, 0 after success
//   or a cancel.
// Calls are recorded as "GetOpenFileNameW", "GetSaveFileNameW", "ChooseColorW", "ChooseFontW"
// (texts: the title, initial folder or face, the filter with '|' for NULs, the answer as written;
// flags: the Flags; result: what the call answered).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/user/window_types.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCFHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;
// The sizes 32-bit callers pass: the whole structure, and the one before the reserved fields.
inline constexpr DWORD OPENFILENAMEW_SIZE32 = 88;
inline constexpr DWORD OPENFILENAMEW_SIZE_VERSION_400 = 76;

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

struct OFNOTIFYW {
  NMHDR hdr;
  LPOPENFILENAMEW lpOFN;
  LPWSTR pszFile;
};
inline constexpr UINT CDN_FIRST = static_cast<UINT>(-601);
inline constexpr UINT CDN_INITDONE = CDN_FIRST;

struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};
inline constexpr DWORD CHOOSECOLORW_SIZE32 = 36;
inline constexpr DWORD CC_RGBINIT = 0x00000001;
inline constexpr DWORD CC_FULLOPEN = 0x00000002;

struct CHOOSEFONTW {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LOGFONTW* lpLogFont;
  INT iPointSize;
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  HINSTANCE hInstance;
  LPWSTR lpszStyle;
  WORD nFontType;
  WORD alignment;
  INT nSizeMin;
  INT nSizeMax;
};
inline constexpr DWORD CHOOSEFONTW_SIZE32 = 60;
inline constexpr DWORD CF_SCREENFONTS = 0x00000001;
inline constexpr DWORD CF_PRINTERFONTS = 0x00000002;
inline constexpr DWORD CF_BOTH = CF_SCREENFONTS | CF_PRINTERFONTS;
inline constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
inline constexpr DWORD CF_EFFECTS = 0x00000100;
inline constexpr DWORD CF_LIMITSIZE = 0x00002000;
inline constexpr DWORD CF_TTONLY = 0x00040000;
inline constexpr WORD BOLD_FONTTYPE = 0x0100;
inline constexpr WORD ITALIC_FONTTYPE = 0x0200;
inline constexpr WORD REGULAR_FONTTYPE = 0x0400;
inline constexpr WORD SCREEN_FONTTYPE = 0x2000;
inline constexpr WORD PRINTER_FONTTYPE = 0x4000;

inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD CDERR_NOHOOK = 0x000B;
inline constexpr DWORD CFERR_NOFONTS = 0x2001;
inline constexpr DWORD CFERR_MAXLESSTHANMIN = 0x2002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

BOOL GetOpenFileNameW(LPOPENFILENAMEW lpofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW lpofn);
BOOL ChooseColorW(CHOOSECOLORW* lpcc);
BOOL ChooseFontW(CHOOSEFONTW* lpcf);
DWORD CommDlgExtendedError();

namespace qv::user {

inline constexpr const char* kFileDialogScript = "script.filedialog";
inline constexpr const char* kChooseColorScript = "script.choosecolor";
inline constexpr const char* kChooseFontScript = "script.choosefont";

// Check and store the answers of a dialog's knob (an empty text clears it); std::invalid_argument
// names the first answer that does not parse.
void SetFileDialogScript(std::string_view script);
// The first answer of a knob text that does not parse, or nullopt when every one does.
std::optional<std::string> FileDialogScriptProblem(std::string_view script);
std::optional<std::string> ChooseColorScriptProblem(std::string_view script);
std::optional<std::string> ChooseFontScriptProblem(std::string_view script);
void SetChooseColorScript(std::string_view script);
void SetChooseFontScript(std::string_view script);

}  // namespace qv::user
