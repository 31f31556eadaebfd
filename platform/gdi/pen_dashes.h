// The dashes of the pen styles, as the raster draws them and a printer driver is told them.
#pragma once

#include <vector>

#include "platform/base/win_types.h"

namespace qv::gdi {

// A pen style's dashes, on, off, on, off...: pixels for cosmetic pens, pen widths for geometric ones
// (empty: solid).
const std::vector<double>& DashesOf(UINT style, bool geometric);

}  // namespace qv::gdi
