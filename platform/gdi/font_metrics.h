// Real font metrics for the DCs that measure with real fonts (memory and printer DCs); window,
// screen and information contexts keep the fixed-metric model of text_model.h. Answers are in
// the DC's logical units: the selected font's height is scaled by the DC's mapping to device
// pixels, realised, and the metrics scaled back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/glyph_cache.h"

namespace qv::gdi {

bool MeasuresWithRealFonts(const DeviceContext& dc);
// Device pixels per logical unit along x and y of the DC's mapping and world transform.
double ScaleX(const DeviceContext& dc);
double ScaleY(const DeviceContext& dc);
// The DC's selected font realised at the DC's scale, or null when no face file loads.
std::shared_ptr<RealisedFont> DcFont(const DeviceContext& dc);

struct RealMetrics {
  LONG height = 0, ascent = 0, descent = 0, internalLeading = 0, aveCharWidth = 0, maxCharWidth = 0;
};
std::optional<RealMetrics> RealMetricsOf(const DeviceContext& dc);
// The width (sum of the rounded glyph advances) and height of a text, in logical units.
std::optional<SIZE> RealExtent(const DeviceContext& dc, std::u16string_view text);
// The code points of UTF-16 text (a lone surrogate stands as itself).
std::u32string CodePoints(std::u16string_view text);

}  // namespace qv::gdi
