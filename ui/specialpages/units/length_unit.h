// CLengthUnit: one length held both in micrometres and in 1/100000 inch, converted between them with
// truncating 64-bit arithmetic, rounded half up to a number of decimals and written as text with a
// chosen separator. Unit codes of every operation:
//   0 micrometres (never rounded)
//   1 millimetres on input; micrometres, 3 decimals, on output
//   2 1/100000 inch, 5 decimals
//   3 1/100000 point (72 to the inch), 5 decimals
// Any other code throws std::invalid_argument with "Unknown aUnit(%d).\n" (its placeholder stays).
// A length one of the units cannot hold in 32 bits (about 15 m) throws std::out_of_range.
// Asked for more decimals than its unit has (3 in millimetres, 5 in inch units), the text keeps the
// unit's own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qvpf {

class CLengthUnit {
 public:
  // Rounding on.
  CLengthUnit(std::uint32_t value, int unit, char separator);

  void SetValue(std::uint32_t value, int unit);
  // The value of the unit plus half a unit of the last kept digit (rounding on); the caller truncates.
  std::uint32_t GetRounded(int decimals, int unit) const;
  std::uint32_t GetValue(int decimals, int unit) const { return GetRounded(decimals, unit); }
  static std::uint32_t GetIntegerPart(std::uint32_t value, int unit);
  // The first `decimals` digits of the fraction.
  static std::uint32_t GetFractionDigits(std::uint32_t value, int decimals, int unit);
  // "I" for 0 decimals, else "I" separator fraction; `out` holds 64 characters, the last always 0.
  bool Format(char* out, int decimals, int unit) const;

  void SetRounding(bool rounding) { rounding_ = rounding; }
  void SetSeparator(char separator) { separator_ = separator; }
  std::uint32_t Micrometres() const { return micrometres_; }
  std::uint32_t InchUnits() const { return inchUnits_; }

  static constexpr std::size_t kFormatSize = 64;

 private:
  char separator_ = '.';
  std::uint32_t micrometres_ = 0;
  std::uint32_t inchUnits_ = 0;
  bool rounding_ = true;
};

}  // namespace Qvpf
