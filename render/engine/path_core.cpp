#include "render/engine/path_core.h"

#include <algorithm>
#include <limits>

#include "platform/base/win_errors.h"
#include "platform/gdi/ddi_objects.h"
#include "render/engine/brush_qnt.h"
#include "render/engine/clip_state.h"
#include "render/engine/job_sequence.h"
#include "render/engine/page_framing.h"
#include "render/engine/raster_image.h"
#include "render/engine/path_output.h"
#include "render/engine/render_engine.h"
#include "render/engine/sheet_draw_state.h"

namespace {

using qv::render::QntWriter;

enum Shape { kEllipse = 1, kRectangle = 2, kGeneral = 3 };

// The four points of a path that is one closed four-point figure with axis-parallel sides.
bool RectanglePoints(const PreparedPath& path, const POINTFIX** points) {
  if (path.records.size() != 1) return false;
  const PathRecord& r = path.records[0];
  if (r.count != 4 || (r.flags & PD_BEZIERS) || !(r.flags & PD_BEGINSUBPATH) || !(r.flags & PD_CLOSEFIGURE))
    return false;
  const POINTFIX* p = path.points.data() + r.firstPoint;
  const bool across = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool down = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  if (!across && !down) return false;
  *points = p;
  return true;
}

// The transformation's 2 x 2 part; identity when it cannot be read.
void XformMatrix(XFORMOBJ* xform, float m[4]) {
  m[0] = 1, m[1] = 0, m[2] = 0, m[3] = 1;
  POINTL in[2] = {{1000, 0}, {0, 1000}};
  POINTFIX out[2] = {};
  if (!xform || !XFORMOBJ_bApplyXform(xform, XF_LTOFX, 2, in, out)) return;
  m[0] = out[0].x / 16000.0f, m[1] = out[0].y / 16000.0f;
  m[2] = out[1].x / 16000.0f, m[3] = out[1].y / 16000.0f;
}

// A fixed-point coordinate of the rectangle: a one-point rectangle at the largest one keeps it.
LONG Clamp(long long v) {
  return static_cast<LONG>(std::clamp<long long>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

bool IsIdentity(const float m[4]) { return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1; }

// The general path, stroked with the pen in the line's own space: the path is built under the
// current matrix, and only the painting runs under the transformation applied before it.
int PaintGeneralPath(RenderPdev* record, const PreparedPath& path, XFORMOBJ* xform, LINEATTRS* attrs, int operation) {
  QntWriter* w = record->output.writer;
  if (WritePath(record, path) < 0) return 0;
  float m[4];
  XformMatrix(xform, m);
  const bool transformed = operation != kPathFill && attrs && (attrs->fl & LA_GEOMETRIC) && !IsIdentity(m);
  float previous[6];
  QntGetMatrix(w, previous);
  if (transformed) {
    const float product[6] = {m[0] * previous[0] + m[1] * previous[2], m[0] * previous[1] + m[1] * previous[3],
                              m[2] * previous[0] + m[3] * previous[2], m[2] * previous[1] + m[3] * previous[3],
                              previous[4], previous[5]};
    if (SetPageTransform(record, product) != 0) return 0;
  }
  const bool painted = QntSetPaintOp(w, operation) == 0 && QntEndPath(w) == 0;
  if (transformed && SetPageTransform(record, previous) != 0) return 0;
  return painted ? 1 : 0;
}

}  // namespace

int DrawPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke, LINEATTRS* attrs,
             BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options, int operation) {
  RenderPdev* record = GetRenderPdev(surface);
  if (!IsValidRenderPdev(record)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (record->flags & kDdiJobError) return -1;
  if (record->flags & kDdiDrawingSuppressed) return 1;
  if (EnsurePageStarted(record) != 0 || FlushPendingImages(record, 1) != 0) return -1;
  QntWriter* w = record->output.writer;
  PreparedPath prepared;
  if (!w || !ReadPath(path, &prepared)) return 0;
  RECTFX fx{};
  PATHOBJ_vGetBounds(path, &fx);
  // Worked in 64 bits: a path may reach the largest fixed-point coordinate.
  const RECTL bounds{fx.xLeft >> 4, fx.yTop >> 4, static_cast<LONG>((static_cast<long long>(fx.xRight) + 16) >> 4),
                     static_cast<LONG>((static_cast<long long>(fx.yBottom) + 16) >> 4)};

  const bool stroking = operation != kPathFill;
  const bool cosmetic = !attrs || !(attrs->fl & LA_GEOMETRIC);
  const bool styled = IsStyledLine(attrs) || (attrs && (attrs->fl & LA_ALTERNATE));
  float m[4];
  XformMatrix(xform, m);
  const POINTFIX* corners = nullptr;
  Shape shape = kGeneral;
  if (path->fl & PO_ELLIPSE) {
    if (!stroking || (cosmetic && !styled)) shape = kEllipse;
  } else if (RectanglePoints(prepared, &corners)) {
    if (!stroking || (!styled && (cosmetic || IsIdentity(m)))) shape = kRectangle;
  }

  // The overlay that runs unclipped sets nothing; the rest of sheet-level drawing clips without
  // bounds. A rectangle fill that its clip rectangle only trims is cut here instead.
  const bool unclipped = SkipClipForSheetDraw(record);
  bool clipLeftOut = false;
  if (!unclipped && !stroking && shape == kRectangle && clip && clip->iDComplexity == DC_RECT) {
    const RECTL c = OrderedRect(clip->rclBounds);
    clipLeftOut = !(bounds.left >= c.left && bounds.top >= c.top && bounds.right <= c.right && bounds.bottom <= c.bottom);
  }
  if (!unclipped &&
      !SetClip(record, clipLeftOut ? nullptr : clip, IsSheetDrawActive(record) ? nullptr : &bounds))
    return 0;

  const WORD rop = MixToRop3(mix);
  if (stroking) {
    const bool roundJoin = shape == kRectangle && corners[1].x == corners[3].x && corners[1].y == corners[3].y;
    if (SetLineAttributes(record, attrs, roundJoin) != 0) return 0;
    if (!RealiseBrushToQnt(record, 1, brushOrigin, stroke, rop)) return 0;
  }
  if (operation != kPathStroke) {
    if (!RealiseBrushToQnt(record, 2, brushOrigin, fill, rop)) return 0;
    const int32_t rule = options & FP_ALTERNATEMODE ? 1 : options & FP_WINDINGMODE ? 2 : 0;
    if (rule == 0 || QntSetFillRule(w, rule) != 0) return 0;
  }

  if (shape == kEllipse) {
    const float left = fx.xLeft / 16.0f, top = fx.yTop / 16.0f, right = fx.xRight / 16.0f, bottom = fx.yBottom / 16.0f;
    const float rx = (right - left) / 2, ry = (bottom - top) / 2;
    if (QntSetPaintOp(w, operation) != 0) return 0;
    if (rx <= 0 || ry <= 0) return QntFixedRect(w, fx.xLeft, fx.yTop, fx.xRight, fx.yBottom) == 0 ? 1 : 0;
    return QntEllipse(w, left + rx, top + ry, rx, ry, 0, 360) == 0 ? 1 : 0;
  }
  if (shape == kRectangle) {
    // In 64 bits: a clip rectangle in pixels may lie beyond the fixed-point range.
    long long left = std::min(corners[1].x, corners[3].x), right = std::max(corners[1].x, corners[3].x);
    long long top = std::min(corners[1].y, corners[3].y), bottom = std::max(corners[1].y, corners[3].y);
    if (left == right && top == bottom) ++right, ++bottom;
    if (clipLeftOut) {
      const RECTL c = OrderedRect(clip->rclBounds);
      left = std::max(left, c.left * 16LL), top = std::max(top, c.top * 16LL);
      right = std::min(right, c.right * 16LL), bottom = std::min(bottom, c.bottom * 16LL);
      if (left >= right || top >= bottom) return 1;  // nothing of it shows
    }
    if (QntSetPaintOp(w, operation) != 0) return 0;
    return QntFixedRect(w, Clamp(left), Clamp(top), Clamp(right), Clamp(bottom)) == 0 ? 1 : 0;
  }
  return PaintGeneralPath(record, prepared, xform, attrs, operation);
}

namespace {

BOOL Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

BOOL DrvStrokePathImpl(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                       POINTL* brushOrigin, LINEATTRS* attrs, MIX mix) {
  if (!surface || !path || !attrs || ((attrs->fl & LA_GEOMETRIC) && !xform)) return Refuse();
  return DrawPath(surface, path, clip, xform, brush, attrs, nullptr, brushOrigin, mix, 0, kPathStroke) == 1;
}

BOOL DrvFillPathImpl(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                     FLONG options) {
  if (!surface || !path) return Refuse();
  return DrawPath(surface, path, clip, nullptr, nullptr, nullptr, brush, brushOrigin, mix, options, kPathFill) == 1;
}

BOOL DrvStrokeAndFillPathImpl(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                              LINEATTRS* attrs, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options) {
  if (!surface || !path || !attrs || ((attrs->fl & LA_GEOMETRIC) && !xform)) return Refuse();
  return DrawPath(surface, path, clip, xform, stroke, attrs, fill, brushOrigin, mix, options, kPathStrokeAndFill) ==
         1;
}
