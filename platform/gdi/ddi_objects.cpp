/*
 * Wraps the engine's surfaces, clips, paths, colour translations, brushes, text and fonts in the
 * DDI structures a printer driver reads, and answers the calls the driver makes back about them.
 * Each wrapper except the surface enlists the address of its embedded structure, and a service
 * handed that bare address looks up the owner; an unknown address gets 0, FALSE, null or the
 * colour unchanged. Clip, path and string enumerations keep their position in the wrapper, so a
 * start call rewinds it, each enumeration call moves it on, and two readers of one object would
 * disturb each other. Most pointers handed out lead into memory the wrapper owns and die with it.
 */
#include "platform/gdi/ddi_objects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "platform/base/utf.h"
#include "platform/gdi/device_face.h"
#include "platform/gdi/draw_state.h"
#include "platform/gdi/glyph_cache.h"

namespace qv::gdi {
namespace {

// The objects the services know: each DDI structure's address leads to its owner while it lives.
std::mutex g_liveMutex;
// The map is allocated once and not destroyed, so a wrapper that dies during program exit can
// still delist itself. It has no lock of its own: callers hold g_liveMutex.
std::unordered_map<const void*, void*>& Live() {
  static auto* live = new std::unordered_map<const void*, void*>;
  return *live;
}
// Assignment replaces an entry already there, so a reused address leads to its new owner. The
// owner's type is lost here, and Find has to name the same one.
void Enlist(const void* object, void* owner) {
  std::lock_guard lock(g_liveMutex);
  Live()[object] = owner;
}
void Delist(const void* object) {
  std::lock_guard lock(g_liveMutex);
  Live().erase(object);
}
// The cast is unchecked: Owner must be the class that enlisted this kind of structure. The lock
// covers the lookup alone, so the object has to stay alive while the caller uses the result.
template <class Owner>
Owner* Find(const void* object) {
  if (!object) return nullptr;
  std::lock_guard lock(g_liveMutex);
  auto it = Live().find(object);
  return it == Live().end() ? nullptr : static_cast<Owner*>(it->second);
}

// FIX counts sixteenths of a pixel: 2.5 becomes 40. The clamp to 2^27 - 1 keeps the product within
// 32 bits (134217727 * 16 = 2147483632).
FIX ToFix(double v) { return static_cast<FIX>(std::lround(std::clamp(v, -134217727.0, 134217727.0) * 16)); }

ULONG FormatOfBpp(int bpp) {
  switch (bpp) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    default: return BMF_32BPP;
  }
}

// Its own inverse, so it serves both directions: 0x112233 becomes 0x332211. The top byte is
// dropped.
ULONG SwapRedBlue(ULONG c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Shared edges count as inside, so a call whose bounds equal the clip rectangle still needs no
// clipping.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

// A COLORREF has red in its low byte, which is PAL_RGB's order; other formats get red and blue
// exchanged. Pure red, 0x0000FF, stays so for PAL_RGB and becomes 0xFF0000 for PAL_BGR.
ULONG PaletteColour(COLORREF colour, ULONG paletteFormat) {
  const ULONG c = colour & 0xFFFFFF;
  return paletteFormat == PAL_RGB ? c : SwapRedBlue(c);
}

// ---- surfaces ----------------------------------------------------------------------------------

EngSurface::EngSurface(const raster::Surface& s) {
  so_.sizlBitmap = SIZEL{s.width, s.height};
  so_.cjBits = static_cast<ULONG>(s.bits.size());
  // The pixels are shared, not copied: `s` and its bits must outlive this object. The const is
  // cast away because SURFOBJ holds plain pointers.
  auto* bits = const_cast<std::uint8_t*>(s.bits.data());
  so_.pvBits = bits;
  // pvScan0 is the top row of the picture, wherever it lies in memory. A bottom-up surface of 100
  // rows with stride 40 starts at bits + 3960 and steps by -40.
  so_.pvScan0 = s.topDown ? bits : bits + static_cast<std::size_t>(s.height - 1) * s.stride;
  so_.lDelta = s.topDown ? static_cast<LONG>(s.stride) : -static_cast<LONG>(s.stride);
  so_.iBitmapFormat = FormatOfBpp(s.bpp);
  so_.iType = STYPE_BITMAP;
  so_.fjBitmap = s.topDown ? BMF_TOPDOWN : 0;
}

// ---- clipping ----------------------------------------------------------------------------------

EngClip::EngClip(const std::optional<Region>& clip, const RECT& visible, const RECT& bounds) {
  // area_ is the whole permitted region, while `reached` is the part this call can touch. Both are
  // needed because a driver may enumerate either one.
  area_ = clip ? Region::Combine(*clip, Region(visible), RGN_AND) : Region(visible);
  const Region reached = Region::Combine(area_, Region(bounds), RGN_AND);
  empty_ = reached.Empty();
  bounds_ = bounds;
  co_.iMode = TC_RECTANGLES;
  if (area_.Rects().size() == 1) {
    const RECT only = area_.Rects().front();
    // With a clip of (0,0)-(100,100), bounds of (10,10)-(20,20) lie inside and give DC_TRIVIAL
    // with the call's own bounds; bounds of (90,90)-(110,110) stick out and give DC_RECT with the
    // clip's rectangle.
    if (Inside(bounds, only)) {
      co_.iDComplexity = DC_TRIVIAL;
      co_.rclBounds = bounds;
    } else {
      co_.iDComplexity = DC_RECT;
      co_.rclBounds = only;
    }
    co_.iFComplexity = FC_RECT;
  } else {
    // A region with no rectangles at all also lands here: DC_COMPLEX, FC_RECT4 and empty bounds.
    co_.iDComplexity = DC_COMPLEX;
    co_.iFComplexity = area_.Rects().size() <= 4 ? FC_RECT4 : FC_COMPLEX;
    co_.rclBounds = reached.Empty() ? RECT{0, 0, 0, 0} : reached.Box();  // what the call may touch
  }
  // Filled here so that CLIPOBJ_bEnum and CLIPOBJ_ppoGetPath have rectangles even if the driver
  // skips CLIPOBJ_cEnumStart. A trivial clip lists just the call's bounds, and the start call
  // leaves that list alone.
  order_ = area_.Rects();
  if (co_.iDComplexity == DC_TRIVIAL) order_.assign(1, co_.rclBounds);
  Enlist(&co_, this);
}

// The entry must go before the memory does, or a later object at the same address could be taken
// for this one.
EngClip::~EngClip() { Delist(&co_); }

const char* EngClip::Name() const {
  switch (co_.iDComplexity) {
    case DC_TRIVIAL: return "DC_TRIVIAL";
    case DC_RECT: return "DC_RECT";
    default: return "DC_COMPLEX";
  }
}

}  // namespace qv::gdi

using qv::gdi::EngBrush;
using qv::gdi::EngClip;
using qv::gdi::EngPath;
using qv::gdi::EngText;
using qv::gdi::EngTextFont;
using qv::gdi::EngXlate;

// Rebuilds the rectangle list in the order asked for and rewinds it. The answer is the number of
// rectangles, 0 for an unknown clip; the kind of enumeration asked for is ignored.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG, ULONG iDirection, ULONG cLimit) {
  auto* clip = qv::gdi::Find<EngClip>(pco);
  if (!clip) return 0;
  // A direction matching neither test, such as CD_ANY, is served as right and down.
  const bool left = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
  const bool up = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
  if (clip->co_.iDComplexity != DC_TRIVIAL) {
    // bAll: the whole region; else only its parts within what the call touches.
    clip->order_ = bAll ? clip->area_.Rects()
                        : qv::gdi::Region::Combine(clip->area_, qv::gdi::Region(clip->bounds_), RGN_AND).Rects();
    // Rows come first, then the position within a row. For corners (left, top) of (0,0), (50,0)
    // and (0,10), CD_LEFTUP gives (0,10), (50,0), (0,0).
    std::stable_sort(clip->order_.begin(), clip->order_.end(), [&](const RECTL& a, const RECTL& b) {
      if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
      return left ? a.left > b.left : a.left < b.left;
    });
  }
  // The rewind comes before the limit test, so the list can be enumerated even after the answer
  // 0xFFFFFFFF. With 12 rectangles, a limit of 10 gives that answer; a limit of 0 means no limit
  // and gives 12.
  clip->next_ = 0;
  // More rectangles than the caller's limit: it is told only that there are many.
  if (cLimit != 0 && clip->order_.size() > cLimit) return 0xFFFFFFFF;
  return static_cast<ULONG>(clip->order_.size());
}

// Copies the next rectangles that fit the buffer. TRUE means more remain, so the last batch
// arrives together with FALSE and the caller must still use its `c` rectangles.
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  auto* clip = qv::gdi::Find<EngClip>(pco);
  if (!clip || !pul || cj < sizeof(ENUMRECTS)) return FALSE;
  auto* out = reinterpret_cast<ENUMRECTS*>(pul);
  // With a 4-byte count and 16-byte rectangles, 84 bytes hold 5. Twelve rectangles then come as 5
  // (TRUE), 5 (TRUE) and 2 (FALSE).
  const std::size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  // The min keeps the unsigned subtraction from wrapping below zero.
  const std::size_t left = clip->order_.size() - std::min(clip->next_, clip->order_.size());
  const std::size_t n = std::min(room, left);
  out->c = static_cast<ULONG>(n);
  for (std::size_t i = 0; i < n; ++i) out->arcl[i] = clip->order_[clip->next_ + i];
  clip->next_ += n;
  return clip->next_ < clip->order_.size() ? TRUE : FALSE;
}

// Turns the current rectangle list, or the whole area when that list is empty, into a path with
// one closed figure per rectangle. The caller owns the result and frees it with EngDeletePath.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  auto* clip = qv::gdi::Find<EngClip>(pco);
  if (!clip) return nullptr;
  std::vector<qv::gdi::PathPoint> points;
  for (const RECT& r : clip->order_.empty() ? clip->area_.Rects() : clip->order_) {
    points.push_back({double(r.left), double(r.top), PT_MOVETO});
    points.push_back({double(r.right), double(r.top), PT_LINETO});
    points.push_back({double(r.right), double(r.bottom), PT_LINETO});
    points.push_back({double(r.left), double(r.bottom), PT_LINETO | PT_CLOSEFIGURE});
  }
  auto* path = new EngPath(points, false);
  // Marks a heap path that EngDeletePath may free.
  path->owned_ = true;
  return path->Get();
}

// Paths without the mark are left alone: a glyph outline from FONTOBJ_cGetGlyphs, for instance,
// belongs to its font, and deleting it here would free it twice.
void EngDeletePath(PATHOBJ* ppo) {
  auto* path = qv::gdi::Find<EngPath>(ppo);
  if (path && path->owned_) delete path;
}

namespace qv::gdi {

// ---- paths -------------------------------------------------------------------------------------

EngPath::EngPath(const std::vector<PathPoint>& points, bool ellipse) {
  bool beziers = false;
  ULONG curves = 0;
  std::size_t i = 0;
  while (i < points.size()) {
    // One figure: a move-to and what follows up to the next move-to.
    const std::size_t firstRecord = records_.size();
    points_.push_back(POINTFIX{ToFix(points[i].x), ToFix(points[i].y)});
    records_.push_back(Record{PD_BEGINSUBPATH, points_.size() - 1, 1});
    bool closed = (points[i].type & PT_CLOSEFIGURE) != 0;
    ++i;
    while (i < points.size() && (points[i].type & ~PT_CLOSEFIGURE) != PT_MOVETO) {
      const bool curve = (points[i].type & ~PT_CLOSEFIGURE) == PT_BEZIERTO;
      const std::size_t take = curve ? std::min<std::size_t>(3, points.size() - i) : 1;
      if (curve && take < 3) break;
      Record& last = records_.back();
      const bool lastIsCurve = (last.flags & PD_BEZIERS) != 0;
      // A record that holds just the start point takes the type of the first segment, so the start
      // point and that segment share one record.
      const bool onlyStart = records_.size() - 1 == firstRecord && last.count == 1;
      if (onlyStart) {
        if (curve) last.flags |= PD_BEZIERS;
      } else if (curve != lastIsCurve) {
        records_.push_back(Record{curve ? PD_BEZIERS : FLONG{0}, points_.size(), 0});
      }
      for (std::size_t k = 0; k < take; ++k) {
        points_.push_back(POINTFIX{ToFix(points[i + k].x), ToFix(points[i + k].y)});
        closed = closed || (points[i + k].type & PT_CLOSEFIGURE) != 0;
      }
      // Fetched again through back(), because the push_back above may have moved the records and
      // left `last` dangling.
      records_.back().count += take;
      beziers = beziers || curve;
      // Counts segments, not points: a line adds one and so does a Bezier with its three points.
      ++curves;
      i += take;
    }
    records_.back().flags |= PD_ENDSUBPATH | (closed ? PD_CLOSEFIGURE : 0);
  }
  po_.fl = (beziers ? PO_BEZIERS : 0) | (ellipse ? PO_ELLIPSE : 0);
  po_.cCurves = curves;
  if (!points_.empty()) {
    bounds_ = RECTFX{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
    // Bezier control points are included, so the box can be larger than the curve itself.
    for (const POINTFIX& p : points_) {
      bounds_.xLeft = std::min(bounds_.xLeft, p.x);
      bounds_.yTop = std::min(bounds_.yTop, p.y);
      bounds_.xRight = std::max(bounds_.xRight, p.x);
      bounds_.yBottom = std::max(bounds_.yBottom, p.y);
    }
  }
  Enlist(&po_, this);
}

EngPath::~EngPath() { Delist(&po_); }

// Converts sixteenths to whole pixels, rounding outwards and adding one on the right and bottom.
// Edges at 40 and 72 (2.5 and 4.5 pixels) become 2 and 6.
RECT EngPath::DeviceBounds() const {
  if (points_.empty()) return RECT{0, 0, 0, 0};
  return RECT{bounds_.xLeft >> 4, bounds_.yTop >> 4, (bounds_.xRight + 15) / 16 + 1, (bounds_.yBottom + 15) / 16 + 1};
}

}  // namespace qv::gdi

// A path read to its end stays there until this call, so a driver reading it a second time must
// rewind first.
void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (auto* path = qv::gdi::Find<EngPath>(ppo)) path->next_ = 0;
}

// Hands out one record per call, pointing into the path's own points. As with clips, FALSE comes
// with the last record, which still has to be drawn; a count of 0 marks an empty or finished path.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  auto* path = qv::gdi::Find<EngPath>(ppo);
  if (!path || !ppd) return FALSE;
  if (path->next_ >= path->records_.size()) {
    *ppd = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  const EngPath::Record& r = path->records_[path->next_++];
  *ppd = PATHDATA{r.flags, static_cast<ULONG>(r.count), path->points_.data() + r.first};
  return path->next_ < path->records_.size() ? TRUE : FALSE;
}

void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
  auto* path = qv::gdi::Find<EngPath>(ppo);
  if (path && prectfx) *prectfx = path->bounds_;
}

// ---- colour translation ----------------------------------------------------------------------

namespace qv::gdi {

// Direct colour: source values are 0xRRGGBB, which is PAL_BGR here, so a PAL_BGR device needs no
// translation.
EngXlate::EngXlate(ULONG deviceFormat) {
  xo_.iSrcType = static_cast<USHORT>(PAL_BGR);
  xo_.iDstType = static_cast<USHORT>(deviceFormat);
  xo_.flXlate = deviceFormat == PAL_BGR ? XO_TRIVIAL : 0;
  Enlist(&xo_, this);
}

EngXlate::EngXlate(const std::vector<std::uint32_t>& palette, ULONG deviceFormat) {
  // Entries are converted to the device's order up front, so a lookup needs no further step.
  // pulXlate points into table_, which must not change size afterwards.
  for (std::uint32_t c : palette) table_.push_back(deviceFormat == PAL_RGB ? SwapRedBlue(c) : (c & 0xFFFFFF));
  xo_.iSrcType = static_cast<USHORT>(PAL_INDEXED);
  xo_.iDstType = static_cast<USHORT>(deviceFormat);
  xo_.flXlate = XO_TABLE;
  xo_.cEntries = static_cast<ULONG>(table_.size());
  xo_.pulXlate = table_.data();
  Enlist(&xo_, this);
}

// The masks come in the order red, green, blue. No table is offered, so pixels are translated one
// at a time by XLATEOBJ_iXlate.
EngXlate::EngXlate(const std::uint32_t (&masks)[3], ULONG deviceFormat) {
  std::copy(std::begin(masks), std::end(masks), masks_);
  xo_.iSrcType = static_cast<USHORT>(PAL_BITFIELDS);
  xo_.iDstType = static_cast<USHORT>(deviceFormat);
  Enlist(&xo_, this);
}

EngXlate::~EngXlate() { Delist(&xo_); }

namespace {

// One channel of a bit-field pixel, widened to 0..255.
ULONG Channel(ULONG pixel, std::uint32_t mask) {
  // A zero mask would give a shift of 32 and a division by zero below.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t top = mask >> shift;
  // Scales with rounding: for mask 0xF800, `top` is 31 and a channel value of 16 gives (4080 + 15)
  // / 31 = 132. The 64-bit product leaves room for wide masks.
  return static_cast<ULONG>((static_cast<std::uint64_t>((pixel & mask) >> shift) * 255 + top / 2) / top);
}

}  // namespace

}  // namespace qv::gdi

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  auto* x = qv::gdi::Find<EngXlate>(pxlo);
  if (!x) return iColor & 0xFFFFFF;  // no object: the identity
  // The table is tested first because its entries are already in device order; an index past its
  // end gives 0.
  if (x->xo_.flXlate & XO_TABLE) return iColor < x->table_.size() ? x->table_[iColor] : 0;
  ULONG rgb = iColor & 0xFFFFFF;
  if (x->xo_.iSrcType == PAL_BITFIELDS)
    rgb = (qv::gdi::Channel(iColor, x->masks_[0]) << 16) | (qv::gdi::Channel(iColor, x->masks_[1]) << 8) |
          qv::gdi::Channel(iColor, x->masks_[2]);
  // PaletteColour is used here for its exchange of red and blue: 0xFF0000 becomes 0x0000FF for a
  // PAL_RGB device.
  return x->xo_.iDstType == PAL_RGB ? qv::gdi::PaletteColour(rgb, PAL_BGR) : rgb;
}

// ---- brushes -------------------------------------------------------------------------------------

namespace qv::gdi {

// A plain colour has no Brush object to keep its realisations, so the caller may lend a store in
// `realised`; it is borrowed and may be null.
EngBrush::EngBrush(COLORREF colour, ULONG deviceFormat, SURFOBJ* target, RealizeBrushCall realize,
                   RealisedBrushes* realised)
    : text_(colour), format_(deviceFormat), target_(target), realize_(std::move(realize)), solids_(realised) {
  bo_.iSolidColor = PaletteColour(colour, deviceFormat);
  Enlist(&bo_, this);
}

// text_ ends up holding the colour the brush paints with: the brush's own for solid and hatched
// styles, the text colour for the rest. back_ colours the gaps of a hatch and the other half of a
// mono pattern.
EngBrush::EngBrush(std::shared_ptr<Brush> brush, COLORREF dcBrushColour, COLORREF textColour, COLORREF bkColour,
                   ULONG deviceFormat, SURFOBJ* target, RealizeBrushCall realize)
    : brush_(std::move(brush)), text_(textColour), back_(bkColour), format_(deviceFormat), target_(target),
      realize_(std::move(realize)) {
  if (brush_->log.lbStyle == BS_SOLID) {
    text_ = brush_->dcBrush ? dcBrushColour : brush_->log.lbColor;
    bo_.iSolidColor = PaletteColour(text_, deviceFormat);
  } else {
    // This value means "not a solid colour", so the driver has to ask for a realisation; Describe
    // tests for the same value.
    bo_.iSolidColor = 0xFFFFFFFF;
    if (brush_->log.lbStyle == BS_HATCHED) text_ = brush_->log.lbColor;
  }
  Enlist(&bo_, this);
}

EngBrush::~EngBrush() { Delist(&bo_); }

// Gives a short label such as "solid:0x00FF0000", "hatch:2" or "pattern:8x8"; a brush without a
// pattern bitmap shows 0x0.
std::string EngBrush::Describe() const {
  char text[40];
  if (bo_.iSolidColor != 0xFFFFFFFF) {
    std::snprintf(text, sizeof text, "solid:0x%08X", static_cast<unsigned>(bo_.iSolidColor));
  } else if (brush_ && brush_->log.lbStyle == BS_HATCHED) {
    std::snprintf(text, sizeof text, "hatch:%u", static_cast<unsigned>(brush_->log.lbHatch));
  } else {
    const int w = brush_ && brush_->pattern ? brush_->pattern->width : 0;
    const int h = brush_ && brush_->pattern ? brush_->pattern->height : 0;
    std::snprintf(text, sizeof text, "pattern:%dx%d", w, h);
  }
  return text;
}

}  // namespace qv::gdi

// Meant to be called by the driver from within realize_. The zeroed block waits in pending_ until
// BRUSHOBJ_pvGetRbrush collects it, and a second call frees the first block.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  auto* brush = qv::gdi::Find<EngBrush>(pbo);
  constexpr ULONG kMaxRealisation = 64u << 20;
  if (!brush || cj == 0 || cj > kMaxRealisation) return nullptr;
  brush->pending_ = std::make_shared<std::vector<std::uint8_t>>(cj);
  return brush->pending_->data();
}

// Looks for a realisation in three places: the one already attached to this brush, the store of
// kept ones, and lastly the driver through realize_. A failure is not remembered, so the next call
// tries again.
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  auto* b = qv::gdi::Find<EngBrush>(pbo);
  if (!b) return nullptr;
  if (b->bo_.pvRbrush) return b->bo_.pvRbrush;
  if (!b->realize_) return nullptr;
  const HSURF surface = b->target_ ? b->target_->hsurf : 0;
  // One brush can look different on another surface or with other text and background colours, so
  // all three form the key.
  const std::array<std::uint32_t, 3> key{surface, b->text_, b->back_};
  qv::gdi::RealisedBrushes* kept = b->brush_ ? &b->brush_->realised : b->solids_;
  if (kept) {
    auto it = kept->find(key);
    // The block stays owned by the store, so the entry must last as long as this brush object uses
    // it.
    if (it != kept->end()) return b->bo_.pvRbrush = it->second->data();
  }
  // The pattern the driver realises, with its colour translation.
  std::unique_ptr<qv::raster::Surface> made;
  const qv::raster::Surface* pattern = nullptr;
  std::unique_ptr<EngXlate> xlate;
  // HS_DDI_MAX tells the driver that the pattern is not a standard hatch.
  ULONG hatch = HS_DDI_MAX;
  const UINT style = b->brush_ ? b->brush_->log.lbStyle : BS_SOLID;
  if (style == BS_HATCHED) {
    // Clamped so that HatchRows gets an index below HS_DDI_MAX.
    hatch = static_cast<ULONG>(std::min<ULONG_PTR>(b->brush_->log.lbHatch, HS_DDI_MAX - 1));
    made = qv::raster::Surface::Make(8, 8, 1, true);
    const std::uint8_t* rows = qv::gdi::HatchRows(hatch);
    for (int y = 0; y < 8; ++y) made->Row(y)[0] = rows[y];
    pattern = made.get();
    // The hatch's lines are 1, its gaps 0.
    xlate = std::make_unique<EngXlate>(std::vector<std::uint32_t>{qv::raster::RgbOfColorref(b->back_),
                                                                  qv::raster::RgbOfColorref(b->text_)},
                                       b->format_);
  } else if (style == BS_SOLID) {
    // A solid colour becomes an 8x8 tile filled with it, so that the driver can realise it like a
    // pattern.
    made = qv::raster::Surface::Make(8, 8, 24, true);
    std::vector<std::uint32_t> row(8, qv::raster::RgbOfColorref(b->text_));
    for (int y = 0; y < 8; ++y) made->SetRow(0, y, 8, row.data());
    pattern = made.get();
    xlate = std::make_unique<EngXlate>(b->format_);
  } else {
    if (!b->brush_->pattern) return nullptr;
    pattern = b->brush_->pattern.get();
    if (pattern->mono)  // the DDI's rule: colour 0 is the foreground (the text colour)
      xlate = std::make_unique<EngXlate>(std::vector<std::uint32_t>{qv::raster::RgbOfColorref(b->text_),
                                                                    qv::raster::RgbOfColorref(b->back_)},
                                         b->format_);
    else if (pattern->bpp <= 8) xlate = std::make_unique<EngXlate>(pattern->palette, b->format_);
    else xlate = std::make_unique<EngXlate>(b->format_);
  }
  qv::gdi::EngSurface source(*pattern);
  // Cleared so that a block left from an earlier attempt cannot pass for this one's result. A
  // driver that reports success without allocating therefore yields null.
  b->pending_.reset();
  const BOOL done = b->realize_(pbo, b->target_, source.Get(), nullptr, xlate->Get(), hatch);
  auto memory = std::move(b->pending_);
  if (!done || !memory) return nullptr;
  // Either the store or this brush must hold the block, since pvRbrush is a bare pointer into it.
  if (kept) (*kept)[key] = memory;
  else b->own_ = memory;
  return b->bo_.pvRbrush = memory->data();
}

// ---- text --------------------------------------------------------------------------------------

namespace qv::gdi {

EngText::EngText(std::vector<GLYPHPOS> glyphs, FLONG accel, ULONG charInc, const RECTL& background, LPWSTR original)
    : glyphs_(std::move(glyphs)) {
  so_.cGlyphs = static_cast<ULONG>(glyphs_.size());
  so_.flAccel = accel;
  so_.ulCharInc = charInc;
  so_.rclBkGround = background;
  // The array is offered directly when the whole string fits one batch; otherwise pgp is null and
  // the driver has to enumerate with STROBJ_bEnum.
  so_.pgp = glyphs_.size() <= kGlyphBatch ? glyphs_.data() : nullptr;
  so_.pwszOrg = original;
  Enlist(&so_, this);
}

EngText::~EngText() { Delist(&so_); }

namespace {

// Font units to device pixels (y down): the em's scale, widened by lfWidth, then the glyphs' matrix.
FD_XFORM FontXform(const RealisedFont& font) {
  // An em of 50 pixels over 1000 units gives 0.05 pixels per unit. widthScale applies to the first
  // two coefficients alone, so it changes widths and not heights.
  const double scale = font.Em() / std::max(1, font.Units().unitsPerEm);
  const FontRequest& r = font.Request();
  const double sx = scale * r.widthScale;
  return FD_XFORM{static_cast<FLOATL>(r.matrix[0] * sx), static_cast<FLOATL>(r.matrix[2] * sx),
                  static_cast<FLOATL>(r.matrix[1] * scale), static_cast<FLOATL>(r.matrix[3] * scale)};
}

// Saturates instead of wrapping: 40000 becomes 32767, not a negative number.
FWORD Fword(int v) { return static_cast<FWORD>(std::clamp(v, -32768, 32767)); }

}  // namespace

// The order of the initialisers matters: font_ reads *font before the pointer is moved away, and
// em_ reads realised_ after it has arrived.
EngTextFont::EngTextFont(std::shared_ptr<RealisedFont> font, const LOGFONTW& logFont, SIZE dpi)
    : font_(FontXform(*font)), realised_(std::move(font)), em_(realised_->Em()) {
  face_ = std::u16string(logFont.lfFaceName, std::char_traits<char16_t>::length(logFont.lfFaceName));
  const FaceUnits u = realised_->Units();
  const FaceChoice& choice = realised_->Face();
  FONTOBJ& fo = *font_.Get();
  fo.iUniq = realised_->Uniq();
  fo.iFace = 0;
  fo.cxMax = static_cast<ULONG>(std::max(0, realised_->MaxWidth()));
  fo.flFontType = FO_TYPE_TRUETYPE | (choice.emboldened ? FO_SIM_BOLD : 0) | (choice.sheared ? FO_SIM_ITALIC : 0);
  // The address serves as an identity, and holding realised_ keeps it from being reused while this
  // object lives.
  fo.iTTUniq = reinterpret_cast<ULONG_PTR>(realised_.get());
  fo.iFile = reinterpret_cast<ULONG_PTR>(realised_.get());
  fo.sizLogResPpi = dpi;
  // The size in points: an em of 100 pixels at 600 dpi gives 100 * 72 / 600 = 12.
  fo.ulStyleSize = static_cast<ULONG>(std::lround(realised_->Em() * 72 / std::max<LONG>(1, dpi.cy)));

  // IFIMETRICS, then the family, style and face names.
  const std::u16string family = Utf8ToUtf16(choice.family), style = Utf8ToUtf16(choice.style);
  // Family and style describe the face that was chosen; the third name is the one the LOGFONT
  // asked for, and the two can differ.
  const std::u16string names[3] = {family, style, face_};
  std::size_t size = sizeof(IFIMETRICS);
  PTRDIFF offsets[3];
  for (int i = 0; i < 3; ++i) {
    // Offsets are in bytes from the start of the structure, and each name keeps its terminator:
    // "Arial" takes 12 bytes, so the style name starts 12 bytes after the family name.
    offsets[i] = static_cast<PTRDIFF>(size);
    size += (names[i].size() + 1) * sizeof(char16_t);
  }
  ifi_.assign(size, 0);
  IFIMETRICS ifi{};
  ifi.cjThis = static_cast<ULONG>(size);
  ifi.dpwszFamilyName = offsets[0];
  ifi.dpwszStyleName = offsets[1];
  ifi.dpwszFaceName = offsets[2];
  ifi.dpwszUniqueName = offsets[2];
  ifi.jWinCharSet = logFont.lfCharSet;
  ifi.jWinPitchAndFamily = u.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH;
  ifi.usWinWeight = static_cast<USHORT>(u.weight);
  // Weights from 600 up are marked bold, and the regular bit is set when the face is neither
  // italic nor bold.
  ifi.fsSelection = static_cast<USHORT>((u.italic ? 0x1 : 0) | (u.weight >= 600 ? 0x20 : 0) |
                                        (!u.italic && u.weight < 600 ? 0x40 : 0));
  ifi.fwdUnitsPerEm = Fword(u.unitsPerEm);
  ifi.fwdLowestPPEm = 3;
  ifi.fwdWinAscender = Fword(u.winAscent);
  ifi.fwdWinDescender = Fword(u.winDescent);
  ifi.fwdMacAscender = Fword(u.ascender);
  ifi.fwdMacDescender = Fword(-u.descender);
  ifi.fwdMacLineGap = Fword(u.lineGap);
  ifi.fwdTypoAscender = Fword(u.ascender);
  ifi.fwdTypoDescender = Fword(-u.descender);
  ifi.fwdTypoLineGap = Fword(u.lineGap);
  ifi.fwdAveCharWidth = Fword(u.averageWidth);
  ifi.fwdMaxCharInc = Fword(u.maxAdvance);
  ifi.fwdCapHeight = Fword(u.capHeight);
  ifi.fwdXHeight = Fword(u.xHeight);
  ifi.fwdUnderscoreSize = Fword(u.underlineSize);
  ifi.fwdUnderscorePosition = Fword(u.underlinePosition);
  ifi.fwdStrikeoutSize = Fword(u.strikeoutSize);
  ifi.fwdStrikeoutPosition = Fword(u.strikeoutPosition);
  ifi.chFirstChar = 0x20;
  ifi.chLastChar = 0xFF;
  ifi.chDefaultChar = '.';
  ifi.chBreakChar = ' ';
  ifi.wcFirstChar = 0x20;
  ifi.wcLastChar = 0xFFFD;
  ifi.wcDefaultChar = 0x2E;
  ifi.wcBreakChar = 0x20;
  ifi.ptlBaseline = POINTL{1, 0};
  ifi.ptlAspect = POINTL{1, 1};
  ifi.ptlCaret = POINTL{0, 1};
  ifi.rclFontBox = RECTL{u.box.left, u.box.bottom, u.box.right, u.box.top};
  // Built in a local and copied, because ifi_ is a plain byte buffer that also carries the names.
  std::memcpy(ifi_.data(), &ifi, sizeof ifi);
  for (int i = 0; i < 3; ++i)
    std::memcpy(ifi_.data() + offsets[i], names[i].c_str(), (names[i].size() + 1) * sizeof(char16_t));
  Enlist(font_.Get(), this);
}

// For a font that lives in the device: the metrics are the face's own, copied whole, and realised_
// stays null, which is how the other methods recognise such a font.
EngTextFont::EngTextFont(const DeviceFace& face, double em, const FD_XFORM& xform, SIZE dpi, ULONG uniq)
    : font_(xform), em_(em), ifi_(face.ifi), face_(face.face) {
  const IFIMETRICS& ifi = face.Metrics();
  FONTOBJ& fo = *font_.Get();
  fo.iUniq = uniq;
  fo.iFace = face.index;
  fo.flFontType = FO_TYPE_DEVICE;
  // Scales from font units to pixels: 2000 units at an em of 100 pixels over 1000 units give 200.
  fo.cxMax = static_cast<ULONG>(std::max(0L, std::lround(ifi.fwdMaxCharInc * em / ifi.fwdUnitsPerEm)));
  fo.sizLogResPpi = dpi;
  fo.ulStyleSize = static_cast<ULONG>(std::lround(em * 72 / std::max<LONG>(1, dpi.cy)));
  Enlist(font_.Get(), this);
}

EngTextFont::~EngTextFont() { Delist(font_.Get()); }

std::string EngTextFont::Describe() const {
  return (realised_ ? "truetype:" : "device:") + Utf16ToUtf8(face_) + ":" + std::to_string(std::lround(em_));
}

}  // namespace qv::gdi

void STROBJ_vEnumStart(STROBJ* pstro) {
  if (auto* text = qv::gdi::Find<EngText>(pstro)) text->next_ = 0;
}

// Hands out up to kGlyphBatch glyphs as a pointer into the string's own array. The last batch
// comes with FALSE and must still be drawn; after it the count is 0 and the pointer null.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  auto* text = qv::gdi::Find<EngText>(pstro);
  if (!text || !pc || !ppgpos) return FALSE;
  const std::size_t total = text->glyphs_.size();
  const std::size_t from = std::min(text->next_, total);
  const std::size_t n = std::min<std::size_t>(qv::gdi::kGlyphBatch, total - from);
  *pc = static_cast<ULONG>(n);
  *ppgpos = n ? text->glyphs_.data() + from : nullptr;
  text->next_ = from + n;
  return text->next_ < total ? TRUE : FALSE;
}

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  auto* font = qv::gdi::Find<EngTextFont>(pfo);
  return font ? reinterpret_cast<IFIMETRICS*>(font->ifi_.data()) : nullptr;
}

// Serves one glyph per call, as a bitmap or an outline. The result lives in the font object and
// the next call overwrites it, so the driver must finish with one glyph before asking for another.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  auto* font = qv::gdi::Find<EngTextFont>(pfo);
  // A device font's glyphs are the driver's own.
  if (!font || !font->realised_ || cGlyph != 1 || !phg || !ppvGlyph || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ))
    return 0;
  const qv::gdi::Glyph& g = font->realised_->GlyphAt(*phg);
  GLYPHDATA& data = font->data_;
  data = GLYPHDATA{};
  data.hg = *phg;
  data.fxD = static_cast<FIX>(std::lround(g.advance * 16));
  data.fxA = 0;
  data.fxAB = data.fxD;
  // rclInk has y pointing down, the fxInk values y pointing up. A glyph with top 10 and height 12
  // spans -10 to 2 in the first, and 160 to -32 in sixteenths in the second.
  data.rclInk = RECTL{g.left, -g.top, g.left + g.width, -g.top + g.height};
  data.fxInkTop = g.top * 16;
  data.fxInkBottom = (g.top - g.height) * 16;
  // The advance as a 64-bit fixed-point number, fraction first: 7.5 gives 0x80000000 and 7.
  data.ptqD[0] = POINTL{static_cast<LONG>(std::lround(g.advance * 65536.0 * 65536.0) & 0xFFFFFFFF),
                        static_cast<LONG>(std::floor(g.advance))};
  if (iMode == FO_GLYPHBITS) {
    // An empty glyph (a space) is one blank pixel.
    const int w = std::max(1, g.width), h = std::max(1, g.height);
    // Rows are padded to whole bytes, not to 32 bits: a width of 10 takes 2 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(w + 7) / 8;
    font->glyph_.assign(offsetof(GLYPHBITS, aj) + std::max<std::size_t>(rowBytes * h, 1), 0);
    auto* bits = reinterpret_cast<GLYPHBITS*>(font->glyph_.data());
    bits->ptlOrigin = POINTL{g.left, -g.top};
    bits->sizlBitmap = SIZEL{w, h};
    // Any nonzero pixel sets its bit, leftmost pixel in the highest bit: x = 10 sets 0x20 in the
    // row's second byte. The loops use the glyph's real size, so an empty glyph leaves the buffer
    // blank.
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.pixels[static_cast<std::size_t>(y) * g.width + x])
          bits->aj[static_cast<std::size_t>(y) * rowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    data.gdf.pgb = bits;
  } else {
    std::vector<qv::gdi::PathPoint> points;
    for (const qv::gdi::OutlineFigure& f : g.outline) {
      for (std::size_t i = 0; i < f.types.size(); ++i) points.push_back({f.x[i], f.y[i], f.types[i]});
      // The close flag goes on each figure's last point, from which EngPath sets PD_CLOSEFIGURE.
      if (!points.empty()) points.back().type |= PT_CLOSEFIGURE;
    }
    // Replaces the outline of the previous call, whose pointer is no longer valid from here on.
    font->outline_ = std::make_unique<EngPath>(points, false);
    data.gdf.ppo = font->outline_->Get();
  }
  *ppvGlyph = &data;
  return 1;
}

// Erases nothing: the call is recorded by name, and the recorder's result is the answer.
BOOL EngEraseSurface(SURFOBJ*, RECTL*, ULONG) { return qv::gdi::RecordEngineCall("EngEraseSurface"); }
