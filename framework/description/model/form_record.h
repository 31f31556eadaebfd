// FormRecord: one paper option of the paper-size features, as the forms database and the paper-size
// features fill it. Sizes and areas are micrometres.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Qvpf {

// The kinds of paper option.
inline constexpr std::int32_t kFormTypeFixed = 0;   // a description size with a spooler form
inline constexpr std::int32_t kFormTypeCommon = 1;  // a form of the spooler's forms database
inline constexpr std::int32_t kFormTypeLocal = 2;   // a form of the user's own list
inline constexpr std::int32_t kFormTypeCustom = 3;  // the custom size "SpecifySize"

struct FormRecord {
  // Written to dmPaperSize for this option.
  std::int32_t FormID = 0;
  std::int32_t Width = 0;
  std::int32_t Length = 0;
  // x1, y1, x2, y2. From a spooler form: left, bottom, right, top (its top and bottom exchanged).
  std::array<std::int32_t, 4> ImageableArea{};
  std::int32_t FormType = kFormTypeFixed;
  std::string OptionName;
  std::u16string FormName;
  std::uint32_t Flags = 0;
  std::u16string DisplayText;

  // All numbers, both names and the flags; the display text is not compared.
  bool operator==(const FormRecord& other) const {
    return FormID == other.FormID && Width == other.Width && Length == other.Length &&
           ImageableArea == other.ImageableArea && FormType == other.FormType && OptionName == other.OptionName &&
           FormName == other.FormName && Flags == other.Flags;
  }
};

}  // namespace Qvpf
