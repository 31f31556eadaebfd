// libFuzzer target: the texts a user types into the whole-number and fixed-point boxes, checked as
// the boxes check them before anything is stored. The box's set-up comes from the input too: the
// range (any two 32-bit numbers, INT_MIN and INT_MAX included), the scale of a whole-number box,
// the decimals and divisor of a fixed-point one, whether it follows "Units" and the unit, and the
// decimal separator the model names (one character, two, or none).
//
// A text the box takes must hold a number within the range, and the text the box writes for that
// number must be taken again as the same number; a refused text is left as typed ("-" for "-0").
//
// Input: byte 0: bit 0 a fixed-point box, bits 1-2 its decimals (at most the divisor's digits),
// bits 3-4 the divisor or scale, bit 5 unit-aware, bits 6-7 the unit; byte 1 the separator; bytes
// 2-5 and 6-9 the range's ends (little-endian); the rest the typed text (UTF-16LE).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/byte_order.h"
#include "ui/controls/edit_box.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace {

constexpr const char* kNumberLayout = "EDT_Fuzz_Number";

// The boxes' checks with what they took made visible.
class CFuzzValueBox : public Qvpf::CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;
  int Parsed() const { return parsed_; }
  int Model() { return AcceptedModelValue(); }
};

// The whole-number box: the number taken lies in the range and its own text reads back as itself.
void CheckValueBox(Qvpf::CSystemUIInfo& context, Qvpf::test::CControlData& data, int scale, std::u16string text) {
  CFuzzValueBox box(&context, &data, nullptr, kNumberLayout);
  auto info = std::make_unique<Qvpf::CDspInfo_Value>(&data, nullptr);
  info->BindFeature("Number");
  box.SetDspInfo(std::move(info));
  box.SetScale(scale);
  const std::u16string typed = text;
  if (box.IsInvalidNumber(text)) {
    if (text != typed && text != u"-") __builtin_trap();
    return;
  }
  const int minimum = box.GetDspInfo()->GetMinValue(), maximum = box.GetDspInfo()->GetMaxValue();
  const int model = box.Model(), parsed = box.Parsed();
  if (model < minimum || model > maximum) __builtin_trap();
  std::u16string again;
  box.FormatNumber(parsed, again);
  if (again != text || box.IsInvalidNumber(again) || box.Parsed() != parsed) __builtin_trap();
}

// The fixed-point box: the number taken lies in the shown range and, when the shown decimals hold
// every digit of the divisor (fewer would round the number off), its own text reads back as itself.
void CheckDecimalBox(Qvpf::CSystemUIInfo& context, Qvpf::test::CControlData& data, int decimals, int divisor,
                     bool unitAware, std::u16string text) {
  Qvpf::CEditBox_Decimal box(&context, &data, nullptr, kNumberLayout, decimals, divisor, unitAware);
  auto info = std::make_unique<Qvpf::CDspInfo_Value>(&data, nullptr);
  info->BindFeature("Number");
  box.SetDspInfo(std::move(info));
  if (box.IsInvalidNumber(text)) return;
  int maximum = 0, minimum = 0;
  box.GetRange(maximum, minimum);
  const int value = box.GetEditValue();
  if (value < minimum || value > maximum) __builtin_trap();
  long long fraction = 1;
  for (int i = 0; i < box.GetDecimalsShown(); ++i) fraction *= 10;
  if (fraction % box.GetDivisor() != 0) return;
  std::u16string again;
  box.FormatNumber(value, again);
  if (box.IsInvalidNumber(again) || box.GetEditValue() != value) __builtin_trap();
}

}  // namespace

int FuzzNumberText(const std::uint8_t* bytes, std::size_t size) {
  if (size < 10 || size > 4096) return 0;
  static constexpr int kDivisors[] = {1, 10, 100, 1000};
  static constexpr int kScales[] = {1, 10, 100, 0};
  static constexpr const char* kUnits[] = {"Millimeter", "Inches", "Point", "Pica"};
  static constexpr const char16_t* kSeparators[] = {u".", u",", u"\u3001", u"::", u"", u"\u00B7\u00B7"};
  const std::uint8_t mode = bytes[0];
  Qvpf::test::CControlData data;
  data.layouts[kNumberLayout] = {};
  data.features["Number"] = {u"Number",
                             {{"*MinValue:", {std::to_string(qv::LoadLE<std::int32_t>(bytes + 2))}},
                              {"*MaxValue:", {std::to_string(qv::LoadLE<std::int32_t>(bytes + 6))}}},
                             {}};
  data.values["Units"] = kUnits[mode >> 6];
  data.wideValues["DecimalComma"] = kSeparators[bytes[1] % std::size(kSeparators)];
  std::u16string text((size - 10) / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes + 10, text.size() * 2);
  OEMUIPSPARAM params{};
  Qvpf::CSystemUIInfo context(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
  // The control catalogue never gives a box more decimals than its divisor has digits.
  const int divisorDigits = (mode >> 3) & 3;
  if (mode & 1)
    CheckDecimalBox(context, data, std::min((mode >> 1) & 3, divisorDigits), kDivisors[divisorDigits], mode & 0x20,
                    std::move(text));
  else CheckValueBox(context, data, kScales[(mode >> 3) & 3], std::move(text));
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return FuzzNumberText(data, size); }
#endif
