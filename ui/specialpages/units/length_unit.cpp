/*
 * Turns an input length into the two stored readings once, in SetValue, and derives every output
 * from them. Format chains the steps: GetRounded adds the rounding half, then GetIntegerPart and
 * GetFractionDigits cut the sum by truncation.
 */
#include "ui/specialpages/units/length_unit.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace Qvpf {

namespace {

// Never returns, so the switches that call it need no value for an unknown code.
[[noreturn]] void UnknownUnit() { throw std::invalid_argument("Unknown aUnit(%d).\n"); }

std::uint32_t Power10(int n) {
  std::uint32_t value = 1;
  while (n-- > 0) value *= 10;
  return value;
}

// Decimals the unit's output keeps: 3 for millimetres, 5 for the inch units, none for micrometres.
int UnitDecimals(int unit) {
  switch (unit) {
    case 1: return 3;
    case 2:
    case 3: return 5;
    default: return 0;
  }
}

constexpr std::uint64_t kMaxUnits = 0xFFFFFFFFu;

}  // namespace

CLengthUnit::CLengthUnit(std::uint32_t value, int unit, char separator) : separator_(separator) {
  SetValue(value, unit);
}

// Works on locals and stores only after the range check, so a throw leaves the previous length
// intact.
void CLengthUnit::SetValue(std::uint32_t value, int unit) {
  std::uint64_t micrometres = 0, inchUnits = 0;
  switch (unit) {
    case 0:
    case 1:
      micrometres = unit == 0 ? value : std::uint64_t{value} * 1000;
      // Multiplying before dividing keeps the digits: 210000 micrometres give 826771, the
      // remainder being dropped. 64 bits hold the product for any 32-bit input.
      inchUnits = micrometres * 1000000 / 254000;
      break;
    case 2:
    case 3:
      inchUnits = unit == 2 ? value : value / 72;
      micrometres = inchUnits * 254000 / 1000000;
      break;
    default: UnknownUnit();
  }
  // Every unit's reading, point units with their rounding included, must stay within 32 bits: a
  // wrapped length would read as a small one.
  if (micrometres > kMaxUnits || inchUnits * 72 + 50000 > kMaxUnits) throw std::out_of_range("length too large");
  micrometres_ = static_cast<std::uint32_t>(micrometres);
  inchUnits_ = static_cast<std::uint32_t>(inchUnits);
}

std::uint32_t CLengthUnit::GetRounded(int decimals, int unit) const {
  std::uint32_t value = 0;
  switch (unit) {
    case 0: return micrometres_;
    case 1: value = micrometres_; break;
    case 2: value = inchUnits_; break;
    case 3: value = static_cast<std::uint32_t>(std::uint64_t{inchUnits_} * 72); break;
    default: UnknownUnit();
  }
  // Digits that will be cut off. For 6350 micrometres at one decimal, 2 are dropped, 50 is added,
  // and 6400 later truncates to 6.4.
  const int dropped = UnitDecimals(unit) - decimals;
  if (!rounding_ || dropped <= 0) return value;
  return value + 5 * Power10(dropped - 1);
}

std::uint32_t CLengthUnit::GetIntegerPart(std::uint32_t value, int unit) {
  const int decimals = UnitDecimals(unit);
  return decimals > 0 ? value / Power10(decimals) : value;
}

std::uint32_t CLengthUnit::GetFractionDigits(std::uint32_t value, int decimals, int unit) {
  const int available = UnitDecimals(unit);
  if (available == 0) return 0;
  const int dropped = available - decimals;
  // Cuts from the right: 123456 with 5 decimals leaves 23456, and 2 digits of it are 23.
  return (value % Power10(available)) / (dropped > 0 ? Power10(dropped) : 1);
}

bool CLengthUnit::Format(char* out, int decimals, int unit) const {
  const std::uint32_t value = GetRounded(decimals, unit);
  const std::uint32_t integer = GetIntegerPart(value, unit);
  // More decimals than the unit has would divide nothing off and print the wrong digits.
  decimals = std::clamp(decimals, 0, UnitDecimals(unit));
  if (decimals == 0) {
    std::snprintf(out, kFormatSize, "%u", integer);
  } else {
    // The zero padding keeps leading zeros of the fraction: 25050 micrometres at two decimals
    // print 25.05, not 25.5.
    std::snprintf(out, kFormatSize, "%u%c%0*u", integer, separator_, decimals,
                  GetFractionDigits(value, decimals, unit));
  }
  out[kFormatSize - 1] = 0;
  return true;
}

}  // namespace Qvpf
