/*
 * Turns a stamp text's measured size into the places where it is drawn on a page. MakeStampBox
 * puts the border and margin around the text, MakeStampLayout turns that box and fixes its origin,
 * tile step and item count, and Map carries a box point of one item through the result. Everything
 * passes by parameter and return value, so the calls share no state.
 */
#include "ui/docevents/stamp_layout.h"

#include <cmath>
#include <numbers>

namespace Qvpf {
namespace {

constexpr std::uint32_t kMaxItems = 0x7FFFFFF;
// Columns and rows are stored in 16 bits, so a larger count must be refused before the casts.
constexpr double kMaxTiles = 0xFFFF;

bool IsPageSize(double value) { return std::isfinite(value) && value > 0; }

}  // namespace

StampBox MakeStampBox(double textWidth, double textHeight, BorderType border, long fontHeight, long fontWeight) {
  StampBox box;
  if (border == BorderType::kNone) {
    box.width = textWidth;
    box.height = textHeight;
    return box;
  }
  const double share = fontWeight == 700 ? 0.07 : 0.06;
  // fontHeight must be negative for a positive pen: -100 gives trunc(6.5) = 6, or 7 at weight 700.
  box.pen = std::trunc(-static_cast<double>(fontHeight) * share + 0.5);
  if (border == BorderType::kCircle) {
    box.width = box.height = std::sqrt(textWidth * textWidth + textHeight * textHeight) + 2 * box.pen;
  } else {
    box.width = textWidth * 1.2 + box.pen;
    box.height = textHeight * 1.2 + box.pen;
  }
  box.textX = (box.width - textWidth) / 2;
  box.textY = (box.height - textHeight) / 2;
  return box;
}

StampPoint StampLayout::Map(double x, double y, std::uint32_t item) const {
  // columns is 0 for a single placement, which must skip the division; with 3 columns, item 7
  // lands in column 1, row 2.
  double column = 0;
  double row = 0;
  if (columns != 0) {
    column = item % columns;
    row = item / columns;
  }
  return {m00 * x + m01 * y + originX + column * tileWidth, m10 * x + m11 * y + originY + row * tileHeight};
}

StampLayout MakeStampLayout(const StampBox& box, bool circle, int angle, int position, double pageWidth,
                            double pageHeight, double dx, double dy, double windowX, double windowY) {
  StampLayout layout;
  // The % operator keeps the sign, so -90 becomes 270 only through the added turn.
  const int a = ((angle % 360) + 360) % 360;
  const double radians = a * std::numbers::pi / 180.0;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  layout.m00 = static_cast<float>(c);
  layout.m01 = static_cast<float>(s);
  layout.m10 = static_cast<float>(-s);
  layout.m11 = static_cast<float>(c);

  double originX = 0;
  double originY = 0;
  double bw = box.width;
  double bh = box.height;
  if (circle) {
    const double u = box.width / 2;
    const double v = box.height / 2;
    // Moves the turned centre back onto the box centre.
    originX = u - (u * c + v * s);
    originY = v - (v * c - u * s);
  } else {
    // t is the box's angle to the horizontal, 210 giving 30, so ct and st never go negative.
    const int t = a <= 90 ? a : a <= 180 ? 180 - a : a <= 270 ? a - 180 : 360 - a;
    const double tr = t * std::numbers::pi / 180.0;
    const double ct = std::cos(tr);
    const double st = std::sin(tr);
    bw = box.width * ct + box.height * st;
    bh = box.width * st + box.height * ct;
    // The origin cancels the most negative corner: at 180 degrees a 100 x 20 box needs (100, 20).
    if (a <= 90) {
      originX = 0;
      originY = box.width * st;
    } else if (a <= 180) {
      originX = box.width * ct;
      originY = bh;
    } else if (a <= 270) {
      originX = bw;
      originY = box.height * ct;
    } else {
      originX = box.height * st;
      originY = 0;
    }
  }

  if (!IsPageSize(pageWidth) || !IsPageSize(pageHeight) || !std::isfinite(dx) || !std::isfinite(dy)) {
    // A page record without a usable size places nothing.
  } else if (position != kRepeatOverPage) {
    const int column = (position >> 8) & 0xFF;
    const int row = position & 0xFF;
    if (column == 2) originX += (pageWidth - bw) / 2;
    if (column == 3) originX += pageWidth - bw;
    originX += dx;
    if (row == 2) originY += (pageHeight - bh) / 2;
    if (row == 3) originY += pageHeight - bh;
    // y grows downwards, while dy counts upwards.
    originY -= dy;
    layout.itemCount = 1;
  } else if (bw >= 1 && bh >= 1) {
    const double columns = std::ceil(pageWidth / bw);
    const double rows = std::ceil(pageHeight / bh);
    if (columns <= kMaxTiles && rows <= kMaxTiles) {
      layout.tileWidth = static_cast<float>(bw);
      layout.tileHeight = static_cast<float>(bh);
      layout.columns = static_cast<std::uint16_t>(columns);
      layout.rows = static_cast<std::uint16_t>(rows);
      // Widening first matters: 65535 * 65535 would overflow int, to which both 16-bit factors
      // promote.
      const std::uint64_t items = static_cast<std::uint64_t>(layout.columns) * layout.rows;
      layout.itemCount = static_cast<std::uint32_t>(items < kMaxItems ? items : kMaxItems);
    }
  }
  layout.originX = static_cast<float>(originX + windowX);
  layout.originY = static_cast<float>(originY + windowY);
  return layout;
}

}  // namespace Qvpf
