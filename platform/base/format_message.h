// FormatMessageW for message texts given as strings, with inserts taken from an array.
//
// The inserts travel with their count: a bare array or va_list carries none, and reading an
// insert the caller did not supply would read past its array. The last parameter is therefore a
// qv::MessageInserts, made implicitly from a DWORD_PTR array (its length deduced), a std::span, a
// std::vector or nullptr, so the Windows call shape is kept:
//   DWORD_PTR inserts[] = {(DWORD_PTR)feature, (DWORD_PTR)option};
//   FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER |
//                  FORMAT_MESSAGE_ARGUMENT_ARRAY, text, 0, 0, (LPWSTR)&out, 0, inserts);
// The inserts are read as an array whether or not FORMAT_MESSAGE_ARGUMENT_ARRAY is given. An
// insert "%N" (N = 1..99) beyond the count is copied to the output as written, never read.
//
// Text rules: "%N" takes insert N as a wide string; "%N!fmt!" formats it with the printf
// format fmt (wformat.h; "*" widths take the following inserts); "%0" ends the output;
// "%n" is CR LF, "%r" CR, "%t" a tab; "%%", "% ", "%." and "%!" are the character itself, and so
// is "%" before any other character. With FORMAT_MESSAGE_IGNORE_INSERTS every "%N" (with its
// "!fmt!") is copied as written. A width in FORMAT_MESSAGE_MAX_WIDTH_MASK of 0 keeps the text's
// line breaks; FORMAT_MESSAGE_MAX_WIDTH_MASK itself turns them into spaces; other widths
// (wrapping) are not supported and fail with ERROR_INVALID_PARAMETER.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
inline constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
inline constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
inline constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

namespace qv {

// Message inserts with their count.
class MessageInserts {
 public:
  constexpr MessageInserts() = default;
  constexpr MessageInserts(std::nullptr_t) {}
  constexpr MessageInserts(std::span<const DWORD_PTR> values) : values_(values) {}
  template <std::size_t N>
  constexpr MessageInserts(const DWORD_PTR (&values)[N]) : values_(values, N) {}
  MessageInserts(const std::vector<DWORD_PTR>& values) : values_(values) {}
  constexpr std::span<const DWORD_PTR> Values() const { return values_; }

 private:
  std::span<const DWORD_PTR> values_;
};

// The formatted text of `pattern` under the rules above; `flags` may hold
// FORMAT_MESSAGE_IGNORE_INSERTS and a FORMAT_MESSAGE_MAX_WIDTH_MASK width. nullopt for an
// unsupported width.
std::optional<std::u16string> FormatMessageText(std::u16string_view pattern, std::span<const DWORD_PTR> inserts,
                                                DWORD flags = 0);

}  // namespace qv

// Only FORMAT_MESSAGE_FROM_STRING sources are supported (others: ERROR_INVALID_PARAMETER);
// dwMessageId and dwLanguageId are not used then. Answers the length without terminator, 0 on
// failure (ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER when nSize cannot hold the text and
// its terminator, ERROR_NOT_ENOUGH_MEMORY). With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is an
// LPWSTR* that receives a LocalAlloc block of at least nSize characters, which the caller frees
// with LocalFree; an empty result allocates nothing and stores null.
DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, qv::MessageInserts Arguments);
