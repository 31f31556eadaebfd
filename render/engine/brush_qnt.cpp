/*
 * Realises GDI brushes into one block of memory and later sends them to the device through the
 * job's QNT writer. DrvRealizeBrushImpl stores header, pattern rows and palette in the layout that
 * the sending helpers read back, so both sides have to agree on row padding, format codes and
 * palette offset. RealiseBrushToQnt sets the raster operation first, then picks a solid colour,
 * hatch, one-bit pattern or colour pattern, and colours normally pass through the shared
 * conversion, whose answer also decides between colour and grey. The raster-code tables, alpha
 * stipples, font name list and grey conversion are independent helpers.
 */
#include "render/engine/brush_qnt.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/ddi_objects.h"
#include "platform/gdi/font_enum.h"
#include "platform/user/window.h"
#include "render/engine/colour_and_images.h"
#include "render/engine/page_framing.h"
#include "render/engine/record/render_device.h"
#include "render/engine/sheet_draw_state.h"

namespace {

using qv::render::QntWriter;

// The three-operand code of each mix code (1-16; 0 as 16).
constexpr BYTE kMixCodes[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
// The mix whose three-operand code is 0xAA in the table above, at index 11.
constexpr int kMixDestinationUnchanged = 11;

// The range of a signed 16-bit value, because pattern sizes are narrowed to 16 bits when sent.
// Negative values pass, so callers test for zero and below separately.
bool Fits16(LONG value) { return value >= -32768 && value <= 32767; }

// Lowest byte first, which gives blue, green, red for a 0x00RRGGBB colour: 0x00FF8000 becomes 00,
// 80, FF. The top byte is dropped.
void BytesOf(ULONG colour, BYTE bytes[3]) {
  bytes[0] = static_cast<BYTE>(colour);
  bytes[1] = static_cast<BYTE>(colour >> 8);
  bytes[2] = static_cast<BYTE>(colour >> 16);
}

// The offset counts bytes from the start of the header, so the brush must still sit in the single
// block it was realised in; a copy of the header alone has no palette or rows behind it.
const ULONG* PaletteOf(const RealisedBrush* brush) {
  return reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(brush) + brush->paletteOffset);
}
const BYTE* RowsOf(const RealisedBrush* brush) { return reinterpret_cast<const BYTE*>(brush + 1); }
// Must give the same row size that DrvRealizeBrushImpl used when it stored the rows. Rows are
// rounded up to 32 bits: a one-bit row of 10 pixels takes 4 bytes, a 24-bit row of 10 pixels (240
// bits) takes 32.
LONG StoredRowBytes(const RealisedBrush* brush) {
  const LONG bits = brush->format == 1 ? 1 : brush->format == 2 ? 4 : brush->format == 3 ? 8 : 24;
  return (brush->width * bits + 31) / 32 * 4;
}

// The hatch and one-bit pattern background: left alone where the background mix leaves the
// destination unchanged (sent as it is), else converted.
int SendBackground(RenderPdev* record, BYTE target, ULONG colour, LONG rop) {
  QntWriter* w = record->output.writer;
  BYTE bytes[3];
  // The background code is the high byte of the operation, so 0xAAF0 takes this branch. A negative
  // value means that no operation was given, and the colour is then converted. Codes missing from
  // the table come back as 13 and are converted too.
  if (rop >= 0 && Rop3ToMix(static_cast<BYTE>(rop >> 8)) == kMixDestinationUnchanged) {
    BytesOf(colour, bytes);
    return QntSetBrushBackground(w, target, qv::render::kQntSpaceRgb, 2, bytes) == 0 ? 1 : 0;
  }
  BYTE space = 0;
  if (!ConvertBrushColour(record, colour, bytes, &space)) return 0;
  return QntSetBrushBackground(w, target, space, 1, bytes) == 0 ? 1 : 0;
}

// Palette entry 0 is the background and entry 1 the hatch colour, the reverse of the one-bit
// pattern below. The background goes out before the hatch itself, and a failure there stops the
// hatch from being sent.
int SendHatch(RenderPdev* record, BYTE target, POINTL origin, const RealisedBrush* brush, LONG rop) {
  if (brush->paletteCount < 2) return 0;
  const ULONG* palette = PaletteOf(brush);
  if (!SendBackground(record, target, palette[0], rop)) return 0;
  BYTE bytes[3], space = 0;
  if (!ConvertBrushColour(record, palette[1], bytes, &space)) return 0;
  // Hatch indexes 0 to 5 become device styles 2 to 7.
  const BYTE style = brush->hatch >= 0 && brush->hatch <= 5 ? static_cast<BYTE>(brush->hatch + 2) : 1;
  return QntSetHatchBrush(record->output.writer, origin.x, origin.y, target, space, bytes, style) == 0 ? 1 : 0;
}

// Here palette entry 1 is the background and entry 0 the foreground, since in a monochrome GDI
// pattern the clear bits take the foreground colour.
int SendOneBitPattern(RenderPdev* record, BYTE target, POINTL origin, const RealisedBrush* brush, LONG rop) {
  if (brush->paletteCount < 2 || !Fits16(brush->width) || !Fits16(brush->height) || brush->width <= 0 ||
      brush->height <= 0)
    return 0;
  const ULONG* palette = PaletteOf(brush);
  if (!SendBackground(record, target, palette[1], rop)) return 0;
  BYTE bytes[3], space = 0;
  if (!ConvertBrushColour(record, palette[0], bytes, &space)) return 0;
  // The device rows are padded to whole bytes only, the stored ones to 4 bytes, so each row is
  // copied without its tail. A width of 10 sends 2 of every 4 stored bytes.
  const LONG packed = (brush->width + 7) / 8, stored = StoredRowBytes(brush);
  std::vector<BYTE> rows(static_cast<std::size_t>(packed) * brush->height);
  for (LONG y = 0; y < brush->height; ++y)
    std::memcpy(&rows[static_cast<std::size_t>(y) * packed], RowsOf(brush) + static_cast<std::size_t>(y) * stored,
                packed);
  return QntSetPatternBrush(record->output.writer, origin.x, origin.y, target, space, bytes,
                            static_cast<uint16_t>(brush->width), static_cast<uint16_t>(brush->height),
                            rows.data()) == 0
             ? 1
             : 0;
}

// Expands every pixel to three bytes, converts the whole pattern in one call and sends the result
// as colour or grey samples. Unlike the hatch and the one-bit pattern it sends no separate
// background.
int SendColourPattern(RenderPdev* record, BYTE target, POINTL origin, const RealisedBrush* brush) {
  const LONG width = brush->width, height = brush->height;
  if (!Fits16(width) || !Fits16(height) || width <= 0 || height <= 0) return 0;
  const LONG stored = StoredRowBytes(brush);
  const ULONG* palette = PaletteOf(brush);
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  std::vector<BYTE> expanded(pixels * 3), converted(pixels * 3);
  for (LONG y = 0; y < height; ++y) {
    const BYTE* row = RowsOf(brush) + static_cast<std::size_t>(y) * stored;
    BYTE* out = &expanded[static_cast<std::size_t>(y) * width * 3];
    for (LONG x = 0; x < width; ++x, out += 3) {
      if (brush->format == 5) {
        std::memcpy(out, row + x * 3, 3);
        continue;
      }
      // Eight-bit rows hold one index a byte; four-bit rows hold two, with the even pixel in the
      // high half. A byte 0x3A gives index 3 and then index 10.
      const ULONG index = brush->format == 3 ? row[x] : (x & 1 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
      // The palette may hold fewer entries than the format can address, so an index past its end
      // refuses the whole brush instead of reading beyond the block.
      if (index >= static_cast<ULONG>(brush->paletteCount)) return 0;
      BytesOf(palette[index], out);
    }
  }
  const int answer = DrawingColourAndImages().convertColours(record, expanded.data(), converted.data(),
                                                             static_cast<DWORD>(width), static_cast<DWORD>(height), 1,
                                                             TRUE);
  // Answer 1 means three bytes a pixel and 2 means one grey byte a pixel; any other answer leaves
  // nothing to send.
  if (answer != 1 && answer != 2) return 0;
  qv::render::QntColourPattern pattern;
  pattern.x = origin.x;
  pattern.y = origin.y;
  pattern.target = target;
  pattern.space = answer == 1 ? qv::render::kQntSpaceRgb : qv::render::kQntSpaceGrey;
  pattern.bits = 8;
  pattern.width = static_cast<int16_t>(width);
  pattern.height = static_cast<int16_t>(height);
  pattern.flag = 1;
  // The span only refers to the local buffer, which has to outlive the send below. In grey just
  // the first third of the buffer is used: an 8 x 8 pattern sends 64 bytes instead of 192.
  pattern.samples = std::span<const uint8_t>(converted.data(), answer == 1 ? pixels * 3 : pixels);
  return QntSetColourPattern(record->output.writer, pattern) == 0 ? 1 : 0;
}

}  // namespace

WORD MixToRop3(MIX mix) {
  // Only the low four bits of each half are looked up, so 16 wraps to entry 0 (0xFF). Mix 0x0B0D
  // gives 0xAAF0: background untouched, foreground copied.
  return static_cast<WORD>(kMixCodes[(mix >> 8) & 0xF] << 8 | kMixCodes[mix & 0xF]);
}

int Rop3ToMix(BYTE code) {
  // The same masking as in MixToRop3 lets 16 find entry 0. The table has no repeated code, so the
  // answer is unique: 0x55 gives 6, while 0xB8 is not in the table and gives 13.
  for (int mix = 1; mix <= 16; ++mix)
    if (kMixCodes[mix & 0xF] == code) return mix;
  return 13;
}

AlphaStipple AlphaStippleFor(BYTE alpha) {
  static constexpr AlphaStipple kStipples[8] = {{0x00, 0},   {0x11, 600}, {0x11, 600}, {0x55, 300},
                                                {0x55, 300}, {0x77, 600}, {0x77, 600}, {0xFF, 0}};
  // Each entry covers 32 alpha values, so the index stays within 0 to 7. Alpha 128 takes entry 4
  // (row 0x55, resolution 300), 31 still gives the empty row and 224 already the full one.
  return kStipples[alpha / 32];
}

// The space is written only on success, so callers must not use it after a false return.
bool ConvertBrushColour(RenderPdev* record, ULONG colour, BYTE bytes[3], BYTE* space) {
  BYTE in[3];
  BytesOf(colour, in);
  const int answer = DrawingColourAndImages().convertColours(record, in, bytes, 1, 1, 1, TRUE);
  if (answer == 1) *space = qv::render::kQntSpaceRgb;
  else if (answer == 2) *space = qv::render::kQntSpaceGrey;
  else return false;
  return true;
}

// The raster operation goes out before the brush, so a 0 returned later can leave the new
// operation already set on the device.
int RealiseBrushToQnt(RenderPdev* record, BYTE target, const POINTL* origin, BRUSHOBJ* brush, LONG rop) {
  if (!IsValidRenderPdev(record) || !record->output.writer) return 0;
  QntWriter* w = record->output.writer;
  if (!brush) {
    // 0x5555 inverts the destination and needs no brush, so sending mix 6 is enough.
    if (rop != 0x5555) return 0;
    return QntSetRop(w, 1, Rop3ToMix(0x55)) == 0 ? 1 : 0;
  }
  // The low byte is the foreground code; the high byte matters only for the background of hatches
  // and one-bit patterns. A code without a mix is sent as 13, plain copy.
  if (rop >= 0 && QntSetRop(w, 1, Rop3ToMix(static_cast<BYTE>(rop))) != 0) return 0;
  const POINTL at = origin ? *origin : POINTL{0, 0};
  // Solid means a solid colour only: a realised brush of hatch index 6 carries a pattern (6 and
  // above are pattern brushes), and sending it as one colour would lose the pattern.
  if (brush->iSolidColor != 0xFFFFFFFF) {
    BYTE bytes[3];
    if (IsSheetDrawActive(record) && GetSheetDrawValue(record) != 0) {
      // The overlay's stipple colour: counted for the page's colour detection (the pipeline
      // converts nothing while the sheet draws), then sent as it is.
      BYTE counted[3];
      BytesOf(brush->iSolidColor, bytes);
      // Only a negative answer fails here, and the converted bytes in `counted` are dropped. The
      // colour is sent as stipple colour with a fixed 3, not for `target`.
      if (DrawingColourAndImages().convertColours(record, bytes, counted, 1, 1, 1, TRUE) < 0) return 0;
      return QntSetStippleColour(w, 3, bytes) == 0 ? 1 : 0;
    }
    BYTE space = 0;
    if (!ConvertBrushColour(record, brush->iSolidColor, bytes, &space)) return 0;
    return QntSetColour(w, target, space, bytes) == 0 ? 1 : 0;
  }
  // GDI calls the driver's DrvRealizeBrush here when the brush has no realisation yet, so this can
  // run DrvRealizeBrushImpl; null means that the realisation failed.
  const auto* realised = static_cast<const RealisedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
  if (!realised) return 0;
  // A hatch value that is negative after the cast to LONG counts as a pattern, which matches the
  // unsigned comparison made when the brush was realised.
  if (realised->hatch >= 0 && realised->hatch < kHatchPatternBrush)
    return SendHatch(record, target, at, realised, rop);
  if (realised->format == 1) return SendOneBitPattern(record, target, at, realised, rop);
  if (realised->format == 2 || realised->format == 3 || realised->format == 5)
    return SendColourPattern(record, target, at, realised);
  return 0;
}

namespace {

struct FontNames {
  std::vector<std::u16string> families;
  std::vector<std::u16string> names;
};

// Returning 1 keeps the enumeration going, also for fonts that are skipped. `param` carries the
// address of the caller's FontNames.
int CollectTrueTypeFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (type & TRUETYPE_FONTTYPE) reinterpret_cast<FontNames*>(param)->families.push_back(font->lfFaceName);
  return 1;
}

// The same face is reported once for each character set it supports, hence the search before a
// name is added. For this enumeration GDI passes an ENUMLOGFONTEXW behind the LOGFONTW pointer,
// which is where the full name comes from.
int CollectFullName(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  auto& names = reinterpret_cast<FontNames*>(param)->names;
  const std::u16string full = reinterpret_cast<const ENUMLOGFONTEXW*>(font)->elfFullName;
  if (std::find(names.begin(), names.end(), full) == names.end()) names.push_back(full);
  return 1;
}

}  // namespace

bool ListInstalledFontNames(std::u16string* buffer) {
  if (!buffer) return false;
  buffer->clear();
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  FontNames found;
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  // The first pass, with an empty face name, collects the families; the second asks for the faces
  // of each. The second callback adds only to `names`, so the loop over `families` is not
  // disturbed.
  bool ok = EnumFontFamiliesExW(screen, &wanted, &CollectTrueTypeFamily, reinterpret_cast<LPARAM>(&found), 0) != 0;
  for (const std::u16string& family : found.families) {
    if (!ok) break;
    LOGFONTW face{};
    face.lfCharSet = DEFAULT_CHARSET;
    // The copy stops one short of the array size, so the zeroed structure keeps its terminator.
    std::copy_n(family.begin(), std::min<std::size_t>(family.size(), LF_FACESIZE - 1), face.lfFaceName);
    ok = EnumFontFamiliesExW(screen, &face, &CollectFullName, reinterpret_cast<LPARAM>(&found), 0) != 0;
  }
  // Failures in the loop break out instead of returning, so that the screen context is released on
  // every path. The buffer is filled only after full success and stays empty otherwise.
  ReleaseDC(nullptr, screen);
  if (!ok) return false;
  for (const std::u16string& name : found.names) buffer->append(name).push_back(u'\0');
  buffer->push_back(u'\0');
  return true;
}

// The weights add up to 256, so the result stays within a byte: white gives 0, black 255 and pure
// red 255 - 76 = 179. Rows must follow each other without padding.
void ToInvertedGrey(const BYTE* source, BYTE* output, std::size_t count, std::size_t lines) {
  for (std::size_t i = 0; i < count * lines; ++i, source += 3)
    output[i] = static_cast<BYTE>(255 - (28 * source[0] + 151 * source[1] + 77 * source[2]) / 256);
}

namespace {

// Bits per stored pixel and the format code of a pattern surface; 0 for a format it cannot hold.
void StoredFormat(ULONG format, LONG* bits, LONG* code, LONG* sourceBits) {
  *bits = *code = *sourceBits = 0;
  // 16- and 32-bit surfaces are stored as 24-bit rows, so the source depth is returned separately.
  // Any other format leaves the code at 0, which makes the realisation refuse it.
  switch (format) {
    case BMF_1BPP: *bits = *sourceBits = 1, *code = 1; break;
    case BMF_4BPP: *bits = *sourceBits = 4, *code = 2; break;
    case BMF_8BPP: *bits = *sourceBits = 8, *code = 3; break;
    case BMF_16BPP: *bits = 24, *code = 5, *sourceBits = 16; break;
    case BMF_24BPP: *bits = 24, *code = 5, *sourceBits = 24; break;
    case BMF_32BPP: *bits = 24, *code = 5, *sourceBits = 32; break;
    default: break;
  }
}

// Lets a parameter check set the error and return in one statement.
BOOL Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

// Checks everything first, then makes one allocation for header, rows and palette, so a refused
// brush allocates nothing. Hatches 0 to 5 store no rows: width, height and format stay 0 and the
// palette follows the header directly.
BOOL DrvRealizeBrushImpl(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  if (!brush || !target || !pattern || !xlate || !IsValidRenderPdev(GetRenderPdev(target))) return Refuse();
  const LONG width = pattern->sizlBitmap.cx, height = pattern->sizlBitmap.cy;
  LONG bits = 0, code = 0, sourceBits = 0;
  std::size_t patternBytes = 0, rowBytes = 0;
  if (hatch >= static_cast<ULONG>(kHatchPatternBrush)) {
    StoredFormat(pattern->iBitmapFormat, &bits, &code, &sourceBits);
    if (code == 0 || width <= 0 || height <= 0 || !Fits16(width) || !Fits16(height)) return Refuse();
    rowBytes = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
    patternBytes = rowBytes * static_cast<std::size_t>(height);
    // The rows are read by the surface's own step: one shorter than a row would read into the next.
    const std::size_t sourceRow = code == 5 ? static_cast<std::size_t>(width) * sourceBits / 8 : rowBytes;
    const LONG step = pattern->lDelta;
    // The step is negative for a bottom-up surface. It is widened before negation because the
    // lowest LONG has no positive counterpart.
    if (!pattern->pvScan0 || static_cast<std::size_t>(step < 0 ? -static_cast<long long>(step) : step) < sourceRow)
      return Refuse();
  }
  ULONG entries = 0;
  if (xlate->flXlate & XO_TABLE) {
    if (!xlate->pulXlate || xlate->cEntries == 0) return Refuse();
    entries = std::min<ULONG>(xlate->cEntries, kMaxBrushPalette);
  }
  // An 8 x 8 one-bit pattern with two colours takes 28 + 32 + 8 = 68 bytes, with the palette at
  // offset 60. Rows are multiples of 4 bytes, which keeps the palette aligned for ULONG reads.
  const std::size_t total = sizeof(RealisedBrush) + patternBytes + entries * sizeof(ULONG);
  // The block belongs to GDI, which frees it with the brush; it must not be freed here.
  auto* realised = static_cast<RealisedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, static_cast<ULONG>(total)));
  if (!realised) return FALSE;
  std::memset(realised, 0, total);
  realised->hatch = static_cast<LONG>(hatch);
  realised->paletteCount = static_cast<LONG>(entries);
  realised->paletteOffset = static_cast<LONG>(sizeof(RealisedBrush) + patternBytes);
  if (entries) std::memcpy(reinterpret_cast<BYTE*>(realised) + realised->paletteOffset, xlate->pulXlate, entries * 4);
  if (patternBytes) {
    realised->width = width;
    realised->height = height;
    realised->format = code;
    // Rows are read from the top one on (pvScan0 and lDelta say where, whichever way the surface is
    // stored), so the realised rows are always top-down.
    realised->flags = pattern->fjBitmap | 1;
    BYTE* out = reinterpret_cast<BYTE*>(realised + 1);
    for (LONG y = 0; y < height; ++y, out += rowBytes) {
      const BYTE* row = static_cast<const BYTE*>(pattern->pvScan0) + static_cast<std::ptrdiff_t>(y) * pattern->lDelta;
      // Indexed rows keep their raw indexes, which are looked up in the stored palette when the
      // brush is sent.
      if (code != 5) {
        std::memcpy(out, row, rowBytes);
        continue;
      }
      for (LONG x = 0; x < width; ++x) {
        ULONG pixel = 0;
        if (sourceBits == 24) {
          std::memcpy(out + x * 3, row + x * 3, 3);
          continue;
        }
        // The pixel is assembled lowest byte first. The cast on the fourth byte keeps the shift by
        // 24 out of the sign bit of an int.
        if (sourceBits == 16) pixel = row[x * 2] | row[x * 2 + 1] << 8;
        else pixel = row[x * 4] | row[x * 4 + 1] << 8 | row[x * 4 + 2] << 16 | static_cast<ULONG>(row[x * 4 + 3]) << 24;
        BytesOf(XLATEOBJ_iXlate(xlate, pixel), out + x * 3);
      }
    }
  }
  // Makes the finished block the brush's realisation, which RealiseBrushToQnt later gets through
  // BRUSHOBJ_pvGetRbrush.
  brush->pvRbrush = realised;
  return TRUE;
}
