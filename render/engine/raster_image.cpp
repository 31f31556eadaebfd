/*
 * Turns bitmap surfaces from the Windows graphics engine into image records of the output stream.
 * A blit is first prepared: its part is cut to the surface, its header filled in, its pixels
 * extracted as packed indices or 24-bit colour, and its colours detected. It is then either
 * written at once (converted, turned if due, compressed, written) or put at the tail of the
 * spool's queue, which a flush later converts and writes from the head, each image under the clip
 * saved with it. Images written at once because memory ran short follow a flush, so the drawing
 * order holds. Most int functions answer 1 for success and 0 for failure, but FlushPendingImages
 * answers 0 and -1.
 */
#include "render/engine/raster_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "platform/gdi/ddi_objects.h"
#include "render/engine/clip_state.h"
#include "render/engine/colour_pipeline.h"
#include "render/engine/colour_set.h"
#include "render/engine/imposition.h"
#include "render/engine/image_scaler.h"
#include "render/engine/image_spool.h"
#include "render/engine/path_output.h"
#include "render/engine/render_engine.h"

namespace {

using qv::render::QntWriter;

constexpr DWORD kWhite = 0xFFFFFF;
// Both sides must exceed this before TurnIfDue turns an image: 65 x 65 is turned, 64 x 500 is not.
constexpr uint32_t kRotateAbove = 64;

// The extraction Prepare calls. It is one pointer for the whole module, not one per record, and is
// replaced through SetImageExtraction.
ImageExtraction g_extraction = ExtractImageRect;

// How 24- and 32-bit pixels reach the device's colours.
enum class Translation { Copy, SwapRedBlue, LowBytes, EachPixel };

// Probes the translation with one full byte at a time and picks a plain byte copy or swap when the
// four answers fit a known pattern. Whatever fits none goes through EachPixel, which asks the
// engine itself and so suits every translation, only slower. 16-bit pixels go there before the
// probes, since their colour fields do not lie on byte borders.
Translation TranslationOf(XLATEOBJ* xlate, ULONG bits) {
  if (bits == 16) return Translation::EachPixel;
  if (!xlate) return bits == 24 ? Translation::Copy : Translation::LowBytes;
  const ULONG p0 = XLATEOBJ_iXlate(xlate, 0xFF), p1 = XLATEOBJ_iXlate(xlate, 0xFF00);
  const ULONG p2 = XLATEOBJ_iXlate(xlate, 0xFF0000), p3 = XLATEOBJ_iXlate(xlate, 0xFF000000);
  const bool same = p0 == 0xFF && p1 == 0xFF00 && p2 == 0xFF0000;
  if (same && p3 == 0) return bits == 24 ? Translation::EachPixel : Translation::LowBytes;
  if (same && p3 == 0xFF000000) return bits == 24 ? Translation::Copy : Translation::EachPixel;
  if (p0 == 0xFF0000 && p1 == 0xFF00 && p2 == 0xFF && p3 == 0) return Translation::SwapRedBlue;
  return Translation::EachPixel;
}

// lDelta is negative for a surface stored bottom-up, so rows are counted from pvScan0 and not from
// the start of the bits: with a pitch of -400, row 3 begins 1200 bytes before pvScan0. The product
// is taken in pointer width so that a tall surface does not overflow it. Nothing is checked here;
// SurfacePart must have accepted the part first.
const uint8_t* RowOf(const SURFOBJ* s, LONG y) {
  return static_cast<const uint8_t*>(s->pvScan0) + static_cast<std::ptrdiff_t>(y) * s->lDelta;
}

// Rows of a deep source as blue, green, red bytes. A source that needs the colour translation for
// every pixel repeats few colours per image (a gradient, flat areas), so each translation is kept in
// a small table, and a row equal to the one before is translated alike: a call into the engine per
// pixel would cost more than the rest of the image.
//
// Every buffer is taken when the translator is made, for rows of up to `width` pixels, so that
// running short of memory fails the image there and never in the middle of its rows.
class RowTranslator {
 public:
  // The translator, or none when its buffers cannot be had.
  static std::optional<RowTranslator> Make(XLATEOBJ* xlate, ULONG bits, LONG width) {
    // The constructor's table allocations may throw. The exception ends here, so callers have just
    // an empty optional to test.
    try {
      return RowTranslator(xlate, bits, width);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }

  // `width` pixels from pixel `x0` of `row`, at most the width the translator was made for.
  void Row(const uint8_t* row, LONG x0, LONG width, uint8_t* out) {
    const std::size_t step = bits_ / 8, pixels = static_cast<std::size_t>(width);
    const uint8_t* p = row + static_cast<std::ptrdiff_t>(x0) * static_cast<std::ptrdiff_t>(step);
    switch (t_) {
      case Translation::Copy:
      case Translation::LowBytes:
        // Three-byte pixels already have the layout of the output and go over in one copy;
        // four-byte pixels lose their top byte one by one.
        if (step == 3) {
          std::memcpy(out, p, pixels * 3);
          return;
        }
        for (std::size_t x = 0; x < pixels; ++x, p += step, out += 3) out[0] = p[0], out[1] = p[1], out[2] = p[2];
        return;
      case Translation::SwapRedBlue:
        for (std::size_t x = 0; x < pixels; ++x, p += step, out += 3) out[0] = p[2], out[1] = p[1], out[2] = p[0];
        return;
      case Translation::EachPixel: EachPixel(p, pixels, out); return;
    }
  }

 private:
  // Tied to the shift in Translate: a 32-bit product shifted right by 22 leaves 10 bits, so slots
  // 0 to 1023. Change one and the other must follow, or the index leaves the tables.
  static constexpr std::size_t kSlots = 1024;
  static constexpr uint64_t kEmpty = ~uint64_t{0};  // no pixel value: pixels have at most 32 bits

  // Just EachPixel keeps state between pixels and rows; the other ways leave the tables empty and
  // allocate nothing. A width of zero or less gives empty row buffers.
  RowTranslator(XLATEOBJ* xlate, ULONG bits, LONG width) : xlate_(xlate), bits_(bits), t_(TranslationOf(xlate, bits)) {
    if (t_ != Translation::EachPixel) return;
    const std::size_t pixels = width > 0 ? static_cast<std::size_t>(width) : 0;
    keys_.assign(kSlots, kEmpty);
    colours_.assign(kSlots, 0);
    lastRow_.resize(pixels * (bits / 8));
    lastOut_.resize(pixels * 3);
  }

  void EachPixel(const uint8_t* p, std::size_t pixels, uint8_t* out) {
    const std::size_t step = bits_ / 8, bytes = pixels * step;
    if (bytes > lastRow_.size()) {  // wider than made for: black, never a read past the buffers
      std::memset(out, 0, pixels * 3);
      return;
    }
    // The byte count is compared first, so a shorter row is not taken for the start of the one
    // before. The kept output stays valid because the translation object is fixed for the
    // translator's life.
    if (lastBytes_ == bytes && std::memcmp(lastRow_.data(), p, bytes) == 0) {
      std::memcpy(out, lastOut_.data(), pixels * 3);
      return;
    }
    std::memcpy(lastRow_.data(), p, bytes);
    lastBytes_ = bytes;
    // `out` moves along with the pixels, so the start of the row is kept for the copy into
    // lastOut_.
    uint8_t* const first = out;
    for (std::size_t x = 0; x < pixels; ++x, p += step, out += 3) {
      // The pixel's number is put together low byte first, as the surface stores it, from two,
      // three or four bytes. The engine gets that number whole; of its answer the low three bytes
      // are written and the top one is dropped.
      ULONG pixel = p[0] | p[1] << 8;
      if (step >= 3) pixel |= static_cast<ULONG>(p[2]) << 16;
      if (step == 4) pixel |= static_cast<ULONG>(p[3]) << 24;
      const ULONG c = Translate(pixel);
      out[0] = c & 0xFF, out[1] = c >> 8 & 0xFF, out[2] = c >> 16 & 0xFF;
    }
    std::memcpy(lastOut_.data(), first, pixels * 3);
  }

  ULONG Translate(ULONG pixel) {
    // One slot per hash value, with no search: a pixel that meets another's key overwrites it,
    // which costs a further engine call but cannot give a wrong colour, because the whole pixel is
    // compared. Pixel 1 lands in slot 632, pixel 0 in slot 0. Slots start as kEmpty, or pixel 0
    // would match an unused one.
    const std::size_t slot = (static_cast<uint32_t>(pixel) * 0x9E3779B1u) >> 22;
    if (keys_[slot] != pixel) {
      keys_[slot] = pixel;
      colours_[slot] = XLATEOBJ_iXlate(xlate_, pixel);
    }
    return colours_[slot];
  }

  // Borrowed from the caller and used during Row, so it must outlive the translator.
  XLATEOBJ* xlate_;
  ULONG bits_;
  Translation t_;
  std::vector<uint64_t> keys_;
  std::vector<ULONG> colours_;
  std::vector<uint8_t> lastRow_, lastOut_;
  std::size_t lastBytes_ = 0;  // of the row in lastRow_; 0 before the first
};

// `width` pixels of `bits` bits from pixel `x0` of a packed row, moved to start on a byte.
void ShiftedRow(const uint8_t* row, LONG x0, LONG width, ULONG bits, uint8_t* out) {
  // For one-bit pixels with x0 3 and width 10, two bytes come out and the shift is 3. The first is
  // p[0] << 3 joined with p[1] >> 5; the second is p[1] << 3 alone, as `available` is 2 and p[2]
  // is not read. Two bits of the second byte are used, so it is masked with 0xC0. With 8 bits per
  // pixel the shift is 0 and the bytes are simply copied.
  const std::size_t bytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
  const std::size_t bit = static_cast<std::size_t>(x0) * bits;
  const uint8_t* p = row + bit / 8;
  const int shift = static_cast<int>(bit % 8);
  if (shift == 0) {
    std::memcpy(out, p, bytes);
  } else {
    // The last byte's low part may come from beyond the row's pixels: only bits of the surface's
    // own row bytes are read.
    const std::size_t available = (static_cast<std::size_t>(x0 + width) * bits + 7) / 8 - bit / 8;
    for (std::size_t i = 0; i < bytes; ++i) {
      const uint8_t high = static_cast<uint8_t>(p[i] << shift);
      const uint8_t low = i + 1 < available ? static_cast<uint8_t>(p[i + 1] >> (8 - shift)) : 0;
      out[i] = high | low;
    }
  }
  // Bits past the last pixel are cleared.
  const int used = static_cast<int>((static_cast<std::size_t>(width) * bits) % 8);
  if (used) out[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - used));
}

DWORD EntryOf(const std::vector<ULONG>& palette, uint32_t index) {
  return index < palette.size() ? palette[index] & kWhite : 0;  // past the palette: black
}

// The colour of every pixel of the part, 0x00RRGGBB, handed to `see` until it answers false.
template <class See>
bool ForEachColour(const SURFOBJ* s, POINTL origin, LONG width, LONG height, XLATEOBJ* xlate, See see) {
  // False means either that `see` stopped the walk or that the pixels could not be read. A caller
  // that must tell them apart passes a `see` that answers true throughout, as WriteMaskImage does.
  // Pixels come row by row from the top, left to right, and callers may count on that order. The
  // part must have passed SurfacePart.
  const ULONG bits = SurfaceBits(s);
  if (bits <= 8) {
    const std::vector<ULONG> palette = SourcePalette(xlate, bits);
    for (LONG y = 0; y < height; ++y) {
      const uint8_t* row = RowOf(s, origin.y + y);
      for (LONG x = 0; x < width; ++x)
        if (!see(EntryOf(palette, PackedIndex(row, static_cast<uint32_t>(origin.x + x), static_cast<int>(bits)))))
          return false;
    }
    return true;
  }
  // 16-bit pixels get their colours from the translation object alone, so without one there is
  // nothing to hand on.
  if (bits == 16 && !xlate) return false;
  std::optional<RowTranslator> translator = RowTranslator::Make(xlate, bits, width);
  std::vector<uint8_t> line;
  try {
    line.resize(static_cast<std::size_t>(width) * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!translator) return false;
  for (LONG y = 0; y < height; ++y) {
    translator->Row(RowOf(s, origin.y + y), origin.x, width, line.data());
    for (LONG x = 0; x < width; ++x)
      if (!see(line[x * 3] | line[x * 3 + 1] << 8 | static_cast<DWORD>(line[x * 3 + 2]) << 16)) return false;
  }
  return true;
}

// The raster operation the writer holds now.
void RopInForce(RenderPdev* record, uint8_t* kind, uint32_t* value) {
  int32_t k = 0, v = 0;
  qv::render::QntGetRop(record->output.writer, &k, &v);
  *kind = static_cast<uint8_t>(k);
  *value = static_cast<uint32_t>(v);
}

// The spool's depth serves directly as the method number. Without a spool, or with an external
// filter, the answer is no compression. Prepare asks with `widened` false to decide whether
// widening 4-bit indices pays; once they are widened, run coding takes the place of the depth's
// method.
uint8_t PreferredMethod(const RenderPdev* record, bool widened) {
  const ImageSpool* spool = record->output.imageSpool;
  const uint8_t depth = spool ? static_cast<uint8_t>(spool->depth) : kImageMethodNone;
  if (record->jobSettings.externalFilter || depth == kImageMethodNone) return kImageMethodNone;
  return widened ? kImageMethodRunCode : depth;
}

// A job with a lower version number gets an empty compressor, with neither library nor handle.
OutsideCompressor OutsideOf(const RenderPdev* record) {
  if (record->jobSettings.qntVersion < 0x01010901) return {};
  return OutsideCompressor{record->output.compressionLibrary, record->output.compressionHandle};
}

// Compresses the image's bytes in place; false on a hard failure.
bool Compress(RenderPdev* record, ImageHeader& h, std::vector<uint8_t>& data, uint8_t bitsPerPixel, bool widened) {
  uint8_t greyMap[256];
  std::fill(std::begin(greyMap), std::end(greyMap), 0xFF);  // an index past the palette is black
  // A grey palette has one byte per entry, so it can be copied straight into the map; the copy
  // stops at the map's 256 entries whatever the header says.
  if (h.format == kImageFormatGreyIndexed && h.palette)
    std::copy(h.palette, h.palette + std::min<uint16_t>(h.paletteEntries, 256), greyMap);
  // Goes in as the plain length and comes back as the coded one.
  uint32_t size = h.sampleLength;
  ImageCompressRequest r;
  r.hasPixels = h.dataFlag == qv::render::kQntSamples ? 1 : 0;
  r.bitsPerPixel = bitsPerPixel;
  r.width = h.width;
  r.height = h.height;
  // Method and format are passed by address, so the header carries whatever CompressImage stores
  // there. The header must therefore be written after this call and not before.
  r.method = &h.method;
  r.preferredMethod = PreferredMethod(record, widened);
  r.format = &h.format;
  r.size = &size;
  r.workFile = record->output.imageSpool ? &record->output.imageSpool->workFile : nullptr;
  RopInForce(record, &r.ropKind, &r.ropValue);
  r.greyMap = greyMap;
  r.paletteEntrySize = h.format == kImageFormatGreyIndexed ? 1 : 3;
  r.paletteEntries = h.paletteEntries;
  r.paletteBytes = h.paletteLength;
  r.outside = OutsideOf(record);
  r.memo = record->output.imageSpool ? &record->output.imageSpool->lastCoded : nullptr;
  // An image that is only a mask has no samples, and that is no failure.
  if (data.empty()) return true;
  // Every result but a hard failure goes on with the size that came back. The vector keeps its
  // length; from here on sampleLength alone says how many of its bytes belong to the image.
  if (CompressImage(r, data.data()) == kCompressHardFailure) return false;
  h.sampleLength = size;
  return true;
}

int WriteOut(RenderPdev* record, ImageHeader& h, const std::vector<uint8_t>& mask, const uint8_t* data) {
  // The order is fixed by the record: the header announces the lengths, then come the mask's
  // bytes, then the samples. `data` may be null when sampleLength is 0.
  QntWriter* w = record->output.writer;
  if (qv::render::QntImage(w, h) != 0) return 0;
  if (!mask.empty() && qv::render::QntWriteRaw(w, mask.data(), static_cast<uint32_t>(mask.size())) != 0) return 0;
  if (h.sampleLength && qv::render::QntWriteRaw(w, data, h.sampleLength) != 0) return 0;
  return 1;
}

// A quarter turn clockwise of one-bit rows of (width + 7) / 8 bytes, as RotateImageQuarter turns pixels.
bool RotateBitsQuarter(std::vector<uint8_t>* bits, uint32_t width, uint32_t height) {
  // Both row lengths are rounded up to whole bytes, so the turned mask can differ in size from the
  // original. For 10 x 3, two-byte rows become ten one-byte rows, and pixel (9, 0) goes to column
  // 2 of row 9, bit 0x20 of byte 9. The result is swapped in at the very end, so a failure leaves
  // the mask as it was.
  const std::size_t row = (static_cast<std::size_t>(width) + 7) / 8;
  const std::size_t turnedRow = (static_cast<std::size_t>(height) + 7) / 8;
  if (bits->size() < row * height) return false;
  std::vector<uint8_t> turned;
  try {
    turned.assign(turnedRow * width, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      if ((*bits)[row * y + x / 8] & (0x80 >> (x % 8))) {
        const uint32_t tx = height - 1 - y;
        turned[turnedRow * x + tx / 8] |= static_cast<uint8_t>(0x80 >> (tx % 8));
      }
  bits->swap(turned);
  return true;
}

// Turns the image, and its mask with it, when the page's images are turned. A turn that cannot be
// made (another depth, no memory, a job without the rotation buffer) leaves both as they are.
bool TurnIfDue(RenderPdev* record, ImageHeader& h, std::vector<uint8_t>& data, std::vector<uint8_t>& mask,
               uint32_t bitsPerPixel) {
  // False covers both "not due" and "could not be done"; callers change the matrix and origin on
  // true alone, because those must match the pixels.
  if (!record->state.rotateImages || h.width <= kRotateAbove || h.height <= kRotateAbove) return false;
  ImageRotationBuffer* buffer = record->output.rotationBuffer;
  if (!buffer || data.empty()) return false;
  // The mask is turned in a copy first. Were it turned in place and the pixels then refused, mask
  // and image would no longer fit each other.
  std::vector<uint8_t> turnedMask = mask;
  if (!mask.empty() && !RotateBitsQuarter(&turnedMask, h.width, h.height)) return false;
  if (!RotateImageQuarter(&data, h.width, h.height, bitsPerPixel, &buffer->bytes)) return false;
  if (!mask.empty()) {
    mask.swap(turnedMask);
    // Padding changes with the turn: a 100 x 70 mask has 13 * 70 = 910 bytes, turned 9 * 100 =
    // 900. The samples need no such correction, as RotateImageQuarter accepts only depths of whole
    // bytes.
    h.maskLength = static_cast<uint32_t>(mask.size());
  }
  // Comes last, since the turns above work with the sizes before the turn.
  std::swap(h.width, h.height);
  return true;
}

// Everything of one image up to its writing or queueing.
struct PreparedImage {
  // Its palette pointer stays unset until the image is written, when it is pointed at the palette
  // that then holds the bytes.
  ImageHeader header;
  // Three bytes per entry, low byte of the colour first; cut to one byte per entry when
  // WriteAtOnce finds that conversion made it grey.
  std::vector<uint8_t> palette;
  std::vector<uint8_t> mask;
  ExtractedImage pixels;
  // 4-bit indices were stored one per byte, and the header says 8 bits.
  bool widened = false;
  // The palette holds only black and white, and the raster operation in force is not kind 2 with
  // 0xCC.
  bool blackWhite = false;
  bool atOnce = false;  // written at once though images are queued
  // The turned image's origin is put here, as the header keeps just the top.
  LONG bottom = 0;  // of the destination
};

// Header, pixels and palette of the blit's image, with colour detection; 0 on failure.
int Prepare(RenderPdev* record, const ImageBlit& image, bool queueing, PreparedImage* p) {
  // Fills in the header before the pixels exist, so every size computed here must agree with what
  // the extraction delivers. Nothing is written here, except that a shortage of memory may flush
  // the queue.
  SURFOBJ* source = image.source;
  LONG width = image.width, height = image.height;
  ImageHeader& h = p->header;
  h.x = static_cast<float>(image.destination.left);
  h.y = static_cast<float>(image.destination.top);
  p->bottom = image.destination.bottom;
  std::copy(image.matrix, image.matrix + 6, h.matrix);
  // Cuts width and height to what the source really has; the sizes below follow the cut values and
  // not the blit's.
  if (source && !SurfacePart(source, image.sourceOrigin, &width, &height)) return 0;
  if (!source && (width <= 0 || height <= 0)) return 0;
  LONG outWidth = width, outHeight = height;
  ImageScaler scaler;
  if (image.scaled && image.outputWidth > 0 && image.outputHeight > 0 && source) {
    outWidth = image.outputWidth, outHeight = image.outputHeight;
    // The blit's matrix was made for the reduced size: at its own size the image would be drawn too
    // large, so a scaler that refuses the sizes (or finds no memory) fails the image.
    if (!scaler.Setup(static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(outWidth),
                      static_cast<uint32_t>(outHeight), 3))
      return 0;
  }
  // Width and height have 16 bits in the header: a larger image cannot be described truly.
  if (outWidth > 0xFFFF || outHeight > 0xFFFF) return 0;
  h.width = static_cast<uint16_t>(outWidth);
  h.height = static_cast<uint16_t>(outHeight);
  if (image.mask) {
    h.maskFlag = qv::render::kQntMask;
    h.maskLength = static_cast<uint32_t>((outWidth + 7) / 8 * outHeight);
    if (!ExtractMaskBits(image.mask, image.maskOrigin, width, height, &p->mask)) return 0;
  }
  // A blit without a source is a mask alone: no samples, palette or colour detection.
  if (!source) return 1;
  h.dataFlag = qv::render::kQntSamples;
  const ULONG bits = SurfaceBits(source);
  const bool indexed = bits <= 8;
  // Widening doubles the bytes, 101 pixels taking 101 instead of 51, so it is done only when a
  // compression method is preferred; otherwise the packed form is kept.
  p->widened = bits == 4 && PreferredMethod(record, false) != kImageMethodNone;
  const ULONG stored = indexed ? (p->widened ? 8 : bits) : 24;
  h.format = indexed ? kImageFormatRgbIndexed : kImageFormatRgb;
  h.bitsPerSample = static_cast<uint8_t>(std::min<ULONG>(stored, 8));
  h.method = kImageMethodNone;
  // Computed in 64 bits because the header's limits alone do not keep it in 32: 65535 x 65535
  // pixels at 24 bits make about 12.9 thousand million bytes. Rows are rounded up to whole bytes,
  // as ExtractImageRect packs them.
  const uint64_t size = (uint64_t{stored} * static_cast<uint64_t>(outWidth) + 7) / 8 * static_cast<uint64_t>(outHeight);
  if (size > std::numeric_limits<uint32_t>::max()) return 0;
  h.sampleLength = static_cast<uint32_t>(size);
  auto extract = [&] {
    return g_extraction(source, image.sourceOrigin, width, height, image.xlate, p->widened,
                        scaler.Active() ? &scaler : nullptr, &p->pixels);
  };
  if (!extract()) {
    // Short of memory while queueing: the queued images go out and free theirs, and this one follows
    // them at once (queued, it would hold its memory again). A flush that fails leaves nothing queued.
    if (!queueing || FlushPendingImages(record, 1) != 0 || !extract()) return 0;
    p->atOnce = true;
  }
  std::vector<ULONG> entries;
  if (indexed) {
    // Indices without a colour table cannot be given colours, so the image fails.
    entries = SourcePalette(image.xlate, bits);
    if (entries.empty()) return 0;
    h.paletteDepth = 8;
    h.paletteEntries = static_cast<uint16_t>(entries.size());
    // SourcePalette gives at most 256 entries, so the length is at most 768 and fits its 16 bits.
    h.paletteLength = static_cast<uint16_t>(entries.size() * 3);
    for (ULONG c : entries) p->palette.insert(p->palette.end(), {BYTE(c), BYTE(c >> 8), BYTE(c >> 16)});
    uint8_t ropKind;
    uint32_t ropValue;
    RopInForce(record, &ropKind, &ropValue);
    p->blackWhite = !(ropKind == 2 && ropValue == 0xCC) &&
                    std::all_of(entries.begin(), entries.end(), [](ULONG c) { return (c & kWhite) == 0 || (c & kWhite) == kWhite; });
  }
  ImageSpool* spool = record->output.imageSpool;
  uint8_t* data = p->pixels.block.Lock();
  // Detection sees the colours as extracted, ahead of any grey conversion, for queued images and
  // those written at once alike. Any answer but 0 fails the image.
  const int detected = DetectImageColour(spool ? &spool->colourResult : nullptr, &record->state.twoColourState, record,
                                         data, h.width, h.height, p->palette.data(), h.paletteEntries, h.format,
                                         static_cast<int>(stored));
  p->pixels.block.Unlock();
  return detected == 0 ? 1 : 0;
}

// Conversion, turn and compression must run in this order: a turn needs whole pixels in their
// final depth, and compression replaces the plain bytes and their length. The samples are copied
// out of the block first, so the block can be unlocked again before any of that.
int WriteAtOnce(RenderPdev* record, PreparedImage& p) {
  ImageHeader& h = p.header;
  std::vector<uint8_t> data;
  if (h.dataFlag == qv::render::kQntSamples) {
    uint8_t* bytes = p.pixels.block.Lock();
    if (!bytes) return 0;
    try {
      data.assign(bytes, bytes + h.sampleLength);
    } catch (const std::bad_alloc&) {
      p.pixels.block.Unlock();
      return 0;
    }
    p.pixels.block.Unlock();
    const bool indexed = h.format == kImageFormatRgbIndexed;
    const uint32_t pixels = static_cast<uint32_t>(h.width) * h.height;
    // The black-and-white mark holds for this image too, not only for those after it.
    if (indexed && p.blackWhite && record->output.imageSpool) record->output.imageSpool->greyConversion = TRUE;
    // For an indexed image only the palette is converted; the indices keep their meaning.
    const int converted = indexed ? ConvertImage(record, nullptr, 0, p.palette.data(), h.paletteEntries)
                                  : ConvertImage(record, data.data(), pixels, nullptr, 0);
    if (converted < 0) return 0;
    // An answer of 2 means the colours became grey, one byte where there were three. For 100 x 50
    // pixels sampleLength falls from 15000 to 5000; for an indexed image the palette shrinks
    // instead and the samples keep their length.
    if (converted == 2) {
      if (indexed) {
        h.format = kImageFormatGreyIndexed;
        h.paletteLength = h.paletteEntries;
        p.palette.resize(h.paletteEntries);
      } else {
        h.format = kImageFormatGrey;
        h.sampleLength /= 3;
        data.resize(h.sampleLength);
      }
    }
    // Set after the last change to the vector's size. The palette must then stay untouched until
    // Compress and WriteOut have read it through the header.
    h.palette = p.palette.empty() ? nullptr : p.palette.data();
    // Packed indices of 1 or 4 bits are refused by RotateImageQuarter, so such images go out
    // unturned.
    const uint32_t bitsPerPixel = h.format == kImageFormatRgb ? 24 : h.bitsPerSample;
    if (TurnIfDue(record, h, data, p.mask, bitsPerPixel)) {
      // The new matrix undoes the turn of the pixels on the page: {2, 0, 0, 3} becomes {0, 2, -3,
      // 0}. Its translation is zero, as the place is given by the header's x and y.
      const float* m = h.matrix;
      const float turned[6] = {-m[1], m[0], -m[3], m[2], 0, 0};
      std::copy(turned, turned + 6, h.matrix);
      // The origin moves to the destination's bottom left.
      h.y = static_cast<float>(p.bottom);
    }
    if (!Compress(record, h, data, static_cast<uint8_t>(h.format == kImageFormatRgb ? 24 : h.bitsPerSample),
                  p.widened))
      return 0;
  }
  return WriteOut(record, h, p.mask, data.data());
}

bool CopyClip(CLIPOBJ* clip, QueuedImage* q) {
  // The engine's clip object is valid only during the drawing call, while the queued image is
  // written later, so its contents are copied. With no clip, FlushOne clips to the destination
  // instead.
  if (!clip) return true;
  q->clipped = true;
  q->clipBounds = clip->rclBounds;
  q->clipComplexity = clip->iDComplexity;
  // For any other clip the bounds already copied are enough; only a complex one needs its outline.
  if (clip->iDComplexity != DC_COMPLEX) return true;
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (!path) return false;
  PreparedPath outline;
  const bool read = ReadPath(path, &outline);
  // The path belongs to the driver once obtained, so it is freed before the result of reading it
  // is looked at.
  EngDeletePath(path);
  if (!read) return false;
  try {
    // Each record is kept as three numbers in the order flags, count, first point; FlushOne
    // rebuilds it in that order.
    for (const PathRecord& r : outline.records) q->clipRecords.push_back({r.flags, r.count, r.firstPoint});
    q->clipPoints = std::move(outline.points);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int Queue(RenderPdev* record, const ImageBlit& image, PreparedImage& p) {
  // On success the queue owns the new entry, and FlushImageQueue deletes it after writing.
  // Whatever keeps the image from being queued ends in WriteAtOnce, so a shortage of memory here
  // costs the queueing and not yet the image.
  ImageSpool* spool = record->output.imageSpool;
  if (!spool) return WriteAtOnce(record, p);
  QueuedImage* q = new (std::nothrow) QueuedImage;
  bool made = q && CopyClip(image.clip, q);
  if (made) {
    q->destination = image.destination;
    q->header = p.header;
    q->palette = p.palette;
    // A pointer into another object's palette would not last until the flush; FlushOne sets it to
    // the entry's own copy.
    q->header.palette = nullptr;
    if (!p.mask.empty()) {
      made = q->mask.Allocate(static_cast<uint32_t>(p.mask.size()));
      if (uint8_t* m = made ? q->mask.Lock() : nullptr) {
        std::copy(p.mask.begin(), p.mask.end(), m);
        q->mask.Unlock();
      }
    }
    q->data = std::move(p.pixels.block);
  }
  if (!made) {
    // When just the mask failed to allocate, the pixels have already moved into the entry. They
    // are taken back before it is deleted, as WriteAtOnce needs them.
    if (q && !q->data.Empty()) p.pixels.block = std::move(q->data);
    delete q;
    // Images queued earlier must reach the stream first, or this one would end up beneath those it
    // was drawn over.
    if (FlushPendingImages(record, 1) != 0) return 0;
    return WriteAtOnce(record, p);
  }
  QueueImageAtTail(&spool->queue, q);
  return 1;
}

int WriteImageAs(RenderPdev* record, const ImageBlit& image, bool queueing) {
  if (!IsValidRenderPdev(record) || !record->output.writer) return 0;
  PreparedImage p;
  if (!Prepare(record, image, queueing, &p)) return 0;
  // atOnce is set after Prepare had to flush for memory; the queue is then empty, so writing
  // directly keeps the order.
  return queueing && !p.atOnce ? Queue(record, image, p) : WriteAtOnce(record, p);
}

}  // namespace

// ---- extraction --------------------------------------------------------------------------------

ULONG SurfaceBits(const SURFOBJ* surface) {
  // 0 stands for no surface and for formats not handled here, such as run-length coded ones;
  // callers take it as a refusal.
  if (!surface) return 0;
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

bool SurfacePart(const SURFOBJ* s, POINTL origin, LONG* width, LONG* height) {
  // Checks the surface and cuts the part to it, through `width` and `height`: from x 90 of a
  // surface 100 wide, a width of 50 becomes 10. A later check may still refuse, so after false
  // both may already be changed. The functions that read pixels rely on this having succeeded.
  const ULONG bits = SurfaceBits(s);
  if (!bits || !s->pvScan0 || s->sizlBitmap.cx <= 0 || s->sizlBitmap.cy <= 0 || !width || !height) return false;
  // The fewest bytes a row can have, without the surface's padding: 100 one-bit pixels need 13.
  // The pitch may be larger, not smaller.
  const long long rowBytes = (static_cast<long long>(s->sizlBitmap.cx) * bits + 7) / 8;
  const long long pitch = std::llabs(static_cast<long long>(s->lDelta));
  if (pitch < rowBytes || pitch * s->sizlBitmap.cy > s->cjBits) return false;
  if (origin.x < 0 || origin.y < 0 || origin.x >= s->sizlBitmap.cx || origin.y >= s->sizlBitmap.cy) return false;
  *width = static_cast<LONG>(std::min<long long>(*width, static_cast<long long>(s->sizlBitmap.cx) - origin.x));
  *height = static_cast<LONG>(std::min<long long>(*height, static_cast<long long>(s->sizlBitmap.cy) - origin.y));
  if (*width <= 0 || *height <= 0) return false;
  // Every row read, whole, lies inside the bits: a first row or a pitch's sign that lies would
  // otherwise send the reads outside them. Rows are evenly spaced, so the first and last tell.
  if (!s->pvBits) return false;
  // Offsets are counted from pvBits in plain integers, so a bad pointer gives a number to test and
  // not an invalid pointer. For ten bottom-up rows of 100 bytes pvScan0 lies at 900, and row 9 at
  // 900 - 900 = 0, still inside.
  const auto start = static_cast<long long>(reinterpret_cast<std::uintptr_t>(s->pvScan0) -
                                            reinterpret_cast<std::uintptr_t>(s->pvBits));
  for (const long long y : {static_cast<long long>(origin.y), static_cast<long long>(origin.y) + *height - 1}) {
    const long long at = start + y * s->lDelta;
    if (at < 0 || at + rowBytes > static_cast<long long>(s->cjBits)) return false;
  }
  return true;
}

std::vector<ULONG> SourcePalette(const XLATEOBJ* xlate, ULONG bits) {
  // An empty answer means there is no usable colour table. Prepare then fails the image, while
  // lookups through EntryOf give black.
  if (!xlate || !xlate->pulXlate || bits > 8 || !(xlate->flXlate & XO_TABLE)) return {};
  // A table longer than the source's indices reach is cut to what they can name.
  const ULONG count = std::min<ULONG>(xlate->cEntries, 1u << bits);
  return std::vector<ULONG>(xlate->pulXlate, xlate->pulXlate + count);
}

bool ExtractImageRect(const SURFOBJ* source, POINTL origin, LONG width, LONG height, XLATEOBJ* xlate,
                      bool widenFourBits, ImageScaler* scaler, ExtractedImage* out) {
  // Delivers the rows top-down, whatever the surface's direction, and packed to whole bytes
  // without its padding. Width and height are cut here again, in local copies, so the size in
  // `out` is what tells the caller what was made.
  if (!out || !SurfacePart(source, origin, &width, &height)) return false;
  const ULONG bits = SurfaceBits(source);
  if (bits == 16 && !xlate) return false;
  const bool deep = bits > 8;
  const bool widen = bits == 4 && widenFourBits;
  const uint32_t stored = deep ? 24 : widen ? 8 : bits;
  const bool scaling = scaler && scaler->Active() && deep;
  const uint32_t outWidth = scaling ? scaler->Width() : static_cast<uint32_t>(width);
  const uint32_t outHeight = scaling ? scaler->Height() : static_cast<uint32_t>(height);
  const std::size_t outRow = (static_cast<std::size_t>(outWidth) * stored + 7) / 8;
  if (outRow * outHeight > std::numeric_limits<uint32_t>::max()) return false;
  if (!out->block.Allocate(static_cast<uint32_t>(outRow * outHeight))) return false;
  uint8_t* bytes = out->block.Lock();
  if (!bytes) return false;
  std::optional<RowTranslator> translator;
  std::vector<uint8_t> line, reduced;
  try {
    line.resize((static_cast<std::size_t>(width) * (deep ? 24 : bits) + 7) / 8 + 1);
  } catch (const std::bad_alloc&) {
    out->block.Unlock();
    return false;
  }
  if (deep && !(translator = RowTranslator::Make(xlate, bits, width))) {
    out->block.Unlock();
    return false;
  }
  uint32_t produced = 0;
  // The scaler keeps the rows a reduced row needs: memory that runs short there fails the image.
  try {
    // With a scaler, several source rows may go in before one comes out, so the output rows are
    // counted apart from y. The loop ends once the block is full, and the last line answers true
    // only when every output row was made.
    for (LONG y = 0; y < height && produced < outHeight; ++y) {
      const uint8_t* row = RowOf(source, origin.y + y);
      if (deep) translator->Row(row, origin.x, width, line.data());
      else ShiftedRow(row, origin.x, width, bits, line.data());
      uint8_t* target = bytes + outRow * produced;
      if (scaling) {
        if (scaler->FeedLine(line.data(), &reduced)) std::memcpy(target, reduced.data(), outRow), ++produced;
      } else if (widen) {
        // The left pixel of a pair is in the high half of the byte: 0xA7 becomes 0x0A, then 0x07.
        for (LONG x = 0; x < width; ++x) target[x] = x % 2 ? line[x / 2] & 0x0F : line[x / 2] >> 4;
        ++produced;
      } else {
        std::memcpy(target, line.data(), outRow);
        ++produced;
      }
    }
  } catch (const std::bad_alloc&) {
    out->block.Unlock();
    return false;
  }
  out->block.Unlock();
  out->width = outWidth;
  out->height = outHeight;
  out->bitsPerPixel = stored;
  return produced == outHeight;
}

bool ExtractMaskBits(const SURFOBJ* mask, POINTL origin, LONG width, LONG height, std::vector<uint8_t>* out) {
  if (!out || SurfaceBits(mask) != 1) return false;
  LONG w = width, h = height;
  // A mask that does not cover the whole part is refused and not cut: the header's mask length
  // counts on full rows and full height.
  if (!SurfacePart(mask, origin, &w, &h) || w != width || h != height) return false;
  const std::size_t row = (static_cast<std::size_t>(width) + 7) / 8;
  try {
    out->assign(row * height, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (LONG y = 0; y < height; ++y) ShiftedRow(RowOf(mask, origin.y + y), origin.x, width, 1, out->data() + row * y);
  return true;
}

bool RotateImageQuarter(std::vector<uint8_t>* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                        std::vector<uint8_t>* scratch) {
  // Everything that can fail comes before the first pixel is moved, so false leaves the pixels
  // unchanged; TurnIfDue builds on this.
  if (!pixels || !scratch || (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)) return false;
  const std::size_t step = bitsPerPixel / 8;
  const std::size_t size = static_cast<std::size_t>(width) * height * step;
  if (pixels->size() < size) return false;
  // The scratch buffer only grows here and stays with the caller, so later images of the same size
  // or smaller need no new memory.
  if (scratch->size() < size && !GrowBuffer(scratch, size)) return false;
  // Pixel (x, y) of w x h goes to (h - 1 - y, x) of h x w.
  uint8_t* turned = scratch->data();
  // In a 3 x 2 image, pixel (2, 0) goes to column 1 of row 2; rows are now 2 wide, so that is
  // position 2 * 2 + 1 = 5. A turn cannot be done row by row in place, hence the detour through
  // the scratch buffer.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      std::memcpy(&turned[(static_cast<std::size_t>(x) * height + (height - 1 - y)) * step],
                  &(*pixels)[(static_cast<std::size_t>(y) * width + x) * step], step);
  std::copy(turned, turned + size, pixels->begin());
  return true;
}

ImageExtraction SetImageExtraction(ImageExtraction extraction) {
  // The earlier function is returned so that the caller can put it back; null restores the
  // built-in extraction.
  const ImageExtraction earlier = g_extraction;
  g_extraction = extraction ? extraction : ExtractImageRect;
  return earlier;
}

// ---- black-and-white sources and stencils ----------------------------------------------------------

int IsBlackWhiteSource(SURFOBJ* source, LONG width, LONG height, POINTL origin, XLATEOBJ* xlate, ULONG brushColour,
                       int ropKind, ULONG rop) {
  // Answers 0 without reading a pixel unless the operation is one of these two and the brush has a
  // usable colour.
  if (ropKind != 2 || (rop != 0xB8 && rop != 0xE2) || brushColour == 0xFFFFFFFF || !source) return 0;
  if (!SurfacePart(source, origin, &width, &height)) return 0;
  auto blackOrWhite = [](DWORD c) { return c == 0 || c == kWhite; };
  if (SurfaceBits(source) == 1) {
    const std::vector<ULONG> palette = SourcePalette(xlate, 1);
    // The two palette entries decide for a one-bit source, without a look at which of them its
    // pixels use.
    return blackOrWhite(EntryOf(palette, 0)) && blackOrWhite(EntryOf(palette, 1)) ? 1 : 0;
  }
  return ForEachColour(source, origin, width, height, xlate, blackOrWhite) ? 1 : 0;
}

int WriteMaskImage(RenderPdev* record, const ImageBlit& image) {
  // Writes the source as a one-bit stencil, packed in rows of whole bytes, with a flag that tells
  // whether its bits are to be read inverted.
  if (!IsValidRenderPdev(record) || !record->output.writer || !image.source) return 0;
  LONG width = image.width, height = image.height;
  if (!SurfacePart(image.source, image.sourceOrigin, &width, &height)) return 0;
  if (width > 0xFFFF || height > 0xFFFF) return 0;
  const std::size_t row = (static_cast<std::size_t>(width) + 7) / 8;
  std::vector<uint8_t> bits;
  try {
    bits.assign(row * height, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const bool oneBit = SurfaceBits(image.source) == 1;
  uint8_t invert = image.ropValue == 0xB8 ? 1 : 0;
  if (oneBit) {
    for (LONG y = 0; y < height; ++y)
      ShiftedRow(RowOf(image.source, image.sourceOrigin.y + y), image.sourceOrigin.x, width, 1, bits.data() + row * y);
    // One-bit rows are copied as indices, so a set bit means entry 1. When entry 0 is not black
    // the two roles are exchanged, and the flag flips to make up for it: with 0xB8 and a palette
    // of white, then black, invert goes from 1 back to 0.
    if (EntryOf(SourcePalette(image.xlate, 1), 0) != 0) invert ^= 1;
  } else {
    // The position is counted here, as ForEachColour hands over colours alone. Only pure white
    // sets a bit; every other colour leaves it clear.
    LONG x = 0, y = 0;
    const bool read = ForEachColour(image.source, image.sourceOrigin, width, height, image.xlate, [&](DWORD c) {
      if (c == kWhite) bits[row * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      if (++x == width) x = 0, ++y;
      return true;
    });
    if (!read) return 0;
  }
  QntWriter* w = record->output.writer;
  if (qv::render::QntWriteCp(*w->sink, static_cast<float>(image.destination.left),
                             static_cast<float>(image.destination.top), static_cast<uint16_t>(width),
                             static_cast<uint16_t>(height), invert, image.matrix,
                             static_cast<uint32_t>(bits.size())) != 0)
    return 0;
  return qv::render::QntWriteRaw(w, bits.data(), static_cast<uint32_t>(bits.size())) == 0 ? 1 : 0;
}

// ---- writing and the queue ------------------------------------------------------------------------

int WriteImage(RenderPdev* record, const ImageBlit& image) {
  // Every answer but 3 lets the image be queued. A null record skips the question and is refused
  // in WriteImageAs.
  return WriteImageAs(record, image, record && IsImageQueueing(record) != 3);
}

// Asks for the queue whatever the state says; without a spool, or when memory runs short, the
// image is still written at once.
int WriteImageQueued(RenderPdev* record, const ImageBlit& image) { return WriteImageAs(record, image, true); }

namespace {

int FlushOne(RenderPdev* record, QueuedImage* q) {
  QntWriter* w = record->output.writer;
  // Works on a copy of the header, so the turn and the compression below leave the queued entry as
  // it was.
  ImageHeader h = q->header;
  h.palette = q->palette.empty() ? nullptr : q->palette.data();
  // The operation in force may have changed since the image was queued. It has to be set before
  // Compress, which reads it back from the writer.
  if (qv::render::QntSetRop(w, 2, 0xCC) != 0) return 0;
  // A stand-alone clip object with just bounds and complexity. There is no engine path behind it,
  // so for a complex clip the saved outline is passed along with it.
  CLIPOBJ clip{};
  clip.rclBounds = q->clipBounds;
  clip.iDComplexity = q->clipComplexity;
  int clipped = 0;
  if (!q->clipped) {
    clipped = SetClip(record, nullptr, &q->destination);
  } else if (q->clipComplexity == DC_COMPLEX) {
    PreparedPath outline;
    for (const auto& r : q->clipRecords) outline.records.push_back({r[0], r[1], r[2]});
    outline.points = q->clipPoints;
    clipped = SetClipPath(record, &clip, &q->destination, nullptr, &outline);
  } else {
    clipped = SetClip(record, &clip, &q->destination);
  }
  if (!clipped) return 0;
  std::vector<uint8_t> data, mask;
  if (!q->data.Empty() && h.dataFlag == qv::render::kQntSamples) {
    const uint8_t* bytes = q->data.Lock();
    if (!bytes) return 0;
    // Takes no more than the block holds, even if the header's length is larger.
    data.assign(bytes, bytes + std::min(h.sampleLength, q->data.Size()));
    q->data.Unlock();
  }
  if (!q->mask.Empty()) {
    const uint8_t* bytes = q->mask.Lock();
    mask.assign(bytes, bytes + q->mask.Size());
    q->mask.Unlock();
  }
  const uint32_t bitsPerPixel = h.format == kImageFormatRgb ? 24 : h.bitsPerSample;
  if (TurnIfDue(record, h, data, mask, bitsPerPixel)) {
    // TurnIfDue has exchanged the sides, so the width is now the old height. For an old height of
    // 600 and m[3] of 3, y moves by 200; a zero m[3] is left out of the division. The matrix {2,
    // 0, 0, 3} becomes {0, 2, -3, 0}.
    const float before = static_cast<float>(h.width);  // the height before the turn
    if (h.matrix[3] != 0) h.y += before / h.matrix[3];
    const float turned[6] = {0, h.matrix[0], -h.matrix[3], 0, 0, 0};
    std::copy(turned, turned + 6, h.matrix);
  }
  if (!Compress(record, h, data, 24, false)) return 0;
  return WriteOut(record, h, mask, data.data());
}

}  // namespace

int FlushImageQueue(RenderPdev* record) {
  // A record without a spool has nothing queued, which counts as success.
  if (!record || !record->output.imageSpool) return 1;
  PageImageQueue& queue = record->output.imageSpool->queue;
  // An image leaves the queue only after it has been written. On failure it and those behind it
  // stay, and the caller has to discard them, as FlushPendingImages does.
  while (QueuedImage* q = queue.head) {
    if (!record->output.writer || FlushOne(record, q) != 1) return 0;
    delete TakeImageFromHead(&queue);
  }
  return 1;
}

int FlushPendingImages(RenderPdev* record, DWORD flag) {
  // Here 0 is success, unlike in most functions around it. After either result for a valid record
  // the queue is empty, which the callers that write an image directly afterwards depend on.
  if (!record) return -1;
  ImageSpool* spool = record->output.imageSpool;
  if (!spool || spool->queue.count == 0) return 0;
  // The images were queued in the page's matrix, which a stamp's end may still owe the page.
  if (PayOwedPageMatrix(record) != 0) {
    DiscardImageQueue(&spool->queue);
    return -1;
  }
  // Images that cannot be converted or written are discarded as a failed write, never as success.
  if (ConvertQueuedImages(record->output.colourPipeline, &spool->queue, flag) == 0 && FlushImageQueue(record) == 1)
    return 0;
  DiscardImageQueue(&spool->queue);
  return -1;
}

// ---- rectangles, matrices and buffers -----------------------------------------------------------

bool ClipCutsRect(const CLIPOBJ* clip, const RECTL& rect) {
  // Speaks for rectangular clips only: a complex clip answers false even where it cuts. Edges that
  // merely touch do not count as cutting.
  if (!clip || clip->iDComplexity != DC_RECT) return false;
  const RECTL c = OrderedRect(clip->rclBounds);
  return rect.left < c.left || rect.top < c.top || rect.right > c.right || rect.bottom > c.bottom;
}

bool IntersectWithClipBounds(RECTL* rect, POINTL* sourcePoint, const RECTL& bounds) {
  if (!rect) return false;
  // Both rectangles are put in order first, so a mirrored one can be cut too and comes back
  // ordered. The source point moves with the top left corner: a rect from x 10 cut at 25 moves it
  // by 15. When nothing is left, rect and point stay unchanged.
  const RECTL b = OrderedRect(bounds);
  const RECTL r = OrderedRect(*rect);
  const RECTL cut{std::max(r.left, b.left), std::max(r.top, b.top), std::min(r.right, b.right),
                  std::min(r.bottom, b.bottom)};
  if (cut.left >= cut.right || cut.top >= cut.bottom) return false;
  if (sourcePoint) sourcePoint->x += cut.left - r.left, sourcePoint->y += cut.top - r.top;
  *rect = cut;
  return true;
}

void TranslateMatrix(float m[6], float x, float y) {
  // Moves the origin by (x, y) in the matrix's own units, before its scaling: with m[0] 2 and x
  // 10, m[4] grows by 20. The products are added one after the other with a float cast between, so
  // regrouping the sums could change the last digits.
  const float ax = m[0] * x, cy = m[2] * y, bx = m[1] * x, dy = m[3] * y;
  m[4] = static_cast<float>(m[4] + ax) + cy;
  m[5] = static_cast<float>(m[5] + bx) + dy;
}

bool ComposePlacementMatrix(float matrix[6], LONG resolutionX, LONG resolutionY, float pageHeight, float offsetX,
                            float offsetY) {
  if (!matrix || resolutionX <= 0 || resolutionY <= 0) return false;
  using qv::render::Matrix;
  Matrix given;
  std::copy(matrix, matrix + 6, given.begin());
  // Device dots become 72nds of an inch: at a resolution of 600 the factor is 0.12, and 600 dots
  // make 72. The flip then turns y to count from the bottom, 72 becoming pageHeight - 72, so
  // pageHeight must be in 72nds too. The offsets come last and are in that unit as well.
  const Matrix scale = {72.0f / static_cast<float>(resolutionX), 0, 0, 72.0f / static_cast<float>(resolutionY), 0, 0};
  const Matrix flip = {1, 0, 0, -1, 0, pageHeight};
  const Matrix offset = {1, 0, 0, 1, offsetX, offsetY};
  const Matrix result =
      qv::render::MultiplyMatrix(qv::render::MultiplyMatrix(qv::render::MultiplyMatrix(given, scale), flip), offset);
  // The result is tested before it is copied back, so an overflow leaves the caller's matrix as it
  // was.
  for (float v : result)
    if (!std::isfinite(v)) return false;
  std::copy(result.begin(), result.end(), matrix);
  return true;
}

bool GrowBuffer(std::vector<uint8_t>* buffer, std::size_t size) {
  if (!buffer) return false;
  // The new size is exactly `size`, so a smaller one would shorten the buffer. Old bytes are kept,
  // added ones are zero, and the buffer is exchanged only once the new memory is filled, so a
  // failure leaves it untouched.
  std::vector<uint8_t> grown;
  try {
    grown.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::copy(buffer->begin(), buffer->begin() + std::min(size, buffer->size()), grown.begin());
  buffer->swap(grown);
  return true;
}
