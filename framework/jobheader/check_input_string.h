// Length and blank checks of texts a user or an application gives (names, passwords, account
// data), with the flags of the job header's length rules.
//
// Flags: 0x10000 tests only the maximum; 0x20000 first cuts the text to the maximum (with bit 0x8
// also dropping a double-byte lead byte of the ANSI code page left alone at the end of the cut);
// 0x40000 together with a non-zero low word makes an all-blank text fail.
// Error classes: 0 empty, 1 all blank (or, for wide text, not convertible), 2 shorter than the
// minimum, 3 longer than the maximum.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

inline constexpr DWORD kCheckOnlyMaximum = 0x10000;
inline constexpr DWORD kCheckCutToMaximum = 0x20000;
inline constexpr DWORD kCheckRefuseBlank = 0x40000;
inline constexpr DWORD kCheckKeepWholeCharacters = 0x8;

enum InputErrorClass : int {
  kInputEmpty = 0,
  kInputBlank = 1,
  kInputTooShort = 2,
  kInputTooLong = 3,
};

// Non-zero when the narrow text passes. An empty text fails; a cut is made in `text` itself. A
// maximum of 0 sets no maximum, a minimum of 0 or below no minimum.
int CheckInputString(std::string& text, DWORD flags, int minimum, int maximum, int* errorClass);

// Converts the text to the ANSI code page (a character without an exact mapping fails with class
// 1), applies CheckInputString and, when the text passes, writes the possibly cut text back.
int CheckInputStringW(std::u16string& text, DWORD flags, int minimum, int maximum, int* errorClass);

// 0 with `blank` 1 when the text is only ASCII spaces and double-byte spaces (0x81 0x40);
// otherwise 1 with `blank` 0. An empty text counts as blank.
int IsBlankString(const std::string& text, DWORD* blank);

// The length of `text` cut to at most `maximum` bytes without splitting a double-byte character of
// the ANSI code page.
std::size_t WholeCharacterCut(const std::string& text, std::size_t maximum);

// The local date and time of the next moment at that hour and minute (second 0) after `now`: today,
// or tomorrow when today's hour and minute are past (the same minute counts as today). Nothing for
// an hour above 23, a minute above 59 or a `now` that is not a valid time.
std::optional<SYSTEMTIME> GetNextTimeOfDay(const SYSTEMTIME& now, int minute, int hour);

}  // namespace Qvpf
