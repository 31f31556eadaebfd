// The fields of a QNT reader record ("key=value" pairs separated by blanks, texts in double quotes
// with \" and \xNN escapes) read back as texts, numbers, number lists and colour bytes, for the
// printer's own uses of a reading (drawing it). Answers are empty where a field is missing or
// does not read as asked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::device {

class RecordFields {
 public:
  explicit RecordFields(std::string_view text);

  std::optional<std::string_view> Find(std::string_view key) const;
  // A quoted text without its quotes and escapes.
  std::optional<std::string> Unquoted(std::string_view key) const;
  // A comma-separated list of numbers.
  std::optional<std::vector<double>> Numbers(std::string_view key) const;
  // A colour operand's bytes in stream order (one for grey, space 3; three for the others), from
  // its hexadecimal form or the float form's values of 0 to 1.
  std::optional<std::array<uint8_t, 3>> ColourBytes(int space) const;

  static std::optional<double> Number(std::string_view text);

 private:
  std::vector<std::pair<std::string_view, std::string_view>> pairs_;
};

}  // namespace qv::device
