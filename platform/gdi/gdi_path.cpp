/*
 * Records the path of a DC, converts it and uses it up. BeginPath opens an empty path and EndPath
 * closes it; only then can it be read, flattened, widened, drawn or turned into a region or clip.
 * Flatten makes polylines of the curves and AreaOf makes a region of those. Points are held in
 * device coordinates, and the work on a DC's state runs under DrawMutex.
 */
#include "platform/gdi/gdi_path.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/printer_drawing.h"
#include "platform/gdi/shapes.h"

namespace {

using qv::gdi::DrawMutex;
using qv::gdi::DrawState;
using qv::gdi::PathState;
using qv::gdi::Region;

template <class T>
T Fail(DWORD error, T value) {
  SetLastError(error);
  return value;
}

// Runs fn with DrawMutex held throughout, so the state must be used only inside fn and no
// reference to it kept. Without a state, fn is not called and the caller's failure value comes
// back.
template <class R, class Fn>
R WithState(HDC hdc, bool drawing, R failed, Fn fn) {
  std::lock_guard lock(DrawMutex());
  auto s = qv::gdi::DrawStateOf(hdc, drawing);
  if (!s) return failed;
  return fn(*s);
}

// Figures of a path with curves made lines, in surface pixels.
struct Figure {
  std::vector<POINT> points;
  bool closed = false;
};

// Rounds each point to a whole pixel and adds the origin: the surface's for drawing, zero where
// the result stays in device coordinates. Each figure returned has at least one point, which
// FlattenPath relies on.
std::vector<Figure> Flatten(const PathState& path, POINT origin) {
  std::vector<Figure> figures;
  auto add = [&](double x, double y) {
    figures.back().points.push_back(POINT{static_cast<LONG>(std::lround(x)) + origin.x, static_cast<LONG>(std::lround(y)) + origin.y});
  };
  for (std::size_t i = 0; i < path.types.size(); ++i) {
    // The close flag is an extra bit on the point type, so it is masked off to compare kinds and
    // tested separately at the end.
    const BYTE kind = path.types[i] & ~PT_CLOSEFIGURE;
    if (kind == PT_MOVETO || figures.empty()) {
      figures.emplace_back();
      add(path.x[i], path.y[i]);
    } else if (kind == PT_LINETO) {
      add(path.x[i], path.y[i]);
    } else if (kind == PT_BEZIERTO && i + 2 < path.types.size()) {
      // The curve starts at the previous point. There is one, because the first entry of a path
      // always takes the branch that begins a figure.
      const double x0 = path.x[i - 1], y0 = path.y[i - 1];
      const double length = std::hypot(path.x[i] - x0, path.y[i] - y0) + std::hypot(path.x[i + 1] - path.x[i], path.y[i + 1] - path.y[i]) +
                            std::hypot(path.x[i + 2] - path.x[i + 1], path.y[i + 2] - path.y[i + 1]);
      // One step for every two pixels of the control polygon, which is never shorter than the
      // curve: 100 pixels give 50 steps, 5 pixels the minimum of 4, and anything over 512 the
      // maximum of 256.
      const int steps = std::clamp(static_cast<int>(length / 2), 4, 256);
      // Starts at 1 because the start point is already in the figure. The last step has t = 1 and
      // lands on the curve's end point.
      for (int k = 1; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps, u = 1 - t;
        const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        add(b0 * x0 + b1 * path.x[i] + b2 * path.x[i + 1] + b3 * path.x[i + 2],
            b0 * y0 + b1 * path.y[i] + b2 * path.y[i + 1] + b3 * path.y[i + 2]);
      }
      // Skips the other two control points, so the test below reads the close flag from the
      // curve's last point.
      i += 2;
    }
    if (path.types[i] & PT_CLOSEFIGURE) figures.back().closed = true;
  }
  return figures;
}

// Passes all figures to a single polygon call so that the fill mode sees them together; under
// ALTERNATE an inner figure cuts a hole. Single points enclose nothing and are left out, and a
// refused polygon gives an empty region.
Region AreaOf(const std::vector<Figure>& figures, int fillMode) {
  std::vector<POINT> points;
  std::vector<int> counts;
  for (const Figure& f : figures) {
    if (f.points.size() < 2) continue;
    points.insert(points.end(), f.points.begin(), f.points.end());
    counts.push_back(static_cast<int>(f.points.size()));
  }
  if (points.empty()) return Region();
  return Region::PolyPolygon(points, counts, fillMode).value_or(Region());
}

// Refuses a path still being recorded as well as one never begun.
bool NeedClosed(const DrawState& s) {
  if (s.a.path.status != PathState::Status::kClosed) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return false;
  }
  return true;
}

// Strokes and/or fills the closed path, then discards it.
BOOL UsePath(HDC hdc, bool fill, bool stroke) {
  {
    // The inner block releases the lock before WithState takes it again for the other DCs.
    std::lock_guard lock(qv::gdi::DrawMutex());
    if (auto printer = qv::gdi::printer::TargetOf(hdc)) {
      DrawState& s = *printer->state;
      if (!NeedClosed(s)) return FALSE;
      // Copied out before the path is cleared. The path is used up even if the printer then fails
      // to draw it, and its curves are not passed through Flatten here.
      const std::vector<qv::gdi::PathPoint> points = qv::gdi::printer::PointsOf(s.a.path);
      s.a.path.Clear();
      return qv::gdi::printer::DrawPath(*printer, points, fill, stroke, false);
    }
  }
  return WithState(hdc, true, FALSE, [&](DrawState& s) {
    if (!NeedClosed(s)) return FALSE;
    std::vector<Figure> figures = Flatten(s.a.path, s.origin);
    // Filled first, so that the pen's line lies over the edge of the fill.
    if (fill) qv::gdi::FillDevice(s, AreaOf(figures, s.a.polyFillMode));
    if (stroke)
      for (const Figure& f : figures) qv::gdi::StrokeDevice(s, f.points, f.closed);
    s.a.path.Clear();
    return TRUE;
  });
}

// Adds Bézier runs to the open path, or draws them.
BOOL Beziers(HDC hdc, const POINT* apt, DWORD cpt, bool fromCurrent) {
  // PolyBezierTo needs three points for each curve (3, 6, 9), PolyBezier one starting point more
  // (4, 7, 10).
  if (!apt || cpt == 0 || (fromCurrent ? cpt % 3 != 0 : (cpt < 4 || (cpt - 1) % 3 != 0)))
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return WithState(hdc, false, FALSE, [&](DrawState& s) {
    const bool inPath = s.a.path.Open();
    auto printer = inPath ? std::nullopt : qv::gdi::printer::TargetOf(hdc);
    if (!inPath && !s.surface && !printer) return Fail(ERROR_NOT_SUPPORTED, FALSE);
    // Collects the curves when no path is open, so the DC's own path is not touched by direct
    // drawing.
    PathState run;
    PathState& path = inPath ? s.a.path : run;
    const POINT start = fromCurrent ? s.a.position : apt[0];
    double x, y;
    s.ToDeviceExact(start.x, start.y, x, y);
    // A curve needs a start point in the path. Only PolyBezierTo continuing an open figure already
    // has one; in the other cases a new figure begins.
    if (!inPath || !fromCurrent || !path.figureOpen) path.MoveTo(x, y);
    // Seven points with a start of their own give curves at 1 and 4; six from the current position
    // give 0 and 3.
    for (DWORD i = fromCurrent ? 0 : 1; i + 2 < cpt; i += 3) {
      double px[3], py[3];
      for (int k = 0; k < 3; ++k) s.ToDeviceExact(apt[i + k].x, apt[i + k].y, px[k], py[k]);
      path.BezierTo(px, py);
    }
    // Only PolyBezierTo moves the current position, and it does so before drawing, whatever the
    // drawing then answers.
    if (fromCurrent) s.a.position = apt[cpt - 1];
    if (printer) return qv::gdi::printer::DrawPath(*printer, qv::gdi::printer::PointsOf(run), false, true, false);
    if (!inPath)
      for (const Figure& f : Flatten(run, s.origin)) qv::gdi::StrokeDevice(s, f.points, false);
    return TRUE;
  });
}

}  // namespace

BOOL BeginPath(HDC hdc) {
  return WithState(hdc, false, FALSE, [](DrawState& s) {
    // Drops any earlier path, even one still being recorded.
    s.a.path.Clear();
    s.a.path.status = PathState::Status::kOpen;
    return TRUE;
  });
}

BOOL EndPath(HDC hdc) {
  return WithState(hdc, false, FALSE, [](DrawState& s) {
    if (!s.a.path.Open()) return Fail(ERROR_CAN_NOT_COMPLETE, FALSE);
    s.a.path.status = PathState::Status::kClosed;
    return TRUE;
  });
}

BOOL AbortPath(HDC hdc) {
  return WithState(hdc, false, FALSE, [](DrawState& s) {
    s.a.path.Clear();
    return TRUE;
  });
}

BOOL CloseFigure(HDC hdc) {
  return WithState(hdc, false, FALSE, [](DrawState& s) {
    if (!s.a.path.Open()) return Fail(ERROR_CAN_NOT_COMPLETE, FALSE);
    // Ends the figure only; the path itself goes on recording.
    s.a.path.Close();
    return TRUE;
  });
}

int GetPath(HDC hdc, POINT* apt, BYTE* aj, int cpt) {
  return WithState(hdc, false, -1, [&](DrawState& s) {
    if (!NeedClosed(s)) return -1;
    const int count = static_cast<int>(s.a.path.types.size());
    // A size of 0 asks for the count alone, so the buffers may be null.
    if (cpt == 0) return count;
    if (cpt < count || !apt || !aj) return Fail(ERROR_BUFFER_OVERFLOW, -1);
    for (int i = 0; i < count; ++i) {
      POINT d{static_cast<LONG>(std::lround(s.a.path.x[static_cast<std::size_t>(i)])),
              static_cast<LONG>(std::lround(s.a.path.y[static_cast<std::size_t>(i)]))};
      // The stored device points go back through the current mapping, so a mapping changed since
      // recording gives other logical values. If a point cannot be converted, the entries before
      // it are already written.
      auto logical = s.ToLogical(d);
      if (!logical) return Fail(ERROR_CAN_NOT_COMPLETE, -1);
      apt[i] = *logical;
      aj[i] = s.a.path.types[static_cast<std::size_t>(i)];
    }
    return count;
  });
}

BOOL FlattenPath(HDC hdc) {
  return WithState(hdc, false, FALSE, [](DrawState& s) {
    if (!NeedClosed(s)) return FALSE;
    PathState flat;
    // The zero origin keeps the result in device coordinates; otherwise UsePath would add the
    // surface's origin a second time. The flattened points are whole pixels from here on.
    for (const Figure& f : Flatten(s.a.path, POINT{0, 0})) {
      flat.MoveTo(f.points[0].x, f.points[0].y);
      for (std::size_t i = 1; i < f.points.size(); ++i) flat.LineTo(f.points[i].x, f.points[i].y);
      if (f.closed) flat.Close();
    }
    // The new path replaces the old one with its status, so it must be marked closed for
    // NeedClosed to accept it in a later call.
    flat.status = PathState::Status::kClosed;
    s.a.path = flat;
    return TRUE;
  });
}

BOOL WidenPath(HDC hdc) {
  return WithState(hdc, true, FALSE, [](DrawState& s) {
    if (!NeedClosed(s)) return FALSE;
    // The area the selected pen covers along every figure.
    Region area;
    // The strokes are united, so places where figures cross are covered once.
    for (const Figure& f : Flatten(s.a.path, POINT{0, 0})) area = Region::Combine(area, qv::gdi::StrokeArea(s, f.points, f.closed), RGN_OR);
    PathState wide;
    // Each rectangle of the region becomes a closed figure of its own, so the new path is a set of
    // rectangles and not one outline.
    for (const RECT& r : area.Rects()) {
      wide.MoveTo(r.right, r.top);
      wide.LineTo(r.left, r.top);
      wide.LineTo(r.left, r.bottom);
      wide.LineTo(r.right, r.bottom);
      wide.Close();
    }
    wide.status = PathState::Status::kClosed;
    s.a.path = wide;
    return TRUE;
  });
}

BOOL StrokePath(HDC hdc) { return UsePath(hdc, false, true); }
BOOL FillPath(HDC hdc) { return UsePath(hdc, true, false); }
BOOL StrokeAndFillPath(HDC hdc) { return UsePath(hdc, true, true); }

HRGN PathToRegion(HDC hdc) {
  std::lock_guard lock(DrawMutex());
  auto s = qv::gdi::DrawStateOf(hdc, false);
  if (!s) return nullptr;
  if (!NeedClosed(*s)) return nullptr;
  Region area = AreaOf(Flatten(s->a.path, POINT{0, 0}), s->a.polyFillMode);
  // The path is used up here, before the region handle exists, and is gone even if CreateRectRgn
  // fails.
  s->a.path.Clear();
  // An empty region that serves only to get a handle; its contents are replaced below.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (!region) return nullptr;
  auto object = qv::gdi::DrawObjectAs<qv::gdi::RegionObject>(region);
  object->region = area;
  return region;
}

BOOL SelectClipPath(HDC hdc, int mode) {
  if (mode < RGN_AND || mode > RGN_COPY) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return WithState(hdc, false, FALSE, [&](DrawState& s) {
    if (!NeedClosed(s)) return FALSE;
    Region area = AreaOf(Flatten(s.a.path, POINT{0, 0}), s.a.polyFillMode);
    s.a.path.Clear();
    if (mode == RGN_COPY || !s.a.clip) {
      s.a.clip = mode == RGN_DIFF && !s.a.clip ? std::optional<Region>() : std::optional<Region>(area);
      // Excluding from no clip means excluding from the whole surface, moved into device
      // coordinates: origin (10, 5) and a 100 by 80 surface give -10, -5, 90, 75.
      if (mode == RGN_DIFF && s.surface)
        s.a.clip = Region::Combine(Region(RECT{-s.origin.x, -s.origin.y, s.surface->width - s.origin.x, s.surface->height - s.origin.y}),
                                   area, RGN_DIFF);
    } else {
      // The present clip is the first operand, so RGN_DIFF takes the path's area out of it and not
      // the reverse.
      s.a.clip = Region::Combine(*s.a.clip, area, mode);
    }
    return TRUE;
  });
}

BOOL PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) { return Beziers(hdc, apt, cpt, false); }
BOOL PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) { return Beziers(hdc, apt, cpt, true); }
