// Regions: one canonical form, shared by the DCs' clipping and the printer DC's clip objects.
// A region is a list of rectangles in y bands, top to bottom; inside a band the spans run left to
// right, never touching; two bands that touch vertically with the same spans are one band. So two
// equal areas always have equal lists (EqualRgn compares lists), and GetRegionData gives them in
// band order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/win_types.h"

// CombineRgn modes and the region kinds it answers.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
// Polygon fill modes.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

namespace qv::gdi {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& rect);  // empty when the rectangle is (after ordering its sides)

  // Rectangles in band order.
  const std::vector<RECT>& Rects() const { return rects_; }
  bool Empty() const { return rects_.empty(); }
  RECT Box() const;
  // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
  int Kind() const;
  bool Contains(int x, int y) const;
  void Offset(int dx, int dy);
  bool operator==(const Region& other) const;

  // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF (a without b) or RGN_COPY (a).
  static Region Combine(const Region& a, const Region& b, int mode);
  // The pixels whose centres lie inside the ellipse that fits the rectangle. With a window, only the
  // part inside it is built (a shape far larger than its surface costs the surface's rows).
  static Region Ellipse(const RECT& bounds, const RECT* window = nullptr);
  // The pixels whose centres lie inside the polygon by the fill mode; nullopt for fewer than
  // 3 points or another mode.
  static std::optional<Region> Polygon(std::span<const POINT> points, int fillMode, const RECT* window = nullptr);
  // Several closed contours filled together by the fill mode (counts of points, each 2 or more).
  static std::optional<Region> PolyPolygon(std::span<const POINT> points, std::span<const int> counts, int fillMode,
                                           const RECT* window = nullptr);
  // Rows of spans, one band per row from `top`, made canonical.
  static Region FromRows(int top, const std::vector<std::vector<std::pair<int, int>>>& rows);

 private:
  std::vector<RECT> rects_;
};

}  // namespace qv::gdi
