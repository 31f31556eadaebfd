/*
 * Checks text that a user typed against length and blank rules, and works out when a given time of
 * day comes next. The wide check converts to the ANSI code page, runs the narrow check and copies
 * the result back, so its limits count ANSI bytes. The narrow check may shorten the text before it
 * judges it.
 */
#include "framework/jobheader/check_input_string.h"

#include "platform/kernel/clock.h"
#include "platform/kernel/codepage.h"

namespace Qvpf {
namespace {

void SetError(int* errorClass, int value) {
  if (errorClass) *errorClass = value;
}

}  // namespace

// Never splits a two-byte character: with one single-byte and two double-byte characters, a
// maximum of 4 gives 3 and a maximum of 2 gives 1.
std::size_t WholeCharacterCut(const std::string& text, std::size_t maximum) {
  const UINT codePage = GetACP();
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t width = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[at])) ? 2 : 1;
    if (at + width > maximum) break;
    at += width;
  }
  return at;
}

// Returns 0 for blank and 1 otherwise, the reverse of `blank`. An empty text counts as blank.
int IsBlankString(const std::string& text, DWORD* blank) {
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
    } else if (static_cast<BYTE>(text[i]) == 0x81 && i + 1 < text.size() && static_cast<BYTE>(text[i + 1]) == 0x40) {
      i += 2;
    } else {
      if (blank) *blank = 0;
      return 1;
    }
  }
  if (blank) *blank = 1;
  return 0;
}

int CheckInputString(std::string& text, DWORD flags, int minimum, int maximum, int* errorClass) {
  if (text.empty()) {
    SetError(errorClass, kInputEmpty);
    return 0;
  }
  const std::size_t limit = maximum > 0 ? static_cast<std::size_t>(maximum) : 0;
  // Cutting comes before the length test, so with this flag a long text is shortened instead of
  // refused.
  if ((flags & kCheckCutToMaximum) && limit && text.size() > limit)
    text.resize((flags & kCheckKeepWholeCharacters) ? WholeCharacterCut(text, limit) : limit);
  if (limit && text.size() > limit) {
    SetError(errorClass, kInputTooLong);
    return 0;
  }
  // Leaves before the blank and minimum tests, which therefore do not apply with this flag.
  if (flags & kCheckOnlyMaximum) return 1;
  DWORD blank = 0;
  if ((flags & 0xFFFF) && (flags & kCheckRefuseBlank) && IsBlankString(text, &blank) == 0 && blank) {
    SetError(errorClass, kInputBlank);
    return 0;
  }
  if (minimum > 0 && text.size() < static_cast<std::size_t>(minimum)) {
    SetError(errorClass, kInputTooShort);
    return 0;
  }
  return 1;
}

int CheckInputStringW(std::u16string& text, DWORD flags, int minimum, int maximum, int* errorClass) {
  if (text.empty()) {
    SetError(errorClass, kInputEmpty);
    return 0;
  }
  // An exact conversion is needed: a look-alike would check (and send) another text.
  const int length = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  const int needed =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr, &usedDefault);
  std::string narrow(needed > 0 ? static_cast<std::size_t>(needed) : 0, '\0');
  if (needed <= 0 ||
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, narrow.data(), needed, nullptr,
                          &usedDefault) != needed ||
      usedDefault) {
    SetError(errorClass, kInputBlank);
    return 0;
  }
  if (!CheckInputString(narrow, flags, minimum, maximum, errorClass)) return 0;
  auto back = qv::MultiByteToWide(CP_ACP, narrow);
  // Carries a cut back to the caller; if the conversion fails or grows, the original text stays.
  if (back && back->size() <= text.size()) text = std::move(*back);
  return 1;
}

std::optional<SYSTEMTIME> GetNextTimeOfDay(const SYSTEMTIME& now, int minute, int hour) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  SYSTEMTIME at = now;
  at.wHour = static_cast<WORD>(hour);
  at.wMinute = static_cast<WORD>(minute);
  at.wSecond = 0;
  at.wMilliseconds = 0;
  FILETIME fileTime{};
  if (!SystemTimeToFileTime(&at, &fileTime)) return std::nullopt;
  // Minutes since midnight are compared: at 14:30 (870) a request for 13:00 (780) moves to
  // tomorrow.
  if (now.wHour * 60 + now.wMinute > hour * 60 + minute) {
    constexpr ULONGLONG kDay = 24ULL * 60 * 60 * 10000000;
    // Adding the day in FILETIME's 100-nanosecond units lets the conversion back handle month and
    // year ends.
    fileTime = qv::ToFileTime(qv::FromFileTime(fileTime) + kDay);
  }
  SYSTEMTIME result{};
  if (!FileTimeToSystemTime(&fileTime, &result)) return std::nullopt;
  return result;
}

}  // namespace Qvpf
