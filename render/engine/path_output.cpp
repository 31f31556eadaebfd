/*
 * Turns an enumerated path and a stroke's line attributes into calls on the record's QNT writer.
 * ReadPath copies the engine's batches into flat records and points, and WritePath replays those
 * without the engine, so one reading can be written later or kept. SetLineAttributes is
 * independent of both: it sends join, cap, width and dash, with separate handling for geometric
 * and other lines. WritePath and SetLineAttributes stop at the first failed write, and what went
 * out before it stays in the output.
 */
#include "render/engine/path_output.h"

#include <algorithm>
#include <limits>
#include <new>
#include <span>

#include "platform/base/win_errors.h"
#include "platform/gdi/ddi_objects.h"

namespace {

using qv::render::QntFix;
using qv::render::QntWriter;

// A view of the caller's points, not a copy: they must outlive the write.
std::span<const QntFix> FixPoints(const POINTFIX* points, std::size_t count) {
  static_assert(sizeof(QntFix) == sizeof(POINTFIX));
  return std::span<const QntFix>(reinterpret_cast<const QntFix*>(points), count);
}

int32_t JoinCode(ULONG join) { return join == JOIN_MITER ? 1 : join == JOIN_ROUND ? 2 : 3; }
int32_t CapCode(ULONG cap) { return cap == ENDCAP_BUTT ? 1 : cap == ENDCAP_ROUND ? 2 : 3; }

}  // namespace

bool ReadPath(PATHOBJ* path, PreparedPath* out) {
  if (!path || !out) return false;
  out->records.clear();
  out->points.clear();
  try {
    PATHOBJ_vEnumStart(path);
    BOOL more = TRUE;
    while (more) {
      PATHDATA data{};
      more = PATHOBJ_bEnum(path, &data);
      // An empty batch leaves no record, but its return value still decides whether the loop goes
      // on.
      if (data.count == 0 || !data.pptfx) continue;
      // The start index is taken before the points are appended: batches of 3 and 4 points start
      // at 0 and 3.
      out->records.push_back({data.flags, data.count, static_cast<DWORD>(out->points.size())});
      out->points.insert(out->points.end(), data.pptfx, data.pptfx + data.count);
    }
  } catch (const std::bad_alloc&) {
    // The output may hold part of the path here, so it must not be used after false.
    return false;
  }
  return true;
}

int WritePath(RenderPdev* record, const PreparedPath& path) {
  QntWriter* w = record ? record->output.writer : nullptr;
  if (!w || QntBeginPath(w) != 0) return -1;
  bool any = false;
  for (const PathRecord& r : path.records) {
    if (static_cast<std::size_t>(r.firstPoint) + r.count > path.points.size()) return -1;
    const POINTFIX* points = path.points.data() + r.firstPoint;
    std::size_t start = 0;
    if ((r.flags & PD_BEGINSUBPATH) && r.count > 0) {
      if (QntMoveTo(w, {points[0].x, points[0].y}) != 0) return -1;
      start = 1;
    }
    const std::size_t rest = r.count - start;
    if (r.flags & PD_BEZIERS) {
      // Each curve takes three points after the current one: a starting record of 7 points moves
      // to the first and leaves 6, two curves.
      if (rest % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
      }
      // 65535 is 3 times 21845, so a split between runs never cuts a curve in two.
      for (std::size_t done = 0; done < rest; done += kMaxBezierRun)
        if (QntBezierTo(w, FixPoints(points + start + done, std::min(kMaxBezierRun, rest - done))) != 0) return -1;
    } else {
      for (std::size_t done = 0; done < rest; done += kMaxLineRun)
        if (QntLineTo(w, FixPoints(points + start + done, std::min(kMaxLineRun, rest - done))) != 0) return -1;
    }
    // A record that is a lone move adds no segment and leaves the result at 0.
    if (rest > 0) any = true;
    if ((r.flags & PD_CLOSEFIGURE) && (r.flags & PD_ENDSUBPATH) && QntCloseFigure(w) != 0) return -1;
  }
  return any ? 1 : 0;
}

bool IsStyledLine(const LINEATTRS* attrs) {
  return attrs && attrs->cstyle > 0 && attrs->pstyle;
}

int SetLineAttributes(RenderPdev* record, const LINEATTRS* attrs, bool roundJoin) {
  QntWriter* w = record ? record->output.writer : nullptr;
  if (!w || !attrs) return -1;
  const bool styled = IsStyledLine(attrs);
  // Keeps the style array within the 255-entry buffers below.
  if (styled && attrs->cstyle > 255) return -1;
  if (attrs->fl & LA_GEOMETRIC) {
    if (QntSetLineJoin(w, roundJoin ? 2 : JoinCode(attrs->iJoin)) != 0 || QntSetLineCap(w, CapCode(attrs->iEndCap)) != 0 ||
        QntSetMiterLimit(w, std::max(1.0f, attrs->eMiterLimit)) != 0 || QntSetLineWidth(w, attrs->elWidth.e) != 0)
      return -1;
    if (!styled) return QntSetDash(w, 1, 0, {});
    float lengths[255];
    const std::size_t n = attrs->cstyle;
    for (std::size_t i = 0; i < n; ++i) lengths[i] = attrs->pstyle[i].e;
    // A line that starts with a gap: the device's dash starts with a dash, so the gap goes first.
    if (attrs->fl & LA_STARTGAP) std::rotate(lengths, lengths + n - 1, lengths + n);
    return QntSetDash(w, 6, attrs->elStyleState.e, std::span<const float>(lengths, n));
  }
  if (roundJoin && QntSetLineJoin(w, 2) != 0) return -1;
  if (QntSetLineWidth(w, static_cast<float>(attrs->elWidth.l)) != 0) return -1;
  // The alternating pattern is chosen before the style array is looked at, so it wins when both
  // are given.
  if (attrs->fl & LA_ALTERNATE) {
    static constexpr int32_t kEveryOther[2] = {1, 1};
    return QntSetDashFromInts(w, 6, 0, kEveryOther);
  }
  if (!styled) return QntSetDash(w, 1, 0, {});
  // Style units are a fraction of the device's dot pitch: d / 600 inch at the device resolution.
  LONG unit = EngineAttribute(record, 467, qv::render::kAttrByte, 1);
  if (unit <= 0 || unit > 24) unit = 24;
  // Without the resolution the dash has no length on the device.
  const LONG resolution = EngineAttribute(record, 20, qv::render::kAttrShort, 2);
  if (resolution <= 0) return -1;
  int32_t lengths[255];
  const std::size_t n = attrs->cstyle;
  for (std::size_t i = 0; i < n; ++i) {
    // With a style entry of 3, a unit of 24 and a resolution of 1200 this gives 3 * 24 * 1200 /
    // 600 = 144. The product is formed in 64 bits so that the range check sees the true length.
    const long long length = static_cast<long long>(attrs->pstyle[i].l) * unit * resolution / 600;
    if (length < 0 || length > std::numeric_limits<int32_t>::max()) return -1;
    lengths[i] = static_cast<int32_t>(length);
  }
  return QntSetDashFromInts(w, 6, attrs->elStyleState.l, std::span<const int32_t>(lengths, n));
}
