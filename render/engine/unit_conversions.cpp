// The internal unit (1/18432 inch) against micrometres and device pixels, and the halftone
// pattern size. The conversions multiply then divide in single precision and truncate: the device
// computes them so, and some values land one unit away from exact arithmetic.
#include <algorithm>
#include <cstdint>

#include "render/engine/render_engine.h"

namespace {

constexpr float kUnitsPerInch = 18432.0f;
constexpr float kMicronsPerInch = 25400.0f;

// A result beyond the 32-bit range (a huge length from a caller) stops at its end.
LONG Truncated(float value) {
  if (!(value > -2147483648.0f)) return value != value ? 0 : INT32_MIN;
  if (value >= 2147483648.0f) return INT32_MAX;
  return static_cast<LONG>(value);
}

}  // namespace

LONG MicronsToInternalUnits(LONG microns) {
  return Truncated(static_cast<float>(microns) * kUnitsPerInch / kMicronsPerInch);
}
LONG InternalUnitsToMicrons(LONG units) {
  return Truncated(static_cast<float>(units) * kMicronsPerInch / kUnitsPerInch);
}
LONG ScaleByInternalUnits(LONG a, LONG b) {
  return Truncated(static_cast<float>(a) * static_cast<float>(b) / kUnitsPerInch);
}

int TenthMmToDevice(const RenderPageGeometry* geometry, float* out, LONG tenthMm, int axis) {
  if (!geometry || !out) return -1;
  const LONG resolution = axis == 1 ? geometry->resolutionX : geometry->resolutionY;
  if (resolution == 0) return 0;
  *out = static_cast<float>(tenthMm) * static_cast<float>(resolution) / 254.0f;
  return 0;
}

ULONG PickHalftonePatternSize(ULONG xResolution, ULONG yResolution, BOOL smaller) {
  const ULONG dpi = std::min(xResolution, yResolution);
  ULONG size = dpi < 180 ? 3 : dpi < 400 ? 5 : dpi < 900 ? 7 : dpi < 1200 ? 9 : dpi < 1800 ? 11 : dpi < 2400 ? 13 : 15;
  return smaller ? size - 2 : size;
}
