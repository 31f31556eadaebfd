/*
 * Sizes glyph records and writes them as typed values into a ByteSink, one path for bitmaps and
 * one for outlines. Each writer first asks its size function, which returns 0 for a record that
 * cannot be expressed, and gives up before anything reaches the sink. It then sends header,
 * counts, data and filler through Out, whose ok flag is looked at once at the end. The size goes
 * out in the header ahead of the data, so the size functions and the writers must agree on every
 * byte.
 */
#include "render/engine/glyph_records.h"

#include <cmath>

#include "render/engine/encoder/qnt_encoder.h"

using qv::render::ByteSink;
using qv::render::QntWriteTypedValue;

namespace {

constexpr uint32_t kTypeByte = 2, kTypeFloat = 3, kTypeWord = 4, kTypeRaw = 8, kTypeLong = 14;
constexpr uint32_t kBitmapMark = 0x400000, kCompressedRows = 0x2000000;
constexpr uint32_t kFloatPoints = 0x200000, kGrayText = 0x1000000, kBoldMarks = 0x38000000;
constexpr uint8_t kBitmapFiller = 0x11, kOutlineFiller = 0x22, kFilterCommands = 0x15;

// The typed writes of one record, stopping at the first refused part.
struct Out {
  ByteSink& sink;
  bool ok = true;
  void Long(uint32_t v) { ok = ok && QntWriteTypedValue(sink, kTypeLong, &v, 4) == 0; }
  void Float(float v) { ok = ok && QntWriteTypedValue(sink, kTypeFloat, &v, 4) == 0; }
  void Word(uint16_t v) { ok = ok && QntWriteTypedValue(sink, kTypeWord, &v, 2) == 0; }
  void Byte(uint8_t v) { ok = ok && QntWriteTypedValue(sink, kTypeByte, &v, 1) == 0; }
  // An empty block sends no raw value at all.
  void Raw(const uint8_t* data, uint32_t length) {
    if (length) ok = ok && QntWriteTypedValue(sink, kTypeRaw, data, length) == 0;
  }
  void Fill(uint8_t filler, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) Byte(filler);
  }
};

uint64_t RowBytes(const BitmapGlyph& glyph) { return (glyph.width + 7u) / 8u * static_cast<uint64_t>(glyph.height); }

// Header (4), origin (8), height and width (4), row length and 1 (2).
constexpr uint64_t kBitmapFixed = 18;
// Header (4), counts (4).
constexpr uint64_t kOutlineFixed = 8;

// Returns the bytes before filling, and the counts as the header will state them. Three points and
// five commands without a filter take 8 + 12 + 3 = 23 bytes; with a filter they become 5 points
// and 9 commands in 8 + 40 + 3 + 2 = 53 bytes.
uint64_t OutlineBody(const GlyphOutline& outline, const OutlineRecordOptions& o, uint64_t* points,
                     uint64_t* commands) {
  // An external filter's two extra points come with their four commands 1, 5, 1, 5, packed in two
  // bytes ahead of the glyph's own.
  *points = outline.points.size() + (o.externalFilter ? 2 : 0);
  *commands = outline.commands.size() + (o.externalFilter ? 4 : 0);
  const bool floats = o.floatCoordinates || o.externalFilter;
  return kOutlineFixed + *points * (floats ? 8 : 4) + (outline.commands.size() + 1) / 2 + (o.externalFilter ? 2 : 0);
}

}  // namespace

bool UsesPackedRows(const BitmapGlyph& glyph, const std::vector<uint8_t>* packed) {
  // Equal length still counts as packed.
  return packed && packed->size() <= RowBytes(glyph);
}

DWORD BitmapRecordSize(const BitmapGlyph& glyph, const std::vector<uint8_t>* packed) {
  // A wider glyph has no record: its row length would not fit its byte.
  if ((glyph.width + 7u) / 8u > kBitmapRowLengthLimit) return 0;
  // Packed records are rounded up to a multiple of 4: 25 packed bytes plus 18 make 43, so the size
  // is 44 and one filler byte follows.
  const uint64_t size = UsesPackedRows(glyph, packed) ? (packed->size() + kBitmapFixed + 3) & ~3ull
                                                      : BitmapGlyphRecordSize(glyph.width, glyph.height);
  return size <= kBitmapRecordSizeLimit ? static_cast<DWORD>(size) : 0;
}

int32_t WriteBitmapGlyphRecord(ByteSink& sink, const BitmapGlyph& glyph, const std::vector<uint8_t>* packed) {
  // Null rows are accepted just for a glyph with no row bytes; this holds even when packed rows
  // would be sent.
  if (!glyph.rows && RowBytes(glyph)) return -1;
  const bool compressed = UsesPackedRows(glyph, packed);
  const DWORD size = BitmapRecordSize(glyph, packed);
  if (size == 0) return -1;
  const uint64_t bits = compressed ? packed->size() : RowBytes(glyph);
  Out out{sink};
  // The size limit keeps the size within the bits below the mark, so the additions cannot carry
  // into a flag.
  out.Long(kBitmapMark + size + (compressed ? kCompressedRows : 0));
  out.Float(glyph.originX);
  out.Float(glyph.originY);
  out.Word(glyph.height);
  out.Word(glyph.width);
  out.Byte(static_cast<uint8_t>((glyph.width + 7) / 8));
  out.Byte(1);
  out.Raw(compressed ? packed->data() : glyph.rows, static_cast<uint32_t>(bits));
  // The subtraction is unsigned: a size smaller than the fixed part plus the rows would wrap into
  // an enormous fill count. Size and bits must therefore rest on the same UsesPackedRows answer.
  out.Fill(kBitmapFiller, size - kBitmapFixed - bits);
  return out.ok ? 0 : -1;
}

DWORD OutlineRecordSize(const GlyphOutline& outline, const OutlineRecordOptions& options) {
  uint64_t points, commands;
  OutlineBody(outline, options, &points, &commands);
  // Both counts are written as 16-bit words, extra filter entries included, so they are checked
  // before the casts could cut them.
  if (points > 0xFFFF || commands > 0xFFFF) return 0;
  const DWORD size = OutlineGlyphRecordSize(static_cast<DWORD>(outline.commands.size()),
                                            static_cast<DWORD>(outline.points.size()),
                                            options.floatCoordinates, options.externalFilter);
  return size <= kOutlineRecordSizeLimit ? size : 0;
}

int32_t WriteOutlineGlyphRecord(ByteSink& sink, const GlyphOutline& outline, const OutlineRecordOptions& options) {
  const DWORD size = OutlineRecordSize(outline, options);
  if (size == 0) return -1;
  uint64_t points, commands;
  const uint64_t body = OutlineBody(outline, options, &points, &commands);
  // The filter's em-size points are written as floats, so a filter forces floats for the glyph's
  // own points too.
  const bool floats = options.floatCoordinates || options.externalFilter;
  Out out{sink};
  out.Long(size | (floats ? kFloatPoints : 0) | (options.grayText ? kGrayText : 0) |
           (options.boldMarks ? kBoldMarks : 0));
  out.Word(static_cast<uint16_t>(points));
  out.Word(static_cast<uint16_t>(commands));
  if (options.externalFilter)
    for (int i = 0; i < 4; ++i) out.Float(options.exactEmPoints);
  const float em = options.exactEmPoints;
  const auto whole = static_cast<int32_t>(std::trunc(em));
  for (std::size_t i = 0; i < outline.points.size(); ++i) {
    POINTFIX p = outline.points[i];
    // The second bold mark is the bounds' corner moved by the em size.
    const bool moved = options.boldMarks && i == 1;
    if (moved) p = outline.points[0];
    if (floats) {
      out.Float(p.x / 16.0f + (moved ? em : 0));
      out.Float(p.y / 16.0f + (moved ? em : 0));
    } else {
      // Coordinates come in sixteenths of a pixel, and times 4 gives 1/64: one pixel, 16, becomes
      // 64. Unsigned arithmetic lets a negative value wrap to its low 16 bits, so -8 goes out as
      // 0xFFE0.
      out.Word(static_cast<uint16_t>(static_cast<uint32_t>(p.x) * 4u + (moved ? whole : 0)));
      out.Word(static_cast<uint16_t>(static_cast<uint32_t>(p.y) * 4u + (moved ? whole : 0)));
    }
  }
  if (options.externalFilter) {
    out.Byte(kFilterCommands);
    out.Byte(kFilterCommands);
  }
  const auto& c = outline.commands;
  // The first command of a pair takes the high four bits, and an odd last one is paired with 0:
  // commands 1, 5, 3 become 0x15, 0x30.
  for (std::size_t i = 0; i < c.size(); i += 2)
    out.Byte(static_cast<uint8_t>(c[i] << 4 | (i + 1 < c.size() ? c[i + 1] : 0)));
  out.Fill(kOutlineFiller, size - body);
  return out.ok ? 0 : -1;
}
