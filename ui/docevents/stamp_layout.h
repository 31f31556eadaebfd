// StampLayout: where the stamping's text box goes on a page, turned by its angle, placed once at one
// of nine positions or repeated over the page. Pure arithmetic, so that the drawer only draws.
// - A box point (x, y) goes to (m00 x + m01 y + originX + column * tileWidth,
//   m10 x + m11 y + originY + row * tileHeight).
// - The angle is taken modulo 360. A circle turns about the box centre; other boxes are folded
//   into the quarter turn so that the turned box's bounding box starts at the origin.
// - A page that is not a finite positive size (or offsets that are not finite) places nothing
//   (itemCount 0).
// - Repeated: columns and rows cover the page; a bounding box below one pixel on either side or a
//   count beyond 16 bits tiles nothing; at most 0x7FFFFFF items.
#pragma once

#include <cstdint>

namespace Qvpf {

// Position codes: high byte the column (1 left, 2 centre, 3 right), low byte the row (1 top, 2
// middle, 3 bottom); 0 repeats over the page.
inline constexpr int kRepeatOverPage = 0;
// The most items (texts or bitmap tiles) one page's stamping draws: 20 x 27 pixel tiles still cover
// 4960 x 7016, and past it a page would be millions of escapes and drawing calls.
inline constexpr std::uint32_t kMaxStampTiles = 0x10000;

enum class BorderType { kNone = 0, kSquare = 1, kCircle = 2 };

struct StampBox {
  double width = 0;  // the box, border included
  double height = 0;
  double pen = 0;    // border pen width, 0 without a border
  double textX = 0;  // the text's offset in the box
  double textY = 0;
};

// The box around a text of size (w, h): square 1.2 times the text plus the pen, circle the text's
// diagonal plus two pens; the pen is 6 % of the font height (7 % at weight 700).
StampBox MakeStampBox(double textWidth, double textHeight, BorderType border, long fontHeight, long fontWeight);

struct StampPoint {
  double x = 0;
  double y = 0;
};

struct StampLayout {
  float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
  float originX = 0, originY = 0;
  float tileWidth = 0, tileHeight = 0;
  std::uint16_t columns = 0, rows = 0;  // both 0 for a single placement
  std::uint32_t itemCount = 0;

  // A box point of item i through the layout.
  StampPoint Map(double x, double y, std::uint32_t item) const;
};

// The layout of `box` turned by `angle` degrees on a page of (pageWidth, pageHeight) with
// `position`; offsets (dx right, dy up) apply to a single placement; the window origin is added.
StampLayout MakeStampLayout(const StampBox& box, bool circle, int angle, int position, double pageWidth,
                            double pageHeight, double dx, double dy, double windowX, double windowY);

}  // namespace Qvpf
