#include "platform/gdi/pen_dashes.h"

#include "platform/gdi/draw_objects.h"

namespace qv::gdi {

// Dash patterns, on, off, on, off...: in pixels for cosmetic pens, in pen widths for geometric ones.
const std::vector<double>& DashesOf(UINT style, bool geometric) {
  static const std::vector<double> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3},
      alternate{1, 1}, wideDash{3, 1}, wideDot{1, 1}, wideDashDot{3, 1, 1, 1}, wideDashDotDot{3, 1, 1, 1, 1, 1};
  switch (style & 0xF) {
    case PS_DASH: return geometric ? wideDash : dash;
    case PS_DOT: return geometric ? wideDot : dot;
    case PS_DASHDOT: return geometric ? wideDashDot : dashDot;
    case PS_DASHDOTDOT: return geometric ? wideDashDotDot : dashDotDot;
    case PS_ALTERNATE: return alternate;
    default: return none;
  }
}

}  // namespace qv::gdi
