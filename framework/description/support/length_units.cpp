#include "framework/description/support/length_units.h"

#include <cstdint>

namespace {

// Applies `convert` to the magnitude (in 64 bits, so no step overflows) and restores the sign.
template <typename Convert>
int Signed(int value, Convert convert) {
  const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  const std::int64_t converted = convert(magnitude);
  return static_cast<int>(value < 0 ? -converted : converted);
}

}  // namespace

int Qvpf::TenthMmToHundredthInch(int a) {
  return Signed(a, [](std::int64_t m) { return (m * 1000 / 254 + 5) / 10; });
}

int Qvpf::HundredthInchToTenthMm(int a) {
  return Signed(a, [](std::int64_t m) { return (m * 254 / 10 + 5) / 10; });
}

int Qvpf::PointsToTenthMm(int a) {
  return Signed(a, [](std::int64_t m) { return (m * 1000 / 72 * 254 / 100 + 5) / 10; });
}

int Qvpf::TenthMmToPoints(int a) {
  return Signed(a, [](std::int64_t m) { return (m * 1000 / 254 * 72 / 100 + 5) / 10; });
}

int Qvpf::TenthMmToPointsOptRound(int a, bool round) {
  return Signed(a, [round](std::int64_t m) { return (m * 720 / 254 + (round ? 5 : 0)) / 10; });
}

int Qvpf::PointsToTenthMmOptRound(int a, bool round) {
  return Signed(a, [round](std::int64_t m) { return (m * 2540 / 72 + (round ? 5 : 0)) / 10; });
}
