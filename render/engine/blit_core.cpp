/*
 * Turns GDI's copy, blit, stretch, transparent and alpha-blend calls into filled rectangles and
 * images on the job's QNT writer. The entries pack their arguments into a BlitRequest, and
 * BlitCore picks the road by raster operation: black, white and pattern-only codes become fills,
 * the others go through the colour and image operations. Transparent colours and per-pixel alpha
 * first become a one-bit mask in an OwnedSurface, while a constant alpha becomes a stipple brush
 * set on the writer. BeginDrawing has to succeed before the writer is touched, since it starts the
 * page. Images may wait in a queue, so a fill flushes them first to keep the painting order.
 */
#include "render/engine/blit_core.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "platform/base/win_errors.h"
#include "platform/gdi/ddi_objects.h"
#include "render/engine/brush_qnt.h"
#include "render/engine/clip_state.h"
#include "render/engine/colour_and_images.h"
#include "render/engine/job_sequence.h"
#include "render/engine/page_framing.h"
#include "render/engine/raster_image.h"
#include "render/engine/render_engine.h"

namespace {

using qv::render::QntWriter;

// A ROP4 holds two ROP3 codes: the low byte applies where the mask bit is 1, the high byte where
// it is 0. Equal bytes therefore need no mask.
constexpr ROP4 kSourceCopy = 0xCCCC;
constexpr ROP4 kLeaveDestination = 0xAAAA;
// Copies the source (0xCC) where the mask is 1 and leaves the destination (0xAA) where it is 0.
constexpr ROP4 kMaskedSourceCopy = 0xAACC;
constexpr long long kMaxLong = std::numeric_limits<LONG>::max();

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
  // Ten one-bit pixels need (10 + 7) / 8 = 2 bytes. The stride is compared by its absolute value
  // because a bottom-up bitmap has a negative one.
  const long long rowBytes = (static_cast<long long>(mask.sizlBitmap.cx) + 7) / 8;
  if (std::llabs(static_cast<long long>(mask.lDelta)) < rowBytes) return false;
  // Just the far edges are tested here; BlitImage has already raised a negative origin to zero.
  return static_cast<long long>(origin.x) + width <= mask.sizlBitmap.cx &&
         static_cast<long long>(origin.y) + height <= mask.sizlBitmap.cy;
}

// A rectangle's extent, worked in 64 bits: a caller's coordinates may lie anywhere.
long long Extent(LONG from, LONG to) { return std::llabs(static_cast<long long>(to) - from); }

// Compares the whole ROP4, so both bytes have to match a listed pair, such as 0xF0F0 for a pattern
// copy or 0xAAF0, whose high byte leaves the destination. 0x0000, 0xFFFF and 0xAAAA are missing
// because BlitCore deals with them before it asks.
bool PatternOnly(ROP4 rop) {
  static constexpr ROP4 kCodes[] = {0x0505, 0x0A0A, 0x0F0F, 0x5050, 0x5555, 0x5A5A, 0x5F5F, 0xA0A0,
                                    0xA5A5, 0xAFAF, 0xF0F0, 0xF5F5, 0xFAFA, 0xAAA0, 0xAAF0};
  return std::find(std::begin(kCodes), std::end(kCodes), rop) != std::end(kCodes);
}

// The rectangle to fill and the clip to set for it: with an unstretched blit whose clip is one
// rectangle cutting into the destination, the clip is folded into the rectangle. False when
// nothing of the rectangle shows.
bool TrimToClip(const BlitRequest& r, const RECTL& destination, long long sourceWidth, long long sourceHeight,
                RECTL* fill, CLIPOBJ** clip) {
  *fill = destination;
  *clip = r.clip;
  // A stretched blit, or a clip that is not a single rectangle, keeps its clip and its full
  // rectangle.
  if (!r.clip || r.clip->iDComplexity != DC_RECT || sourceWidth != Extent(destination.left, destination.right) ||
      sourceHeight != Extent(destination.top, destination.bottom))
    return true;
  const RECTL c = OrderedRect(r.clip->rclBounds);
  if (destination.left >= c.left && destination.top >= c.top && destination.right <= c.right &&
      destination.bottom <= c.bottom)
    return true;
  *clip = nullptr;
  *fill = RECTL{std::max(destination.left, c.left), std::max(destination.top, c.top),
                std::min(destination.right, c.right), std::min(destination.bottom, c.bottom)};
  // A destination from 0 to 100 under a clip from 50 to 200 leaves 50 to 100. Under a clip from
  // 150 to 200 the left edge becomes 150 and the right 100, so nothing shows. Right and bottom
  // edges are exclusive, so equal edges are empty too.
  return fill->left < fill->right && fill->top < fill->bottom;
}

BOOL FillRect(RenderPdev* record, const BlitRequest& r, const RECTL& destination, long long sourceWidth,
              long long sourceHeight, bool solid) {
  // An image still queued would otherwise be written after this fill and cover it, though it was
  // drawn before.
  if (FlushPendingImages(record, 1) != 0) return FALSE;
  RECTL fill;
  CLIPOBJ* clip = nullptr;
  // With nothing to show, no rectangle is written; the clip is still reset, and that call's result
  // is the answer.
  if (!TrimToClip(r, destination, sourceWidth, sourceHeight, &fill, &clip)) return SetClip(record, nullptr, nullptr);
  if (!SetClip(record, clip, &destination)) return FALSE;
  QntWriter* w = record->output.writer;
  // The solid branch sets the operation itself. The brush branch hands it to RealiseBrushToQnt,
  // whereas BlitImage sets it beforehand and passes -1.
  if (solid) {
    BYTE bytes[3], space = 0;
    if (!ConvertBrushColour(record, r.rop == 0 ? 0x000000 : 0xFFFFFF, bytes, &space)) return FALSE;
    if (QntSetColour(w, 2, space, bytes) != 0 || QntSetFillRule(w, 1) != 0 || QntSetRop(w, 1, 13) != 0) return FALSE;
  } else if (!RealiseBrushToQnt(record, 2, r.brushOrigin, r.brush, r.rop) || QntSetFillRule(w, 1) != 0) {
    return FALSE;
  }
  return QntSetPaintOp(w, 2) == 0 && QntRect(w, fill.left, fill.top, fill.right, fill.bottom) == 0;
}

// Cuts the source part to its bitmap, sets operation, brush and clip on the writer, picks a
// reduction, and hands the finished ImageBlit to the colour and image operations. The bounds are
// settled before the first write, so a refused mask or an empty part leaves the writer's state as
// it was.
BOOL BlitImage(RenderPdev* record, const BlitRequest& r, const RECTL& destination, SURFOBJ* mask, long long sourceWidth,
               long long sourceHeight, int ropKind, ULONG ropValue) {
  SURFOBJ* source = r.source;
  if (!source) return Refuse();
  // Without a colour translation the pixels are taken as they are, which is accepted for 24-bit
  // sources alone.
  if (!r.xlate && source->iBitmapFormat != BMF_24BPP) return FALSE;
  const ColourAndImageOps& ops = DrawingColourAndImages();
  const POINTL from = r.sourceOrigin ? *r.sourceOrigin : POINTL{r.sourceRect.left, r.sourceRect.top};
  long long x = from.x, y = from.y, width = sourceWidth, height = sourceHeight;
  // A negative origin takes the part before the source's edge off the size.
  if (x < 0) width += x, x = 0;
  if (y < 0) height += y, y = 0;
  // Cuts the far side as well: a source 80 pixels wide read from x = 30 gives at most 50 columns.
  width = std::min<long long>(width, source->sizlBitmap.cx - x);
  height = std::min<long long>(height, source->sizlBitmap.cy - y);
  // No source pixel is left, so there is nothing to draw, and that counts as success.
  if (width <= 0 || height <= 0) return TRUE;
  // From here the part lies inside the source: every figure fits its LONG.
  POINTL origin{static_cast<LONG>(x), static_cast<LONG>(y)};
  // A missing mask origin counts as 0,0 and a negative one is raised to zero, which MaskCovers
  // relies on.
  POINTL maskOrigin = r.maskOrigin ? *r.maskOrigin : POINTL{0, 0};
  maskOrigin.x = std::max<LONG>(maskOrigin.x, 0);
  maskOrigin.y = std::max<LONG>(maskOrigin.y, 0);
  if (mask && !MaskCovers(*mask, maskOrigin, static_cast<LONG>(width), static_cast<LONG>(height))) return Refuse();

  QntWriter* w = record->output.writer;
  // 0xFFFFFFFF stands for no solid colour: it is what GDI puts in iSolidColor for a patterned
  // brush, and it serves here for a missing brush too.
  const ULONG brushColour = r.brush ? r.brush->iSolidColor : 0xFFFFFFFF;
  // This answer is used three times and has to stay the same throughout: for the operation, for
  // how the brush is set, and for the choice between writeMaskImage and writeImage at the end.
  const bool blackWhite = ops.isBlackWhiteSource(source, static_cast<LONG>(width), static_cast<LONG>(height), origin,
                                                 r.xlate, brushColour, ropKind, ropValue) != 0;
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
  // The clip is set even while images queue for the outside colour engine: a black-and-white
  // source goes out at once as a stencil and needs it now, and a queued image sets its own clip
  // again when the queue is written, so the clip sent here never reaches an image it does not own.
  if (!SetClip(record, r.clip, &destination)) return FALSE;
  RECTL drawn = destination;
  if (record->jobSettings.attribute29253Flag && r.clip && r.clip->iDComplexity == DC_RECT &&
      sourceWidth == Extent(destination.left, destination.right) &&
      sourceHeight == Extent(destination.top, destination.bottom)) {
    // Unstretched: the part outside the clip rectangle is left out of source and destination alike.
    const RECTL c = OrderedRect(r.clip->rclBounds);
    // For a destination from 100 to 200 and a clip from 120 to 180, left is 20: x moves on by 20,
    // the width falls from 100 to 100 - 20 - 20 = 60, and the drawn rectangle is 120 to 180.
    const long long left = std::max<long long>(0, static_cast<long long>(c.left) - destination.left);
    const long long top = std::max<long long>(0, static_cast<long long>(c.top) - destination.top);
    x += left, y += top;
    width -= left + std::max<long long>(0, static_cast<long long>(destination.right) - c.right);
    height -= top + std::max<long long>(0, static_cast<long long>(destination.bottom) - c.bottom);
    // A clip beside the destination ends here: 100 to 200 against 250 to 300 gives left = 150 and
    // a width of -50. Passing this test also means that x and y still lie inside the source, so
    // the casts below hold.
    if (width <= 0 || height <= 0) return TRUE;
    origin = POINTL{static_cast<LONG>(x), static_cast<LONG>(y)};
    // The mask lies over the source: it loses the same part (it covered the whole part above).
    if (mask) maskOrigin.x += static_cast<LONG>(left), maskOrigin.y += static_cast<LONG>(top);
    drawn = RECTL{std::max(destination.left, c.left), std::max(destination.top, c.top),
                  std::min(destination.right, c.right), std::min(destination.bottom, c.bottom)};
  }
  const long long destinationWidth = Extent(drawn.left, drawn.right);
  const long long destinationHeight = Extent(drawn.top, drawn.bottom);
  ImageBlit image;
  image.source = source;
  image.mask = mask;
  image.sourceOrigin = origin;
  image.maskOrigin = maskOrigin;
  image.destination = drawn;
  image.xlate = r.xlate;
  image.clip = r.clip;
  image.ropValue = ropValue;
  image.width = static_cast<LONG>(width);
  image.height = static_cast<LONG>(height);
  // An extent can exceed a LONG, as from -2,000,000,000 to 2,000,000,000, so it is capped for the
  // reduction's parameters. The matrix below uses the uncapped figures.
  const LONG drawnWidth = static_cast<LONG>(std::min<long long>(destinationWidth, kMaxLong));
  const LONG drawnHeight = static_cast<LONG>(std::min<long long>(destinationHeight, kMaxLong));
  // Starts from the full size, which stays in force when ChooseImageReduction answers false, since
  // it then leaves both values alone.
  LONG reducedWidth = image.width, reducedHeight = image.height;
  image.scaled = ChooseImageReduction(record, r.kind, ropValue, SurfaceBits(source), image.width, image.height, drawnWidth,
                                      drawnHeight, &reducedWidth, &reducedHeight);
  image.outputWidth = reducedWidth;
  image.outputHeight = reducedHeight;
  // Image pixels per destination pixel: 600 columns over a width of 1200 give 0.5. Neither divisor
  // is zero, because BlitCore turns empty destinations away and the clip cut above returns when no
  // size is left.
  image.matrix[0] = static_cast<float>(reducedWidth) / static_cast<float>(destinationWidth);
  image.matrix[3] = static_cast<float>(reducedHeight) / static_cast<float>(destinationHeight);
  // A masked copy (operation kind 3) is drawn unturned.
  const DWORD rotate = record->state.rotateImages;
  if (ropKind == 3) record->state.rotateImages = 0;
  const int written = blackWhite ? ops.writeMaskImage(record, image) : ops.writeImage(record, image);
  // Restored before the result is looked at, so that a failed image does not leave later ones
  // unturned.
  record->state.rotateImages = rotate;
  // These operations report success as 1, unlike the writer's calls, which report it as 0.
  return written == 1;
}

// Decides whether the mask takes part: it needs a ROP4 with unequal bytes, a mask and a mask
// origin. 0xAACC with both becomes kind 3 with the value 0xAACC; without the origin it becomes
// kind 2 with 0xCC, as 0xCCCC does.
BOOL ImageRoad(RenderPdev* record, const BlitRequest& r, const RECTL& destination, long long sourceWidth,
               long long sourceHeight) {
  const bool plain = (r.rop >> 8 & 0xFF) == (r.rop & 0xFF);
  SURFOBJ* mask = plain ? nullptr : r.mask;
  const bool masked = mask && r.maskOrigin;
  const int ropKind = masked ? 3 : 2;
  const ULONG ropValue = masked ? (r.rop & 0xFFFF) : (r.rop & 0xFF);
  // Has to come before the casts below, which would cut a larger extent short.
  if (sourceWidth > kMaxLong || sourceHeight > kMaxLong) return Refuse();
  // Colour handling is prepared before BlitImage writes any state. A null source skips this and is
  // refused there.
  if (r.source && DrawingColourAndImages().prepareImageColour(record, static_cast<LONG>(sourceWidth),
                                                              static_cast<LONG>(sourceHeight), SurfaceBits(r.source),
                                                              ropKind, static_cast<int>(ropValue)) != 0)
    return FALSE;
  return BlitImage(record, r, destination, masked ? mask : nullptr, sourceWidth, sourceHeight, ropKind, ropValue);
}

// The raw value of one pixel of a 1- to 32-bit surface; 24-bit as blue | green << 8 | red << 16.
ULONG RawPixel(const SURFOBJ* s, ULONG bits, LONG x, LONG y) {
  // The offset is worked as a signed pointer difference, so a negative stride steps back through a
  // bottom-up bitmap.
  const BYTE* row = static_cast<const BYTE*>(s->pvScan0) + static_cast<std::ptrdiff_t>(y) * s->lDelta;
  switch (bits) {
    // The leftmost pixel is the highest bit: x = 0 shifts by 7 and x = 7 by 0. Four-bit pixels
    // likewise have the even x in the high half.
    case 1: return row[x / 8] >> (7 - x % 8) & 1;
    case 4: return x & 1 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    case 8: return row[x];
    case 16: return row[x * 2] | row[x * 2 + 1] << 8;
    case 24: return row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
    // The top byte is widened to ULONG before the shift, since a value of 0x80 or more would reach
    // the sign bit of an int.
    default: return row[x * 4] | row[x * 4 + 1] << 8 | row[x * 4 + 2] << 16 | static_cast<ULONG>(row[x * 4 + 3]) << 24;
  }
}

// The source's mask with the pixels `transparent` answers true for cleared. False when the source
// cannot be read or there is no memory.
template <class Transparent>
bool MaskOf(const SURFOBJ* source, OwnedSurface* mask, Transparent transparent) {
  const ULONG bits = SurfaceBits(source);
  const LONG width = source->sizlBitmap.cx, height = source->sizlBitmap.cy;
  // A row has to hold its pixels, or RawPixel would read beyond it: three 24-bit pixels need 9
  // bytes. A depth of 0 is turned away because RawPixel would treat it as 32 bits.
  if (bits == 0 || !source->pvScan0 ||
      std::abs(static_cast<long long>(source->lDelta)) < (static_cast<long long>(width) * bits + 7) / 8)
    return false;
  if (!mask->MakeMask(width, height)) return false;
  // The mask starts with its bits set, so the pixels left alone here are the ones drawn.
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      if (transparent(RawPixel(source, bits, x, y))) mask->ClearBit(x, y);
  return true;
}

}  // namespace

// Answers 1 to draw, 0 when drawing is suppressed and the caller should report success without
// output, and -1 on failure. The job's error flag is tested before suppression, so a failed job
// still reports failure.
int BeginDrawing(RenderPdev* record) {
  if (!IsValidRenderPdev(record)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (record->flags & kDdiJobError) return -1;
  if (record->flags & kDdiDrawingSuppressed) return 0;
  return EnsurePageStarted(record) == 0 && record->output.writer ? 1 : -1;
}

// The source may be null here, as fills do not read it; BlitImage refuses a null one when an image
// is needed. The destination's corners may come in any order and are put right first.
BOOL BlitCore(const BlitRequest& r) {
  if (!r.destination || !r.destinationRect) return Refuse();
  const RECTL destination = OrderedRect(*r.destinationRect);
  const long long sourceWidth = Extent(r.sourceRect.left, r.sourceRect.right);
  const long long sourceHeight = Extent(r.sourceRect.top, r.sourceRect.bottom);
  RenderPdev* record = GetRenderPdev(r.destination);
  const int begin = BeginDrawing(record);
  // Suppressed drawing (0) becomes TRUE and a failure (-1) becomes FALSE.
  if (begin <= 0) return begin == 0;
  const ROP4 rop = r.rop & 0xFFFF;
  const bool plain = (rop >> 8) == (rop & 0xFF);
  // With an external filter, an operation that differs by mask is handed to GDI. The queue is
  // flushed first so that earlier images stay beneath the result.
  if (record->jobSettings.externalFilter && !plain) {
    if (FlushPendingImages(record, 1) != 0) return FALSE;
    return EngBitBlt(r.destination, r.source, r.mask, r.clip, r.xlate, r.destinationRect, r.sourceOrigin, r.maskOrigin,
                     r.brush, r.brushOrigin, r.rop);
  }
  // Nothing to draw over: the destination stays as it is.
  if (rop == kLeaveDestination || destination.left == destination.right || destination.top == destination.bottom)
    return FlushPendingImages(record, 1) == 0;
  if (rop == 0x0000 || rop == 0xFFFF) return FillRect(record, r, destination, sourceWidth, sourceHeight, true);
  if (PatternOnly(rop)) return FillRect(record, r, destination, sourceWidth, sourceHeight, false);
  return ImageRoad(record, r, destination, sourceWidth, sourceHeight);
}

BOOL BlitWithMask(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                  RECTL* destinationRect, const RECTL& sourceRect) {
  POINTL origin{sourceRect.left, sourceRect.top};
  // The mask was built pixel for pixel from the source, so both are read from the same corner. The
  // kBlitMasked kind also keeps ChooseImageReduction from shrinking the source away from its mask.
  POINTL maskOrigin = origin;
  return BlitCore({.destination = destination, .source = source, .mask = mask, .clip = clip, .xlate = xlate,
                   .destinationRect = destinationRect, .sourceRect = sourceRect, .sourceOrigin = &origin,
                   .maskOrigin = &maskOrigin, .rop = kMaskedSourceCopy, .kind = kBlitMasked});
}

// Writes *width and *height just when it answers true. Reduction is limited to plain source copies
// from DrvBitBltImpl with 16, 24 or 32 bits per pixel; sources of 8 bits or fewer stay at full
// size.
bool ChooseImageReduction(RenderPdev* record, int kind, ULONG rop, ULONG bits, LONG sourceWidth, LONG sourceHeight,
                          LONG destinationWidth, LONG destinationHeight, LONG* width, LONG* height) {
  if (kind != kBlitBitBlt || rop != 0xCC || (bits != 16 && bits != 24 && bits != 32)) return false;
  if (EngineAttribute(record, 1302, qv::render::kAttrByte, 1) <= 0) return false;
  const LONG target = EngineAttribute(record, 350, qv::render::kAttrShort, 2);
  if (target <= 0) return false;
  LONG w = sourceWidth, h = sourceHeight;
  if (!DrawingColourAndImages().setupImageScaler(record, sourceWidth, sourceHeight, destinationWidth, destinationHeight,
                                                 target, &w, &h))
    return false;
  // A result that shrinks neither side is dropped. One smaller side is enough: 800 x 600 to 400 x
  // 600 counts as a reduction.
  if (w >= sourceWidth && h >= sourceHeight) return false;
  *width = w;
  *height = h;
  return true;
}

// Makes a top-down mask with every bit set, with rows rounded up to whole bytes: 10 pixels take 2.
bool OwnedSurface::MakeMask(LONG width, LONG height) {
  if (width <= 0 || height <= 0) return false;
  const LONG stride = (width + 7) / 8;
  // Running out of memory becomes a false answer, so the exception does not travel out through the
  // driver's entry points.
  try {
    bits.assign(static_cast<std::size_t>(stride) * height, 0xFF);
  } catch (const std::bad_alloc&) {
    return false;
  }
  surface = SURFOBJ{};
  surface.sizlBitmap = {width, height};
  surface.cjBits = static_cast<ULONG>(bits.size());
  // The surface points into the vector's storage, so it is good only while bits lives and is not
  // resized.
  surface.pvBits = surface.pvScan0 = bits.data();
  surface.lDelta = stride;
  surface.iBitmapFormat = BMF_1BPP;
  surface.iType = STYPE_BITMAP;
  surface.fjBitmap = BMF_TOPDOWN;
  return true;
}

void OwnedSurface::ClearBit(LONG x, LONG y) {
  // For x = 10 this is the row's second byte and the bit 0x80 >> 2 = 0x20. Nothing checks the
  // range; MaskOf keeps x and y inside the mask's size.
  bits[static_cast<std::size_t>(y) * surface.lDelta + x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
}

bool OwnedSurface::MaskOutColour(const SURFOBJ* source, ULONG colour) {
  // Compares raw pixel values, before any colour translation; for a palette source that means the
  // index.
  return source && MaskOf(source, this, [colour](ULONG pixel) { return pixel == colour; });
}

bool OwnedSurface::MaskOutAlpha(const SURFOBJ* source) {
  // Alpha is cut at half, not blended: 0x7F drops the pixel and 0x80 draws it in full. Other
  // depths than 32 bits carry no alpha byte and are refused.
  return source && SurfaceBits(source) == 32 && MaskOf(source, this, [](ULONG pixel) { return (pixel >> 24) < 0x80; });
}

// ---- entries ----------------------------------------------------------------------------------

BOOL DrvCopyBitsImpl(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint) {
  if (!dst || !src || !dstRect) return Refuse();
  // Reading back from the printer: there is nothing to read, so the bitmap is left white.
  if (src->iType != STYPE_BITMAP) return EngEraseSurface(dst, dstRect, 0xFFFFFFFF);
  if (dst->iType != STYPE_DEVICE) return Refuse();
  // The destination rectangle serves as source rectangle for its size, which makes the blit
  // unstretched; srcPoint gives the place to read from.
  return BlitCore({.destination = dst, .source = src, .clip = clip, .xlate = xlate, .destinationRect = dstRect,
                   .sourceRect = *dstRect, .sourceOrigin = srcPoint, .rop = kSourceCopy, .kind = kBlitCopyBits});
}

BOOL DrvBitBltImpl(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                   POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop) {
  if (!dst || !dstRect) return Refuse();
  return BlitCore({.destination = dst, .source = src, .mask = mask, .clip = clip, .xlate = xlate,
                   .destinationRect = dstRect, .sourceRect = *dstRect, .sourceOrigin = srcPoint,
                   .maskOrigin = maskPoint, .brush = brush, .brushOrigin = brushOrigin, .rop = rop,
                   .kind = kBlitBitBlt});
}

BOOL DrvStretchBltImpl(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                       COLORADJUSTMENT* adjust, POINTL*, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint,
                       ULONG mode) {
  if (!dst || !dstRect || !srcRect) return Refuse();
  POINTL origin{srcRect->left, srcRect->top};
  return BlitCore({.destination = dst, .source = src, .mask = mask, .clip = clip, .xlate = xlate,
                   .destinationRect = dstRect, .sourceRect = *srcRect, .sourceOrigin = &origin,
                   .maskOrigin = maskPoint, .rop = kSourceCopy, .kind = kBlitStretch, .adjust = adjust,
                   .stretchMode = mode});
}

BOOL DrvStretchBltROPImpl(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                          COLORADJUSTMENT* adjust, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                          POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop) {
  if (!dst || !dstRect || !srcRect) return Refuse();
  POINTL origin{srcRect->left, srcRect->top};
  // This entry has no brush origin of its own, so the halftone origin is used to place the
  // pattern.
  return BlitCore({.destination = dst, .source = src, .mask = mask, .clip = clip, .xlate = xlate,
                   .destinationRect = dstRect, .sourceRect = *srcRect, .sourceOrigin = &origin,
                   .maskOrigin = maskPoint, .brush = brush, .brushOrigin = halftoneOrigin, .rop = rop,
                   .kind = kBlitStretchRop, .adjust = adjust, .stretchMode = mode});
}

BOOL DrvTransparentBltImpl(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                           RECTL* srcRect, ULONG transparentColor, ULONG reserved) {
  RenderPdev* record = GetRenderPdev(dst);
  if (!IsValidRenderPdev(record)) return Refuse();
  // Bit 2 of the setting turns this road on, and bit 1 does so for alpha blending. Without it the
  // call ends in FALSE with nothing drawn.
  if (!(record->jobSettings.transparentMethod & 2)) return FALSE;
  if (!src || !dstRect || !srcRect) return Refuse();
  BOOL done = FALSE;
  OwnedSurface mask;
  if (mask.MaskOutColour(src, transparentColor))
    done = BlitWithMask(dst, src, &mask.surface, clip, xlate, dstRect, *srcRect);
  if (done) return TRUE;
  // Reached when no mask could be made or the masked blit failed.
  return EngTransparentBlt(dst, src, clip, xlate, dstRect, srcRect, transparentColor, reserved);
}

namespace {

constexpr BYTE kAlphaPerPixel = 1;  // AC_SRC_ALPHA

// The constant-alpha road: the operation and, for a partial alpha, the stipple through which the
// source shows. 0 when a write failed.
BOOL ConstantAlphaSetUp(RenderPdev* record, BYTE alpha, ROP4* rop) {
  QntWriter* w = record->output.writer;
  // Full and zero alpha need no stipple: 255 is a plain copy (0xCC) and 0 leaves the destination
  // (0xAA).
  if (alpha == 255 || alpha == 0) {
    *rop = alpha == 255 ? kSourceCopy : kLeaveDestination;
    return QntSetRop(w, 2, static_cast<int32_t>(*rop & 0xFF)) == 0;
  }
  *rop = 0xCACA;
  // 0xCA takes the source where the pattern is 1 and the destination where it is 0: (0xF0 & 0xCC)
  // | (0x0F & 0xAA) = 0xC0 | 0x0A. The stipple's set bits thus decide how much of the source
  // shows.
  if (QntSetRop(w, 2, 0xCA) != 0) return FALSE;
  const AlphaStipple stipple = AlphaStippleFor(alpha);
  // Read before it is changed, so that it can be put back once the brush is set. A stipple
  // resolution of 0 leaves the device's value alone.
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
    // BlitCore makes this call too, but the stipple is written before it runs, so the page has to
    // be started here already.
    const int begin = BeginDrawing(record);
    if (begin == 0) return TRUE;
    ROP4 rop = 0;
    if (begin > 0) {
      const BOOL setUp = ConstantAlphaSetUp(record, f.SourceConstantAlpha, &rop);
      POINTL origin{srcRect->left, srcRect->top};
      // The request carries no brush, so BlitImage skips its brush step and the stipple set above
      // stays in force. With alpha 0 the operation is 0xAAAA, and BlitCore merely flushes the
      // queue.
      const BOOL drawn = BlitCore({.destination = dst, .source = src, .clip = clip, .xlate = xlate,
                                   .destinationRect = dstRect, .sourceRect = *srcRect, .sourceOrigin = &origin,
                                   .rop = rop, .kind = kBlitStretchRop, .stretchMode = 4});
      done = drawn && setUp;
    }
  }
  if (done) return TRUE;
  // Also takes the blends that match neither branch above, such as one with a non-zero BlendOp.
  return EngAlphaBlend(dst, src, clip, xlate, dstRect, srcRect, blend);
}
