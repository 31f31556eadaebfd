/*
 * Builds regions and combines them, holding to the one canonical list of rectangles that the
 * header describes. Combine cuts the plane into horizontal slabs, while Ellipse and PolyPolygon
 * work out one row of spans at a time and hand them to FromRows. Both ways end in FromBands, which
 * drops empty bands and joins equal ones. Equality, Box and the cursor walk in SpansAt rely on
 * that form, so code that fills rects_ has to keep it. All rectangles and spans are half-open:
 * right and bottom lie outside.
 */
#include "platform/gdi/region.h"

#include <algorithm>
#include <cmath>

namespace qv::gdi {
namespace {

using Spans = std::vector<std::pair<int, int>>;

// Rows top to bottom - 1 that share the same spans, which are sorted and do not touch.
struct Band {
  int top, bottom;
  Spans spans;
};

// The spans of a region's band covering [y, y + 1) of a slab; empty when none.
Spans SpansAt(const std::vector<RECT>& rects, std::size_t& cursor, int top) {
  // Skip bands that end at or above the slab.
  while (cursor < rects.size() && rects[cursor].bottom <= top) ++cursor;
  // The cursor only moves forward, so slabs must be asked for from top to bottom with one cursor
  // per list. Looking at the slab's first row is enough, as Combine cuts at every top and bottom
  // and no rectangle ends inside a slab.
  Spans out;
  for (std::size_t i = cursor; i < rects.size() && rects[i].top <= top; ++i)
    if (rects[i].bottom > top) out.emplace_back(rects[i].left, rects[i].right);
  return out;
}

bool Inside(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    // An unknown mode acts as a copy of a; RGN_COPY itself is answered earlier, in Combine.
    default: return a;
  }
}

// Cuts the x axis at every span end. Between two neighbouring cuts neither input changes, so
// testing the left end decides the whole piece. For [0, 10) and [5, 15) the cuts are 0, 5, 10, 15;
// RGN_XOR keeps [0, 5) and [10, 15).
Spans CombineSpans(const Spans& a, const Spans& b, int mode) {
  std::vector<int> xs;
  for (auto& s : a) xs.insert(xs.end(), {s.first, s.second});
  for (auto& s : b) xs.insert(xs.end(), {s.first, s.second});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto covers = [](const Spans& spans, int x) {
    for (auto& s : spans)
      if (s.first <= x && x < s.second) return true;
    return false;
  };
  Spans out;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    if (!Inside(mode, covers(a, xs[i]), covers(b, xs[i]))) continue;
    // Pieces that touch are joined, or RGN_OR of the same spans would give [0, 5), [5, 10), [10,
    // 15) and break the canonical form.
    if (!out.empty() && out.back().second == xs[i]) out.back().second = xs[i + 1];
    else out.emplace_back(xs[i], xs[i + 1]);
  }
  return out;
}

// Takes bands from top to bottom. Rows 3 and 4 that both hold the span [2, 6) become the one
// rectangle (2, 3, 6, 5).
std::vector<RECT> FromBands(const std::vector<Band>& bands) {
  std::vector<Band> merged;
  for (const Band& b : bands) {
    if (b.spans.empty() || b.top >= b.bottom) continue;
    // The bottom must meet the top: an empty band skipped above leaves a gap, and equal spans on
    // its two sides stay apart.
    if (!merged.empty() && merged.back().bottom == b.top && merged.back().spans == b.spans) {
      merged.back().bottom = b.bottom;
    } else {
      merged.push_back(b);
    }
  }
  std::vector<RECT> rects;
  for (const Band& b : merged)
    for (auto& s : b.spans) rects.push_back(RECT{s.first, b.top, s.second, b.bottom});
  return rects;
}

// Sorted spans merged where they overlap or touch.
Spans Normalise(Spans spans) {
  std::sort(spans.begin(), spans.end());
  Spans out;
  for (auto& s : spans) {
    if (s.first >= s.second) continue;
    // Spans that only touch are joined as well: [0, 3) and [3, 5) give [0, 5). The max is needed
    // because a span may lie wholly inside the one before it.
    if (!out.empty() && s.first <= out.back().second) out.back().second = std::max(out.back().second, s.second);
    else out.push_back(s);
  }
  return out;
}

}  // namespace

Region::Region(const RECT& r) {
  RECT o{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
  if (o.left < o.right && o.top < o.bottom) rects_.push_back(o);
}

RECT Region::Box() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  // The first rectangle already has the smallest top, thanks to the band order; the other three
  // sides have to be searched for.
  RECT box = rects_.front();
  for (const RECT& r : rects_) {
    box.left = std::min(box.left, r.left);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

int Region::Kind() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : rects_)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

bool Region::operator==(const Region& other) const {
  // Comparing the lists compares the areas only because equal areas have equal lists.
  return std::equal(rects_.begin(), rects_.end(), other.rects_.begin(), other.rects_.end(), [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  });
}

void Region::Offset(int dx, int dy) {
  // Moving everything by the same amount keeps order and gaps, so the list stays canonical.
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

Region Region::Combine(const Region& a, const Region& b, int mode) {
  if (mode == RGN_COPY) return a;
  // Every top and bottom of both regions becomes a cut, so within a slab the spans of a and b are
  // constant. The result is built apart from the inputs and may be assigned over either of them.
  std::vector<int> ys;
  for (const RECT& r : a.rects_) ys.insert(ys.end(), {r.top, r.bottom});
  for (const RECT& r : b.rects_) ys.insert(ys.end(), {r.top, r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<Band> bands;
  std::size_t ca = 0, cb = 0;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    Spans sa = SpansAt(a.rects_, ca, ys[i]);
    Spans sb = SpansAt(b.rects_, cb, ys[i]);
    bands.push_back(Band{ys[i], ys[i + 1], CombineSpans(sa, sb, mode)});
  }
  Region out;
  out.rects_ = FromBands(bands);
  return out;
}

Region Region::FromRows(int top, const std::vector<Spans>& rows) {
  std::vector<Band> bands;
  bands.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    int y = top + static_cast<int>(i);
    // Callers may pass spans unsorted or overlapping; FromBands compares them as they are, so they
    // are put in order first.
    bands.push_back(Band{y, y + 1, Normalise(rows[i])});
  }
  Region out;
  out.rects_ = FromBands(bands);
  return out;
}

Region Region::Ellipse(const RECT& bounds, const RECT* window) {
  RECT b{std::min(bounds.left, bounds.right), std::min(bounds.top, bounds.bottom), std::max(bounds.left, bounds.right),
         std::max(bounds.top, bounds.bottom)};
  if (b.right - b.left < 1 || b.bottom - b.top < 1) return Region();
  // Converted to double before adding, so that large coordinates do not overflow.
  const double cx = (static_cast<double>(b.left) + b.right) / 2.0, cy = (static_cast<double>(b.top) + b.bottom) / 2.0;
  const double rx = (static_cast<double>(b.right) - b.left) / 2.0, ry = (static_cast<double>(b.bottom) - b.top) / 2.0;
  const RECT w = window ? *window : b;
  const int first = std::max(b.top, w.top), last = std::min(b.bottom, w.bottom);
  if (first >= last) return Region();
  std::vector<Spans> rows;
  for (int y = first; y < last; ++y) {
    // Each row is measured at its pixel centres. For the box (0, 0, 4, 4), row 0 has dy = -0.75
    // and half about 1.32, giving [1, 3); row 1 has half about 1.94, giving [0, 4).
    double dy = (y + 0.5 - cy) / ry;
    double t = 1 - dy * dy;
    Spans row;
    if (t > 0) {
      double half = rx * std::sqrt(t);
      int x0 = static_cast<int>(std::ceil(cx - half - 0.5));
      int x1 = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
      x0 = std::max({x0, static_cast<int>(b.left), static_cast<int>(w.left)});
      x1 = std::min({x1, static_cast<int>(b.right), static_cast<int>(w.right)});
      if (x0 < x1) row.emplace_back(x0, x1);
    }
    // A row without pixels is still added, because FromRows takes y from the row's place in the
    // list.
    rows.push_back(std::move(row));
  }
  return FromRows(first, rows);
}

std::optional<Region> Region::Polygon(std::span<const POINT> points, int fillMode, const RECT* window) {
  if (points.size() < 3) return std::nullopt;
  const int count = static_cast<int>(points.size());
  return PolyPolygon(points, std::span<const int>(&count, 1), fillMode, window);
}

std::optional<Region> Region::PolyPolygon(std::span<const POINT> points, std::span<const int> counts, int fillMode,
                                          const RECT* window) {
  if (points.empty() || (fillMode != ALTERNATE && fillMode != WINDING)) return std::nullopt;
  // Edges of every contour, each closed on its own.
  std::vector<std::pair<POINT, POINT>> edges;
  std::size_t at = 0;
  for (int n : counts) {
    // Each contour needs two points and must lie within the points given; otherwise the whole call
    // is refused.
    if (n < 2 || at + static_cast<std::size_t>(n) > points.size()) return std::nullopt;
    // The modulo joins the last point of a contour to its own first one, not to the next contour.
    for (int i = 0; i < n; ++i) edges.emplace_back(points[at + i], points[at + (i + 1) % n]);
    at += static_cast<std::size_t>(n);
  }
  LONG top = points[0].y, bottom = points[0].y;
  for (const POINT& p : points.first(at)) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  // A window that misses the shape leaves no rows, and the result is an empty region rather than
  // nullopt.
  if (window) {
    top = std::max(top, window->top);
    bottom = std::min(bottom, window->bottom);
  }
  // Edges by their upper end; those a row crosses are the active ones, so a row costs its own edges.
  std::erase_if(edges, [](const auto& e) { return e.first.y == e.second.y; });
  // Level edges are gone by now; they cross no row centre and would divide by zero in the slope
  // below.
  auto upper = [](const std::pair<POINT, POINT>& e) { return std::min(e.first.y, e.second.y); };
  auto lower = [](const std::pair<POINT, POINT>& e) { return std::max(e.first.y, e.second.y); };
  std::sort(edges.begin(), edges.end(), [&](const auto& a, const auto& b) { return upper(a) < upper(b); });
  std::vector<std::pair<POINT, POINT>> active;
  std::size_t next = 0;
  std::vector<Spans> rows;
  std::vector<std::pair<double, int>> crossings;
  for (LONG y = top; y < bottom; ++y) {
    // Points have whole coordinates, so a row centre never passes through a corner, and two edges
    // that meet there are not both counted by mistake.
    const double sy = y + 0.5;
    // Edges enter once in order of their upper end. Those wholly above a window's top enter on the
    // first row and are dropped by the next line.
    for (; next < edges.size() && upper(edges[next]) < sy; ++next) active.push_back(edges[next]);
    std::erase_if(active, [&](const auto& e) { return lower(e) <= sy; });
    crossings.clear();
    for (const auto& [p, q] : active) {
      bool down = q.y > p.y;
      double y0 = down ? p.y : q.y, y1 = down ? q.y : p.y;
      if (sy < y0 || sy >= y1) continue;
      double x = p.x + (sy - p.y) * (static_cast<double>(q.x) - p.x) / (static_cast<double>(q.y) - p.y);
      // The sign records whether the edge runs down or up, which WINDING adds up from left to
      // right.
      crossings.emplace_back(x, down ? 1 : -1);
    }
    std::sort(crossings.begin(), crossings.end());
    Spans row;
    int winding = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      // With two nested contours of the same direction the winding runs 1, 2, 1: WINDING fills all
      // three stretches, while ALTERNATE leaves the middle one as a hole.
      bool inside = fillMode == ALTERNATE ? (i % 2 == 0) : winding != 0;
      if (!inside) continue;
      // Pixels whose centres lie between the two crossings.
      double x0 = std::ceil(crossings[i].first - 0.5), x1 = std::ceil(crossings[i + 1].first - 0.5);
      if (window) {
        x0 = std::max<double>(x0, window->left);
        x1 = std::min<double>(x1, window->right);
      }
      // In the triangle (0, 0), (4, 4), (0, 4), row 1 has crossings at 0 and 1.5, which gives [0,
      // 1). A centre right on a crossing belongs to the stretch on its right, so shapes that share
      // an edge do not both take the pixel.
      if (x0 < x1) row.emplace_back(static_cast<int>(x0), static_cast<int>(x1));
    }
    rows.push_back(std::move(row));
  }
  return FromRows(top, rows);
}

}  // namespace qv::gdi
