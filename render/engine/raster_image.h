// Raster images: the part of a source surface a blit selected becomes one QNT image ('Cq', header
// then mask and pixel bytes) or one stencil ('Cp'). The pixels are extracted (translated to the
// device's colours, shifted to byte boundaries, shrunk when the blit asked for it), tested for
// colour, converted, turned with the sheet, compressed and written; while the outside colour
// engine converts a page's images together they wait in the page's image queue instead.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/ddi.h"
#include "render/engine/colour_and_images.h"
#include "render/engine/image_compress.h"
#include "render/engine/image_queue.h"
#include "render/engine/render_pdev.h"

class ImageScaler;

// The pixels of a source rectangle as the image stores them: rows top to bottom, unpadded.
struct ExtractedImage {
  ImageBlock block;
  uint32_t width = 0, height = 0;
  uint32_t bitsPerPixel = 0;  // 1 or 4 (indices), 8 (indices, a widened 4-bit source), 24 (blue, green, red)
};

// Bits per pixel of a surface format; 0 for another.
ULONG SurfaceBits(const SURFOBJ* surface);
// The part of the surface the rectangle covers: `width` and `height` cut to the surface. False when
// nothing of it lies on the surface, the surface's sizes, row pitch or bit count do not add up, or a
// row to read would lie outside its bits (a surface without a byte count has none to read).
bool SurfacePart(const SURFOBJ* surface, POINTL origin, LONG* width, LONG* height);

// The rectangle's pixels (see ExtractedImage). A 4-bit source is widened to a byte a pixel when
// `widenFourBits`. With an active scaler (set up for the rectangle's size) only its rows are kept.
// False for a source it cannot read, a missing translation, or without memory.
bool ExtractImageRect(const SURFOBJ* source, POINTL origin, LONG width, LONG height, XLATEOBJ* xlate,
                      bool widenFourBits, ImageScaler* scaler, ExtractedImage* out);
// The mask's rows of (width + 7) / 8 bytes from `origin`, shifted to the byte boundary.
bool ExtractMaskBits(const SURFOBJ* mask, POINTL origin, LONG width, LONG height, std::vector<uint8_t>* out);
// The translation's palette for a source of `bits` bits (1, 4, 8), at most 2^bits entries: each entry
// 0x00RRGGBB. Empty without a table.
std::vector<ULONG> SourcePalette(const XLATEOBJ* xlate, ULONG bits);

// The extraction the image writer uses: ExtractImageRect, unless a test has put another in place to
// show what a lack of memory does. Null restores it; answers the one in place before.
using ImageExtraction = bool (*)(const SURFOBJ*, POINTL, LONG, LONG, XLATEOBJ*, bool, ImageScaler*, ExtractedImage*);
ImageExtraction SetImageExtraction(ImageExtraction extraction);

// A quarter turn clockwise of a w x h image of 8, 24 or 32 bits a pixel: pixel (x, y) goes to
// (h - 1 - y, x) of the h x w result. It is made in `scratch` (grown when too small; the job's
// rotation buffer) and copied back. False (the image untouched) for another depth or without memory.
bool RotateImageQuarter(std::vector<uint8_t>* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                        std::vector<uint8_t>* scratch);

// Writes every queued image in order and empties the queue: 1, or 0 at the first failure (the
// failed image and the rest stay queued).
int FlushImageQueue(RenderPdev* record);

// WriteImage as when the outside colour engine is active: the image joins the page's queue.
int WriteImageQueued(RenderPdev* record, const ImageBlit& image);

// ---- rectangles, matrices and buffers ---------------------------------------------------------
// Whether a rectangular clip cuts into the rectangle.
bool ClipCutsRect(const CLIPOBJ* clip, const RECTL& rect);
// The rectangle cut to the clip's bounds, its source point moved with its top left; false when
// nothing is left.
bool IntersectWithClipBounds(RECTL* rect, POINTL* sourcePoint, const RECTL& bounds);
// (a, b, c, d, e, f) moved by (x, y): e + a x + c y and f + b x + d y, rounded to floats.
void TranslateMatrix(float matrix[6], float x, float y);
// The page placement: the matrix, the scale to 1/72 inch, the flip at the page height and the
// placement offset, multiplied in that order. Stored only when every step succeeded; false else.
bool ComposePlacementMatrix(float matrix[6], LONG resolutionX, LONG resolutionY, float pageHeight, float offsetX,
                            float offsetY);
// A zero-filled block of `size` bytes holding the old block's bytes (up to the smaller size); the old
// block is freed. On failure false, the old block kept.
bool GrowBuffer(std::vector<uint8_t>* buffer, std::size_t size);
