#include "ui/controls/coloradjust/color_adjust_matrix.h"

#include <algorithm>

namespace {

int32_t Fixed(double v) { return static_cast<int32_t>(v * 65536.0); }

}  // namespace

int BuildColorAdjustMatrix(int32_t* out, SHORT lightness, SHORT saturation, SHORT contrast) {
  if (!out) return -1;
  const int l = std::clamp<int>(lightness, -100, 100);
  const int s = std::clamp<int>(saturation, -100, 100);
  const int c = std::clamp<int>(contrast, -100, 100);
  const double m = 1.0 + 0.003 * c;
  const double sf = s >= 0 ? 1.0 + 0.01 * s : 1.0 + 0.005 * s;
  const double t = (1.0 - m) * 255.0 + 0.5 * l;
  // Luminance weights: every row sums to m, so greys stay grey and only their level moves.
  const double w[3] = {0.3, 0.59, 0.11};
  const double own[3] = {0.7, 0.41, 0.89};  // 1 - w, written out as the weights are
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      out[row * 3 + col] = Fixed(row == col ? w[col] * m + own[col] * sf : w[col] * m - w[col] * sf);
    }
  }
  out[9] = out[10] = out[11] = Fixed(t);
  return 0;
}
