// Lightness, saturation and contrast as one 3 x 3 colour matrix with an offset, in 16.16 fixed point
// (1.0 = 65536). The settings preview and the job's colour pipeline call the same routine.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"

// Entries 0-2 the red output row (red, green, blue input), 3-5 green, 6-8 blue, 9-11 the offsets
// (always equal).
inline constexpr int kColorAdjustMatrixEntries = 12;

// Fills `out` from the three values, each clamped to -100..100. 0; -1 for a null `out` (nothing written).
int BuildColorAdjustMatrix(int32_t* out, SHORT lightness, SHORT saturation, SHORT contrast);
