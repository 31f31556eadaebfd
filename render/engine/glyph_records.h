// The glyph records that follow 'DH'/'DL' (downloaded) and 'DE' (drawn in place), as their
// typed values in stream order.
//
// Bitmap record: u32 0x400000 + size (+ 0x2000000 for compressed rows), f32 origin x and y, u16
// height and width, byte row length, byte 1, the rows, 0x11 up to the size.
// Outline record: u32 size in 18 bits (+ 0x200000 float coordinates, 0x1000000 gray text,
// 0x38000000 simulated bold before Windows XP), u16 points and commands, the points (u16 1/64
// pixel, or f32 pixels), the commands two a byte, 0x22 up to the size.
//
// A record too large for its size field is not written: the caller sends an outline as a bitmap
// instead and gives up a bitmap.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "render/engine/font_metrics.h"
#include "render/engine/record/byte_sink.h"

inline constexpr DWORD kBitmapRecordSizeLimit = 0x3FFFFF;   // 22 bits under the 0x400000 mark
inline constexpr uint32_t kBitmapRowLengthLimit = 0xFF;     // the row length is one byte
inline constexpr DWORD kOutlineRecordSizeLimit = 0x3FFFF;   // 18 bits

struct BitmapGlyph {
  float originX = 0, originY = 0;  // the bitmap's top-left from the character origin
  uint16_t width = 0, height = 0;
  const uint8_t* rows = nullptr;   // height rows of (width + 7) / 8 bytes
};
// The glyph's rows packed by the job's compressor, when it packed them (null: the raw rows).
// Packed rows longer than the raw ones are not used: the record keeps its raw rows.
bool UsesPackedRows(const BitmapGlyph& glyph, const std::vector<uint8_t>* packed);
// The record's size, with the packed rows when they are used; 0 when it does not fit its field.
DWORD BitmapRecordSize(const BitmapGlyph& glyph, const std::vector<uint8_t>* packed);
// 0, or -1 when the sink refused a part or the record does not fit its field. Packed rows that
// are used go out flagged 0x2000000.
int32_t WriteBitmapGlyphRecord(qv::render::ByteSink& sink, const BitmapGlyph& glyph,
                               const std::vector<uint8_t>* packed = nullptr);

struct OutlineRecordOptions {
  bool floatCoordinates = false;  // always for an external filter
  bool externalFilter = false;    // two em-size points and 0x15 0x15 ahead
  bool grayText = false;
  bool boldMarks = false;         // simulated bold before Windows XP: the outline starts 1, 5, 1, 5
  float exactEmPoints = 0;
};
// The record's size; 0 when it does not fit its 18 bits.
DWORD OutlineRecordSize(const GlyphOutline& outline, const OutlineRecordOptions& options);
int32_t WriteOutlineGlyphRecord(qv::render::ByteSink& sink, const GlyphOutline& outline,
                                const OutlineRecordOptions& options);
