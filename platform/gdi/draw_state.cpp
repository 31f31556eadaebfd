/*
 * Keeps the drawing state behind a DC: the selected objects, the mapping from logical to device
 * coordinates, the clip area, path points and the colours a brush resolves to. NewDrawState fills
 * in stock objects and a surface, SelectDrawObject swaps objects later, and the conversion methods
 * read whatever is current. Selection keeps the use count of each object it holds, while a bitmap
 * also records the one state that owns it. Selecting and destroying both take DrawMutex, because
 * they change that owner pointer. Colours pass through DeviceColour, so a monochrome surface
 * receives only black or white.
 */
#include "platform/gdi/draw_state.h"

#include <cmath>

#include "platform/base/win_errors.h"

namespace qv::gdi {
namespace {

// The 8 x 8 hatches, one byte a row, high bit leftmost.
constexpr std::uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// Stock objects are never counted, and a null object is accepted, so an empty Selection needs no
// special case.
void Hold(const std::shared_ptr<DrawObject>& object, int delta) {
  if (object && !object->stock) object->selections += delta;
}

}  // namespace

// Styles above 5 use the last hatch, so the index can't run past the table.
const std::uint8_t* HatchRows(ULONG_PTR style) { return kHatches[std::min<ULONG_PTR>(style, 5)]; }

Selection::Selection(HGDIOBJ handle, std::shared_ptr<DrawObject> object) : handle_(handle), object_(std::move(object)) {
  Hold(object_, 1);
}
Selection::Selection(const Selection& other) : handle_(other.handle_), object_(other.object_) { Hold(object_, 1); }
Selection& Selection::operator=(const Selection& other) {
  if (this != &other) {
    // The new object is counted before the old one is released. If both are the same object with a
    // count of 2, it goes 3, then 2, and never dips below its real use.
    Hold(other.object_, 1);
    Hold(object_, -1);
    handle_ = other.handle_;
    object_ = other.object_;
  }
  return *this;
}
Selection::~Selection() { Hold(object_, -1); }

std::recursive_mutex& DrawMutex() {
  // Allocated once and never freed, so states destroyed during program exit can still lock it. It
  // is recursive, so a thread already holding it may call in here again.
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}

// Built on the first call; every screen state then shares this one surface and sees what the
// others draw.
std::shared_ptr<raster::Surface> DesktopSurface() {
  static std::shared_ptr<raster::Surface> desktop = [] {
    std::shared_ptr<raster::Surface> s = raster::Surface::Make(1024, 768, 32);
    std::vector<std::uint32_t> row(1024, 0x3A6EA5);  // the desktop colour
    for (int y = 0; y < 768; ++y) s->SetRow(0, y, 1024, row.data());
    return s;
  }();
  return desktop;
}

// With neither flag set the surface stays null, which is why DeviceColour tests it before use.
std::shared_ptr<DrawState> NewDrawState(bool memory, bool screen) {
  auto state = std::make_shared<DrawState>();
  state->memory = memory;
  state->a.brush = Selection(GetStockObject(WHITE_BRUSH), DrawObjectOf(GetStockObject(WHITE_BRUSH)));
  state->a.pen = Selection(GetStockObject(BLACK_PEN), DrawObjectOf(GetStockObject(BLACK_PEN)));
  state->a.palette = Selection(GetStockObject(DEFAULT_PALETTE), DrawObjectOf(GetStockObject(DEFAULT_PALETTE)));
  if (memory) {
    auto stock = DrawObjectAs<Bitmap>(StockBitmap());
    state->a.bitmap = Selection(StockBitmap(), stock);
    state->surface = stock->surface;
  } else if (screen) {
    state->surface = DesktopSurface();
  }
  return state;
}

DrawState::~DrawState() {
  // The bitmap may outlive this state. A stale owner pointer would make SelectDrawObject refuse it
  // with ERROR_BUSY in every other DC.
  std::lock_guard lock(DrawMutex());
  if (auto bitmap = std::dynamic_pointer_cast<Bitmap>(a.bitmap.object()); bitmap && bitmap->owner == this)
    bitmap->owner = nullptr;
}

void DrawState::ToDeviceExact(double x, double y, double& dx, double& dy) const {
  const XFORM& w = a.world;
  double wx = x * w.eM11 + y * w.eM21 + w.eDx;
  double wy = x * w.eM12 + y * w.eM22 + w.eDy;
  // World transform first, then window to viewport. With an identity transform, x = 10, window
  // extent 100, viewport extent 200 and viewport origin 5, dx is 10 * 200 / 100 + 5 = 25.
  dx = (wx - a.windowOrigin.x) * a.viewportExtent.cx / a.windowExtent.cx + a.viewportOrigin.x;
  dy = (wy - a.windowOrigin.y) * a.viewportExtent.cy / a.windowExtent.cy + a.viewportOrigin.y;
}

POINT DrawState::ToDevice(double x, double y) const {
  double dx, dy;
  ToDeviceExact(x, y, dx, dy);
  // Halves round upwards on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
  return POINT{static_cast<LONG>(std::floor(dx + 0.5)), static_cast<LONG>(std::floor(dy + 0.5))};
}

void PathState::MoveTo(double px, double py) {
  x.push_back(px);
  y.push_back(py);
  types.push_back(PT_MOVETO);
  figureOpen = true;
}

void PathState::LineTo(double px, double py) {
  // After Close, a new figure starts at the last stored point; in an empty path it starts at the
  // target itself.
  if (!figureOpen) MoveTo(x.empty() ? px : x.back(), y.empty() ? py : y.back());
  x.push_back(px);
  y.push_back(py);
  types.push_back(PT_LINETO);
}

void PathState::BezierTo(const double* px, const double* py) {
  // px and py hold three points, two controls and the end; an empty path starts at the first
  // control point.
  if (!figureOpen) MoveTo(x.empty() ? px[0] : x.back(), y.empty() ? py[0] : y.back());
  for (int i = 0; i < 3; ++i) {
    x.push_back(px[i]);
    y.push_back(py[i]);
    types.push_back(PT_BEZIERTO);
  }
}

void PathState::Close() {
  // The close flag is added to the last point's type, so no point is stored. A figure of only a
  // move is left unmarked.
  if (figureOpen && !types.empty() && types.back() != PT_MOVETO) types.back() |= PT_CLOSEFIGURE;
  figureOpen = false;
}

RECT DrawState::ToDevice(const RECT& r) const {
  POINT p = ToDevice(r.left, r.top), q = ToDevice(r.right, r.bottom);
  // Negative extents can swap the corners, so they are sorted to keep left <= right and top <=
  // bottom.
  return RECT{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

// Undoes ToDeviceExact in reverse order; a zero viewport extent or a world transform without an
// inverse gives no answer.
std::optional<POINT> DrawState::ToLogical(POINT device) const {
  const XFORM& w = a.world;
  if (a.viewportExtent.cx == 0 || a.viewportExtent.cy == 0) return std::nullopt;
  double wx = (device.x - a.viewportOrigin.x) * static_cast<double>(a.windowExtent.cx) / a.viewportExtent.cx + a.windowOrigin.x;
  double wy = (device.y - a.viewportOrigin.y) * static_cast<double>(a.windowExtent.cy) / a.viewportExtent.cy + a.windowOrigin.y;
  double det = static_cast<double>(w.eM11) * w.eM22 - static_cast<double>(w.eM12) * w.eM21;
  if (det == 0) return std::nullopt;
  double x = wx - w.eDx, y = wy - w.eDy;
  double lx = (x * w.eM22 - y * w.eM21) / det;
  double ly = (y * w.eM11 - x * w.eM12) / det;
  return POINT{static_cast<LONG>(std::floor(lx + 0.5)), static_cast<LONG>(std::floor(ly + 0.5))};
}

// Null means unclipped and leaves storage untouched; otherwise the result points into storage,
// which must outlive its use.
const raster::ClipRects* DrawState::Clip(raster::ClipRects& storage) const {
  if (!a.clip && !visible) return nullptr;
  Region area;
  if (a.clip) {
    area = *a.clip;
    // The clip region is relative to the DC origin, so it is moved before being intersected with
    // the visible region.
    area.Offset(origin.x, origin.y);
    if (visible) area = Region::Combine(area, *visible, RGN_AND);
  } else {
    area = *visible;
  }
  storage = area.Rects();
  return &storage;
}

std::uint32_t DrawState::DeviceColour(COLORREF c) const {
  std::uint32_t rgb = raster::RgbOfColorref(c & 0xFFFFFF);
  if (surface && surface->mono) {
    // Weighted brightness, split at 128: pure green gives 150 and becomes white, pure red gives 76
    // and becomes black.
    unsigned luma = (((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11) / 100;
    return luma >= 128 ? 0xFFFFFF : 0;
  }
  return rgb;
}

raster::ColourRules DrawState::Rules(const DrawState* source) const {
  raster::ColourRules rules;
  rules.text = DeviceColour(a.textColor);
  rules.background = DeviceColour(a.bkColor);
  // Unlike the other two, this colour is not reduced to black or white for a monochrome surface.
  rules.sourceBackground = raster::RgbOfColorref((source ? source->a.bkColor : a.bkColor) & 0xFFFFFF);
  return rules;
}

std::optional<raster::Pattern> DrawState::PatternOf(const Brush& brush) const {
  raster::Pattern p;
  p.originX = a.brushOrigin.x + origin.x;
  p.originY = a.brushOrigin.y + origin.y;
  switch (brush.log.lbStyle) {
    case BS_NULL: return std::nullopt;
    case BS_SOLID:
      p.pixels = {DeviceColour(brush.dcBrush ? a.dcBrushColor : brush.log.lbColor)};
      return p;
    case BS_HATCHED: {
      p.width = p.height = 8;
      p.pixels.assign(64, DeviceColour(a.bkColor));
      // Only transparent mode fills the mask, with 1 on hatch lines and 0 between them; an opaque
      // hatch leaves it empty.
      if (a.bkMode == TRANSPARENT) p.mask.assign(64, 0);
      const std::uint32_t ink = DeviceColour(brush.log.lbColor);
      const std::uint8_t* rows = HatchRows(brush.log.lbHatch);
      // The high bit is the leftmost pixel: 0x40 in row 1 of HS_FDIAGONAL sets x = 1.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          if ((rows[y] >> (7 - x)) & 1) {
            p.pixels[static_cast<std::size_t>(y * 8 + x)] = ink;
            if (!p.mask.empty()) p.mask[static_cast<std::size_t>(y * 8 + x)] = 1;
          }
      return p;
    }
    default: {
      if (!brush.pattern) return std::nullopt;
      const raster::Surface& s = *brush.pattern;
      p.width = s.width;
      p.height = s.height;
      p.pixels.resize(static_cast<std::size_t>(s.width) * s.height);
      raster::ColourRules rules = Rules(nullptr);
      for (int y = 0; y < s.height; ++y) {
        std::uint32_t* row = p.pixels.data() + static_cast<std::size_t>(y) * s.width;
        s.GetRow(0, y, s.width, row);
        // In a monochrome pattern, zero pixels take the text colour and others the background
        // colour. A coloured pattern is reduced only when the target is monochrome.
        for (int x = 0; x < s.width; ++x) {
          if (s.mono) row[x] = row[x] ? rules.background : rules.text;
          else if (surface && surface->mono) row[x] = DeviceColour(raster::ColorrefOfRgb(row[x]));
        }
      }
      return p;
    }
  }
}

std::optional<raster::Pattern> DrawState::BrushPattern() const {
  auto brush = std::dynamic_pointer_cast<Brush>(a.brush.object());
  if (!brush) return std::nullopt;
  return PatternOf(*brush);
}

HGDIOBJ CurrentObject(const DrawState& state, UINT type) {
  switch (type) {
    case OBJ_BITMAP: return state.a.bitmap.handle();
    case OBJ_BRUSH: return state.a.brush.handle();
    case OBJ_PEN: return state.a.pen.handle();
    default: return nullptr;
  }
}

HGDIOBJ SelectDrawObject(DrawState& state, HGDIOBJ h) {
  std::lock_guard lock(DrawMutex());
  auto object = DrawObjectOf(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (object->kind) {
    case HandleKind::kBrush: {
      HGDIOBJ previous = state.a.brush.handle();
      state.a.brush = Selection(h, object);
      return previous;
    }
    case HandleKind::kPen: {
      HGDIOBJ previous = state.a.pen.handle();
      state.a.pen = Selection(h, object);
      return previous;
    }
    case HandleKind::kRegion: {
      Region r = std::static_pointer_cast<RegionObject>(object)->region;
      // The state keeps a copy, so later changes to the region object don't reach it. The answer
      // is the region's kind, not a previous handle.
      state.a.clip = r;
      return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(r.Kind()));
    }
    case HandleKind::kBitmap: {
      auto bitmap = std::static_pointer_cast<Bitmap>(object);
      if (!state.memory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // Reselecting a bitmap into its own state is allowed; the stock bitmap has no owner, so many
      // states can hold it.
      if (!bitmap->stock && bitmap->owner && bitmap->owner != &state) {
        SetLastError(ERROR_BUSY);
        return nullptr;
      }
      HGDIOBJ previous = state.a.bitmap.handle();
      // The old owner is cleared before the new one is set. When both are the same bitmap, the
      // reverse order would leave it without an owner.
      if (auto old = std::dynamic_pointer_cast<Bitmap>(state.a.bitmap.object()); old && old->owner == &state)
        old->owner = nullptr;
      if (!bitmap->stock) bitmap->owner = &state;
      state.a.bitmap = Selection(h, bitmap);
      state.surface = bitmap->surface;
      // A new bitmap clears the clip region as Windows does.
      state.a.clip.reset();
      return previous;
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
}

}  // namespace qv::gdi
