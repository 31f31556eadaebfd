/*
 * Turns raw bytes and registry values into single readable lines, shortening long binary data
 * unless the process-wide --full flag is set. ValueText formats a value first and passes it to
 * BinaryText only when that text proves to be hex.
 */
#include "host/host_output.h"

#include <iostream>

#include "platform/registry/registry.h"
#include "platform/registry/reg_text.h"

namespace qvhost {

namespace {
// Set by a command's --full before its callback runs; one command runs per process.
bool g_full = false;
}  // namespace

std::string EscapeBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // Plain char may be signed; without the cast a byte such as 0xE9 would give a negative index
    // into the digits instead of "\xe9".
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\') out += "\\\\";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (u < 0x20 || u >= 0x7F) out += std::string("\\x") + kHex[u >> 4] + kHex[u & 0xF];
    else out.push_back(c);
  }
  return out;
}

void PrintEscapedLines(std::string_view bytes) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    // The line feed stays in its line and shows as \n; a last line without one runs to the end of
    // the bytes.
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    std::cout << EscapeBytes(bytes.substr(start, end - start)) << "\n";
    start = end;
  }
}

std::string BinaryText(std::span<const std::uint8_t> bytes) {
  if (g_full || bytes.size() <= kShortBinaryBytes)
    return qv::registry::FormatValue(REG_BINARY, {bytes.begin(), bytes.end()});
  // A 40-byte value shows its first 16 bytes and "... (40 bytes)".
  return qv::registry::FormatValue(REG_BINARY, {bytes.begin(), bytes.begin() + kBinaryPrefixBytes}) + "... (" +
         std::to_string(bytes.size()) + " bytes)";
}

std::string HexText(std::string_view hex) {
  // Lengths here are in digits, two a byte, so the limits double and the size shown is halved.
  if (g_full || hex.size() <= 2 * kShortBinaryBytes) return std::string(hex);
  return std::string(hex.substr(0, 2 * kBinaryPrefixBytes)) + "... (" + std::to_string(hex.size() / 2) + " bytes)";
}

std::string ValueText(std::uint32_t type, const std::vector<std::uint8_t>& data) {
  std::string text = qv::registry::FormatValue(type, data);
  // Text that differs from the value's hex form, such as a long string, is kept whole.
  if (text.size() > 2 * kShortBinaryBytes && text == qv::registry::FormatValue(REG_BINARY, data))
    return BinaryText(data);
  return text;
}

void AddFullFlag(CLI::App* command) {
  command->add_flag("--full", g_full, "show binary values whole (else their first bytes and size)");
}

}  // namespace qvhost
