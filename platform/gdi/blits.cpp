/*
 * Draws from one device context to another: fills, copies, stretches, masked, keyed and
 * alpha-blended copies, and gradients. Each drawing call takes the drawing lock, tries the
 * destination as a printer target first and hands the job to the printer code if it is one.
 * Otherwise it resolves the handles to DrawState objects, turns logical coordinates into surface
 * pixels and calls the raster routines with the destination's clip. PatBlt, BitBlt and StretchBlt
 * share one engine, RunBlit, while the others do their own checks because their rules on sizes
 * differ. World transforms that turn or shear are refused by the blits, but gradients map vertex
 * by vertex and accept them.
 */
#include "platform/gdi/blits.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/printer_drawing.h"
#include "platform/gdi/raster/blit.h"
#include "platform/gdi/raster/rop.h"

namespace {

using qv::gdi::DrawMutex;
using qv::gdi::DrawState;
using qv::gdi::DrawStateOf;

// Setting the error and answering FALSE in one expression lets a check end with a single return.
// In PrinterBlit the FALSE becomes a held value, which RunBlit treats as finished rather than as
// "not a printer".
BOOL Refuse(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// SRCCOPY, 0x00CC0020, gives 0xCC. The top byte is dropped, so a value from MAKEROP4 gives its
// fore code here and MaskBlt has to fetch the back code itself.
std::uint8_t CodeOf(DWORD rop) { return static_cast<std::uint8_t>((rop >> 16) & 0xFF); }

// A logical rectangle on the surface: top-left corner and signed sizes (a negative one mirrors).
struct Box {
  // The corner stays the smallest x and y even when a size is negative, so the sign serves only as
  // a mirror flag and pixel extents need std::abs.
  int x, y, w, h;
};

// Both corners are mapped and then subtracted, so scaling and flipping show up in the sizes. The
// origin is added to the position only, as it would cancel out in a difference. With a mapping
// that doubles x and an origin of 5, x = 10 and w = 3 map to 20 and 26, giving x = 25 and w = 6;
// with one that negates x and no origin they give x = -13 and w = -3.
Box BoxOf(const DrawState& s, int x, int y, int w, int h) {
  POINT p = s.ToDevice(POINT{x, y}), q = s.ToDevice(POINT{x + w, y + h});
  return Box{std::min(p.x, q.x) + s.origin.x, std::min(p.y, q.y) + s.origin.y, q.x - p.x, q.y - p.y};
}

// A world transform that turns or shears: a blit's rectangle would not stay one.
bool Turns(const DrawState& s) { return s.a.world.eM12 != 0 || s.a.world.eM21 != 0; }

qv::raster::StretchMode ModeOf(const DrawState& s) {
  return s.a.stretchMode == HALFTONE ? qv::raster::StretchMode::kHalftone : qv::raster::StretchMode::kNearest;
}

// The source DC of a blit that reads one; null with the error set.
std::shared_ptr<DrawState> SourceOf(HDC hdcSrc) { return DrawStateOf(hdcSrc, true); }

// The mirror flag is lost here: a Box at x = 10 with w = -4 becomes left 10, right 14. Code that
// needs the direction must read the Box.
RECT RectOf(const Box& b) { return RECT{b.x, b.y, b.x + std::abs(b.w), b.y + std::abs(b.h)}; }

// The surface goes in as a bare pointer with no share of ownership, so the caller must hold on to
// the source's DrawState until the printer call returns.
qv::gdi::printer::BlitSource BlitSourceOf(const DrawState& src) {
  return qv::gdi::printer::BlitSource{src.surface.get(), src.a.textColor, src.a.bkColor};
}

// A blit onto a printer DC, or from one into a bitmap; none when neither DC is a printer's.
std::optional<BOOL> PrinterBlit(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                                int wSrc, int hSrc, DWORD rop, bool stretch) {
  // An empty result sends RunBlit on to its own surfaces, whereas a held FALSE is a finished
  // failure.
  const std::uint8_t code = CodeOf(rop);
  const bool reads = qv::raster::RopUsesSource(code);
  if (auto t = qv::gdi::printer::TargetOf(hdcDest)) {
    if (Turns(*t->state)) return Refuse(ERROR_NOT_SUPPORTED);
    const RECT d = RectOf(BoxOf(*t->state, xDest, yDest, wDest, hDest));
    if (!reads) {
      // The selected brush is kept under a more general type, and the cast gives null if the
      // object is not a Brush.
      return qv::gdi::printer::FillArea(*t, qv::gdi::Region(d),
                                        std::dynamic_pointer_cast<qv::gdi::Brush>(t->state->a.brush.object()), code,
                                        false);
    }
    auto src = SourceOf(hdcSrc);
    if (!src) return FALSE;
    if (Turns(*src)) return Refuse(ERROR_NOT_SUPPORTED);
    // A plain blit has no source size of its own, so the destination's logical size is measured
    // through the source DC's mapping.
    const Box b = BoxOf(*src, xSrc, ySrc, stretch ? wSrc : wDest, stretch ? hSrc : hDest);
    return qv::gdi::printer::Blit(*t, d, BlitSourceOf(*src), RectOf(b), rop);
  }
  // A code that reads no source never looks at hdcSrc, so a fill on an ordinary DC leaves here
  // without testing that handle.
  if (!reads) return std::nullopt;
  auto t = qv::gdi::printer::TargetOf(hdcSrc);
  if (!t) return std::nullopt;
  auto dst = DrawStateOf(hdcDest, true);
  if (!dst) return FALSE;
  if (Turns(*dst) || Turns(*t->state)) return Refuse(ERROR_NOT_SUPPORTED);
  const Box d = BoxOf(*dst, xDest, yDest, wDest, hDest);
  const Box s = BoxOf(*t->state, xSrc, ySrc, wDest, hDest);
  // The extent comes from the destination box; of the source box only the top-left corner is used.
  return qv::gdi::printer::CopyToBitmap(*t, *dst->surface, RectOf(d), POINT{s.x, s.y});
}

// The engine tries printers first, because the lookups below insist on a surface. It then picks
// one of three routes: a fill when the code reads no source, a straight copy when the device sizes
// are equal and positive, and a stretch for scaled or mirrored sizes.
BOOL RunBlit(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
             int hSrc, DWORD rop, bool stretch) {
  std::lock_guard lock(DrawMutex());
  if (auto done = PrinterBlit(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, stretch))
    return *done;
  auto dst = DrawStateOf(hdcDest, true);
  if (!dst) return FALSE;
  const std::uint8_t code = CodeOf(rop);
  std::shared_ptr<DrawState> src;
  // The source is looked up only when the code reads it, so PATCOPY works with a null hdcSrc. From
  // here on a null src means that no source takes part.
  if (qv::raster::RopUsesSource(code)) {
    src = SourceOf(hdcSrc);
    if (!src) return FALSE;
  }
  if (Turns(*dst) || (src && Turns(*src))) return Refuse(ERROR_NOT_SUPPORTED);
  // The clip pointer may refer to this local storage, so storage has to stay in scope until the
  // last raster call.
  qv::raster::ClipRects storage;
  const qv::raster::ClipRects* clip = dst->Clip(storage);
  auto pattern = dst->BrushPattern();
  // This points into the local pattern, which must outlive it. A brush that yields no pattern is
  // passed on as null.
  const qv::raster::Pattern* pat = pattern ? &*pattern : nullptr;
  Box d = BoxOf(*dst, xDest, yDest, wDest, hDest);
  if (!src) {
    // A mirrored fill covers the same pixels as an unmirrored one, so the sign of the sizes is
    // dropped.
    qv::raster::RopFill(*dst->surface, RECT{d.x, d.y, d.x + std::abs(d.w), d.y + std::abs(d.h)}, nullptr, pat, code, clip);
    return TRUE;
  }
  POINT sp = src->ToDevice(POINT{xSrc, ySrc}), sq = src->ToDevice(POINT{xSrc + wSrc, ySrc + hSrc});
  int sx = sp.x + src->origin.x, sy = sp.y + src->origin.y, sw = sq.x - sp.x, sh = sq.y - sp.y;
  // A plain blit reads as many source pixels as the destination has device pixels, whatever the
  // source's mapping says: 10 units on a destination that doubles them read 20 pixels. The sizes
  // then agree, so it misses the straight copy below only when one of them is zero or negative.
  if (!stretch) {
    sw = d.w;
    sh = d.h;
  }
  const qv::raster::ColourRules rules = dst->Rules(src.get());
  // No snapshot is taken on this route even if both DCs share a surface, so overlap is left to the
  // raster Blit.
  if (sw == d.w && sh == d.h && sw > 0 && sh > 0) {
    qv::raster::Blit(*dst->surface, d.x, d.y, d.w, d.h, src->surface.get(), sx, sy, pat, code, rules, clip);
    return TRUE;
  }
  // A blit that shrinks to no pixels succeeds with nothing drawn, and leaves before a surface
  // might be copied for it.
  if (d.w == 0 || d.h == 0 || sw == 0 || sh == 0) return TRUE;
  // A stretch reads a snapshot when both DCs share a surface.
  std::shared_ptr<qv::raster::Surface> source = src->surface;
  if (source == dst->surface) source = std::make_shared<qv::raster::Surface>(*source);
  if (!qv::raster::Stretch(*dst->surface, d.x, d.y, d.w, d.h, *source, sx, sy, sw, sh, pat, code, ModeOf(*dst), rules, clip))
    return Refuse(ERROR_NOT_ENOUGH_MEMORY);
  return TRUE;
}

}  // namespace

// There is no source DC to offer, so a code that reads one, such as SRCCOPY, is refused before the
// lock is taken. The zero source sizes passed on are never used.
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (qv::raster::RopUsesSource(CodeOf(rop))) return Refuse(ERROR_INVALID_PARAMETER);
  return RunBlit(hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop, false);
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return RunBlit(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, false);
}

// The stretch flag makes RunBlit keep the source's own size, so sizes that differ scale the
// picture and negative ones take the stretching route.
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
  return RunBlit(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, true);
}

// Two raster operations are applied in one pass, with the mask bit choosing between them for each
// pixel. On a surface every run is read, combined in memory and written back.
BOOL MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc, HBITMAP hbmMask,
             int xMask, int yMask, DWORD rop) {
  // The back code is stripped so that BitBlt sees an ordinary ROP. This comes before the lock,
  // which BitBlt takes for itself.
  if (!hbmMask) return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop & 0x00FFFFFF);
  std::lock_guard lock(DrawMutex());
  auto printer = qv::gdi::printer::TargetOf(hdcDest);
  // A printer target brings its own state, so the lookup that demands a surface is made only for
  // other DCs.
  auto dst = printer ? printer->state : DrawStateOf(hdcDest, true);
  if (!dst) return FALSE;
  auto mask = qv::gdi::DrawObjectAs<qv::gdi::Bitmap>(hbmMask);
  if (!mask) return Refuse(ERROR_INVALID_HANDLE);
  if (!mask->surface->mono) return Refuse(ERROR_INVALID_PARAMETER);
  // MAKEROP4(SRCCOPY, PATCOPY) is 0xF0CC0020: fore is 0xCC, the source where the mask has 1, and
  // back is 0xF0, the brush where it has 0.
  const std::uint8_t fore = CodeOf(rop), back = static_cast<std::uint8_t>((rop >> 24) & 0xFF);
  std::shared_ptr<DrawState> src;
  if (qv::raster::RopUsesSource(fore) || qv::raster::RopUsesSource(back)) {
    src = SourceOf(hdcSrc);
    if (!src) return FALSE;
  }
  if (Turns(*dst) || (src && Turns(*src))) return Refuse(ERROR_NOT_SUPPORTED);
  // Empty and negative sizes succeed without drawing, but only after the handles have been
  // checked; TransparentBlt refuses such sizes instead.
  if (width <= 0 || height <= 0) return TRUE;
  if (printer) {
    // The driver lays the mask pixel for pixel over the target: a scaling mapping has no such mask.
    const Box d = BoxOf(*dst, xDest, yDest, width, height);
    // Without a source the box takes the requested size, so that the size test below judges the
    // destination alone.
    const Box sb = src ? BoxOf(*src, xSrc, ySrc, width, height) : Box{0, 0, width, height};
    if (std::abs(d.w) != width || std::abs(d.h) != height || std::abs(sb.w) != width || std::abs(sb.h) != height)
      return Refuse(ERROR_NOT_SUPPORTED);
    const qv::gdi::printer::BlitSource source = src ? BlitSourceOf(*src) : qv::gdi::printer::BlitSource{};
    return qv::gdi::printer::MaskBlit(*printer, RectOf(d), src ? &source : nullptr, RectOf(sb), *mask->surface,
                                      POINT{xMask, yMask}, rop);
  }
  // Device boxes: where the mapping scales, the source and the mask (in its own pixels) are sampled
  // at the nearest pixel, and a flipped mapping mirrors them.
  const Box d = BoxOf(*dst, xDest, yDest, width, height);
  const Box sb = src ? BoxOf(*src, xSrc, ySrc, width, height) : Box{0, 0, 0, 0};
  const int dw = std::abs(d.w), dh = std::abs(d.h);
  if (dw == 0 || dh == 0) return TRUE;
  // This maps the centre of a destination pixel into the other extent. With from = 4 and to = 2,
  // offsets 0 to 3 give 0, 0, 1, 1, and mirrored 1, 1, 0, 0. For offsets below from the result
  // stays below the other size, and the product is formed in 64 bits so that it cannot overflow. A
  // zero from would divide by zero, hence the return on empty device sizes above.
  auto sample = [](int offset, int from, int to, bool mirrored) {
    int at = static_cast<int>((2 * static_cast<long long>(offset) + 1) * std::abs(to) / (2 * static_cast<long long>(from)));
    return mirrored ? std::abs(to) - 1 - at : at;
  };
  std::shared_ptr<qv::raster::Surface> source = src ? src->surface : nullptr;
  // On a shared surface, rows already written would otherwise be read back as source by later
  // rows.
  if (source && source == dst->surface) source = std::make_shared<qv::raster::Surface>(*source);
  const qv::raster::ColourRules rules = dst->Rules(src.get());
  auto pattern = dst->BrushPattern();
  qv::raster::ClipRects storage;
  std::vector<std::uint32_t> dv, sv, pv;
  qv::raster::Surface& out = *dst->surface;
  // Runs arrive clipped and in surface coordinates with x1 exclusive, so d.x and d.y are
  // subtracted to get offsets into the blit. The row buffers live outside the callback to be
  // reused from run to run.
  qv::raster::ForEachRun(out, RECT{d.x, d.y, d.x + dw, d.y + dh}, dst->Clip(storage), [&](int y, int x0, int x1) {
    const int n = x1 - x0;
    dv.resize(static_cast<std::size_t>(n));
    // Reused buffers hold the last run's pixels. Clearing them makes a missing source or pattern
    // read as 0.
    sv.assign(static_cast<std::size_t>(n), 0);
    pv.assign(static_cast<std::size_t>(n), 0);
    // The old pixels are needed both as an operand and because the whole run is written back,
    // including pixels the loop skips.
    out.GetRow(x0, y, n, dv.data());
    if (pattern) pattern->Row(x0, y, n, pv.data());
    const int j = y - d.y;
    for (int i = 0; i < n; ++i) {
      const int x = x0 + i - d.x;
      if (source) {
        // Flips on both sides cancel out, so the picture is mirrored only when exactly one of them
        // is flipped.
        int sx = sb.x + sample(x, dw, sb.w, (d.w < 0) != (sb.w < 0));
        int sy = sb.y + sample(j, dh, sb.h, (d.h < 0) != (sb.h < 0));
        // Where the source has no pixel the destination keeps its own, whichever code the mask
        // would have chosen.
        if (!source->Contains(sx, sy)) continue;
        qv::raster::ConvertRow(*source, out, rules, sx, sy, 1, &sv[static_cast<std::size_t>(i)]);
      }
      // The mask is sized in logical units, so it is sampled over width and height: with width 10
      // drawn 20 pixels wide, offset 7 reads mask column 3.
      const int mx = xMask + sample(x, dw, width, d.w < 0), my = yMask + sample(j, dh, height, d.h < 0);
      // Positions outside the mask bitmap count as 0 and take the back code.
      const bool on = mask->surface->Contains(mx, my) && mask->surface->Get(mx, my) != 0;
      std::size_t k = static_cast<std::size_t>(i);
      dv[k] = qv::raster::Rop3(on ? fore : back, pv[k], sv[k], dv[k]);
    }
    out.SetRow(x0, y, n, dv.data());
  });
  return TRUE;
}

BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                    int yoriginSrc, int wSrc, int hSrc, UINT crTransparent) {
  std::lock_guard lock(DrawMutex());
  if (auto t = qv::gdi::printer::TargetOf(hdcDest)) {
    auto src = SourceOf(hdcSrc);
    if (!src) return FALSE;
    if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0) return Refuse(ERROR_INVALID_PARAMETER);
    if (Turns(*t->state) || Turns(*src)) return Refuse(ERROR_NOT_SUPPORTED);
    return qv::gdi::printer::TransparentBlit(*t, RectOf(BoxOf(*t->state, xoriginDest, yoriginDest, wDest, hDest)),
                                             BlitSourceOf(*src),
                                             RectOf(BoxOf(*src, xoriginSrc, yoriginSrc, wSrc, hSrc)), crTransparent);
  }
  auto dst = DrawStateOf(hdcDest, true);
  if (!dst) return FALSE;
  auto src = SourceOf(hdcSrc);
  if (!src) return FALSE;
  if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0) return Refuse(ERROR_INVALID_PARAMETER);
  if (Turns(*dst) || Turns(*src)) return Refuse(ERROR_NOT_SUPPORTED);
  Box d = BoxOf(*dst, xoriginDest, yoriginDest, wDest, hDest);
  Box s = BoxOf(*src, xoriginSrc, yoriginSrc, wSrc, hSrc);
  std::shared_ptr<qv::raster::Surface> source = src->surface;
  if (source == dst->surface) source = std::make_shared<qv::raster::Surface>(*source);
  qv::raster::ClipRects storage;
  // The key loses its top byte and is then turned from COLORREF order, with red in the low byte,
  // into the order the raster code compares.
  bool done = qv::raster::TransparentCopy(*dst->surface, d.x, d.y, std::abs(d.w), std::abs(d.h), *source, s.x, s.y, std::abs(s.w),
                              std::abs(s.h), qv::raster::RgbOfColorref(crTransparent & 0xFFFFFF), dst->Rules(src.get()),
                              dst->Clip(storage));
  return done ? TRUE : Refuse(ERROR_NOT_ENOUGH_MEMORY);
}

BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
  std::lock_guard lock(DrawMutex());
  auto printer = qv::gdi::printer::TargetOf(hdcDest);
  auto dst = printer ? printer->state : DrawStateOf(hdcDest, true);
  if (!dst) return FALSE;
  auto src = SourceOf(hdcSrc);
  if (!src) return FALSE;
  // Only source-over blending is accepted, and any format bit besides AC_SRC_ALPHA is refused.
  if (ftn.BlendOp != AC_SRC_OVER || (ftn.AlphaFormat & ~AC_SRC_ALPHA) != 0) return Refuse(ERROR_INVALID_PARAMETER);
  if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) return Refuse(ERROR_INVALID_PARAMETER);
  if (printer) {
    if (Turns(*dst) || Turns(*src)) return Refuse(ERROR_NOT_SUPPORTED);
    // The right and bottom edges are exclusive, so a source ending exactly at the surface's edge
    // passes: x = 90 with 10 pixels fits a width of 100.
    const RECT s = RectOf(BoxOf(*src, xoriginSrc, yoriginSrc, wSrc, hSrc));
    if (s.left < 0 || s.top < 0 || s.right > src->surface->width || s.bottom > src->surface->height ||
        ((ftn.AlphaFormat & AC_SRC_ALPHA) && src->surface->bpp != 32))
      return Refuse(ERROR_INVALID_PARAMETER);
    return qv::gdi::printer::AlphaBlit(*printer, RectOf(BoxOf(*dst, xoriginDest, yoriginDest, wDest, hDest)),
                                       BlitSourceOf(*src), s, ftn);
  }
  if (Turns(*dst) || Turns(*src)) return Refuse(ERROR_NOT_SUPPORTED);
  Box d = BoxOf(*dst, xoriginDest, yoriginDest, wDest, hDest);
  Box s = BoxOf(*src, xoriginSrc, yoriginSrc, wSrc, hSrc);
  // A flipped mapping on either side mirrors the picture, as StretchBlt does.
  if ((d.w < 0) != (s.w < 0)) d.w = -std::abs(d.w);
  else d.w = std::abs(d.w);
  if ((d.h < 0) != (s.h < 0)) d.h = -std::abs(d.h);
  else d.h = std::abs(d.h);
  // The destination's signs now carry all the mirroring. The source sizes are made positive so
  // that the sums in the bounds check give its far edges.
  s.w = std::abs(s.w);
  s.h = std::abs(s.h);
  if (s.x < 0 || s.y < 0 || s.x + s.w > src->surface->width || s.y + s.h > src->surface->height)
    return Refuse(ERROR_INVALID_PARAMETER);
  // Per-pixel alpha needs a 32-bit source.
  if ((ftn.AlphaFormat & AC_SRC_ALPHA) && src->surface->bpp != 32) return Refuse(ERROR_INVALID_PARAMETER);
  std::shared_ptr<qv::raster::Surface> source = src->surface;
  if (source == dst->surface) source = std::make_shared<qv::raster::Surface>(*source);
  qv::raster::ClipRects storage;
  if (!qv::raster::AlphaCopy(*dst->surface, d.x, d.y, d.w, d.h, *source, s.x, s.y, s.w, s.h, ftn.SourceConstantAlpha,
                             (ftn.AlphaFormat & AC_SRC_ALPHA) != 0, dst->Clip(storage)))
    return Refuse(ERROR_NOT_ENOUGH_MEMORY);
  return TRUE;
}

// For a printer every index is checked before anything is sent. On a surface each mesh is checked
// just before it is drawn, so meshes ahead of a bad index are already painted when FALSE is
// answered.
BOOL GradientFill(HDC hdc, const TRIVERTEX* pVertex, ULONG nVertex, const void* pMesh, ULONG nMesh, ULONG ulMode) {
  std::lock_guard lock(DrawMutex());
  auto printer = qv::gdi::printer::TargetOf(hdc);
  auto dst = printer ? printer->state : DrawStateOf(hdc, true);
  if (!dst) return FALSE;
  // Null arrays are accepted when their counts are 0, and with no meshes on a surface the call
  // succeeds without drawing.
  if ((!pVertex && nVertex) || (!pMesh && nMesh) || ulMode > GRADIENT_FILL_TRIANGLE) return Refuse(ERROR_INVALID_PARAMETER);
  if (printer) {
    // Every mesh names vertices that exist before anything reaches the driver.
    for (ULONG m = 0; m < nMesh; ++m) {
      const bool bad = ulMode == GRADIENT_FILL_TRIANGLE
                           ? std::max({static_cast<const GRADIENT_TRIANGLE*>(pMesh)[m].Vertex1,
                                       static_cast<const GRADIENT_TRIANGLE*>(pMesh)[m].Vertex2,
                                       static_cast<const GRADIENT_TRIANGLE*>(pMesh)[m].Vertex3}) >= nVertex
                           : std::max(static_cast<const GRADIENT_RECT*>(pMesh)[m].UpperLeft,
                                      static_cast<const GRADIENT_RECT*>(pMesh)[m].LowerRight) >= nVertex;
      if (bad) return Refuse(ERROR_INVALID_PARAMETER);
    }
    // The caller's vertices are const, so they are converted to device coordinates in a copy,
    // which is then moved into the printer call.
    std::vector<TRIVERTEX> device(pVertex, pVertex + nVertex);
    for (TRIVERTEX& v : device) {
      const POINT p = dst->ToDevice(POINT{v.x, v.y});
      v.x = p.x;
      v.y = p.y;
    }
    return qv::gdi::printer::Gradient(*printer, std::move(device), pMesh, nMesh, ulMode);
  }
  // The index is used unchecked here, so each call must come after the test against nVertex.
  auto vertex = [&](ULONG i) {
    POINT p = dst->ToDevice(POINT{pVertex[i].x, pVertex[i].y});
    return qv::raster::GradientVertex{p.x + dst->origin.x, p.y + dst->origin.y, pVertex[i].Red, pVertex[i].Green,
                                      pVertex[i].Blue, pVertex[i].Alpha};
  };
  qv::raster::ClipRects storage;
  const qv::raster::ClipRects* clip = dst->Clip(storage);
  for (ULONG m = 0; m < nMesh; ++m) {
    if (ulMode == GRADIENT_FILL_TRIANGLE) {
      const auto& t = static_cast<const GRADIENT_TRIANGLE*>(pMesh)[m];
      if (t.Vertex1 >= nVertex || t.Vertex2 >= nVertex || t.Vertex3 >= nVertex) return Refuse(ERROR_INVALID_PARAMETER);
      qv::raster::GradientTriangle(*dst->surface, vertex(t.Vertex1), vertex(t.Vertex2), vertex(t.Vertex3), clip);
    } else {
      const auto& r = static_cast<const GRADIENT_RECT*>(pMesh)[m];
      if (r.UpperLeft >= nVertex || r.LowerRight >= nVertex) return Refuse(ERROR_INVALID_PARAMETER);
      // The mode was limited to three values above, so whatever is not vertical here is
      // GRADIENT_FILL_RECT_H.
      qv::raster::GradientRect(*dst->surface, vertex(r.UpperLeft), vertex(r.LowerRight), ulMode == GRADIENT_FILL_RECT_V,
                               clip);
    }
  }
  return TRUE;
}
