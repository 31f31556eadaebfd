// Text helpers over 16-bit wide text (char16_t) and narrow text, in the shapes the driver calls.
//
// Case folding is simple one-to-one mapping of these ranges, the same for upper and lower casing
// and for every case-insensitive comparison: ASCII letters; Latin-1 letters (U+00C0..U+00DE less
// U+00D7 with U+00E0..U+00FE less U+00F7, and U+00FF with U+0178); basic Greek (U+0391..U+03A9
// with U+03B1..U+03C9); basic Cyrillic (U+0400..U+042F with U+0430..U+045F); full-width Latin
// (U+FF21..U+FF3A with U+FF41..U+FF5A). Everything else, surrogates included, is left alone.
// Case-insensitive comparison folds both sides to lower case and then compares code units, so
// "_" sorts before letters as it does in Windows' sort order. Narrow text folds ASCII letters only:
// its upper half belongs to whatever code page it is in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

using errno_t = int;

// Lengths; a null pointer has length 0.
int lstrlenW(LPCWSTR lpString);
int lstrlenA(LPCSTR lpString);

// Negative, zero or positive; a null pointer sorts before any text.
int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

// Copies at most iMaxLength - 1 characters and always terminates. Null when either pointer is null
// or iMaxLength is not positive (then nothing is written).
LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);

// Bounded copy, append and length. The destination always ends up terminated. Results: S_OK;
// STRSAFE_E_INSUFFICIENT_BUFFER when the text was cut to fit; STRSAFE_E_INVALID_PARAMETER for a
// null pointer or a capacity of 0 or above STRSAFE_MAX_CCH (nothing written then, except that a
// usable destination is emptied when the source is null).
HRESULT StringCchCopyW(LPWSTR pszDest, std::size_t cchDest, LPCWSTR pszSrc);
HRESULT StringCchCopyA(LPSTR pszDest, std::size_t cchDest, LPCSTR pszSrc);
HRESULT StringCchCopyNW(LPWSTR pszDest, std::size_t cchDest, LPCWSTR pszSrc, std::size_t cchToCopy);
HRESULT StringCchCatW(LPWSTR pszDest, std::size_t cchDest, LPCWSTR pszSrc);
HRESULT StringCchCatA(LPSTR pszDest, std::size_t cchDest, LPCSTR pszSrc);
// Length without terminator; STRSAFE_E_INVALID_PARAMETER when no terminator lies within cchMax.
HRESULT StringCchLengthW(LPCWSTR psz, std::size_t cchMax, std::size_t* pcchLength);
HRESULT StringCchLengthA(LPCSTR psz, std::size_t cchMax, std::size_t* pcchLength);

// Run-time library bounded copies: 0; EINVAL for a null pointer or size 0; ERANGE when the text
// does not fit, the destination then holds an empty text.
inline constexpr errno_t QV_EINVAL = 22;
inline constexpr errno_t QV_ERANGE = 34;
errno_t wcscpy_s(char16_t* dest, std::size_t destSize, const char16_t* src);
errno_t strcpy_s(char* dest, std::size_t destSize, const char* src);

// Run-time library narrowing in its "C" locale (the only locale here): U+0000..U+00FF become the
// byte of the same value; any other character fails the whole call with EILSEQ. Converts up to
// `count` characters or the terminator (count _TRUNCATE: as much as fits, STRUNCATE when cut).
// *pReturnValue gets the bytes written including the terminator; with a null mbstr and size 0 it
// gets the size needed. EINVAL for a null wcstr or an inconsistent buffer, ERANGE when the text
// does not fit (mbstr then holds an empty text).
inline constexpr errno_t QV_EILSEQ = 42;
inline constexpr errno_t STRUNCATE = 80;
inline constexpr std::size_t _TRUNCATE = static_cast<std::size_t>(-1);
errno_t wcstombs_s(std::size_t* pReturnValue, char* mbstr, std::size_t sizeInBytes, const char16_t* wcstr,
                   std::size_t count);

// In-place case mapping of a terminated text; answers the text. As on Windows, a "pointer" whose
// value is below 0x10000 is a single character: its mapped character is answered the same way.
LPWSTR CharUpperW(LPWSTR lpsz);
LPWSTR CharLowerW(LPWSTR lpsz);
// In-place case mapping of cchLength characters; answers the number processed.
DWORD CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
DWORD CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);

namespace qv {

char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);
std::u16string ToUpper(std::u16string_view text);
std::u16string ToLower(std::u16string_view text);

// Length of a terminated text, 0 for null; the bounded form stops at `max`.
std::size_t WLen(const char16_t* text);
std::size_t WLen(const char16_t* text, std::size_t max);

// Case-insensitive order and equality with the folding described above.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace qv
