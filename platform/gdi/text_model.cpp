/*
 * Measures text from a LOGFONTW with integer arithmetic and answers GDI's metric and extent
 * queries with the results. SelectedFont fetches a DC's font, MetricsOf turns it into an em, a
 * height and a character width, and TextWidth adds up character cells from that width. The two
 * query functions replace these numbers with the face's own when the DC measures with real fonts.
 * WithoutPrefixes, SplitLines and WrapLine cut a string into lines, in that order, and keep no
 * state between calls.
 */
#include "platform/gdi/text_model.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/font_metrics.h"
#include "platform/gdi/device_context.h"

namespace qv::gdi {
namespace {

constexpr LONG kDefaultEm = 11;

LONG Leading(LONG em) { return (em + 2) / 6; }

bool IsFullWidth(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
         (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::optional<LOGFONTW> SelectedFont(HDC hdc) {
  auto dc = DcOf(hdc);
  if (!dc || !dc->font) return std::nullopt;
  return dc->font->logFont;
}

// The text as shown: "&x" gives x and "&&" one '&'.
std::u16string WithoutPrefixes(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skipping the '&' and pushing what follows handles both forms at once, since the second '&'
    // of a pair is pushed as text. An '&' that ends the text has nothing to mark and stays.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // The rest is pushed even when empty, so an empty text gives one line and "a\r\n" gives "a" and
  // "". The pieces are views, so the caller's text must outlive them.
  lines.push_back(text.substr(start));
  return lines;
}

// Breaks one line at spaces so that each piece fits `width`; a word wider than it stays whole.
void WrapLine(const std::function<LONG(std::u16string_view)>& measure, std::u16string_view line, LONG width,
              std::vector<std::u16string>& out) {
  std::u16string current;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t spaceEnd = i;
    while (spaceEnd < line.size() && line[spaceEnd] == u' ') ++spaceEnd;
    std::size_t wordEnd = spaceEnd;
    while (wordEnd < line.size() && line[wordEnd] != u' ') ++wordEnd;
    std::u16string candidate = current + std::u16string(line.substr(i, wordEnd - i));
    // The test for an empty `current` lets an overlong first word through whole. At 6 pixels a
    // character and a width of 30, "ab cd ef" grows to "ab cd" (30, fits), then breaks before "ef"
    // (48) and drops the space between them.
    if (!current.empty() && measure(candidate) > width) {
      out.push_back(current);
      current = std::u16string(line.substr(spaceEnd, wordEnd - spaceEnd));
    } else {
      current = std::move(candidate);
    }
    i = wordEnd;
  }
  out.push_back(current);
}

FontMetrics MetricsOf(const LOGFONTW& font) {
  FontMetrics m;
  if (font.lfHeight < 0) {
    // The cap comes before the negation because the lowest LONG has no positive counterpart.
    m.em = font.lfHeight < -0x200000 ? 0x200000 : -font.lfHeight;
  } else if (font.lfHeight > 0) {
    LONG cell = std::min<LONG>(font.lfHeight, 0x200000);
    // A first guess a little too high, which the loop then lowers. For a cell of 13 it gives 78 /
    // 7 + 1 = 12, whose cell is 14, so the loop steps to 11, whose cell is 13.
    m.em = std::max<LONG>(1, cell * 6 / 7 + 1);
    while (m.em > 1 && m.em + Leading(m.em) > font.lfHeight) --m.em;
  } else {
    m.em = kDefaultEm;
  }
  m.em = std::clamp<LONG>(m.em, 1, 0x100000);  // bounds every product below
  m.internalLeading = Leading(m.em);
  m.height = m.em + m.internalLeading;
  m.descent = (m.height + 2) / 6;
  m.ascent = m.height - m.descent;
  m.charWidth = font.lfWidth > 0 ? std::min<LONG>(font.lfWidth, 0x100000) : (m.em + 1) / 2;
  if (font.lfWeight >= FW_SEMIBOLD) m.charWidth += 1;
  return m;
}

LONG TextWidth(const LOGFONTW& font, std::u16string_view text) {
  LONG w = MetricsOf(font).charWidth;
  long long total = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins the two halves, so D83D DE00 becomes 0x1F600. A half without its partner skips this
      // and counts as one character of width w.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    total += IsFullWidth(c) ? 2 * w : w;
  }
  return static_cast<LONG>(std::min<long long>(total, INT32_MAX));
}

}  // namespace qv::gdi

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  long long product = static_cast<long long>(nNumber) * nNumerator;
  long long d = nDenominator;
  bool negative = (product < 0) != (d < 0);
  long long p = product < 0 ? -product : product;
  long long q = d < 0 ? -d : d;
  // Works on magnitudes so that halves round away from zero on both sides: 7 * 1 / 2 gives (7 + 1)
  // / 2 = 4, and -7 gives -4.
  long long result = (p + q / 2) / q;
  if (negative) result = -result;
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  auto font = qv::gdi::SelectedFont(hdc);
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lptm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  qv::gdi::FontMetrics m = qv::gdi::MetricsOf(*font);
  LONG maxWidth = 2 * m.charWidth;
  // Memory and printer DCs measure the real face.
  if (auto dc = qv::gdi::DcOf(hdc); dc && qv::gdi::MeasuresWithRealFonts(*dc)) {
    auto real = qv::gdi::RealMetricsOf(*dc);
    if (!real) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    m.height = real->height;
    m.ascent = real->ascent;
    m.descent = real->descent;
    m.internalLeading = real->internalLeading;
    m.charWidth = real->aveCharWidth;
    maxWidth = real->maxCharWidth;
  }
  int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
  TEXTMETRICW tm{};
  tm.tmHeight = m.height;
  tm.tmAscent = m.ascent;
  tm.tmDescent = m.descent;
  tm.tmInternalLeading = m.internalLeading;
  tm.tmAveCharWidth = m.charWidth;
  tm.tmMaxCharWidth = maxWidth;
  tm.tmWeight = font->lfWeight == FW_DONTCARE ? FW_NORMAL : font->lfWeight;
  tm.tmDigitizedAspectX = dpi;
  tm.tmDigitizedAspectY = dpi;
  tm.tmFirstChar = u' ';
  tm.tmLastChar = u'\xFFFC';
  tm.tmDefaultChar = u'?';
  tm.tmBreakChar = u' ';
  tm.tmItalic = font->lfItalic;
  tm.tmUnderlined = font->lfUnderline;
  tm.tmStruckOut = font->lfStrikeOut;
  tm.tmPitchAndFamily = font->lfPitchAndFamily;
  tm.tmCharSet = font->lfCharSet;
  *lptm = tm;
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl) {
  auto font = qv::gdi::SelectedFont(hdc);
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (c < 0 || !psizl || (!lpString && c > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (auto dc = qv::gdi::DcOf(hdc); dc && qv::gdi::MeasuresWithRealFonts(*dc)) {
    auto size = qv::gdi::RealExtent(*dc, std::u16string_view(lpString ? lpString : u"", static_cast<std::size_t>(c)));
    if (!size) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    *psizl = *size;
    return TRUE;
  }
  // A zero count skips TextWidth, so a null string is not read; the height is still set.
  psizl->cx = c ? qv::gdi::TextWidth(*font, std::u16string_view(lpString, static_cast<std::size_t>(c))) : 0;
  psizl->cy = qv::gdi::MetricsOf(*font).height;
  return TRUE;
}

