// Code-page conversions with Windows semantics: MultiByteToWideChar, WideCharToMultiByte, the ANSI
// code page of the machine (knob "acp", 1252 when unset or when no machine is open), code-page
// information and lead-byte tests. UTF-8 and the symbol code page 42 are converted here; every other
// code page goes through iconv under the name "CP<number>" (1252 and 932 at least).
//
// A character without an exact (round-trip) mapping in the target code page becomes its published
// best-fit look-alike (1252 and 932, see best_fit.h: "\u0100" is "A" in 1252) unless the caller passes
// WC_NO_BEST_FIT_CHARS; without a best fit, or with that flag, it becomes the default character.
// Undefined bytes of a code page become its Unicode default character (U+30FB for 932, "?"
// otherwise), except the five undefined bytes of 1252, which map to the C1 control of the same value,
// and the bytes 0x80, 0xA0, 0xFD, 0xFE, 0xFF of 932, which map to U+0080 and U+F8F0-U+F8F3, as
// Windows' tables have them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_SYMBOL = 42;  // U+F020-U+F0FF as 0x20-0xFF, the controls as they are
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

inline constexpr int MAX_LEADBYTES = 12;
inline constexpr int MAX_DEFAULTCHAR = 2;

struct CPINFO {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
};
using LPCPINFO = CPINFO*;

// Lengths of -1 mean "up to and including the terminator" (the result then counts it). An output
// size of 0 asks for the needed size. Failures answer 0 with the last error:
// ERROR_INVALID_PARAMETER (unknown code page, null input, input length 0 or below -1, negative
// output size, output null with a size, input and output overlapping, a default character with
// UTF-8), ERROR_INVALID_FLAGS, ERROR_INSUFFICIENT_BUFFER, ERROR_NO_UNICODE_TRANSLATION (invalid
// input with MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS).
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);
// lpDefaultChar (a terminated text in the target code page, first character used) replaces
// characters without a mapping, "?" when null; *lpUsedDefaultChar tells whether that happened.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

UINT GetACP();
BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
BOOL IsDBCSLeadByte(BYTE TestChar);

namespace qv {

// Whole-text forms, as WideCharToMultiByte with flags 0 (best fit on). nullopt for an unknown code
// page; invalid input is replaced as above.
std::optional<std::u16string> MultiByteToWide(UINT codePage, std::string_view text);
std::optional<std::string> WideToMultiByte(UINT codePage, std::u16string_view text, bool* usedDefaultChar = nullptr);

}  // namespace qv
