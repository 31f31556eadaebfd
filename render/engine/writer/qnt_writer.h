// render/engine/writer: the stateful QNT writer over the encoder: what was last sent, so an operator
// goes out only when due.
//
// The QNT writer of one job: the object every drawing path writes through. It keeps a cache of the
// graphics attributes last sent (QntStateCache), so that an attribute operation writes its operator
// only when the value changes, chooses the integer or the float form of an operator, and keeps the
// current point that the relative polyline 'B0' starts from. Its bytes go to the job's byte sink.
//
// Results: 0, or -1 when a write failed. The cache changes only after a successful write, so a
// failed attribute is sent again next time. Coordinates of the geometry operations are whole pixels
// (rectangles) or 28.4 fixed point (points, fixed rectangles).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/engine/encoder/qnt_encoder.h"
#include "render/engine/record/byte_sink.h"
#include "render/engine/record/render_device.h"

namespace qv::render {

class GlyphMemory;

inline constexpr uint32_t kQntTableBytes = 769;
inline constexpr uint32_t kQntFirst64ByteOffsetsVersion = 0x01010801;
inline constexpr uint32_t kQntPaletteCacheVersion = 0x01020000;
inline constexpr uint32_t kQntMaxGlyphOffset64 = 0x3FFFC0;

// The last value sent per attribute. Fields marked "device part" survive the attribute reset.
struct QntStateCache {
  uint32_t enabled = 1;
  float matrix[6] = {};
  float lineWidth = 0;
  int32_t lineJoin = -1;
  int32_t lineCap = -1;
  float miterLimit = -1;
  int32_t pageFlagByte = -1;
  int16_t fillRule = 0;
  int16_t paintOp = 0;
  int16_t ropKind = 0;
  int32_t ropValue = 0;
  uint8_t colourTarget = 0, colourSpace = 0;
  int32_t colourValue = -1;
  uint8_t dashStyle = 255;
  int32_t patternOrigin[2] = {};
  uint8_t patternTarget = 0, patternSpace = 0, patternBits = 0;
  int16_t patternWidth = 0, patternHeight = 0;
  uint8_t patternFlag = 0;
  int32_t patternLength = 0;
  std::vector<uint8_t> patternData;  // empty: no pattern entry
  bool patternValid = false;
  uint8_t backgroundTarget = 0, backgroundSpace = 0, backgroundMode = 0;
  int32_t backgroundColour = 0;
  int32_t pageFlagA = -1, pageFlagB = -1;
  int16_t tableEntries = 0;
  uint8_t tableKind = 0;
  uint16_t tableLength = 0;
  uint8_t tableBytes[kQntTableBytes] = {};
  // device part
  int16_t deviceValue = 0;
  int16_t resolutionValue = 0;
  int32_t fontNumber = 0;
  float fontMatrix[6] = {};
  int16_t duplexA = -1, duplexB = -1;
};

struct QntWriter {
  uint32_t resetMode = 1;
  uint32_t restartGlyphsOnReset = 1;
  // The model of the device glyph memory the text output downloads into; none (and 0) without a size.
  uint32_t glyphMemoryActive = 0;
  uint32_t glyphMemorySize = 0;
  GlyphMemory* glyphMemory = nullptr;  // glyph_memory.h
  // The glyph keys' 16-bit font ids by font realisation (FONTOBJ iUniq), given out in turn; kept
  // across restarts of the memory so that an id never names two fonts (QntGlyphFontId).
  std::unordered_map<uint32_t, uint16_t> glyphFontIds;
  uint32_t currentPointValid = 0;
  int32_t currentPoint[2] = {};
  QntStateCache cache;
  ByteSink* sink = nullptr;
  uint32_t offsetsIn64ByteUnits = 0;
  uint32_t qntVersion = 0;
  uint32_t externalFilter = 0;
  // Pixel points of the polyline and Bézier calls, kept between calls so that a run costs no
  // allocation.
  std::vector<QntPoint16> points;
  std::vector<QntDelta> deltas;
};

// ---- life cycle ----
// A writer over `sink` for a job of QNT level `qntVersion` (attribute 8205 as the job reads it);
// `externalFilter` is attribute 1343. A glyph memory of `glyphMemorySize` bytes is opened unless
// the job has an external filter. Null without memory or without a sink.
QntWriter* QntCreateWriter(ByteSink* sink, uint32_t qntVersion, uint32_t externalFilter,
                           uint32_t glyphMemorySize = 0);
void QntDestroyWriter(QntWriter* writer);
// The previous flag.
uint32_t QntSetCacheEnabled(QntWriter* writer, uint32_t enabled);
void QntSetVersion(QntWriter* writer, uint32_t version);
// Every attribute but the device part and `enabled` to its reset value.
void QntResetAttributes(QntWriter* writer);
// The 'FA', 'DA', 'Db' and 'FH' entries only.
void QntResetDeviceState(QntWriter* writer);
// The second half of a graphics-state reset: with `restartGlyphsOnReset` the glyph memory starts
// again and the device part is reset; then the attribute reset. -1 (no attribute reset) when the
// glyph memory cannot start again.
int32_t QntResetWriterState(QntWriter* writer);

// ---- cached attributes ----
int32_t QntSetMatrix(QntWriter* writer, const float matrix[6]);
void QntStoreMatrix(QntWriter* writer, const float matrix[6]);
void QntGetMatrix(const QntWriter* writer, float matrix[6]);
int32_t QntSetLineWidth(QntWriter* writer, float width);
int32_t QntSetMiterLimit(QntWriter* writer, float limit);
int32_t QntSetLineCap(QntWriter* writer, int32_t cap);
int32_t QntSetLineJoin(QntWriter* writer, int32_t join);
// Styles other than 6 are cached; style 6 (user dash) is always written and forgets the style.
// More than 255 lengths fail before anything is written.
int32_t QntSetDash(QntWriter* writer, int32_t style, float offset, std::span<const float> lengths);
int32_t QntSetDashFromInts(QntWriter* writer, int32_t style, int32_t offset, std::span<const int32_t> lengths);
int32_t QntSetFillRule(QntWriter* writer, int32_t rule);
int32_t QntSetPaintOp(QntWriter* writer, int32_t op);
// Forgets the colour after writing: the device combines colour and operation.
int32_t QntSetRop(QntWriter* writer, int32_t kind, int32_t value);
void QntGetRop(const QntWriter* writer, int32_t* kind, int32_t* value);
// `bytes` in device order (blue, green, red); grey (space 3) uses bytes[0]. Forgets the pattern.
int32_t QntSetColour(QntWriter* writer, uint8_t target, uint8_t space, const uint8_t bytes[3]);
struct QntColourPattern {
  int32_t x = 0, y = 0;
  uint8_t target = 0, space = 0, bits = 0;
  int16_t width = 0, height = 0;
  uint8_t flag = 0;
  std::span<const uint8_t> samples;
};
// Keeps its own copy of the samples and forgets the colour.
int32_t QntSetColourPattern(QntWriter* writer, const QntColourPattern& pattern);
// Never suppressed for an external-filter job.
int32_t QntSetBrushBackground(QntWriter* writer, uint8_t target, uint8_t space, uint8_t mode, const uint8_t bytes[3]);
int32_t QntSetPageFlags(QntWriter* writer, int32_t flagA, int32_t flagB);
int32_t QntSetPageFlagByte(QntWriter* writer, int32_t value);
// Kind 1 is the resolution; any other kind the device value.
int32_t QntSetDeviceValue(QntWriter* writer, uint8_t kind, int16_t value);
int16_t QntGetDeviceValue(const QntWriter* writer, uint8_t kind);
// Sides code 1-3 as 'FH' maps it.
int32_t QntSetDuplex(QntWriter* writer, int32_t sidesCode);
int32_t QntSelectFont(QntWriter* writer, int32_t font);
int32_t QntSetFontMatrix(QntWriter* writer, const float matrix[6]);

// ---- uncached ----
int32_t QntSetOrientation(QntWriter* writer, int32_t code);
int32_t QntResetClip(QntWriter* writer);
int32_t QntClipToPath(QntWriter* writer);
int32_t QntBeginPath(QntWriter* writer);
int32_t QntCloseFigure(QntWriter* writer);
int32_t QntEndPath(QntWriter* writer);
int32_t QntEllipse(QntWriter* writer, float cx, float cy, float rx, float ry, float start, float sweep);
// 'EA' with ((a x 4 + b) x 16) | c.
int32_t QntStartJob(QntWriter* writer, uint32_t a, uint32_t b, uint32_t c);
int32_t QntEndJob(QntWriter* writer);
// Size in tenths of a millimetre; it goes out only with the custom size code.
int32_t QntBeginSheet(QntWriter* writer, uint8_t colourMode, uint8_t source, uint8_t sizeCode, int32_t width,
                      int32_t height);
int32_t QntEndSheet(QntWriter* writer);
int32_t QntSheetChange(QntWriter* writer);
int32_t QntEndPage(QntWriter* writer);
int32_t QntPageMarker(QntWriter* writer, uint8_t marker);
int32_t QntComment(QntWriter* writer, const char* text, uint32_t length);
int32_t QntRegisterForm(QntWriter* writer, std::u16string_view name);
int32_t QntSelectFormOverlay(QntWriter* writer, std::u16string_view name);
int32_t QntEndFormRegistration(QntWriter* writer);
int32_t QntPlaceForm(QntWriter* writer, std::u16string_view name, const float matrix[6], uint8_t k1);
int32_t QntWriteRaw(QntWriter* writer, const void* data, uint32_t length);

// ---- geometry ----
int32_t QntSetClipRect(QntWriter* writer, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t QntRect(QntWriter* writer, int32_t left, int32_t top, int32_t right, int32_t bottom);
// 28.4 fixed point.
int32_t QntFixedRect(QntWriter* writer, int32_t left, int32_t top, int32_t right, int32_t bottom);
struct QntFix {
  int32_t x, y;  // 28.4
};
int32_t QntMoveTo(QntWriter* writer, QntFix point);
int32_t QntLineTo(QntWriter* writer, std::span<const QntFix> points);
// Three points per segment.
int32_t QntBezierTo(QntWriter* writer, std::span<const QntFix> points);
int32_t QntSetHatchBrush(QntWriter* writer, int32_t x, int32_t y, uint8_t target, uint8_t space,
                         const uint8_t bytes[3], uint8_t hatch);
int32_t QntSetPatternBrush(QntWriter* writer, int32_t x, int32_t y, uint8_t target, uint8_t space,
                           const uint8_t bytes[3], uint16_t width, uint16_t height, const uint8_t* bits);
// An indexed image (formats 10 and 11) on level 0x01020000 or later sends its palette as 'AV' only
// when it differs from the table sent last, and its header names format 15 (the table sent). The
// caller's header is left as it was.
int32_t QntImage(QntWriter* writer, QntImageHeader& header);
int32_t QntSetStippleColour(QntWriter* writer, uint8_t target, const uint8_t bytes[3]);

// ---- the glyph memory (glyph_memory.h) ----
// The writer's glyph memory, opened with `glyphMemorySize` (nothing for 0). 0, or -1 when there
// is no memory for the model.
int32_t QntOpenGlyphMemory(QntWriter* writer);
void QntCloseGlyphMemory(QntWriter* writer);
// Every glyph forgotten: close and open again.
int32_t QntRestartGlyphMemory(QntWriter* writer);
// -1 without an active glyph memory, as for a glyph that is not resident.
int32_t QntFindGlyph(QntWriter* writer, int16_t charCode, int16_t fontId, uint8_t kind);
int32_t QntPlaceGlyph(QntWriter* writer, int16_t charCode, int16_t fontId, uint8_t kind, uint32_t size, bool commit);
// The font id of a realisation's glyph keys: its own for as long as the writer lives. The realisation
// numbers run process-wide past 16 bits, so they are not used as they are: two fonts 65,536 apart
// would share their glyphs. When all 65,536 ids are given out, the glyph memory starts again and so
// do the ids. -1 when the memory cannot start again.
int32_t QntGlyphFontId(QntWriter* writer, uint32_t fontUniq);

// ---- glyphs ----
int32_t QntDefineGlyph(QntWriter* writer, uint32_t offset);
int32_t QntDrawGlyph(QntWriter* writer, float x, float y, uint32_t offset);
// 'DE' at the position truncated to whole pixels: the 16-bit form when it holds both values, else the
// float form; -1 for a position that is no number.
int32_t QntDrawInlineGlyph(QntWriter* writer, float x, float y);

}  // namespace qv::render
