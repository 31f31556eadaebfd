// How qvhost writes what is not plain text: bytes a job sends and binary values, each on one
// readable line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace qvhost {

// Bytes as printable ASCII: \\ for a backslash, \r, \n, \t, and \xNN for every other byte that is
// not printable ASCII, so the bytes can be read back exactly and no byte ends a line.
std::string EscapeBytes(std::string_view bytes);
// The same, one output line per line of `bytes`, each shown up to and including its line feed.
void PrintEscapedLines(std::string_view bytes);

// Binary values longer than kShortBinaryBytes show as their first bytes in hex, "...", and their
// size ("0a0b...0c... (8330 bytes)"), so that no value makes a line of many kilobytes; with --full
// (AddFullFlag) every byte is shown. Shorter values are their whole hex.
inline constexpr std::size_t kShortBinaryBytes = 32;
inline constexpr std::size_t kBinaryPrefixBytes = 16;
std::string BinaryText(std::span<const std::uint8_t> bytes);
// The same for a value held as hex text (two digits a byte).
std::string HexText(std::string_view hex);
// A registry or printer-data value as `reg_text.h` writes it, a value shown as hex (binary data)
// shortened as BinaryText shortens it.
std::string ValueText(std::uint32_t type, const std::vector<std::uint8_t>& data);
// Adds --full to a command whose output holds binary values.
void AddFullFlag(CLI::App* command);

}  // namespace qvhost
