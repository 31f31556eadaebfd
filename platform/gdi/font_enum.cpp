/*
 * Lists font families to a callback, from the installed fonts plus, for a printer's information
 * context, the fonts that printer brings. Both entry points check their arguments with CheckCall
 * and then share Enumerate, which builds the list for the DC and has Report fill the structures
 * for each face. The printer part depends on a lister being set before CreatePrinterInfoContext is
 * called; its answer is stored in the DC's extension, where FontsOf finds it again.
 */
#include "platform/gdi/font_enum.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/base/win_errors.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/installed_fonts.h"

namespace {

// Folds ASCII letters only; other letters must match exactly.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

template <std::size_t N>
void CopyName(WCHAR (&out)[N], std::u16string_view text) {
  // Text that is too long is cut to N - 1 characters, leaving room for the terminator.
  std::size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, out);
  out[n] = u'\0';
}

std::u16string_view FaceNameOf(const LOGFONTW& font) {
  // The name may fill the whole array without a terminator, so the count stops at LF_FACESIZE. The
  // view borrows the caller's LOGFONTW.
  std::size_t n = 0;
  while (n < LF_FACESIZE && font.lfFaceName[n]) ++n;
  return {font.lfFaceName, n};
}

int Report(const qv::gdi::InstalledFamily& family, const qv::gdi::InstalledFace& face, FONTENUMPROCW proc,
           LPARAM lParam) {
  ENUMLOGFONTEXW elf{};
  LOGFONTW& lf = elf.elfLogFont;
  // 12 * 96 / 72 = 16; the negative sign asks for character height rather than cell height, as
  // LOGFONT defines it.
  constexpr LONG kTwelvePoints = -16;  // 12 points at 96 DPI
  lf.lfHeight = kTwelvePoints;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  constexpr BYTE kVariablePitch = 0x02;  // VARIABLE_PITCH, FF_DONTCARE
  lf.lfPitchAndFamily = kVariablePitch;
  CopyName(lf.lfFaceName, family.name);
  CopyName(elf.elfFullName, face.fullName);
  CopyName(elf.elfStyle, face.faceName);
  CopyName(elf.elfScript, u"Western");

  // The metrics are computed from lf, so its height and face name must be filled in before this
  // call.
  qv::gdi::FontMetrics m = qv::gdi::MetricsOf(lf);
  NEWTEXTMETRICEXW ntm{};
  TEXTMETRICW& tm = ntm.ntmTm.tm;
  tm.tmHeight = m.height;
  tm.tmAscent = m.ascent;
  tm.tmDescent = m.descent;
  tm.tmInternalLeading = m.internalLeading;
  tm.tmAveCharWidth = m.charWidth;
  tm.tmMaxCharWidth = m.charWidth * 2;
  tm.tmWeight = FW_NORMAL;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  // Only the family nibble is taken over, because the low bits mean different things here: the
  // LOGFONT pitch 0x02 would read as TMPF_VECTOR. A TrueType face gets 0x07, a device face 0x09.
  tm.tmPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | TMPF_FIXED_PITCH |
                                          (face.trueType ? TMPF_VECTOR | TMPF_TRUETYPE : TMPF_DEVICE));
  tm.tmCharSet = ANSI_CHARSET;
  ntm.ntmTm.ntmFlags = face.psOpenType ? NTM_PS_OPENTYPE : 0;
  ntm.ntmTm.ntmSizeEM = 2048;
  ntm.ntmTm.ntmCellHeight = static_cast<UINT>(m.height);
  ntm.ntmTm.ntmAvgWidth = static_cast<UINT>(m.charWidth);
  ntm.ntmFontSig.fsCsb[0] = 1;  // Latin 1
  DWORD type = face.trueType ? TRUETYPE_FONTTYPE : DEVICE_FONTTYPE;
  // Both pointers address the first member of a larger structure, which the callback may cast back
  // to. The structures are locals, so a callback must copy what it wants to keep.
  return proc(&elf.elfLogFont, &ntm.ntmTm.tm, type, lParam);
}

// The printer's fonts an information context knows.
class PrinterInfoContext final : public qv::gdi::DcExtension {
 public:
  explicit PrinterInfoContext(qv::gdi::PrinterFonts fonts) : fonts_(std::move(fonts)) {}
  std::optional<int> DeviceCaps(int) const override { return std::nullopt; }
  const qv::gdi::PrinterFonts& Fonts() const { return fonts_; }

 private:
  qv::gdi::PrinterFonts fonts_;
};

std::atomic<qv::gdi::PrinterFontLister> g_lister{nullptr};

// The fonts a DC enumerates: the installed ones, and on a printer's information context its own.
std::vector<qv::gdi::InstalledFamily> FontsOf(const qv::gdi::DeviceContext& dc) {
  // A copy, so the changes below affect this DC's answer and not the installed list.
  std::vector<qv::gdi::InstalledFamily> families = qv::gdi::InstalledFonts();
  auto printer = std::dynamic_pointer_cast<PrinterInfoContext>(dc.extension);
  if (!printer) return families;
  if (printer->Fonts().postScript) {
    // The PostScript driver offers OpenType faces of PostScript flavour as its own fonts.
    for (auto& family : families)
      for (auto& face : family.faces)
        if (face.psOpenType) face.trueType = false;
  }
  // A device font has just a name, which serves as family, full name and face name; with both
  // flags false, Report gives it as DEVICE_FONTTYPE.
  for (const auto& name : printer->Fonts().deviceFonts)
    families.push_back(qv::gdi::InstalledFamily{name, {qv::gdi::InstalledFace{name, name, false, false}}});
  return families;
}

// The DC must have passed CheckCall, since its state is used here without another test.
int Enumerate(HDC hdc, std::u16string_view wanted, FONTENUMPROCW lpProc, LPARAM lParam) {
  auto dc = qv::gdi::DcOf(hdc);
  // This 1 is the answer when no face is reported.
  int answer = 1;
  for (const auto& family : FontsOf(*dc)) {
    if (family.faces.empty()) continue;
    if (wanted.empty()) {
      answer = Report(family, family.faces.front(), lpProc, lParam);
      if (answer == 0) return 0;
      continue;
    }
    // The search goes on after a match, so a device font named like an installed family is
    // reported as well.
    if (!SameName(family.name, wanted)) continue;
    for (const auto& face : family.faces) {
      answer = Report(family, face, lpProc, lParam);
      if (answer == 0) return 0;
    }
  }
  return answer;
}

bool CheckCall(HDC hdc, const void* needed, FONTENUMPROCW lpProc) {
  // The DC is tested first, so a bad handle together with a null callback gives
  // ERROR_INVALID_HANDLE.
  if (!qv::gdi::DcOf(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!needed || !lpProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

int EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD) {
  if (!CheckCall(hdc, lpLogfont, lpProc)) return 0;
  if (lpLogfont->lfCharSet != DEFAULT_CHARSET && lpLogfont->lfCharSet != ANSI_CHARSET) return 1;
  return Enumerate(hdc, FaceNameOf(*lpLogfont), lpProc, lParam);
}

int EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfamily, FONTENUMPROCW lpProc, LPARAM lParam) {
  // A null family name is valid here, so a dummy non-null pointer satisfies the check, which only
  // compares it with null.
  if (!CheckCall(hdc, reinterpret_cast<const void*>(1), lpProc)) return 0;
  return Enumerate(hdc, lpLogfamily ? std::u16string_view(lpLogfamily) : std::u16string_view(), lpProc, lParam);
}

namespace qv::gdi {

void SetPrinterFontLister(PrinterFontLister lister) { g_lister.store(lister); }

HDC CreatePrinterInfoContext(LPCWSTR printerName) {
  // Loaded once, so the pointer tested is the one called. While no lister is set, every printer
  // name fails with ERROR_INVALID_PARAMETER.
  PrinterFontLister lister = g_lister.load();
  if (!printerName || !*printerName || !lister) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::optional<PrinterFonts> fonts = lister(printerName);
  if (!fonts) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  // The font list moves into the extension, so later enumerations on this DC do not ask the lister
  // again.
  return RegisterDc(DcKind::kInformation, nullptr, std::make_shared<PrinterInfoContext>(std::move(*fonts)));
}

}  // namespace qv::gdi
