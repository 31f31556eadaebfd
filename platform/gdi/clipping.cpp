/*
 * Creates, combines and queries regions, keeps the clip of a DC, and paints regions with a brush.
 * Regions live behind handles as RegionObject, while a DC holds its clip as an optional Region of
 * its own, where no value means unclipped. Clips are kept in device pixels before the DC's origin
 * is added, so rectangles given in logical units are mapped first. Reads and changes of existing
 * regions and clips run under the drawing lock, mostly through WithRegion and ChangeClip.
 */
#include "platform/gdi/clipping.h"

#include <algorithm>
#include <cstring>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/printer_drawing.h"
#include "platform/gdi/raster/blit.h"
#include "platform/gdi/raster/rop.h"

namespace {

using qv::gdi::DrawMutex;
using qv::gdi::Region;
using qv::gdi::RegionObject;

// Ellipses and polygons taller than 1,048,576 rows are refused as out of memory before they are
// built; exactly that height still passes.
constexpr LONG kMaxScanRows = 1 << 20;

// The result type follows the second argument, so callers write DWORD{0} or name HRGN to get the
// type they return.
template <class T>
T Fail(DWORD error, T value) {
  SetLastError(error);
  return value;
}

HRGN Add(Region region) {
  auto object = std::make_shared<RegionObject>();
  object->region = std::move(region);
  return static_cast<HRGN>(qv::gdi::AddDrawObject(object));
}

// The answer is null when the handle names no region. The shared pointer keeps the object alive
// while a caller works on it.
std::shared_ptr<RegionObject> RegionOf(HRGN h) { return qv::gdi::DrawObjectAs<RegionObject>(h); }

// The subtraction is done in 64 bits, because the distance between the extreme LONG values,
// 4294967295, does not fit in 32.
bool TooTall(LONG a, LONG b) { return static_cast<std::int64_t>(std::max(a, b)) - std::min(a, b) > kMaxScanRows; }

// Region geometry is read and written under the drawing lock, as DCs clip by it.
template <class R, class Fn>
R WithRegion(HRGN h, R failed, Fn fn) {
  // The lock covers both the lookup and the callback, so fn may use the reference it gets but must
  // not keep it.
  std::lock_guard lock(DrawMutex());
  auto r = RegionOf(h);
  if (!r) return Fail(ERROR_INVALID_HANDLE, failed);
  return fn(r->region);
}

// The clip of a DC changed by `change`; answers the new kind.
template <class Fn>
int ChangeClip(HDC hdc, Fn change) {
  // Passing false admits DCs without a surface, which can hold a clip too. GetClipBox also comes
  // through here although it changes nothing.
  std::lock_guard lock(DrawMutex());
  auto state = qv::gdi::DrawStateOf(hdc, false);
  if (!state) return RGN_ERROR;
  return change(*state);
}

// The DC's whole drawing area in device pixels.
Region Everything(const qv::gdi::DrawState& s) {
  // Surface pixels are device pixels plus the origin, so the area is shifted back by it: a width
  // of 100 with an x origin of 20 runs from -20 to 80.
  if (s.surface) return Region(RECT{-s.origin.x, -s.origin.y, s.surface->width - s.origin.x, s.surface->height - s.origin.y});
  // Without a surface there are no real edges. This bound is about half the range of LONG, so
  // adding two such values does not overflow.
  return Region(RECT{0, 0, 0x3FFFFFFF, 0x3FFFFFFF});
}

}  // namespace

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) { return Add(Region(RECT{x1, y1, x2, y2})); }

HRGN CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) return Fail<HRGN>(ERROR_INVALID_PARAMETER, nullptr);
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  if (TooTall(y1, y2)) return Fail<HRGN>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  return Add(Region::Ellipse(RECT{x1, y1, x2, y2}));
}

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  if (!pptl || cPoint < 3) return Fail<HRGN>(ERROR_INVALID_PARAMETER, nullptr);
  // The vertical extent is found first, so that a polygon that is too tall is refused before
  // Region::Polygon starts on it.
  LONG top = pptl[0].y, bottom = pptl[0].y;
  for (int i = 0; i < cPoint; ++i) {
    top = std::min(top, pptl[i].y);
    bottom = std::max(bottom, pptl[i].y);
  }
  if (TooTall(top, bottom)) return Fail<HRGN>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  auto region = Region::Polygon(std::span<const POINT>(pptl, static_cast<std::size_t>(cPoint)), iMode);
  if (!region) return Fail<HRGN>(ERROR_INVALID_PARAMETER, nullptr);
  return Add(std::move(*region));
}

// The destination must be an existing region and is overwritten in place. It may also be one of
// the sources, as the combination is worked out before it is assigned.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  std::lock_guard lock(DrawMutex());
  auto dst = RegionOf(hrgnDst), a = RegionOf(hrgnSrc1);
  if (iMode < RGN_AND || iMode > RGN_COPY) return Fail(ERROR_INVALID_PARAMETER, RGN_ERROR);
  if (!dst || !a) return Fail(ERROR_INVALID_HANDLE, RGN_ERROR);
  // RGN_COPY returns before the second source is looked up, so hrgnSrc2 may be null in that mode.
  if (iMode == RGN_COPY) {
    dst->region = a->region;
    return dst->region.Kind();
  }
  auto b = RegionOf(hrgnSrc2);
  if (!b) return Fail(ERROR_INVALID_HANDLE, RGN_ERROR);
  dst->region = Region::Combine(a->region, b->region, iMode);
  return dst->region.Kind();
}

BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  std::lock_guard lock(DrawMutex());
  auto a = RegionOf(hrgn1), b = RegionOf(hrgn2);
  if (!a || !b) return Fail(ERROR_INVALID_HANDLE, FALSE);
  return a->region == b->region ? TRUE : FALSE;
}

int GetRgnBox(HRGN hrgn, RECT* lprc) {
  if (!lprc) return Fail(ERROR_INVALID_PARAMETER, RGN_ERROR);
  return WithRegion(hrgn, RGN_ERROR, [&](Region& r) {
    *lprc = r.Box();
    return r.Kind();
  });
}

int OffsetRgn(HRGN hrgn, int x, int y) {
  return WithRegion(hrgn, RGN_ERROR, [&](Region& r) {
    r.Offset(x, y);
    return r.Kind();
  });
}

BOOL PtInRegion(HRGN hrgn, int x, int y) {
  return WithRegion(hrgn, FALSE, [&](Region& r) { return r.Contains(x, y) ? TRUE : FALSE; });
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  return WithRegion(hrgn, FALSE, [&](Region& r) {
    r = Region(RECT{left, top, right, bottom});
    return TRUE;
  });
}

// A null buffer asks for the size needed, so callers usually call twice. Two rectangles need 64
// bytes: 32 for the header and 16 for each RECT. Success answers nCount, which may be more than
// was written.
DWORD GetRegionData(HRGN hrgn, DWORD nCount, RGNDATA* lpRgnData) {
  return WithRegion(hrgn, DWORD{0}, [&](Region& r) -> DWORD {
    const std::size_t bytes = sizeof(RECT) * r.Rects().size();
    const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + bytes);
    if (!lpRgnData) return needed;
    if (nCount < needed) return Fail(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    lpRgnData->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(r.Rects().size()),
                                   static_cast<DWORD>(bytes), r.Box()};
    // An empty region has no rectangle data to copy, and its data pointer may be null.
    if (bytes) std::memcpy(lpRgnData->Buffer, r.Rects().data(), bytes);
    return nCount;
  });
}

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  if (mode < RGN_AND || mode > RGN_COPY) return Fail(ERROR_INVALID_PARAMETER, RGN_ERROR);
  return ChangeClip(hdc, [&](qv::gdi::DrawState& s) {
    // A null region removes the clip altogether and makes sense only as a copy; the other modes
    // need an operand.
    if (!hrgn) {
      if (mode != RGN_COPY) return Fail(ERROR_INVALID_PARAMETER, RGN_ERROR);
      s.a.clip.reset();
      return SIMPLEREGION;
    }
    auto r = RegionOf(hrgn);
    if (!r) return Fail(ERROR_INVALID_HANDLE, RGN_ERROR);
    // An unclipped DC starts from its whole drawing area, so RGN_DIFF cuts a hole in that area.
    // The region itself is taken as device pixels and is not mapped, unlike the rectangles of
    // IntersectClipRect.
    Region current = s.a.clip ? *s.a.clip : Everything(s);
    s.a.clip = mode == RGN_COPY ? r->region : Region::Combine(current, r->region, mode);
    return s.a.clip->Kind();
  });
}

int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ChangeClip(hdc, [&](qv::gdi::DrawState& s) {
    Region rect(s.ToDevice(RECT{left, top, right, bottom}));
    s.a.clip = Region::Combine(s.a.clip ? *s.a.clip : Everything(s), rect, RGN_AND);
    return s.a.clip->Kind();
  });
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ChangeClip(hdc, [&](qv::gdi::DrawState& s) {
    Region rect(s.ToDevice(RECT{left, top, right, bottom}));
    s.a.clip = Region::Combine(s.a.clip ? *s.a.clip : Everything(s), rect, RGN_DIFF);
    return s.a.clip->Kind();
  });
}

int GetClipBox(HDC hdc, RECT* lprect) {
  if (!lprect) return Fail(ERROR_INVALID_PARAMETER, RGN_ERROR);
  return ChangeClip(hdc, [&](qv::gdi::DrawState& s) {
    // A clip may reach past the surface, so it is cut to the drawing area before its box is taken.
    Region area = s.a.clip ? Region::Combine(*s.a.clip, Everything(s), RGN_AND) : Everything(s);
    RECT box = area.Box();
    // The answer is in logical units. A flipped mapping swaps the corners, hence the min and max
    // below, and a mapping that cannot be reversed makes the call fail.
    auto p = s.ToLogical(POINT{box.left, box.top}), q = s.ToLogical(POINT{box.right, box.bottom});
    if (!p || !q) return Fail(ERROR_INVALID_PARAMETER, RGN_ERROR);
    *lprect = RECT{std::min(p->x, q->x), std::min(p->y, q->y), std::max(p->x, q->x), std::max(p->y, q->y)};
    return area.Kind();
  });
}

// Answers 1 with the clip copied into hrgn, 0 when the DC has no clip and hrgn is left as it was,
// and -1 on failure.
int GetClipRgn(HDC hdc, HRGN hrgn) {
  std::lock_guard lock(DrawMutex());
  auto state = qv::gdi::DrawStateOf(hdc, false);
  if (!state) return -1;
  auto r = RegionOf(hrgn);
  if (!r) return Fail(ERROR_INVALID_HANDLE, -1);
  if (!state->a.clip) return 0;
  r->region = *state->a.clip;
  return 1;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  std::lock_guard lock(DrawMutex());
  auto printer = qv::gdi::printer::TargetOf(hdc);
  auto state = printer ? printer->state : qv::gdi::DrawStateOf(hdc, true);
  if (!state) return FALSE;
  auto r = RegionOf(hrgn);
  auto brush = qv::gdi::DrawObjectAs<qv::gdi::Brush>(hbr);
  if (!r || !brush) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (printer) {
    Region area;
    // The region is in logical units, so each rectangle is mapped alone and the results are joined
    // into one device area for the printer.
    for (const RECT& rect : r->region.Rects()) area = Region::Combine(area, Region(state->ToDevice(rect)), RGN_OR);
    return qv::gdi::printer::FillArea(*printer, area, brush, qv::raster::Rop3OfMix(state->a.rop2), true);
  }
  auto pattern = state->PatternOf(*brush);
  if (!pattern) return TRUE;  // a hollow brush paints nothing
  qv::raster::ClipRects storage;
  const qv::raster::ClipRects* clip = state->Clip(storage);
  // The DC's mix mode combines only pen or brush with the destination, so it is turned into the
  // three-operand code RopFill takes.
  const std::uint8_t code = qv::raster::Rop3OfMix(state->a.rop2);
  for (const RECT& rect : r->region.Rects()) {
    RECT d = state->ToDevice(rect);
    qv::raster::RopFill(*state->surface,
                        RECT{d.left + state->origin.x, d.top + state->origin.y, d.right + state->origin.x,
                             d.bottom + state->origin.y},
                        nullptr, &*pattern, code, clip);
  }
  return TRUE;
}

// The lock is held across reading the brush and filling, so another thread cannot select a
// different one in between. FillRgn takes the same lock again on this thread, so DrawMutex has to
// be recursive.
BOOL PaintRgn(HDC hdc, HRGN hrgn) {
  std::lock_guard lock(DrawMutex());
  auto printer = qv::gdi::printer::TargetOf(hdc);
  auto state = printer ? printer->state : qv::gdi::DrawStateOf(hdc, true);
  if (!state) return FALSE;
  return FillRgn(hdc, hrgn, static_cast<HBRUSH>(state->a.brush.handle()));
}
