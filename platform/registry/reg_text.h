// Registry values as one-line text, for the command line and for logs.
//
// Text forms by type:
// - REG_SZ, REG_EXPAND_SZ: the text up to its terminator. On output, tab, line feed, carriage
//   return and other control characters show as \t, \n, \r and \xNN so that a value stays on one line.
// - REG_MULTI_SZ: the strings joined by "|" (so a string holding "|" reads back as two).
// - REG_DWORD: 0x followed by 8 lower-case hex digits; input also takes decimal. REG_QWORD likewise
//   with 16 digits.
// - REG_BINARY and every other type: the bytes as lower-case hex, two digits each, nothing between.
// A REG_SZ, REG_DWORD or REG_QWORD whose stored size does not fit its type shows as hex as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace qv::registry {

// Text as it shows in a one-line record: UTF-8, with tab, line feed, carriage return and the other
// control characters as \t, \n, \r and \xNN, exactly as string data shows. Names (of values, keys,
// printers, forms) are written this way too, so that no name can start or split a record.
std::string OneLineText(std::u16string_view text);
// The same for 8-bit text (UTF-8 or bytes as they came), byte for byte.
std::string OneLineText(std::string_view text);
// "REG_SZ", "REG_DWORD", ...; an unknown type is "REG_<number>".
std::string TypeName(DWORD type);
// Accepts the names above with or without "REG_", in any case, and "REG_<number>".
std::optional<DWORD> ParseTypeName(std::string_view name);

std::string FormatValue(DWORD type, const std::vector<std::uint8_t>& data);
// The stored bytes for a text form (strings get their terminators); nullopt and `error` set when
// the text does not fit the type.
std::optional<std::vector<std::uint8_t>> ParseValue(DWORD type, std::string_view text, std::string& error);

// A short description of a Win32 error that the registry or the spooler answers, with its number.
std::string ErrorText(DWORD error);

}  // namespace qv::registry
