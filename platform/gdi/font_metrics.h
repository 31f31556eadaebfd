// Real font metrics for the DCs that measure with real fonts (memory and printer DCs, and window DCs
// switched by UseRealFonts); window, screen and information contexts keep the fixed-metric model of
// text_model.h. Answers are in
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

// The linear part of logical to device that text follows (device = matrix x logical, y down): the
// whole mapping and world transform under GM_ADVANCED; under GM_COMPATIBLE only the lengths of the
// axes, so that text stays upright whichever way they run.
struct TextMatrix {
  double xx = 1, xy = 0, yx = 0, yy = 1;
  // Device pixels per logical unit along the logical y axis: what a font's height scales by.
  double Scale() const;
};
TextMatrix TextMatrixOf(const DeviceContext& dc);
// Device pixels per logical unit along y of the DC's text matrix.
double ScaleY(const DeviceContext& dc);
// The selected font realised for the DC at `height` logical units (LOGFONT's sign rule), its glyphs
// turned by lfOrientation under GM_ADVANCED and by the escapement under GM_COMPATIBLE, then mapped
// by the text matrix; with `honourWidth` a non-zero lfWidth sets the average character width.
std::shared_ptr<RealisedFont> RealiseForDc(const DeviceContext& dc, double height, bool honourWidth);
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
