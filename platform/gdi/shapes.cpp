#include "platform/gdi/shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/pen_dashes.h"
#include "platform/gdi/printer_drawing.h"
#include "platform/gdi/raster/blit.h"
#include "platform/gdi/raster/rop.h"

namespace qv::gdi {

namespace {

bool InClip(const raster::ClipRects* clip, int x, int y) {
  if (!clip) return true;
  for (const RECT& r : *clip)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

struct PenInfo {
  bool none = false;
  UINT style = PS_SOLID;
  int width = 1;  // device pixels
  double exactWidth = 1;
  std::uint32_t colour = 0;
  DWORD cap = PS_ENDCAP_ROUND, join = PS_JOIN_ROUND;
  std::vector<double> dashes;  // device pixels, on and off in turn; empty: solid
};

PenInfo PenOf(const DrawState& s) {
  PenInfo info;
  auto pen = std::dynamic_pointer_cast<Pen>(s.a.pen.object());
  if (!pen || (pen->log.lopnStyle & 0xF) == PS_NULL) {
    info.none = true;
    return info;
  }
  info.style = pen->log.lopnStyle & 0xF;
  info.colour = s.DeviceColour(pen->dcPen ? s.a.dcPenColor : pen->log.lopnColor);
  // The width is in logical units along x.
  double x0, y0, x1, y1;
  s.ToDeviceExact(0, 0, x0, y0);
  s.ToDeviceExact(pen->log.lopnWidth.x, 0, x1, y1);
  info.exactWidth = std::hypot(x1 - x0, y1 - y0);
  info.width = std::max(1, static_cast<int>(std::lround(info.exactWidth)));
  const bool geometric = pen->ext ? (pen->extended & PS_TYPE_MASK) == PS_GEOMETRIC : info.width > 1;
  if (pen->ext) {
    info.cap = pen->extended & PS_ENDCAP_MASK;
    info.join = pen->extended & PS_JOIN_MASK;
  }
  if (info.style == PS_USERSTYLE) {
    // A geometric pen's lengths are logical units, a cosmetic pen's pixels.
    const double unit = geometric ? info.exactWidth / std::max<LONG>(pen->log.lopnWidth.x, 1) : 1;
    for (DWORD d : pen->userStyle) info.dashes.push_back(d * unit);
  } else {
    const double unit = geometric ? std::max(info.exactWidth, 1.0) : 1;
    for (double d : DashesOf(info.style, geometric)) info.dashes.push_back(d * unit);
  }
  return info;
}

// A line from a to b as Bresenham draws it: one pixel a step along the longer axis, the last one left out.
// Any step's pixel is known without walking there, so a line far longer than its surface costs the steps
// that land on it.
struct Line {
  POINT a, b;
  std::int64_t Steps() const { return std::max(std::abs(std::int64_t{b.x} - a.x), std::abs(std::int64_t{b.y} - a.y)); }
  POINT At(std::int64_t i) const {
    const std::int64_t dx = std::abs(std::int64_t{b.x} - a.x), dy = std::abs(std::int64_t{b.y} - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    const bool xMajor = dx >= dy;
    const std::int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // The minor axis steps where the ideal line passes half a pixel (ties stepping late).
    const __int128 twice = __int128{2} * minor * i - major;
    __int128 j = twice >= 0 ? twice / (2 * major) : -((-twice + 2 * major - 1) / (2 * major));
    j += 1;
    const std::int64_t along = i, across = static_cast<std::int64_t>(j);
    return xMajor ? POINT{static_cast<LONG>(a.x + sx * along), static_cast<LONG>(a.y + sy * across)}
                  : POINT{static_cast<LONG>(a.x + sx * across), static_cast<LONG>(a.y + sy * along)};
  }
  // The steps [first, last) whose pixels lie inside `box` (each coordinate moves one way only).
  std::pair<std::int64_t, std::int64_t> StepsInside(const RECT& box) const {
    const std::int64_t n = Steps();
    auto firstWhere = [&](auto pred) {
      std::int64_t lo = 0, hi = n;
      while (lo < hi) {
        std::int64_t mid = lo + (hi - lo) / 2;
        if (pred(mid)) hi = mid;
        else lo = mid + 1;
      }
      return lo;
    };
    auto within = [&](auto coord, bool rising, LONG low, LONG high) {
      if (rising)
        return std::pair{firstWhere([&](std::int64_t i) { return coord(At(i)) >= low; }),
                         firstWhere([&](std::int64_t i) { return coord(At(i)) >= high; })};
      return std::pair{firstWhere([&](std::int64_t i) { return coord(At(i)) < high; }),
                       firstWhere([&](std::int64_t i) { return coord(At(i)) < low; })};
    };
    auto [x0, x1] = within([](POINT p) { return p.x; }, a.x <= b.x, box.left, box.right);
    auto [y0, y1] = within([](POINT p) { return p.y; }, a.y <= b.y, box.top, box.bottom);
    return {std::max(x0, y0), std::min(x1, y1)};
  }
};

// Pixels of a line from a to b, the last one left out.
void LinePixels(POINT a, POINT b, std::vector<POINT>& out) {
  const Line line{a, b};
  for (std::int64_t i = 0, n = line.Steps(); i < n; ++i) out.push_back(line.At(i));
}

POINT Rounded(double x, double y) { return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))}; }

// The area a wide pen covers along one run of points: a band per segment, the pen's join at each
// inner point (every point of a closed run) and its caps at the ends of an open one.
Region WideRun(const std::vector<std::pair<double, double>>& points, bool closed, const PenInfo& pen, const RECT* reach) {
  Region area;
  const double half = pen.width / 2.0;
  auto add = [&](const std::vector<POINT>& polygon) {
    if (auto part = Region::Polygon(polygon, WINDING, reach)) area = Region::Combine(area, *part, RGN_OR);
  };
  auto disc = [&](double x, double y) {
    const POINT p = Rounded(x, y);
    const int r0 = static_cast<int>(std::floor(half)), r1 = pen.width - r0;
    area = Region::Combine(area, Region::Ellipse(RECT{p.x - r0, p.y - r0, p.x + r1, p.y + r1}, reach), RGN_OR);
  };
  const std::size_t n = points.size();
  if (n == 0) return area;
  // Each segment's unit direction; a point that repeats its predecessor adds no segment.
  struct Segment {
    double ax, ay, bx, by, ux, uy;
  };
  std::vector<Segment> segments;
  for (std::size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
    const auto& a = points[i];
    const auto& b = points[(i + 1) % n];
    const double dx = b.first - a.first, dy = b.second - a.second, len = std::hypot(dx, dy);
    if (len > 0) segments.push_back(Segment{a.first, a.second, b.first, b.second, dx / len, dy / len});
  }
  if (segments.empty()) {
    // A single point: a round or square pen leaves its mark, a flat one nothing.
    if (pen.cap == PS_ENDCAP_ROUND) disc(points[0].first, points[0].second);
    else if (pen.cap == PS_ENDCAP_SQUARE) {
      const auto [x, y] = points[0];
      add({Rounded(x - half, y - half), Rounded(x + half, y - half), Rounded(x + half, y + half), Rounded(x - half, y + half)});
    }
    return area;
  }
  for (std::size_t i = 0; i < segments.size(); ++i) {
    Segment g = segments[i];
    const double nx = -g.uy * half, ny = g.ux * half;
    if (!closed && pen.cap == PS_ENDCAP_SQUARE) {
      if (i == 0) g.ax -= g.ux * half, g.ay -= g.uy * half;
      if (i + 1 == segments.size()) g.bx += g.ux * half, g.by += g.uy * half;
    }
    add({Rounded(g.ax + nx, g.ay + ny), Rounded(g.bx + nx, g.by + ny), Rounded(g.bx - nx, g.by - ny),
         Rounded(g.ax - nx, g.ay - ny)});
  }
  if (!closed && pen.cap == PS_ENDCAP_ROUND) {
    disc(segments.front().ax, segments.front().ay);
    disc(segments.back().bx, segments.back().by);
  }
  // Joins where one segment meets the next.
  const std::size_t joins = closed ? segments.size() : segments.size() - 1;
  for (std::size_t i = 0; i < joins; ++i) {
    const Segment& p = segments[i];
    const Segment& q = segments[(i + 1) % segments.size()];
    const double vx = p.bx, vy = p.by;
    if (pen.join == PS_JOIN_ROUND) {
      disc(vx, vy);
      continue;
    }
    const double cross = p.ux * q.uy - p.uy * q.ux;
    if (std::abs(cross) < 1e-9) continue;  // straight on: the bands meet
    // The outer side is away from the turn.
    const double side = cross > 0 ? -1 : 1;
    const double pnx = -p.uy * half * side, pny = p.ux * half * side;
    const double qnx = -q.uy * half * side, qny = q.ux * half * side;
    const POINT v = Rounded(vx, vy), from = Rounded(vx + pnx, vy + pny), to = Rounded(vx + qnx, vy + qny);
    if (pen.join == PS_JOIN_MITER) {
      // The tip where the two outer edges meet, unless it lies beyond the miter limit (10 half widths).
      const double cosTurn = p.ux * q.ux + p.uy * q.uy;
      const double tipLength = half / std::sqrt(std::max((1 + cosTurn) / 2, 1e-12));
      if (tipLength <= 10 * half) {
        const double bx = pnx + qnx, by = pny + qny, bl = std::hypot(bx, by);
        if (bl > 0) {
          add({v, from, Rounded(vx + bx / bl * tipLength, vy + by / bl * tipLength), to});
          continue;
        }
      }
    }
    add({v, from, to});
  }
  return area;
}

// Cuts a run of points into its dashes: the runs of the pattern's "on" parts, the pattern running
// on along the whole figure.
std::vector<std::vector<std::pair<double, double>>> Dashes(const std::vector<std::pair<double, double>>& points, bool closed,
                                                           const std::vector<double>& pattern, const RECT* reach,
                                                           double margin) {
  std::vector<std::vector<std::pair<double, double>>> out;
  double cycle = 0;
  for (double d : pattern) cycle += d;
  if (cycle <= 0 || points.empty()) return out;
  // An odd count of lengths swaps dashes and gaps on the second time through.
  const double period = pattern.size() % 2 ? 2 * cycle : cycle;
  std::size_t k = 0;
  double left = pattern[0];  // what remains of the current dash or gap
  bool on = true;
  std::vector<std::pair<double, double>> current{points[0]};
  auto far = [&](double x0, double y0, double x1, double y1) {
    return reach && (std::max(x0, x1) < reach->left - margin || std::min(x0, x1) > reach->right + margin ||
           std::max(y0, y1) < reach->top - margin || std::min(y0, y1) > reach->bottom + margin);
  };
  const std::size_t n = points.size();
  for (std::size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
    double ax = points[i].first, ay = points[i].second;
    const double bx = points[(i + 1) % n].first, by = points[(i + 1) % n].second;
    double len = std::hypot(bx - ax, by - ay);
    if (len == 0) continue;
    const double ux = (bx - ax) / len, uy = (by - ay) / len;
    // A segment off the surface only moves the pattern on.
    if (far(ax, ay, bx, by)) {
      if (on && current.size() > 1) out.push_back(current);
      double rest = len;
      if (rest >= left) {
        rest = std::fmod(rest - left, period);
        on = !on;
        k = (k + 1) % pattern.size();
        left = pattern[k];
        while (rest >= left) {
          rest -= left;
          on = !on;
          k = (k + 1) % pattern.size();
          left = pattern[k];
        }
      }
      left -= rest;
      current = {{bx, by}};
      continue;
    }
    while (len >= left) {
      ax += ux * left;
      ay += uy * left;
      len -= left;
      if (on) {
        current.emplace_back(ax, ay);
        out.push_back(current);
      }
      current = {{ax, ay}};
      on = !on;
      k = (k + 1) % pattern.size();
      left = pattern[k];
    }
    left -= len;
    if (on) current.emplace_back(bx, by);
    else current = {{bx, by}};
  }
  if (on && current.size() > 1) out.push_back(current);
  return out;
}

// The area a wide pen covers along a figure of surface points, its dashes each capped.
// `reach`: the pixels worth building (null: all).
Region WideStroke(const std::vector<POINT>& figure, bool closed, const PenInfo& pen, const RECT* reach) {
  std::vector<std::pair<double, double>> points;
  for (const POINT& p : figure) points.emplace_back(p.x, p.y);
  if (pen.dashes.empty()) return WideRun(points, closed, pen, reach);
  Region area;
  for (const auto& dash : Dashes(points, closed, pen.dashes, reach, pen.width))
    area = Region::Combine(area, WideRun(dash, false, pen, reach), RGN_OR);
  return area;
}

void FillWith(DrawState& s, const Region& region, const raster::Pattern& pattern) {
  raster::ClipRects storage;
  const raster::ClipRects* clip = s.Clip(storage);
  const std::uint8_t code = raster::Rop3OfMix(s.a.rop2);
  for (const RECT& r : region.Rects()) raster::RopFill(*s.surface, r, nullptr, &pattern, code, clip);
}

// The surface's pixels: what shapes far larger than it are cut to before they are rasterised.
RECT SurfaceBounds(const DrawState& s) { return RECT{0, 0, s.surface->width, s.surface->height}; }

}  // namespace

void StrokeDevice(DrawState& s, const std::vector<POINT>& points, bool closed) {
  PenInfo pen = PenOf(s);
  if (pen.none || points.empty()) return;
  if (pen.width > 1) {
    const RECT bounds = SurfaceBounds(s);
    FillWith(s, WideStroke(points, closed, pen, &bounds), raster::Pattern::Solid(pen.colour));
    return;
  }
  std::vector<Line> lines;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) lines.push_back(Line{points[i], points[i + 1]});
  if (closed && points.size() > 1) lines.push_back(Line{points.back(), points.front()});
  // Dashes run on along the whole figure: a pixel's place in the pattern is its count from the start.
  const std::vector<double>& dashes = pen.dashes;
  double cycle = 0;
  for (double d : dashes) cycle += d;
  if (dashes.size() % 2) cycle *= 2;
  auto inGap = [&](std::int64_t count) {
    if (dashes.empty()) return false;
    double at = std::fmod(static_cast<double>(count), cycle);
    std::size_t k = 0;
    while (at >= dashes[k % dashes.size()]) at -= dashes[k++ % dashes.size()];
    return k % 2 == 1;
  };
  const std::uint32_t gap = s.DeviceColour(s.a.bkColor);
  raster::ClipRects storage;
  const raster::ClipRects* clip = s.Clip(storage);
  const std::uint8_t code = raster::Rop3OfMix(s.a.rop2);
  raster::Surface& out = *s.surface;
  std::int64_t drawn = 0;
  for (const Line& line : lines) {
    auto [first, last] = line.StepsInside(RECT{0, 0, out.width, out.height});
    for (std::int64_t i = first; i < last; ++i) {
      const POINT p = line.At(i);
      const bool off = inGap(drawn + i);
      if ((off && s.a.bkMode == TRANSPARENT) || !InClip(clip, p.x, p.y)) continue;
      out.Set(p.x, p.y, raster::Rop3(code, off ? gap : pen.colour, 0, out.Get(p.x, p.y)));
    }
    drawn += line.Steps();
  }
}

Region StrokeArea(const DrawState& s, const std::vector<POINT>& points, bool closed) {
  PenInfo pen = PenOf(s);
  if (pen.none || points.empty()) return Region();
  if (pen.width > 1) {
    const RECT bounds = s.surface ? SurfaceBounds(s) : RECT{};
    return WideStroke(points, closed, pen, s.surface ? &bounds : nullptr);
  }
  std::vector<POINT> pixels;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) LinePixels(points[i], points[i + 1], pixels);
  if (closed && points.size() > 1) LinePixels(points.back(), points.front(), pixels);
  if (pixels.empty()) return Region();
  LONG top = pixels[0].y, bottom = pixels[0].y;
  for (const POINT& p : pixels) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  std::vector<std::vector<std::pair<int, int>>> rows(static_cast<std::size_t>(bottom - top + 1));
  for (const POINT& p : pixels) rows[static_cast<std::size_t>(p.y - top)].emplace_back(p.x, p.x + 1);
  return Region::FromRows(top, rows);
}

void FillDevice(DrawState& s, const Region& region) {
  auto pattern = s.BrushPattern();
  if (pattern) FillWith(s, region, *pattern);
}

void OutlineEllipse(DrawState& s, const RECT& r, const Region& outer) {
  PenInfo pen = PenOf(s);
  if (pen.none) return;
  const int w = pen.width;
  const RECT bounds = SurfaceBounds(s);
  if (pen.dashes.empty()) {
    // The ring between the ellipse and one a pen width inside it.
    Region inner = Region::Ellipse(RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, &bounds);
    FillWith(s, Region::Combine(outer, inner, RGN_DIFF), raster::Pattern::Solid(pen.colour));
    return;
  }
  // A styled pen strokes the ellipse's line, inside the box as the ring lies, counter-clockwise
  // from the right end of the middle line; the pattern runs on round it.
  const double inset = w > 1 ? w / 2.0 : 0;
  const double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
  const double rx = std::max(0.0, (r.right - 1 - r.left) / 2.0 - inset), ry = std::max(0.0, (r.bottom - 1 - r.top) / 2.0 - inset);
  const int steps = static_cast<int>(std::clamp((rx + ry) * 2, 16.0, 4096.0));
  std::vector<POINT> points;
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / steps;
    POINT p = Rounded(cx + rx * std::cos(a), cy - ry * std::sin(a));
    if (points.empty() || p.x != points.back().x || p.y != points.back().y) points.push_back(p);
  }
  StrokeDevice(s, points, true);
}

}  // namespace qv::gdi

namespace {

using qv::gdi::DrawMutex;
using qv::gdi::DrawState;
using qv::gdi::Region;

BOOL Refuse(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Runs fn on a drawing DC under the lock.
template <class Fn>
BOOL Draw(HDC hdc, Fn fn) {
  std::lock_guard lock(DrawMutex());
  auto state = qv::gdi::DrawStateOf(hdc, true);
  if (!state) return FALSE;
  return fn(*state);
}

// Runs fn when the DC has an open path (the call then adds to it); false otherwise.
template <class Fn>
bool InPath(HDC hdc, Fn fn) {
  std::lock_guard lock(DrawMutex());
  auto state = qv::gdi::DrawStateOf(hdc, false);
  if (!state || !state->a.path.Open()) return false;
  fn(*state);
  return true;
}

// On a printer DC outside a path: the figures `add` makes of the call, as one DDI call that strokes
// them and, when `fill`, fills them. None for another DC.
template <class Add>
std::optional<BOOL> OnPrinter(HDC hdc, bool fill, bool ellipse, Add add) {
  std::lock_guard lock(DrawMutex());
  auto target = qv::gdi::printer::TargetOf(hdc);
  if (!target) return std::nullopt;
  DrawState& s = *target->state;
  qv::gdi::PathState outside = std::move(s.a.path);
  s.a.path = qv::gdi::PathState();
  s.a.path.status = qv::gdi::PathState::Status::kOpen;
  add(s);
  const std::vector<qv::gdi::PathPoint> points = qv::gdi::printer::PointsOf(s.a.path);
  s.a.path = std::move(outside);
  return qv::gdi::printer::DrawPath(*target, points, fill, true, ellipse);
}

// A shape's box in a path: device pixels, the right and bottom edges inside as GM_COMPATIBLE draws.
void PathBox(const DrawState& s, int left, int top, int right, int bottom, double& x0, double& y0, double& x1,
             double& y1) {
  s.ToDeviceExact(std::min(left, right), std::min(top, bottom), x0, y0);
  s.ToDeviceExact(std::max(left, right), std::max(top, bottom), x1, y1);
  x1 -= 1;
  y1 -= 1;
}

void AddLines(DrawState& s, const std::vector<POINT>& logical) {
  if (!s.a.path.figureOpen) {
    double x, y;
    s.ToDeviceExact(s.a.position.x, s.a.position.y, x, y);
    s.a.path.MoveTo(x, y);
  }
  for (const POINT& p : logical) {
    double x, y;
    s.ToDeviceExact(p.x, p.y, x, y);
    s.a.path.LineTo(x, y);
  }
}

void AddFigure(DrawState& s, const std::vector<POINT>& logical, bool closed) {
  double x, y;
  s.ToDeviceExact(logical[0].x, logical[0].y, x, y);
  s.a.path.MoveTo(x, y);
  AddLines(s, std::vector<POINT>(logical.begin() + 1, logical.end()));
  if (closed) s.a.path.Close();
}

POINT OnSurface(const DrawState& s, POINT logical) {
  POINT d = s.ToDevice(logical);
  return POINT{d.x + s.origin.x, d.y + s.origin.y};
}

RECT OnSurface(const DrawState& s, const RECT& logical) {
  RECT d = s.ToDevice(logical);
  return RECT{d.left + s.origin.x, d.top + s.origin.y, d.right + s.origin.x, d.bottom + s.origin.y};
}

// A world transform that turns or shears: a box no longer stays a box on the surface.
bool Turns(const DrawState& s) { return s.a.world.eM12 != 0 || s.a.world.eM21 != 0; }

// The outline of a logical ellipse: its 13 Bezier points (counter-clockwise from the right end of the
// middle line), each placed through the transform; affine maps keep Bezier curves.
std::vector<std::pair<double, double>> EllipseCurve(const DrawState& s, double x0, double y0, double x1, double y1) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
  const double k = 0.5522847498;  // a quarter circle's control distance
  const double logical[13][2] = {{x1, cy},          {x1, cy - k * ry}, {cx + k * rx, y0}, {cx, y0},
                                 {cx - k * rx, y0}, {x0, cy - k * ry}, {x0, cy},          {x0, cy + k * ry},
                                 {cx - k * rx, y1}, {cx, y1},          {cx + k * rx, y1}, {x1, cy + k * ry},
                                 {x1, cy}};
  std::vector<std::pair<double, double>> out;
  for (const auto& p : logical) {
    double x, y;
    s.ToDeviceExact(p[0], p[1], x, y);
    out.emplace_back(x, y);
  }
  return out;
}

// The curve flattened to surface pixels.
std::vector<POINT> Flattened(const DrawState& s, const std::vector<std::pair<double, double>>& curve) {
  std::vector<POINT> out;
  auto at = [&](double x, double y) {
    return POINT{static_cast<LONG>(std::lround(x)) + s.origin.x, static_cast<LONG>(std::lround(y)) + s.origin.y};
  };
  out.push_back(at(curve[0].first, curve[0].second));
  for (std::size_t i = 1; i + 2 < curve.size(); i += 3) {
    const auto &p0 = curve[i - 1], &p1 = curve[i], &p2 = curve[i + 1], &p3 = curve[i + 2];
    constexpr int kSteps = 32;
    for (int j = 1; j <= kSteps; ++j) {
      double t = static_cast<double>(j) / kSteps, u = 1 - t;
      double x = u * u * u * p0.first + 3 * u * u * t * p1.first + 3 * u * t * t * p2.first + t * t * t * p3.first;
      double y = u * u * u * p0.second + 3 * u * u * t * p1.second + 3 * u * t * t * p2.second + t * t * t * p3.second;
      POINT p = at(x, y);
      if (p.x != out.back().x || p.y != out.back().y) out.push_back(p);
    }
  }
  if (out.size() > 1 && out.back().x == out.front().x && out.back().y == out.front().y) out.pop_back();
  return out;
}

// A closed figure of surface pixels filled with the brush and outlined with the pen.
void FillAndOutline(DrawState& s, const std::vector<POINT>& points) {
  RECT bounds{0, 0, s.surface->width, s.surface->height};
  if (auto inside = Region::Polygon(points, s.a.polyFillMode, &bounds)) qv::gdi::FillDevice(s, *inside);
  qv::gdi::StrokeDevice(s, points, true);
}

bool PenIsNull(const DrawState& s) {
  auto pen = std::dynamic_pointer_cast<qv::gdi::Pen>(s.a.pen.object());
  return !pen || (pen->log.lopnStyle & 0xF) == PS_NULL;
}

std::shared_ptr<qv::gdi::Brush> BrushArgument(HBRUSH hbr) {
  auto value = reinterpret_cast<std::uintptr_t>(hbr);
  if (value >= 1 && value <= 31) hbr = GetSysColorBrush(static_cast<int>(value - 1));
  return qv::gdi::DrawObjectAs<qv::gdi::Brush>(hbr);
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* lppt) {
  std::lock_guard lock(DrawMutex());
  auto state = qv::gdi::DrawStateOf(hdc, false);
  if (!state) return FALSE;
  if (lppt) *lppt = state->a.position;
  state->a.position = POINT{x, y};
  if (state->a.path.Open()) AddFigure(*state, {POINT{x, y}}, false);
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto add = [&](DrawState& s) {
    AddLines(s, {POINT{x, y}});
    s.a.position = POINT{x, y};
  };
  if (InPath(hdc, add)) return TRUE;
  if (auto drawn = OnPrinter(hdc, false, false, add)) return *drawn;
  return Draw(hdc, [&](DrawState& s) {
    qv::gdi::StrokeDevice(s, {OnSurface(s, s.a.position), OnSurface(s, POINT{x, y})}, false);
    s.a.position = POINT{x, y};
    return TRUE;
  });
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
  if (!apt || cpt < 2) return Refuse(ERROR_INVALID_PARAMETER);
  auto add = [&](DrawState& s) { AddFigure(s, std::vector<POINT>(apt, apt + cpt), false); };
  if (InPath(hdc, add)) return TRUE;
  if (auto drawn = OnPrinter(hdc, false, false, add)) return *drawn;
  return Draw(hdc, [&](DrawState& s) {
    std::vector<POINT> points;
    for (int i = 0; i < cpt; ++i) points.push_back(OnSurface(s, apt[i]));
    qv::gdi::StrokeDevice(s, points, false);
    return TRUE;
  });
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
  if (!apt || cpt < 2) return Refuse(ERROR_INVALID_PARAMETER);
  auto add = [&](DrawState& s) { AddFigure(s, std::vector<POINT>(apt, apt + cpt), true); };
  if (InPath(hdc, add)) return TRUE;
  if (auto drawn = OnPrinter(hdc, true, false, add)) return *drawn;
  return Draw(hdc, [&](DrawState& s) {
    std::vector<POINT> points;
    for (int i = 0; i < cpt; ++i) points.push_back(OnSurface(s, apt[i]));
    const RECT bounds = qv::gdi::SurfaceBounds(s);
    if (auto inside = Region::Polygon(points, s.a.polyFillMode, &bounds)) qv::gdi::FillDevice(s, *inside);
    qv::gdi::StrokeDevice(s, points, true);
    return TRUE;
  });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto add = [&](DrawState& s) {
        // Counter-clockwise from the top-right corner.
        if (Turns(s)) {
          const double corners[4][2] = {{double(right), double(top)}, {double(left), double(top)},
                                        {double(left), double(bottom)}, {double(right), double(bottom)}};
          for (int i = 0; i < 4; ++i) {
            double x, y;
            s.ToDeviceExact(corners[i][0], corners[i][1], x, y);
            if (i == 0) s.a.path.MoveTo(x, y);
            else s.a.path.LineTo(x, y);
          }
          s.a.path.Close();
          return;
        }
        double x0, y0, x1, y1;
        PathBox(s, left, top, right, bottom, x0, y0, x1, y1);
        s.a.path.MoveTo(x1, y0);
        s.a.path.LineTo(x0, y0);
        s.a.path.LineTo(x0, y1);
        s.a.path.LineTo(x1, y1);
        s.a.path.Close();
      };
  if (InPath(hdc, add)) return TRUE;
  if (auto drawn = OnPrinter(hdc, true, false, add)) return *drawn;
  return Draw(hdc, [&](DrawState& s) {
    if (Turns(s)) {
      FillAndOutline(s, {OnSurface(s, POINT{left, top}), OnSurface(s, POINT{right, top}), OnSurface(s, POINT{right, bottom}),
                         OnSurface(s, POINT{left, bottom})});
      return TRUE;
    }
    RECT r = OnSurface(s, RECT{left, top, right, bottom});
    if (PenIsNull(s)) {
      qv::gdi::FillDevice(s, Region(RECT{r.left, r.top, r.right - 1, r.bottom - 1}));
      return TRUE;
    }
    qv::gdi::FillDevice(s, Region(r));
    qv::gdi::StrokeDevice(s, {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}},
                          true);
    return TRUE;
  });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  auto add = [&](DrawState& s) {
        // Four quarter curves, counter-clockwise from the right end of the middle line.
        if (Turns(s)) {
          auto curve = EllipseCurve(s, std::min(left, right), std::min(top, bottom), std::max(left, right),
                                    std::max(top, bottom));
          s.a.path.MoveTo(curve[0].first, curve[0].second);
          for (std::size_t i = 1; i + 2 < curve.size(); i += 3) {
            const double px[3] = {curve[i].first, curve[i + 1].first, curve[i + 2].first};
            const double py[3] = {curve[i].second, curve[i + 1].second, curve[i + 2].second};
            s.a.path.BezierTo(px, py);
          }
          s.a.path.Close();
          return;
        }
        double x0, y0, x1, y1;
        PathBox(s, left, top, right, bottom, x0, y0, x1, y1);
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
        const double k = 0.5522847498;  // a quarter circle's control distance
        s.a.path.MoveTo(x1, cy);
        const double curves[4][6] = {{x1, cy - k * ry, cx + k * rx, y0, cx, y0},
                                     {cx - k * rx, y0, x0, cy - k * ry, x0, cy},
                                     {x0, cy + k * ry, cx - k * rx, y1, cx, y1},
                                     {cx + k * rx, y1, x1, cy + k * ry, x1, cy}};
        for (const auto& c : curves) {
          const double px[3] = {c[0], c[2], c[4]}, py[3] = {c[1], c[3], c[5]};
          s.a.path.BezierTo(px, py);
        }
        s.a.path.Close();
      };
  if (InPath(hdc, add)) return TRUE;
  if (auto drawn = OnPrinter(hdc, true, true, add)) return *drawn;
  return Draw(hdc, [&](DrawState& s) {
    if (Turns(s)) {
      FillAndOutline(s, Flattened(s, EllipseCurve(s, std::min(left, right), std::min(top, bottom), std::max(left, right),
                                                  std::max(top, bottom))));
      return TRUE;
    }
    RECT r = OnSurface(s, RECT{left, top, right, bottom});
    const RECT bounds = qv::gdi::SurfaceBounds(s);
    if (PenIsNull(s)) {
      qv::gdi::FillDevice(s, Region::Ellipse(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, &bounds));
      return TRUE;
    }
    Region outer = Region::Ellipse(r, &bounds);
    qv::gdi::FillDevice(s, outer);
    qv::gdi::OutlineEllipse(s, r, outer);
    return TRUE;
  });
}

// Paints a brush over the parts `area` makes of the rectangle (in surface pixels), copying it.
template <class Area>
int PaintRect(HDC hDC, const RECT* lprc, HBRUSH hbr, Area area) {
  if (!lprc) return Refuse(ERROR_INVALID_PARAMETER);
  auto brush = BrushArgument(hbr);
  if (!brush) return Refuse(ERROR_INVALID_HANDLE);
  {
    std::lock_guard lock(DrawMutex());
    if (auto target = qv::gdi::printer::TargetOf(hDC)) {
      RECT r = OnSurface(*target->state, *lprc);
      if (r.right <= r.left || r.bottom <= r.top) return TRUE;
      return qv::gdi::printer::FillArea(*target, area(r), brush, 0xF0, false);
    }
  }
  return Draw(hDC, [&](DrawState& s) {
    auto pattern = s.PatternOf(*brush);
    RECT r = OnSurface(s, *lprc);
    if (!pattern || r.right <= r.left || r.bottom <= r.top) return TRUE;
    qv::raster::ClipRects storage;
    const qv::raster::ClipRects* clip = s.Clip(storage);
    const Region parts = area(r);
    for (const RECT& part : parts.Rects()) qv::raster::RopFill(*s.surface, part, nullptr, &*pattern, 0xF0, clip);
    return TRUE;
  });
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  return PaintRect(hDC, lprc, hbr, [](const RECT& r) { return Region(r); });
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  return PaintRect(hDC, lprc, hbr, [](const RECT& r) {
    return Region::Combine(Region(r), Region(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}), RGN_DIFF);
  });
}
