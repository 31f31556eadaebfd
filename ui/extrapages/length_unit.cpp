/*
 * Holds one length both in micrometres and in 1/100000 inch, and prints it in the unit asked for.
 * Setting either figure derives the other by truncating division, so a length given in inches
 * reads back in inches unchanged. Output works on scaled integers: round first, then split into
 * whole part and decimals.
 */
#include "ui/extrapages/length_unit.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace Qvpf {

namespace {

// Thrown before SetValue stores anything, so a rejected unit leaves the old length in place.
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

}  // namespace

CLengthUnit::CLengthUnit(std::uint32_t value, int unit, char separator) : separator_(separator) {
  SetValue(value, unit);
}

void CLengthUnit::SetValue(std::uint32_t value, int unit) {
  switch (unit) {
    case 0:
    case 1:
      // Unit 1 comes in as whole millimetres but is read back in thousandths: 210 is stored as
      // 210000 micrometres and 826771 inch units.
      micrometres_ = unit == 0 ? value : static_cast<std::uint32_t>(std::uint64_t{value} * 1000);
      inchUnits_ = static_cast<std::uint32_t>(std::uint64_t{micrometres_} * 1000000 / 254000);
      return;
    case 2:
    case 3:
      // Unit 3 is in 1/100000 point, 72 points to the inch: 7200000 gives 100000 inch units, then
      // 25400 micrometres.
      inchUnits_ = unit == 2 ? value : value / 72;
      micrometres_ = static_cast<std::uint32_t>(std::uint64_t{inchUnits_} * 254000 / 1000000);
      return;
    default: UnknownUnit();
  }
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
  const int dropped = UnitDecimals(unit) - decimals;
  if (!rounding_ || dropped <= 0) return value;
  // Adds half of the last digit kept; the later divisions cut the rest. 826771 at two decimals
  // becomes 827271, printed as 8.27.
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
  return (value % Power10(available)) / (dropped > 0 ? Power10(dropped) : 1);
}

bool CLengthUnit::Format(char* out, int decimals, int unit) const {
  const std::uint32_t value = GetRounded(decimals, unit);
  // Splitting the rounded value lets a carry reach the whole part: 9996 micrometres at two
  // decimals becomes 10001, hence 10.00 mm.
  const std::uint32_t integer = GetIntegerPart(value, unit);
  // More decimals than the unit has would divide nothing off and print the wrong digits.
  decimals = std::clamp(decimals, 0, UnitDecimals(unit));
  if (decimals == 0) {
    std::snprintf(out, kFormatSize, "%u", integer);
  } else {
    // Zero padding keeps the decimals in place: 1005 micrometres is 1.005 mm, not 1.5.
    std::snprintf(out, kFormatSize, "%u%c%0*u", integer, separator_, decimals,
                  GetFractionDigits(value, decimals, unit));
  }
  out[kFormatSize - 1] = 0;
  return true;
}

}  // namespace Qvpf
