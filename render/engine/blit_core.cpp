#include "render/engine/blit_core.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/base/win_errors.h"
#include "platform/gdi/ddi_objects.h"
#include "render/engine/brush_qnt.h"
#include "render/engine/clip_state.h"
#include "render/engine/colour_and_images.h"
#include "render/engine/job_sequence.h"
#include "render/engine/page_framing.h"
#include "render/engine/render_engine.h"

namespace {

using qv::render::QntWriter;

constexpr ROP4 kSourceCopy = 0xCCCC;
constexpr ROP4 kLeaveDestination = 0xAAAA;
constexpr ROP4 kMaskedSourceCopy = 0xAACC;

BOOL Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// The operations of only the pattern and the destination.
// A one-bit mask with bits, whose rows hold its width, covering width x height from `origin` (in
// 64 bits: a caller's origin may lie anywhere).
bool MaskCovers(const SURFOBJ& mask, POINTL origin, LONG width, LONG height) {
  if (!mask.pvScan0 || mask.iBitmapFormat != BMF_1BPP || mask.sizlBitmap.cx <= 0 || mask.sizlBitmap.cy <= 0)
    return false;
  const long long rowBytes = (static_cast<long long>(mask.sizlBitmap.cx) + 7) / 8;
  if (std::llabs(static_cast<long long>(mask.lDelta)) < rowBytes) return false;
  return static_cast<long long>(origin.x) + width <= mask.sizlBitmap.cx &&
         static_cast<long long>(origin.y) + height <= mask.sizlBitmap.cy;
}

bool PatternOnly(ROP4 rop) {
  static constexpr ROP4 kCodes[] = {0x0505, 0x0A0A, 0x0F0F, 0x5050, 0x5555, 0x5A5A, 0x5F5F, 0xA0A0,
                                    0xA5A5, 0xAFAF, 0xF0F0, 0xF5F5, 0xFAFA, 0xAAA0, 0xAAF0};
  return std::find(std::begin(kCodes), std::end(kCodes), rop) != std::end(kCodes);
}

ULONG BitsOf(const SURFOBJ* surface) {
  switch (surface->iBitmapFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// The rectangle to fill and the clip to set for it: with an unstretched blit whose clip is one
// rectangle cutting into the destination, the clip is folded into the rectangle. False when
// nothing of the rectangle shows.
bool TrimToClip(const BlitRequest& r, const RECTL& destination, LONG sourceWidth, LONG sourceHeight, RECTL* fill,
                CLIPOBJ** clip) {
  *fill = destination;
  *clip = r.clip;
  if (!r.clip || r.clip->iDComplexity != DC_RECT || sourceWidth != destination.right - destination.left ||
      sourceHeight != destination.bottom - destination.top)
    return true;
  const RECTL c = OrderedRect(r.clip->rclBounds);
  if (destination.left >= c.left && destination.top >= c.top && destination.right <= c.right &&
      destination.bottom <= c.bottom)
    return true;
  *clip = nullptr;
  *fill = RECTL{std::max(destination.left, c.left), std::max(destination.top, c.top),
                std::min(destination.right, c.right), std::min(destination.bottom, c.bottom)};
  return fill->left < fill->right && fill->top < fill->bottom;
}

BOOL FillRect(RenderPdev* record, const BlitRequest& r, const RECTL& destination, LONG sourceWidth, LONG sourceHeight,
              bool solid) {
  if (FlushPendingImages(record, 1) != 0) return FALSE;
  RECTL fill;
  CLIPOBJ* clip = nullptr;
  if (!TrimToClip(r, destination, sourceWidth, sourceHeight, &fill, &clip)) return SetClip(record, nullptr, nullptr);
  if (!SetClip(record, clip, &destination)) return FALSE;
  QntWriter* w = record->output.writer;
  if (solid) {
    BYTE bytes[3], space = 0;
    if (!ConvertBrushColour(record, r.rop == 0 ? 0x000000 : 0xFFFFFF, bytes, &space)) return FALSE;
    if (QntSetColour(w, 2, space, bytes) != 0 || QntSetFillRule(w, 1) != 0 || QntSetRop(w, 1, 13) != 0) return FALSE;
  } else if (!RealiseBrushToQnt(record, 2, r.brushOrigin, r.brush, r.rop) || QntSetFillRule(w, 1) != 0) {
    return FALSE;
  }
  return QntSetPaintOp(w, 2) == 0 && QntRect(w, fill.left, fill.top, fill.right, fill.bottom) == 0;
}

BOOL BlitImage(RenderPdev* record, const BlitRequest& r, const RECTL& destination, SURFOBJ* mask, LONG sourceWidth,
               LONG sourceHeight, int ropKind, ULONG ropValue) {
  SURFOBJ* source = r.source;
  if (!source) return Refuse();
  if (!r.xlate && source->iBitmapFormat != BMF_24BPP) return FALSE;
  POINTL origin = r.sourceOrigin ? *r.sourceOrigin : POINTL{r.sourceRect.left, r.sourceRect.top};
  LONG width = sourceWidth, height = sourceHeight;
  // A negative origin takes the part before the source's edge off the size.
  if (origin.x < 0) width += origin.x, origin.x = 0;
  if (origin.y < 0) height += origin.y, origin.y = 0;
  width = std::min(width, source->sizlBitmap.cx - origin.x);
  height = std::min(height, source->sizlBitmap.cy - origin.y);
  if (width <= 0 || height <= 0) return TRUE;
  POINTL maskOrigin = r.maskOrigin ? *r.maskOrigin : POINTL{0, 0};
  maskOrigin.x = std::max<LONG>(maskOrigin.x, 0);
  maskOrigin.y = std::max<LONG>(maskOrigin.y, 0);
  if (mask && !MaskCovers(*mask, maskOrigin, width, height)) return Refuse();

  QntWriter* w = record->output.writer;
  const ULONG brushColour = r.brush ? r.brush->iSolidColor : 0xFFFFFFFF;
  const bool blackWhite = IsBlackWhiteSource(source, width, height, origin, r.xlate, brushColour, ropKind, ropValue) != 0;
  if (QntSetRop(w, blackWhite ? 1 : ropKind, blackWhite ? 13 : static_cast<int32_t>(ropValue)) != 0) return FALSE;
  if (r.brush) {
    if (blackWhite) {
      BYTE bytes[3], space = 0;
      if (!ConvertBrushColour(record, brushColour, bytes, &space) || QntSetColour(w, 2, space, bytes) != 0)
        return FALSE;
    } else if (!RealiseBrushToQnt(record, 2, r.brushOrigin, r.brush, -1)) {
      return FALSE;
    }
  }
  if (!SetClip(record, r.clip, &destination)) return FALSE;
  const LONG destinationWidth = destination.right - destination.left;
  const LONG destinationHeight = destination.bottom - destination.top;
  if (record->jobSettings.attribute29253Flag && r.clip && r.clip->iDComplexity == DC_RECT &&
      sourceWidth == destinationWidth && sourceHeight == destinationHeight) {
    const RECTL c = OrderedRect(r.clip->rclBounds);
    const LONG left = std::max<LONG>(0, c.left - destination.left), top = std::max<LONG>(0, c.top - destination.top);
    origin.x += left, origin.y += top;
    width -= left + std::max<LONG>(0, destination.right - c.right);
    height -= top + std::max<LONG>(0, destination.bottom - c.bottom);
    if (width <= 0 || height <= 0) return TRUE;
  }
  ImageBlit image;
  image.source = source;
  image.mask = mask;
  image.sourceOrigin = origin;
  image.maskOrigin = maskOrigin;
  image.destination = destination;
  image.xlate = r.xlate;
  image.clip = r.clip;
  image.ropValue = ropValue;
  LONG reducedWidth = width, reducedHeight = height;
  image.scaled = ChooseImageReduction(record, r.kind, ropValue, BitsOf(source), width, height, destinationWidth,
                                      destinationHeight, &reducedWidth, &reducedHeight);
  image.width = width;
  image.height = height;
  const float scaleWidth = static_cast<float>(image.scaled ? reducedWidth : width);
  const float scaleHeight = static_cast<float>(image.scaled ? reducedHeight : height);
  image.matrix[0] = scaleWidth / static_cast<float>(destinationWidth);
  image.matrix[3] = scaleHeight / static_cast<float>(destinationHeight);
  // The constant-alpha road draws its image unturned.
  const DWORD rotate = record->state.rotateImages;
  if (r.kind == kBlitStretchRop) record->state.rotateImages = 0;
  const int written = blackWhite ? WriteMaskImage(record, image) : WriteImage(record, image);
  record->state.rotateImages = rotate;
  return written == 1;
}

BOOL ImageRoad(RenderPdev* record, const BlitRequest& r, const RECTL& destination, LONG sourceWidth,
               LONG sourceHeight) {
  const bool plain = (r.rop >> 8 & 0xFF) == (r.rop & 0xFF);
  SURFOBJ* mask = plain ? nullptr : r.mask;
  const bool masked = mask && r.maskOrigin;
  const int ropKind = masked ? 3 : 2;
  const ULONG ropValue = masked ? (r.rop & 0xFFFF) : (r.rop & 0xFF);
  if (r.source && PrepareImageColour(record, sourceWidth, sourceHeight, BitsOf(r.source), ropKind,
                                     static_cast<int>(ropValue)) != 0)
    return FALSE;
  return BlitImage(record, r, destination, masked ? mask : nullptr, sourceWidth, sourceHeight, ropKind, ropValue);
}

// The raw value of one pixel of a 1- to 32-bit surface; 24-bit as blue | green << 8 | red << 16.
ULONG RawPixel(const SURFOBJ* s, ULONG bits, LONG x, LONG y) {
  const BYTE* row = static_cast<const BYTE*>(s->pvScan0) + static_cast<std::ptrdiff_t>(y) * s->lDelta;
  switch (bits) {
    case 1: return row[x / 8] >> (7 - x % 8) & 1;
    case 4: return x & 1 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    case 8: return row[x];
    case 16: return row[x * 2] | row[x * 2 + 1] << 8;
    case 24: return row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
    default: return row[x * 4] | row[x * 4 + 1] << 8 | row[x * 4 + 2] << 16 | static_cast<ULONG>(row[x * 4 + 3]) << 24;
  }
}

// The source's mask with the pixels `transparent` answers true for cleared. False when the source
// cannot be read or there is no memory.
template <class Transparent>
bool MaskOf(const SURFOBJ* source, OwnedSurface* mask, Transparent transparent) {
  const ULONG bits = BitsOf(source);
  const LONG width = source->sizlBitmap.cx, height = source->sizlBitmap.cy;
  if (bits == 0 || !source->pvScan0 ||
      std::abs(static_cast<long long>(source->lDelta)) < (static_cast<long long>(width) * bits + 7) / 8)
    return false;
  if (!mask->MakeMask(width, height)) return false;
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      if (transparent(RawPixel(source, bits, x, y))) mask->ClearBit(x, y);
  return true;
}

}  // namespace

int BeginDrawing(RenderPdev* record) {
  if (!IsValidRenderPdev(record)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (record->flags & kDdiJobError) return -1;
  if (record->flags & kDdiDrawingSuppressed) return 0;
  return EnsurePageStarted(record) == 0 && record->output.writer ? 1 : -1;
}

BOOL BlitCore(const BlitRequest& r) {
  if (!r.destination || !r.destinationRect) return Refuse();
  const RECTL destination = OrderedRect(*r.destinationRect);
  const LONG sourceWidth = std::abs(r.sourceRect.right - r.sourceRect.left);
  const LONG sourceHeight = std::abs(r.sourceRect.bottom - r.sourceRect.top);
  RenderPdev* record = GetRenderPdev(r.destination);
  const int begin = BeginDrawing(record);
  if (begin <= 0) return begin == 0;
  const ROP4 rop = r.rop & 0xFFFF;
  const bool plain = (rop >> 8) == (rop & 0xFF);
  if (record->jobSettings.externalFilter && !plain) {
    if (FlushPendingImages(record, 1) != 0) return FALSE;
    return EngBitBlt(r.destination, r.source, r.mask, r.clip, r.xlate, r.destinationRect, r.sourceOrigin, r.maskOrigin,
                     r.brush, r.brushOrigin, r.rop);
  }
  if (rop == kLeaveDestination) return FlushPendingImages(record, 1) == 0;
  if (rop == 0x0000 || rop == 0xFFFF) return FillRect(record, r, destination, sourceWidth, sourceHeight, true);
  if (PatternOnly(rop)) return FillRect(record, r, destination, sourceWidth, sourceHeight, false);
  return ImageRoad(record, r, destination, sourceWidth, sourceHeight);
}

BOOL BlitWithMask(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                  RECTL* destinationRect, const RECTL& sourceRect) {
  POINTL origin{sourceRect.left, sourceRect.top};
  POINTL maskOrigin = origin;
  BlitRequest r;
  r.destination = destination;
  r.source = source;
  r.mask = mask;
  r.clip = clip;
  r.xlate = xlate;
  r.destinationRect = destinationRect;
  r.sourceRect = sourceRect;
  r.sourceOrigin = &origin;
  r.maskOrigin = &maskOrigin;
  r.rop = kMaskedSourceCopy;
  r.kind = kBlitMasked;
  return BlitCore(r);
}

bool ChooseImageReduction(RenderPdev* record, int kind, ULONG rop, ULONG bits, LONG sourceWidth, LONG sourceHeight,
                          LONG destinationWidth, LONG destinationHeight, LONG* width, LONG* height) {
  if (kind != kBlitBitBlt || rop != 0xCC || (bits != 16 && bits != 24 && bits != 32)) return false;
  if (EngineAttribute(record, 1302, qv::render::kAttrByte, 1) <= 0) return false;
  const LONG target = EngineAttribute(record, 350, qv::render::kAttrShort, 2);
  if (target <= 0) return false;
  LONG w = sourceWidth, h = sourceHeight;
  if (!SetupImageScaler(record, sourceWidth, sourceHeight, destinationWidth, destinationHeight, target, &w, &h))
    return false;
  if (w >= sourceWidth && h >= sourceHeight) return false;
  *width = w;
  *height = h;
  return true;
}

bool OwnedSurface::MakeMask(LONG width, LONG height) {
  if (width <= 0 || height <= 0) return false;
  const LONG stride = (width + 7) / 8;
  try {
    bits.assign(static_cast<std::size_t>(stride) * height, 0xFF);
  } catch (const std::bad_alloc&) {
    return false;
  }
  surface = SURFOBJ{};
  surface.sizlBitmap = {width, height};
  surface.cjBits = static_cast<ULONG>(bits.size());
  surface.pvBits = surface.pvScan0 = bits.data();
  surface.lDelta = stride;
  surface.iBitmapFormat = BMF_1BPP;
  surface.iType = STYPE_BITMAP;
  surface.fjBitmap = BMF_TOPDOWN;
  return true;
}

void OwnedSurface::ClearBit(LONG x, LONG y) {
  bits[static_cast<std::size_t>(y) * surface.lDelta + x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
}

bool OwnedSurface::MaskOutColour(const SURFOBJ* source, ULONG colour) {
  return source && MaskOf(source, this, [colour](ULONG pixel) { return pixel == colour; });
}

bool OwnedSurface::MaskOutAlpha(const SURFOBJ* source) {
  return source && BitsOf(source) == 32 && MaskOf(source, this, [](ULONG pixel) { return (pixel >> 24) < 0x80; });
}

// ---- entries ----------------------------------------------------------------------------------

BOOL DrvCopyBitsImpl(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint) {
  if (!dst || !src || !dstRect) return Refuse();
  // Reading back from the printer: there is nothing to read, so the bitmap is left white.
  if (src->iType != STYPE_BITMAP) return EngEraseSurface(dst, dstRect, 0xFFFFFFFF);
  if (dst->iType != STYPE_DEVICE) return Refuse();
  BlitRequest r;
  r.destination = dst;
  r.source = src;
  r.clip = clip;
  r.xlate = xlate;
  r.destinationRect = dstRect;
  r.sourceRect = *dstRect;
  r.sourceOrigin = srcPoint;
  r.rop = kSourceCopy;
  r.kind = kBlitCopyBits;
  return BlitCore(r);
}

BOOL DrvBitBltImpl(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                   POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop) {
  if (!dst || !dstRect) return Refuse();
  BlitRequest r;
  r.destination = dst;
  r.source = src;
  r.mask = mask;
  r.clip = clip;
  r.xlate = xlate;
  r.destinationRect = dstRect;
  r.sourceRect = *dstRect;
  r.sourceOrigin = srcPoint;
  r.maskOrigin = maskPoint;
  r.brush = brush;
  r.brushOrigin = brushOrigin;
  r.rop = rop;
  r.kind = kBlitBitBlt;
  return BlitCore(r);
}

namespace {

BlitRequest StretchRequest(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                           COLORADJUSTMENT* adjust, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint, ULONG mode,
                           POINTL* origin) {
  BlitRequest r;
  r.destination = dst;
  r.source = src;
  r.mask = mask;
  r.clip = clip;
  r.xlate = xlate;
  r.adjust = adjust;
  r.destinationRect = dstRect;
  r.sourceRect = *srcRect;
  *origin = POINTL{srcRect->left, srcRect->top};
  r.sourceOrigin = origin;
  r.maskOrigin = maskPoint;
  r.stretchMode = mode;
  return r;
}

}  // namespace

BOOL DrvStretchBltImpl(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                       COLORADJUSTMENT* adjust, POINTL*, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint,
                       ULONG mode) {
  if (!dst || !dstRect || !srcRect) return Refuse();
  POINTL origin{};
  BlitRequest r = StretchRequest(dst, src, mask, clip, xlate, adjust, dstRect, srcRect, maskPoint, mode, &origin);
  r.rop = kSourceCopy;
  r.kind = kBlitStretch;
  return BlitCore(r);
}

BOOL DrvStretchBltROPImpl(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                          COLORADJUSTMENT* adjust, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                          POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop) {
  if (!dst || !dstRect || !srcRect) return Refuse();
  POINTL origin{};
  BlitRequest r = StretchRequest(dst, src, mask, clip, xlate, adjust, dstRect, srcRect, maskPoint, mode, &origin);
  r.brush = brush;
  r.brushOrigin = halftoneOrigin;
  r.rop = rop;
  r.kind = kBlitStretchRop;
  return BlitCore(r);
}

BOOL DrvTransparentBltImpl(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                           RECTL* srcRect, ULONG transparentColor, ULONG reserved) {
  RenderPdev* record = GetRenderPdev(dst);
  if (!IsValidRenderPdev(record)) return Refuse();
  if (!(record->jobSettings.transparentMethod & 2)) return FALSE;
  if (!src || !dstRect || !srcRect) return Refuse();
  BOOL done = FALSE;
  OwnedSurface mask;
  if (mask.MaskOutColour(src, transparentColor))
    done = BlitWithMask(dst, src, &mask.surface, clip, xlate, dstRect, *srcRect);
  if (done) return TRUE;
  return EngTransparentBlt(dst, src, clip, xlate, dstRect, srcRect, transparentColor, reserved);
}

namespace {

constexpr BYTE kAlphaPerPixel = 1;  // AC_SRC_ALPHA

// The constant-alpha road: the operation and, for a partial alpha, the stipple through which the
// source shows. 0 when a write failed.
BOOL ConstantAlphaSetUp(RenderPdev* record, BYTE alpha, ROP4* rop) {
  QntWriter* w = record->output.writer;
  if (alpha == 255 || alpha == 0) {
    *rop = alpha == 255 ? kSourceCopy : kLeaveDestination;
    return QntSetRop(w, 2, static_cast<int32_t>(*rop & 0xFF)) == 0;
  }
  *rop = 0xCACA;
  if (QntSetRop(w, 2, 0xCA) != 0) return FALSE;
  const AlphaStipple stipple = AlphaStippleFor(alpha);
  const int16_t resolution = QntGetDeviceValue(w, 1);
  if (stipple.resolution && QntSetDeviceValue(w, 1, stipple.resolution) != 0) return FALSE;
  BYTE rows[8];
  std::fill(std::begin(rows), std::end(rows), stipple.row);
  static constexpr BYTE kBlack[3] = {0, 0, 0};
  if (QntSetPatternBrush(w, 0, 0, 3, qv::render::kQntSpaceRgb, kBlack, 8, 8, rows) != 0) return FALSE;
  return !stipple.resolution || QntSetDeviceValue(w, 1, resolution) == 0;
}

}  // namespace

BOOL DrvAlphaBlendImpl(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                       BLENDOBJ* blend) {
  RenderPdev* record = GetRenderPdev(dst);
  if (!IsValidRenderPdev(record)) return Refuse();
  if (!(record->jobSettings.transparentMethod & 1)) return FALSE;
  if (!src || !dstRect || !srcRect || !blend) return Refuse();
  const BLENDFUNCTION f = blend->BlendFunction;
  BOOL done = FALSE;
  if (f.AlphaFormat == kAlphaPerPixel) {
    OwnedSurface mask;
    if (mask.MaskOutAlpha(src))
      done = BlitWithMask(dst, src, &mask.surface, clip, xlate, dstRect, *srcRect);
  } else if (f.BlendOp == 0 && f.BlendFlags == 0 && f.AlphaFormat == 0) {
    const int begin = BeginDrawing(record);
    if (begin == 0) return TRUE;
    ROP4 rop = 0;
    if (begin > 0) {
      const BOOL setUp = ConstantAlphaSetUp(record, f.SourceConstantAlpha, &rop);
      POINTL origin{srcRect->left, srcRect->top};
      BlitRequest r;
      r.destination = dst;
      r.source = src;
      r.clip = clip;
      r.xlate = xlate;
      r.destinationRect = dstRect;
      r.sourceRect = *srcRect;
      r.sourceOrigin = &origin;
      r.rop = rop;
      r.kind = kBlitStretchRop;
      r.stretchMode = 4;
      done = BlitCore(r) && setUp;
    }
  }
  if (done) return TRUE;
  return EngAlphaBlend(dst, src, clip, xlate, dstRect, srcRect, blend);
}
