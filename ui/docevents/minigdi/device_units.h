// Whole device units from computed ones. Sizes and places come from settings, paper descriptions
// and file headers that may hold any value: one beyond the 32-bit range only ever lands off the
// page, so it is held at the range's end rather than converted with undefined behaviour.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Qvpf {

// `value` truncated toward zero, held to the 32-bit range; NaN is 0.
inline std::int32_t TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// GDI's coordinate space is 27 bits and a sign: a place beyond it is off any page, and held there the
// drawing's own additions (glyph advances, pen widths) stay within int.
inline constexpr std::int32_t kMaxGdiCoordinate = 0x7FFFFFF;
inline std::int32_t ToGdiCoordinate(double value) {
  return std::clamp(TruncateToInt(value), -kMaxGdiCoordinate, kMaxGdiCoordinate);
}

// Micrometres in pixels at `dpi` dots per inch, rounded as every conversion of the job's pages is:
// half added, then truncated.
inline std::int32_t MicrometresToPixels(double micrometres, double dpi) {
  return TruncateToInt(micrometres * dpi / 1000.0 / 25.4 + 0.5);
}

}  // namespace Qvpf
