#include "platform/gdi/printer_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/ddi_calls.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/glyph_cache.h"
#include "platform/gdi/pen_dashes.h"
#include "platform/gdi/raster/rop.h"

namespace qv::gdi::printer {
namespace {

std::string RectText(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", static_cast<long>(r.left), static_cast<long>(r.top),
                static_cast<long>(r.right), static_cast<long>(r.bottom));
  return text;
}

std::string Hex4(ULONG v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(v));
  return text;
}

RECT Visible(const Target& t) {
  const SIZE size = t.device->PrintableSize();
  return RECT{0, 0, size.cx, size.cy};
}

RECT Ordered(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

RealizeBrushCall Realizer(Target& t) {
  std::weak_ptr<PrinterDevice> device = t.device;
  return [device](BRUSHOBJ* bo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch) {
    auto held = device.lock();
    if (!held) return FALSE;
    const std::string label = "DrvRealizeBrush hatch=" + std::to_string(hatch);
    return CallDdiLabelled<INDEX_DrvRealizeBrush>(*held, label.c_str(), bo, target, pattern, mask, xlate, hatch);
  };
}

std::unique_ptr<EngBrush> BrushOf(Target& t, const std::shared_ptr<Brush>& brush) {
  if (!brush || brush->log.lbStyle == BS_NULL) return nullptr;
  const DcAttributes& a = t.state->a;
  return std::make_unique<EngBrush>(brush, a.dcBrushColor, a.textColor, a.bkColor, t.device->PaletteFormat(),
                                    t.device->DeviceSurface(), Realizer(t));
}

std::shared_ptr<Brush> SelectedBrush(const DrawState& s) { return std::dynamic_pointer_cast<Brush>(s.a.brush.object()); }

// The world-to-device transform's linear part (XFORMOBJ rows: eXX eXY / eYX eYY).
FD_XFORM WorldToDevice(const DrawState& s) {
  double x0, y0, x1, y1, x2, y2;
  s.ToDeviceExact(0, 0, x0, y0);
  s.ToDeviceExact(1, 0, x1, y1);
  s.ToDeviceExact(0, 1, x2, y2);
  return FD_XFORM{static_cast<FLOATL>(x1 - x0), static_cast<FLOATL>(y1 - y0), static_cast<FLOATL>(x2 - x0),
                  static_cast<FLOATL>(y2 - y0)};
}

// The pen as the DDI describes lines.
struct PenAttrs {
  LINEATTRS attrs{};
  std::vector<FLOAT_LONG> style;
  COLORREF colour = 0;
  double deviceWidth = 1;
  bool styled = false;
};

std::optional<PenAttrs> PenOf(const DrawState& s) {
  auto pen = std::dynamic_pointer_cast<Pen>(s.a.pen.object());
  if (!pen || (pen->log.lopnStyle & PS_STYLE_MASK) == PS_NULL) return std::nullopt;
  PenAttrs p;
  p.colour = pen->dcPen ? s.a.dcPenColor : pen->log.lopnColor;
  double x0, y0, x1, y1;
  s.ToDeviceExact(0, 0, x0, y0);
  s.ToDeviceExact(pen->log.lopnWidth.x, 0, x1, y1);
  p.deviceWidth = std::hypot(x1 - x0, y1 - y0);
  const bool geometric =
      pen->ext ? (pen->extended & PS_TYPE_MASK) == PS_GEOMETRIC : std::lround(p.deviceWidth) > 1;
  const UINT style = pen->log.lopnStyle & PS_STYLE_MASK;
  LINEATTRS& la = p.attrs;
  la.eMiterLimit = 10;
  if (geometric) {
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = static_cast<FLOATL>(std::max<LONG>(pen->log.lopnWidth.x, 1));
    const DWORD join = pen->ext ? pen->extended & PS_JOIN_MASK : PS_JOIN_ROUND;
    const DWORD cap = pen->ext ? pen->extended & PS_ENDCAP_MASK : PS_ENDCAP_ROUND;
    la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
    la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
  } else {
    la.elWidth.l = 1;
    if (style == PS_ALTERNATE) la.fl |= LA_ALTERNATE;
  }
  // Dash and gap lengths: world units for a geometric pen, style units for a cosmetic one.
  if (style == PS_USERSTYLE) {
    for (DWORD d : pen->userStyle) {
      FLOAT_LONG v{};
      if (geometric) v.e = static_cast<FLOATL>(d);
      else v.l = static_cast<LONG>(d);
      p.style.push_back(v);
    }
  } else if (style != PS_ALTERNATE) {
    // A cosmetic pen's dashes go to the driver in style units (three of the screen's pixels each), which
    // the driver sizes for its own resolution.
    constexpr double kPixelsPerStyleUnit = 3;
    for (double d : DashesOf(style, geometric)) {
      FLOAT_LONG v{};
      if (geometric) v.e = static_cast<FLOATL>(d * la.elWidth.e);
      else v.l = static_cast<LONG>(d / kPixelsPerStyleUnit);
      p.style.push_back(v);
    }
  }
  // A style that starts with an empty dash starts with its gap.
  if (!p.style.empty() && (geometric ? p.style[0].e == 0 : p.style[0].l == 0)) {
    la.fl |= LA_STARTGAP;
    p.style.erase(p.style.begin());
  }
  p.styled = !p.style.empty() || style == PS_ALTERNATE;
  if (!p.style.empty()) la.fl |= LA_STYLED;
  la.cstyle = static_cast<ULONG>(p.style.size());
  la.pstyle = p.style.empty() ? nullptr : p.style.data();
  return p;
}

MIX MixOf(const DrawState& s, bool keepsGaps) {
  const ULONG rop2 = static_cast<ULONG>(s.a.rop2);
  const ULONG back = s.a.bkMode == TRANSPARENT && keepsGaps ? static_cast<ULONG>(R2_NOP) : rop2;
  return rop2 | (back << 8);
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT Grown(const RECT& r, LONG by) { return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// What the core's body cannot draw itself: the hooked Drv* call, else the engine's function
// (logged "-> engine"; the engine records its own call).
template <ULONG Index, class Eng, class... Args>
BOOL HookedOrEngine(Target& t, const std::string& label, Eng eng, Args... args) {
  using Traits = DdiTraits<Index>;
  if (PFN fn = t.device->Find(Index, Traits::kHook)) {
    t.device->Note(label + " -> plug-in");
    return reinterpret_cast<typename Traits::Fn>(fn)(args...);
  }
  t.device->Note(label + " -> engine");
  return eng(args...);
}

// DrvBitBlt of a brush (or none) by a raster operation without a source.
BOOL PatternBlit(Target& t, RECT bounds, EngClip& co, EngBrush* bo, ROP4 rop4) {
  POINTL origin = t.state->a.brushOrigin;
  const std::string label = "DrvBitBlt rop=" + Hex4(rop4) + " rect=" + RectText(bounds) +
                            " brush=" + (bo ? bo->Describe() : std::string("none")) + " clip=" + co.Name();
  return CallDdiLabelled<INDEX_DrvBitBlt>(*t.device, label.c_str(), t.device->DeviceSurface(),
                                          static_cast<SURFOBJ*>(nullptr), static_cast<SURFOBJ*>(nullptr), co.Get(),
                                          static_cast<XLATEOBJ*>(nullptr), &bounds, static_cast<POINTL*>(nullptr),
                                          static_cast<POINTL*>(nullptr), bo ? bo->Get() : nullptr, &origin, rop4);
}

}  // namespace

SIZE DeviceDpi(Target& t) {
  return SIZE{t.device->DeviceCaps(LOGPIXELSX).value_or(0), t.device->DeviceCaps(LOGPIXELSY).value_or(0)};
}

std::optional<Target> TargetOf(HDC hdc) {
  auto device = PrinterDeviceOf(hdc);
  if (!device || !device->DeviceSurface()) return std::nullopt;
  auto state = DrawStateOf(hdc, false);
  if (!state) return std::nullopt;
  return Target{std::move(state), std::move(device)};
}

std::vector<PathPoint> PointsOf(const PathState& path) {
  std::vector<PathPoint> points;
  points.reserve(path.types.size());
  for (std::size_t i = 0; i < path.types.size(); ++i) points.push_back({path.x[i], path.y[i], path.types[i]});
  return points;
}

BOOL FillArea(Target& t, const Region& area, const std::shared_ptr<Brush>& brush, BYTE rop3, bool region) {
  if (area.Empty()) return TRUE;
  RECT bounds = area.Box();
  std::optional<Region> clip = t.state->a.clip;
  // An area of more than one rectangle (a frame's ring) reaches the driver through the clip too.
  if (region || area.Rects().size() > 1) clip = clip ? Region::Combine(*clip, area, RGN_AND) : area;
  EngClip co(clip, Visible(t), bounds);
  if (co.Empty()) return TRUE;
  const bool usesPattern = raster::RopUsesPattern(rop3);
  std::unique_ptr<EngBrush> bo = usesPattern ? BrushOf(t, brush) : nullptr;
  if (usesPattern && !bo) return TRUE;  // a hollow brush paints nothing
  const ROP4 rop4 = static_cast<ROP4>(rop3) | (static_cast<ROP4>(rop3) << 8);
  return PatternBlit(t, bounds, co, bo.get(), rop4);
}

std::optional<BOOL> Pixel(Target& t, POINT at, COLORREF colour) {
  RECT pixel{at.x, at.y, at.x + 1, at.y + 1};
  EngClip co(t.state->a.clip, Visible(t), pixel);
  if (co.Empty()) return std::nullopt;
  EngBrush bo(colour, t.device->PaletteFormat(), t.device->DeviceSurface(), Realizer(t), &t.state->printerSolids);
  return PatternBlit(t, pixel, co, &bo, 0xF0F0);
}

BOOL DrawPath(Target& t, const std::vector<PathPoint>& points, bool fill, bool stroke, bool ellipse) {
  if (points.empty()) return TRUE;
  DrawState& s = *t.state;
  std::optional<PenAttrs> pen = stroke ? PenOf(s) : std::nullopt;
  std::shared_ptr<Brush> brush = fill ? SelectedBrush(s) : nullptr;
  std::unique_ptr<EngBrush> fillBrush = BrushOf(t, brush);
  if (!pen && !fillBrush) return TRUE;
  EngPath path(points, ellipse);
  const LONG reach = pen ? static_cast<LONG>(std::ceil(pen->deviceWidth * (pen->attrs.iJoin == JOIN_MITER ? 5 : 1))) + 1 : 1;
  EngClip co(s.a.clip, Visible(t), Grown(path.DeviceBounds(), reach));
  if (co.Empty()) return TRUE;
  SURFOBJ* surface = t.device->DeviceSurface();
  POINTL origin = s.a.brushOrigin;
  const FLONG fillMode = s.a.polyFillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  const bool hatched = brush && brush->log.lbStyle == BS_HATCHED;
  const std::string shape = std::string(" points=") + std::to_string(path.points_.size()) +
                            (ellipse ? " ellipse" : "") + " clip=" + co.Name();
  if (pen) {
    EngFont xform(WorldToDevice(s));
    XFORMOBJ* xo = FONTOBJ_pxoGetXform(xform.Get());
    EngBrush penBrush(pen->colour, t.device->PaletteFormat(), surface, Realizer(t), &s.printerSolids);
    const std::string width = pen->attrs.fl & LA_GEOMETRIC
                                  ? " width=" + std::to_string(std::lround(pen->attrs.elWidth.e))
                                  : std::string(" cosmetic");
    if (fillBrush) {
      const MIX mix = MixOf(s, pen->styled || hatched);
      const std::string label = "DrvStrokeAndFillPath mix=" + Hex4(mix) + " pen=" + penBrush.Describe() + width +
                                " brush=" + fillBrush->Describe() + shape;
      return CallDdiLabelled<INDEX_DrvStrokeAndFillPath>(*t.device, label.c_str(), surface, path.Get(), co.Get(), xo,
                                                         penBrush.Get(), &pen->attrs, fillBrush->Get(), &origin, mix,
                                                         fillMode);
    }
    const MIX mix = MixOf(s, pen->styled);
    const std::string label = "DrvStrokePath mix=" + Hex4(mix) + " pen=" + penBrush.Describe() + width + shape;
    return CallDdiLabelled<INDEX_DrvStrokePath>(*t.device, label.c_str(), surface, path.Get(), co.Get(), xo,
                                                penBrush.Get(), &origin, &pen->attrs, mix);
  }
  const MIX mix = MixOf(s, hatched);
  const std::string label = "DrvFillPath mix=" + Hex4(mix) + " brush=" + fillBrush->Describe() + shape;
  return CallDdiLabelled<INDEX_DrvFillPath>(*t.device, label.c_str(), surface, path.Get(), co.Get(), fillBrush->Get(),
                                            &origin, mix, fillMode);
}

BOOL DrawText(Target& t, TextRun& run) {
  DrawState& s = *t.state;
  // The ink, not the em band, decides whether the driver may draw unclipped.
  RECT bounds = run.background;
  if (run.ink.right > run.ink.left && run.ink.bottom > run.ink.top) bounds = Union(bounds, run.ink);
  if (run.opaque) bounds = Union(bounds, *run.opaque);
  for (const RECTL& r : run.extra) bounds = Union(bounds, r);
  std::optional<Region> clip = s.a.clip;
  if (run.clipRect) clip = clip ? Region::Combine(*clip, *run.clipRect, RGN_AND) : *run.clipRect;
  EngClip co(clip, Visible(t), bounds);
  if (co.Empty()) return TRUE;
  // Equal advances of a fixed-pitch face along a horizontal line are ulCharInc.
  ULONG charInc = 0;
  const bool fixedPitch = run.deviceFont ? run.fixedPitch : run.font->Units().fixedPitch;
  if (fixedPitch && run.horizontal && run.defaultPlacement && run.glyphs.size() > 1) {
    const LONG step = run.glyphs[1].ptl.x - run.glyphs[0].ptl.x;
    bool even = step > 0;
    for (std::size_t i = 1; even && i < run.glyphs.size(); ++i)
      even = run.glyphs[i].ptl.x - run.glyphs[i - 1].ptl.x == step && run.glyphs[i].ptl.y == run.glyphs[0].ptl.y;
    if (even) charInc = static_cast<ULONG>(step);
  }
  const FLONG accel = (run.horizontal ? SO_HORIZONTAL : 0) | (run.defaultPlacement ? SO_FLAG_DEFAULT_PLACEMENT : 0);
  EngText text(run.glyphs, accel, charInc, run.background, run.text.data());
  std::optional<EngTextFont> trueType;
  if (!run.deviceFont) trueType.emplace(run.font, run.logFont, DeviceDpi(t));
  EngTextFont& font = run.deviceFont ? *run.deviceFont : *trueType;
  SURFOBJ* surface = t.device->DeviceSurface();
  EngBrush fore(s.a.textColor, t.device->PaletteFormat(), surface, Realizer(t), &s.printerSolids);
  EngBrush opaqueBrush(s.a.bkColor, t.device->PaletteFormat(), surface, Realizer(t), &s.printerSolids);
  std::vector<RECTL> extra = run.extra;
  RECTL* prclExtra = nullptr;
  if (!extra.empty()) {
    extra.push_back(RECTL{0, 0, 0, 0});  // the list ends with an empty rectangle
    prclExtra = extra.data();
  }
  RECTL opaque = run.opaque.value_or(RECT{});
  POINTL origin = s.a.brushOrigin;
  const MIX mix = static_cast<MIX>(R2_COPYPEN | (R2_COPYPEN << 8));
  const std::string label = "DrvTextOut glyphs=" + std::to_string(run.glyphs.size()) + " font=" + font.Describe() +
                            " clip=" + co.Name();
  return CallDdiLabelled<INDEX_DrvTextOut>(*t.device, label.c_str(), t.device->DeviceSurface(), text.Get(), font.Get(),
                                           co.Get(), prclExtra, run.opaque ? &opaque : nullptr, fore.Get(),
                                           opaqueBrush.Get(), &origin, mix);
}

namespace {

std::unique_ptr<EngXlate> XlateOf(Target& t, const BlitSource& source) {
  const raster::Surface& s = *source.surface;
  const ULONG format = t.device->PaletteFormat();
  if (s.mono)
    return std::make_unique<EngXlate>(
        std::vector<std::uint32_t>{raster::RgbOfColorref(source.text), raster::RgbOfColorref(source.back)}, format);
  if (s.bpp <= 8) return std::make_unique<EngXlate>(s.palette, format);
  if (s.bpp == 16) {
    // 5-5-5 unless the bitmap says otherwise.
    const bool own = s.masks[0] != 0;
    const std::uint32_t masks[3] = {own ? s.masks[0] : 0x7C00u, own ? s.masks[1] : 0x03E0u, own ? s.masks[2] : 0x001Fu};
    return std::make_unique<EngXlate>(masks, format);
  }
  if (!s.IsPlain32() && s.bpp == 32) return std::make_unique<EngXlate>(s.masks, format);
  return std::make_unique<EngXlate>(format);
}

std::string BppText(const raster::Surface& s) { return std::to_string(s.bpp) + "bpp"; }

// Whether a source rectangle lies within the bitmap.
bool InsideSource(const RECT& r, const raster::Surface& s) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= s.width &&
         r.bottom <= s.height;
}

// A blit of equal sizes keeps the part of the source inside the bitmap and the matching part of
// `dst`; false when nothing is left.
bool CutToSource(RECT& dst, RECT& src, const raster::Surface& s) {
  if (dst.left > dst.right || dst.top > dst.bottom) return InsideSource(src, s);
  const LONG left = std::max<LONG>(0, -src.left), top = std::max<LONG>(0, -src.top);
  const LONG right = std::max<LONG>(0, src.right - s.width), bottom = std::max<LONG>(0, src.bottom - s.height);
  src = RECT{src.left + left, src.top + top, src.right - right, src.bottom - bottom};
  dst = RECT{dst.left + left, dst.top + top, dst.right - right, dst.bottom - bottom};
  return src.right > src.left && src.bottom > src.top;
}

BOOL Refused() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

BOOL Blit(Target& t, const RECT& dstIn, const BlitSource& source, const RECT& srcIn, DWORD rop) {
  const BYTE code = static_cast<BYTE>((rop >> 16) & 0xFF);
  DrawState& s = *t.state;
  RECT dst = dstIn, src = srcIn;
  if (dst.right - dst.left == src.right - src.left && dst.bottom - dst.top == src.bottom - src.top) {
    if (!CutToSource(dst, src, *source.surface)) return TRUE;
  } else if (!InsideSource(src, *source.surface)) {
    return Refused();
  }
  RECTL target = dst;
  RECTL from = src;
  EngClip co(s.a.clip, Visible(t), Ordered(dst));
  if (co.Empty()) return TRUE;
  EngSurface so(*source.surface);
  auto xlate = XlateOf(t, source);
  const bool usesPattern = raster::RopUsesPattern(code);
  std::unique_ptr<EngBrush> bo = usesPattern ? BrushOf(t, SelectedBrush(s)) : nullptr;
  POINTL origin = s.a.brushOrigin;
  const ROP4 rop4 = static_cast<ROP4>(code) | (static_cast<ROP4>(code) << 8);
  const LONG dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  const LONG sw = src.right - src.left, sh = src.bottom - src.top;
  SURFOBJ* surface = t.device->DeviceSurface();
  if (dw == sw && dh == sh) {
    POINTL at{src.left, src.top};
    const std::string label = "DrvBitBlt rop=" + Hex4(rop4) + " rect=" + RectText(dst) + " source=" +
                              BppText(*source.surface) + " clip=" + co.Name();
    return CallDdiLabelled<INDEX_DrvBitBlt>(*t.device, label.c_str(), surface, so.Get(), static_cast<SURFOBJ*>(nullptr),
                                            co.Get(), xlate->Get(), &target, &at, static_cast<POINTL*>(nullptr),
                                            bo ? bo->Get() : nullptr, &origin, rop4);
  }
  const ULONG mode = static_cast<ULONG>(s.a.stretchMode);
  POINTL halftoneOrigin{0, 0};
  const std::string sizes = " rect=" + RectText(dst) + " from=" + RectText(src) + " source=" +
                            BppText(*source.surface) + " mode=" + std::to_string(mode) + " clip=" + co.Name();
  if (code == 0xCC) {
    const std::string label = "DrvStretchBlt" + sizes;
    return CallDdiLabelled<INDEX_DrvStretchBlt>(*t.device, label.c_str(), surface, so.Get(),
                                                static_cast<SURFOBJ*>(nullptr), co.Get(), xlate->Get(),
                                                static_cast<COLORADJUSTMENT*>(nullptr), &halftoneOrigin, &target,
                                                &from, static_cast<POINTL*>(nullptr), mode);
  }
  const std::string label = "DrvStretchBltROP rop=" + Hex4(rop4) + sizes;
  return CallDdiLabelled<INDEX_DrvStretchBltROP>(*t.device, label.c_str(), surface, so.Get(),
                                                 static_cast<SURFOBJ*>(nullptr), co.Get(), xlate->Get(),
                                                 static_cast<COLORADJUSTMENT*>(nullptr), &halftoneOrigin, &target,
                                                 &from, static_cast<POINTL*>(nullptr), mode,
                                                 bo ? bo->Get() : nullptr, rop4);
}

BOOL MaskBlit(Target& t, const RECT& dst, const BlitSource* source, const RECT& src, const raster::Surface& mask,
              POINT maskAt, DWORD rop) {
  const BYTE fore = static_cast<BYTE>((rop >> 16) & 0xFF), back = static_cast<BYTE>((rop >> 24) & 0xFF);
  const LONG w = dst.right - dst.left, h = dst.bottom - dst.top;
  if (w <= 0 || h <= 0) return TRUE;
  if ((source && !InsideSource(src, *source->surface)) ||
      !InsideSource(RECT{maskAt.x, maskAt.y, maskAt.x + w, maskAt.y + h}, mask))
    return Refused();
  DrawState& s = *t.state;
  EngClip co(s.a.clip, Visible(t), dst);
  if (co.Empty()) return TRUE;
  std::optional<EngSurface> so;
  std::unique_ptr<EngXlate> xlate;
  if (source) {
    so.emplace(*source->surface);
    xlate = XlateOf(t, *source);
  }
  EngSurface mo(mask);
  const bool usesPattern = raster::RopUsesPattern(fore) || raster::RopUsesPattern(back);
  std::unique_ptr<EngBrush> bo = usesPattern ? BrushOf(t, SelectedBrush(s)) : nullptr;
  // The mask's 1 bits take the foreground code (the low byte), its 0 bits the background one.
  const ROP4 rop4 = static_cast<ROP4>(fore) | (static_cast<ROP4>(back) << 8);
  RECTL target = dst;
  POINTL at{src.left, src.top}, maskPoint{maskAt.x, maskAt.y}, origin = s.a.brushOrigin;
  const std::string label = "DrvBitBlt rop=" + Hex4(rop4) + " rect=" + RectText(dst) +
                            (source ? " source=" + BppText(*source->surface) : std::string()) +
                            " mask=1bpp clip=" + co.Name();
  return CallDdiLabelled<INDEX_DrvBitBlt>(*t.device, label.c_str(), t.device->DeviceSurface(), so ? so->Get() : nullptr,
                                          mo.Get(), co.Get(), xlate ? xlate->Get() : nullptr, &target,
                                          source ? &at : nullptr, &maskPoint, bo ? bo->Get() : nullptr, &origin, rop4);
}

BOOL TransparentBlit(Target& t, const RECT& dst, const BlitSource& source, const RECT& src, COLORREF key) {
  if (!InsideSource(src, *source.surface)) return Refused();
  RECTL target = dst, from = src;
  EngClip co(t.state->a.clip, Visible(t), Ordered(dst));
  if (co.Empty()) return TRUE;
  EngSurface so(*source.surface);
  auto xlate = XlateOf(t, source);
  // The key in the source's own format: 0x00RRGGBB for true-colour sources, else the nearest index.
  const ULONG colour = source.surface->bpp <= 8 ? source.surface->NearestIndex(raster::RgbOfColorref(key & 0xFFFFFF))
                                                : raster::RgbOfColorref(key & 0xFFFFFF);
  char keyText[16];
  std::snprintf(keyText, sizeof keyText, "0x%08X", static_cast<unsigned>(colour));
  const std::string label = "DrvTransparentBlt rect=" + RectText(dst) + " from=" + RectText(src) + " key=" + keyText +
                            " clip=" + co.Name();
  return HookedOrEngine<INDEX_DrvTransparentBlt>(t, label, &EngTransparentBlt, t.device->DeviceSurface(), so.Get(),
                                                 co.Get(), xlate->Get(), &target, &from, colour, ULONG{0});
}

BOOL AlphaBlit(Target& t, const RECT& dst, const BlitSource& source, const RECT& src, BLENDFUNCTION blend) {
  if (!InsideSource(src, *source.surface)) return Refused();
  RECTL target = dst, from = src;
  EngClip co(t.state->a.clip, Visible(t), Ordered(dst));
  if (co.Empty()) return TRUE;
  EngSurface so(*source.surface);
  auto xlate = XlateOf(t, source);
  BLENDOBJ bo{blend};
  const std::string label = "DrvAlphaBlend rect=" + RectText(dst) + " from=" + RectText(src) +
                            " alpha=" + std::to_string(blend.SourceConstantAlpha) +
                            ((blend.AlphaFormat & AC_SRC_ALPHA) ? " per-pixel" : "") + " clip=" + co.Name();
  return HookedOrEngine<INDEX_DrvAlphaBlend>(t, label, &EngAlphaBlend, t.device->DeviceSurface(), so.Get(), co.Get(),
                                             xlate->Get(), &target, &from, &bo);
}

BOOL Gradient(Target& t, std::vector<TRIVERTEX> vertices, const void* mesh, ULONG meshCount, ULONG mode) {
  if (vertices.empty()) return TRUE;
  RECT extents{vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y};
  for (const TRIVERTEX& v : vertices) extents = Union(extents, RECT{v.x, v.y, v.x, v.y});
  RECTL box = extents;
  EngClip co(t.state->a.clip, Visible(t), extents);
  if (co.Empty()) return TRUE;
  EngXlate xlate(t.device->PaletteFormat());
  POINTL dither{0, 0};
  const std::string label = "DrvGradientFill rect=" + RectText(extents) + " vertices=" +
                            std::to_string(vertices.size()) + " mode=" + std::to_string(mode) + " clip=" + co.Name();
  return HookedOrEngine<INDEX_DrvGradientFill>(t, label, &EngGradientFill, t.device->DeviceSurface(), co.Get(),
                                               xlate.Get(), vertices.data(), static_cast<ULONG>(vertices.size()),
                                               const_cast<void*>(mesh), meshCount, &box, &dither, mode);
}

BOOL CopyToBitmap(Target& t, raster::Surface& bitmap, const RECT& dstIn, POINT src) {
  // Only the printable area is read: the rest of the rectangle stays as it was.
  const RECT visible = Visible(t);
  RECT dst = dstIn;
  const LONG left = std::max<LONG>(0, visible.left - src.x), top = std::max<LONG>(0, visible.top - src.y);
  const LONG right = std::max<LONG>(0, src.x + (dst.right - dst.left) - visible.right);
  const LONG bottom = std::max<LONG>(0, src.y + (dst.bottom - dst.top) - visible.bottom);
  dst = RECT{dst.left + left, dst.top + top, dst.right - right, dst.bottom - bottom};
  if (dst.right <= dst.left || dst.bottom <= dst.top) return TRUE;
  RECTL target = dst;
  POINTL from{src.x + left, src.y + top};
  EngSurface so(bitmap);
  EngClip co(std::nullopt, RECT{0, 0, bitmap.width, bitmap.height}, dst);
  if (co.Empty()) return TRUE;
  EngXlate xlate(t.device->PaletteFormat());
  const std::string label = "DrvCopyBits rect=" + RectText(dst) + " clip=" + co.Name();
  return CallDdiLabelled<INDEX_DrvCopyBits>(*t.device, label.c_str(), so.Get(), t.device->DeviceSurface(), co.Get(),
                                            xlate.Get(), &target, &from);
}

}  // namespace qv::gdi::printer
