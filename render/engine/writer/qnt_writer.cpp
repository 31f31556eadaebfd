#include "render/engine/writer/qnt_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "render/engine/writer/glyph_memory.h"

namespace qv::render {

namespace {

bool Fits16(float value) {
  const float whole = std::trunc(value);
  return whole == value && whole >= -32768.0f && whole <= 32767.0f;
}
bool Fits8(float value) {
  const float whole = std::trunc(value);
  return whole == value && whole >= -128.0f && whole <= 127.0f;
}
bool Fits16(int32_t value) { return value >= -32768 && value <= 32767; }
// A 28.4 value that is a whole pixel within 16 bits.
bool FixFits(int32_t value) { return (value & 0xF) == 0 && Fits16(value >> 4); }
float FixToFloat(int32_t value) { return static_cast<float>(value) * 0.0625f; }

bool SameBits(const float* a, const float* b) { return std::memcmp(a, b, 6 * sizeof(float)) == 0; }

// Answers whether the cache may skip: only while it is enabled and holds the value.
bool Cached(const QntWriter* w, bool same) { return w->cache.enabled && same; }

void ForgetColour(QntStateCache& c) {
  c.colourTarget = 0;
  c.colourSpace = 0;
  c.colourValue = -1;
}
void ForgetPattern(QntStateCache& c) {
  c.patternData.clear();
  c.patternData.shrink_to_fit();
  c.patternValid = false;
}

int32_t ColourValue(uint8_t space, const uint8_t bytes[3]) {
  if (space == kQntSpaceGrey) return bytes[0] * 0x010101;
  return bytes[0] * 65536 + bytes[1] * 256 + bytes[2];
}

QntColour Colour(uint8_t space, const uint8_t bytes[3]) {
  QntColour colour{space, {bytes[0], bytes[1], bytes[2]}};
  return colour;
}

// The two 'FH' bytes of a sides code, as the encoder writes them.
bool DuplexPair(int32_t sidesCode, int16_t* a, int16_t* b) {
  switch (sidesCode) {
    case 1: *a = 0, *b = 2; return true;
    case 2: *a = 1, *b = 2; return true;
    case 3: *a = 1, *b = 1; return true;
    default: return false;
  }
}

}  // namespace

QntWriter* QntCreateWriter(ByteSink* sink, uint32_t qntVersion, uint32_t externalFilter, uint32_t glyphMemorySize) {
  if (!sink) return nullptr;
  auto* writer = new (std::nothrow) QntWriter;
  if (!writer) return nullptr;
  writer->sink = sink;
  writer->qntVersion = qntVersion;
  writer->offsetsIn64ByteUnits = qntVersion >= kQntFirst64ByteOffsetsVersion ? 1 : 0;
  writer->externalFilter = externalFilter;
  // External filters draw every glyph in place: they never get a glyph memory.
  writer->glyphMemorySize = externalFilter ? 0 : glyphMemorySize;
  if (QntOpenGlyphMemory(writer) != 0) {
    delete writer;
    return nullptr;
  }
  return writer;
}

void QntDestroyWriter(QntWriter* writer) {
  QntCloseGlyphMemory(writer);
  delete writer;
}

uint32_t QntSetCacheEnabled(QntWriter* writer, uint32_t enabled) {
  const uint32_t previous = writer->cache.enabled;
  writer->cache.enabled = enabled;
  return previous;
}

void QntSetVersion(QntWriter* writer, uint32_t version) {
  writer->qntVersion = version;
  const uint32_t units = version >= kQntFirst64ByteOffsetsVersion ? 1 : 0;
  if (units == writer->offsetsIn64ByteUnits) return;
  writer->offsetsIn64ByteUnits = units;
  // Offsets mean something else now: the glyphs placed so far and the memory's reach are remade.
  if (writer->glyphMemoryActive) QntOpenGlyphMemory(writer);
}

void QntResetAttributes(QntWriter* writer) {
  QntStateCache& c = writer->cache;
  std::fill(std::begin(c.matrix), std::end(c.matrix), 0.0f);
  c.lineWidth = 0;
  c.lineJoin = -1;
  c.lineCap = -1;
  c.miterLimit = -1;
  c.pageFlagByte = -1;
  c.fillRule = 0;
  c.paintOp = 0;
  c.ropKind = 0;
  ForgetColour(c);
  c.dashStyle = 255;
  ForgetPattern(c);
  c.backgroundTarget = c.backgroundSpace = c.backgroundMode = 0;
  c.backgroundColour = 0;
  c.pageFlagA = c.pageFlagB = -1;
  c.tableEntries = 0;
  c.tableKind = 0;
}

void QntResetDeviceState(QntWriter* writer) {
  QntStateCache& c = writer->cache;
  c.deviceValue = 0;
  c.resolutionValue = 0;
  c.fontNumber = 0;
  std::fill(std::begin(c.fontMatrix), std::end(c.fontMatrix), 0.0f);
  c.duplexA = c.duplexB = -1;
}

int32_t QntResetWriterState(QntWriter* writer) {
  if (writer->restartGlyphsOnReset) {
    if (QntRestartGlyphMemory(writer) != 0) return -1;
    QntResetDeviceState(writer);
  }
  QntResetAttributes(writer);
  return 0;
}

// ---- cached attributes ----

int32_t QntSetMatrix(QntWriter* writer, const float matrix[6]) {
  if (Cached(writer, SameBits(writer->cache.matrix, matrix))) return 0;
  if (QntWriteAa(*writer->sink, matrix) != 0) return -1;
  std::copy(matrix, matrix + 6, writer->cache.matrix);
  return 0;
}

void QntStoreMatrix(QntWriter* writer, const float matrix[6]) { std::copy(matrix, matrix + 6, writer->cache.matrix); }

void QntGetMatrix(const QntWriter* writer, float matrix[6]) {
  std::copy(writer->cache.matrix, writer->cache.matrix + 6, matrix);
}

int32_t QntSetLineWidth(QntWriter* writer, float width) {
  if (Cached(writer, writer->cache.lineWidth == width)) return 0;
  const int32_t r = Fits16(width) ? QntWriteAD(*writer->sink, static_cast<int16_t>(width))
                                  : QntWriteAd(*writer->sink, width);
  if (r != 0) return -1;
  writer->cache.lineWidth = width;
  return 0;
}

int32_t QntSetMiterLimit(QntWriter* writer, float limit) {
  if (Cached(writer, writer->cache.miterLimit == limit)) return 0;
  const int32_t r = Fits8(limit) ? QntWriteAG(*writer->sink, static_cast<int8_t>(limit))
                                 : QntWriteAg(*writer->sink, limit);
  if (r != 0) return -1;
  writer->cache.miterLimit = limit;
  return 0;
}

int32_t QntSetLineCap(QntWriter* writer, int32_t cap) {
  if (Cached(writer, writer->cache.lineCap == cap)) return 0;
  if (QntWriteAE(*writer->sink, static_cast<uint8_t>(cap)) != 0) return -1;
  writer->cache.lineCap = cap;
  return 0;
}

int32_t QntSetLineJoin(QntWriter* writer, int32_t join) {
  if (Cached(writer, writer->cache.lineJoin == join)) return 0;
  if (QntWriteAF(*writer->sink, static_cast<uint8_t>(join)) != 0) return -1;
  writer->cache.lineJoin = join;
  return 0;
}

int32_t QntSetDash(QntWriter* writer, int32_t style, float offset, std::span<const float> lengths) {
  QntStateCache& c = writer->cache;
  if (style != 6) {
    if (Cached(writer, c.dashStyle == static_cast<uint8_t>(style))) return 0;
    if (QntWriteAH(*writer->sink, static_cast<uint8_t>(style), 0, {}) != 0) return -1;
    c.dashStyle = static_cast<uint8_t>(style);
    return 0;
  }
  // A user dash is never cached, and the style written before it no longer holds.
  c.dashStyle = 255;
  if (lengths.size() > 255) return -1;
  const bool integral =
      Fits16(offset) && std::all_of(lengths.begin(), lengths.end(), [](float v) { return Fits16(v); });
  if (!integral) return QntWriteAh(*writer->sink, offset, lengths) == 0 ? 0 : -1;
  int16_t whole[255];
  for (std::size_t i = 0; i < lengths.size(); ++i) whole[i] = static_cast<int16_t>(lengths[i]);
  return QntWriteAH(*writer->sink, 6, static_cast<int16_t>(offset), std::span<const int16_t>(whole, lengths.size())) ==
                 0
             ? 0
             : -1;
}

int32_t QntSetDashFromInts(QntWriter* writer, int32_t style, int32_t offset, std::span<const int32_t> lengths) {
  if (lengths.size() > 255) {
    writer->cache.dashStyle = 255;
    return -1;
  }
  float converted[255];
  for (std::size_t i = 0; i < lengths.size(); ++i) converted[i] = static_cast<float>(lengths[i]);
  return QntSetDash(writer, style, static_cast<float>(offset), std::span<const float>(converted, lengths.size()));
}

int32_t QntSetFillRule(QntWriter* writer, int32_t rule) {
  if (Cached(writer, writer->cache.fillRule == rule)) return 0;
  if (QntWriteAJ(*writer->sink, static_cast<uint8_t>(rule)) != 0) return -1;
  writer->cache.fillRule = static_cast<int16_t>(rule);
  return 0;
}

int32_t QntSetPaintOp(QntWriter* writer, int32_t op) {
  if (Cached(writer, writer->cache.paintOp == op)) return 0;
  if (QntWriteAK(*writer->sink, static_cast<uint8_t>(op)) != 0) return -1;
  writer->cache.paintOp = static_cast<int16_t>(op);
  return 0;
}

int32_t QntSetRop(QntWriter* writer, int32_t kind, int32_t value) {
  QntStateCache& c = writer->cache;
  if (Cached(writer, c.ropKind == kind && c.ropValue == value)) return 0;
  if (QntWriteAL(*writer->sink, static_cast<uint8_t>(kind), static_cast<uint32_t>(value)) != 0) return -1;
  c.ropKind = static_cast<int16_t>(kind);
  c.ropValue = value;
  ForgetColour(c);
  return 0;
}

void QntGetRop(const QntWriter* writer, int32_t* kind, int32_t* value) {
  if (kind) *kind = writer->cache.ropKind;
  if (value) *value = writer->cache.ropValue;
}

int32_t QntSetColour(QntWriter* writer, uint8_t target, uint8_t space, const uint8_t bytes[3]) {
  QntStateCache& c = writer->cache;
  const int32_t value = ColourValue(space, bytes);
  if (Cached(writer, c.colourTarget == target && c.colourSpace == space && c.colourValue == value)) return 0;
  if (QntWriteAM(*writer->sink, target, Colour(space, bytes)) != 0) return -1;
  c.colourTarget = target;
  c.colourSpace = space;
  c.colourValue = value;
  ForgetPattern(c);
  return 0;
}

int32_t QntSetColourPattern(QntWriter* writer, const QntColourPattern& p) {
  QntStateCache& c = writer->cache;
  const int32_t length = static_cast<int32_t>(p.samples.size());
  const bool same = c.patternValid && c.patternOrigin[0] == p.x && c.patternOrigin[1] == p.y &&
                    c.patternTarget == p.target && c.patternSpace == p.space && c.patternBits == p.bits &&
                    c.patternWidth == p.width && c.patternHeight == p.height && c.patternFlag == p.flag &&
                    c.patternLength == length &&
                    std::equal(p.samples.begin(), p.samples.end(), c.patternData.begin(), c.patternData.end());
  if (Cached(writer, same)) return 0;
  if (!Fits16(p.x) || !Fits16(p.y)) return -1;
  if (QntWriteAP(*writer->sink, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y), p.target, p.space, p.bits,
                 static_cast<uint16_t>(p.width), static_cast<uint16_t>(p.height), p.samples.data(),
                 static_cast<uint32_t>(length)) != 0)
    return -1;
  try {
    c.patternData.assign(p.samples.begin(), p.samples.end());
    c.patternValid = true;
  } catch (const std::bad_alloc&) {
    ForgetPattern(c);  // sent, but not remembered: the next one goes out again
  }
  c.patternOrigin[0] = p.x;
  c.patternOrigin[1] = p.y;
  c.patternTarget = p.target;
  c.patternSpace = p.space;
  c.patternBits = p.bits;
  c.patternWidth = p.width;
  c.patternHeight = p.height;
  c.patternFlag = p.flag;
  c.patternLength = length;
  ForgetColour(c);
  return 0;
}

int32_t QntSetBrushBackground(QntWriter* writer, uint8_t target, uint8_t space, uint8_t mode, const uint8_t bytes[3]) {
  QntStateCache& c = writer->cache;
  const int32_t value = ColourValue(space, bytes);
  const bool same = c.backgroundTarget == target && c.backgroundSpace == space && c.backgroundMode == mode &&
                    c.backgroundColour == value;
  if (!writer->externalFilter && Cached(writer, same)) return 0;
  if (QntWriteAQ(*writer->sink, target, mode, Colour(space, bytes)) != 0) return -1;
  c.backgroundTarget = target;
  c.backgroundSpace = space;
  c.backgroundMode = mode;
  c.backgroundColour = value;
  return 0;
}

int32_t QntSetPageFlags(QntWriter* writer, int32_t flagA, int32_t flagB) {
  QntStateCache& c = writer->cache;
  if (Cached(writer, c.pageFlagA == flagA && c.pageFlagB == flagB)) return 0;
  if (QntWriteFF(*writer->sink, flagA, flagB) != 0) return -1;
  c.pageFlagA = flagA;
  c.pageFlagB = flagB;
  return 0;
}

int32_t QntSetPageFlagByte(QntWriter* writer, int32_t value) {
  if (Cached(writer, writer->cache.pageFlagByte == value)) return 0;
  if (QntWriteAI(*writer->sink, value) != 0) return -1;
  writer->cache.pageFlagByte = value;
  return 0;
}

int32_t QntSetDeviceValue(QntWriter* writer, uint8_t kind, int16_t value) {
  int16_t& cached = kind == 1 ? writer->cache.resolutionValue : writer->cache.deviceValue;
  if (Cached(writer, cached == value)) return 0;
  if (QntWriteFA(*writer->sink, kind, static_cast<uint16_t>(value)) != 0) return -1;
  cached = value;
  return 0;
}

int16_t QntGetDeviceValue(const QntWriter* writer, uint8_t kind) {
  return kind == 1 ? writer->cache.resolutionValue : writer->cache.deviceValue;
}

int32_t QntSetDuplex(QntWriter* writer, int32_t sidesCode) {
  int16_t a = 0, b = 0;
  if (!DuplexPair(sidesCode, &a, &b)) return -1;
  QntStateCache& c = writer->cache;
  if (Cached(writer, c.duplexA == a && c.duplexB == b)) return 0;
  if (QntWriteFH(*writer->sink, sidesCode) != 0) return -1;
  c.duplexA = a;
  c.duplexB = b;
  return 0;
}

int32_t QntSelectFont(QntWriter* writer, int32_t font) {
  if (Cached(writer, writer->cache.fontNumber == font)) return 0;
  if (QntWriteDA(*writer->sink, static_cast<uint16_t>(font)) != 0) return -1;
  writer->cache.fontNumber = font;
  return 0;
}

int32_t QntSetFontMatrix(QntWriter* writer, const float matrix[6]) {
  if (Cached(writer, SameBits(writer->cache.fontMatrix, matrix))) return 0;
  if (QntWriteDb(*writer->sink, matrix) != 0) return -1;
  std::copy(matrix, matrix + 6, writer->cache.fontMatrix);
  return 0;
}

// ---- uncached ----

int32_t QntSetOrientation(QntWriter* writer, int32_t code) { return QntWriteAA(*writer->sink, code); }
int32_t QntResetClip(QntWriter* writer) { return QntWriteAR(*writer->sink); }
int32_t QntClipToPath(QntWriter* writer) { return QntWriteAC(*writer->sink); }
int32_t QntBeginPath(QntWriter* writer) { return QntWriteBA(*writer->sink); }
int32_t QntCloseFigure(QntWriter* writer) {
  writer->currentPointValid = 0;
  return QntWriteBC(*writer->sink);
}
int32_t QntEndPath(QntWriter* writer) {
  writer->currentPointValid = 0;
  return QntWriteBD(*writer->sink);
}
int32_t QntEllipse(QntWriter* writer, float cx, float cy, float rx, float ry, float start, float sweep) {
  return QntWriteCc(*writer->sink, cx, cy, rx, ry, start, sweep);
}
int32_t QntStartJob(QntWriter* writer, uint32_t a, uint32_t b, uint32_t c) {
  return QntWriteEA(*writer->sink, static_cast<uint8_t>(((a * 4 + b) * 16) | c));
}
int32_t QntEndJob(QntWriter* writer) { return QntWriteEB(*writer->sink); }
int32_t QntBeginSheet(QntWriter* writer, uint8_t colourMode, uint8_t source, uint8_t sizeCode, int32_t width,
                      int32_t height) {
  return QntWriteEc(*writer->sink, colourMode, source, sizeCode, width / 10.0, height / 10.0);
}
int32_t QntEndSheet(QntWriter* writer) { return QntWriteED(*writer->sink); }
int32_t QntSheetChange(QntWriter* writer) { return QntWriteFC(*writer->sink); }
int32_t QntEndPage(QntWriter* writer) { return QntWriteFB(*writer->sink); }
int32_t QntPageMarker(QntWriter* writer, uint8_t marker) { return QntWriteFE(*writer->sink, marker); }
int32_t QntComment(QntWriter* writer, const char* text, uint32_t length) {
  return QntWriteEP(*writer->sink, text, length);
}
int32_t QntRegisterForm(QntWriter* writer, std::u16string_view name) { return QntWriteEE(*writer->sink, name); }
int32_t QntSelectFormOverlay(QntWriter* writer, std::u16string_view name) {
  return QntWriteEH(*writer->sink, name);
}
int32_t QntEndFormRegistration(QntWriter* writer) { return QntWriteEF(*writer->sink); }
int32_t QntPlaceForm(QntWriter* writer, std::u16string_view name, const float matrix[6], uint8_t k1) {
  return QntWriteEg(*writer->sink, name, matrix, k1, 0, 0, 0);
}
int32_t QntWriteRaw(QntWriter* writer, const void* data, uint32_t length) {
  return writer->sink->WriteBytes(static_cast<const uint8_t*>(data), length);
}

// ---- geometry ----

int32_t QntSetClipRect(QntWriter* writer, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (Fits16(left) && Fits16(top) && Fits16(right) && Fits16(bottom))
    return QntWriteAB(*writer->sink, static_cast<int16_t>(left), static_cast<int16_t>(top),
                      static_cast<int16_t>(right), static_cast<int16_t>(bottom));
  return QntWriteAb(*writer->sink, static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                    static_cast<float>(bottom));
}

int32_t QntRect(QntWriter* writer, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (Fits16(left) && Fits16(top) && Fits16(right) && Fits16(bottom))
    return QntWriteCG(*writer->sink, static_cast<int16_t>(left), static_cast<int16_t>(top),
                      static_cast<int16_t>(right), static_cast<int16_t>(bottom));
  return QntWriteCg(*writer->sink, static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                    static_cast<float>(bottom));
}

int32_t QntFixedRect(QntWriter* writer, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (FixFits(left) && FixFits(top) && FixFits(right) && FixFits(bottom))
    return QntWriteCG(*writer->sink, static_cast<int16_t>(left >> 4), static_cast<int16_t>(top >> 4),
                      static_cast<int16_t>(right >> 4), static_cast<int16_t>(bottom >> 4));
  return QntWriteCg(*writer->sink, FixToFloat(left), FixToFloat(top), FixToFloat(right), FixToFloat(bottom));
}

int32_t QntMoveTo(QntWriter* writer, QntFix p) {
  if (FixFits(p.x) && FixFits(p.y)) {
    if (QntWriteBB(*writer->sink, static_cast<int16_t>(p.x >> 4), static_cast<int16_t>(p.y >> 4)) != 0) return -1;
    writer->currentPoint[0] = p.x >> 4;
    writer->currentPoint[1] = p.y >> 4;
    writer->currentPointValid = 1;
    return 0;
  }
  writer->currentPointValid = 0;
  return QntWriteBb(*writer->sink, FixToFloat(p.x), FixToFloat(p.y));
}

namespace {

// Whole-pixel points of a run into the writer's buffer; false when any point is not one.
bool PixelPoints(QntWriter* writer, std::span<const QntFix> points) {
  for (const QntFix& p : points)
    if (!FixFits(p.x) || !FixFits(p.y)) return false;
  writer->points.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    writer->points[i] = {static_cast<int16_t>(points[i].x >> 4), static_cast<int16_t>(points[i].y >> 4)};
  return true;
}

int32_t FloatPoints(QntWriter* writer, std::span<const QntFix> points, bool bezier) {
  writer->currentPointValid = 0;
  std::vector<QntPointF> floats(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) floats[i] = {FixToFloat(points[i].x), FixToFloat(points[i].y)};
  return bezier ? QntWriteBu(*writer->sink, floats) : QntWriteBp(*writer->sink, floats);
}

}  // namespace

int32_t QntLineTo(QntWriter* writer, std::span<const QntFix> points) {
  if (points.empty()) return 0;
  try {
    if (!PixelPoints(writer, points)) return FloatPoints(writer, points, false);
    const std::vector<QntPoint16>& px = writer->points;
    // Pixel values fit 16 bits, so their differences fit 17: only the step from the current point
    // and between points can leave the 16-bit range.
    bool relative = writer->currentPointValid != 0;
    if (relative) {
      writer->deltas.resize(px.size());
      int32_t x = writer->currentPoint[0], y = writer->currentPoint[1];
      for (std::size_t i = 0; i < px.size(); ++i) {
        const int32_t dx = px[i].x - x, dy = px[i].y - y;
        if (!Fits16(dx) || !Fits16(dy)) {
          relative = false;
          break;
        }
        writer->deltas[i] = {dx, dy};
        x = px[i].x;
        y = px[i].y;
      }
    }
    const int32_t r = relative ? QntWriteB0(*writer->sink, writer->deltas) : QntWriteBP(*writer->sink, px);
    if (r != 0) {
      writer->currentPointValid = 0;
      return -1;
    }
    writer->currentPoint[0] = px.back().x;
    writer->currentPoint[1] = px.back().y;
    writer->currentPointValid = 1;
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int32_t QntBezierTo(QntWriter* writer, std::span<const QntFix> points) {
  if (points.size() % 3 != 0) return -1;
  if (points.empty()) return 0;
  try {
    if (!PixelPoints(writer, points)) return FloatPoints(writer, points, true);
    if (QntWriteBU(*writer->sink, writer->points) != 0) {
      writer->currentPointValid = 0;
      return -1;
    }
    writer->currentPoint[0] = writer->points.back().x;
    writer->currentPoint[1] = writer->points.back().y;
    writer->currentPointValid = 1;
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int32_t QntSetHatchBrush(QntWriter* writer, int32_t x, int32_t y, uint8_t target, uint8_t space,
                         const uint8_t bytes[3], uint8_t hatch) {
  const int32_t r = Fits16(x) && Fits16(y)
                        ? QntWriteAN(*writer->sink, static_cast<int16_t>(x), static_cast<int16_t>(y), target,
                                     Colour(space, bytes), hatch)
                        : QntWriteAn(*writer->sink, static_cast<float>(x), static_cast<float>(y), target,
                                     Colour(space, bytes), hatch);
  ForgetColour(writer->cache);
  ForgetPattern(writer->cache);
  return r == 0 ? 0 : -1;
}

int32_t QntSetPatternBrush(QntWriter* writer, int32_t x, int32_t y, uint8_t target, uint8_t space,
                           const uint8_t bytes[3], uint16_t width, uint16_t height, const uint8_t* bits) {
  const int32_t r = Fits16(x) && Fits16(y)
                        ? QntWriteAO(*writer->sink, static_cast<int16_t>(x), static_cast<int16_t>(y), target,
                                     Colour(space, bytes), width, height, bits)
                        : QntWriteAo(*writer->sink, static_cast<float>(x), static_cast<float>(y), target,
                                     Colour(space, bytes), width, height, bits);
  ForgetColour(writer->cache);
  ForgetPattern(writer->cache);
  return r == 0 ? 0 : -1;
}

int32_t QntImage(QntWriter* writer, QntImageHeader& header) {
  if (writer->qntVersion < kQntPaletteCacheVersion || (header.format != 10 && header.format != 11))
    return QntWriteCq(*writer->sink, header) == 0 ? 0 : -1;
  QntStateCache& c = writer->cache;
  const uint16_t length = header.paletteLength;
  const bool same = c.tableEntries == static_cast<int16_t>(header.paletteEntries) && c.tableKind == header.format &&
                    c.tableLength == length && length <= kQntTableBytes && header.palette &&
                    std::memcmp(c.tableBytes, header.palette, length) == 0;
  if (!Cached(writer, same)) {
    if (QntWriteAV(*writer->sink, header.format, header.paletteDepth, header.paletteEntries, header.palette,
                   length) != 0)
      return -1;
    if (length <= kQntTableBytes && header.palette) {
      c.tableEntries = static_cast<int16_t>(header.paletteEntries);
      c.tableKind = header.format;
      c.tableLength = length;
      std::memcpy(c.tableBytes, header.palette, length);
    } else {
      c.tableEntries = 0;  // too long to keep: the next one is sent again
      c.tableKind = 0;
    }
  }
  const uint8_t format = header.format;
  header.format = 15;
  const int32_t r = QntWriteCq(*writer->sink, header);
  header.format = format;
  return r == 0 ? 0 : -1;
}

int32_t QntSetStippleColour(QntWriter* writer, uint8_t target, const uint8_t bytes[3]) {
  static constexpr uint8_t kRows[8] = {0xBB, 0xBB, 0xEE, 0xEE, 0xBB, 0xBB, 0xEE, 0xEE};
  if (QntSetBrushBackground(writer, target, kQntSpaceRgb, 2, bytes) != 0) return -1;
  return QntSetPatternBrush(writer, 0, 0, target, kQntSpaceRgb, bytes, 8, 8, kRows);
}

// ---- the glyph memory ----

namespace {

// The model holds no more than the glyph operators can address: 64-byte units reach 0x3FFFC0, byte
// offsets are kept to 31 bits; a larger memory on the device simply goes unused.
uint32_t GlyphMemoryCapacity(const QntWriter* writer) {
  const uint32_t limit = writer->offsetsIn64ByteUnits ? kQntMaxGlyphOffset64 + 64 : 0x7FFFFFC0u;
  return std::min(writer->glyphMemorySize, limit);
}

}  // namespace

int32_t QntOpenGlyphMemory(QntWriter* writer) {
  if (!writer) return -1;
  QntCloseGlyphMemory(writer);
  if (writer->glyphMemorySize == 0) return 0;
  try {
    writer->glyphMemory = new GlyphMemory(GlyphMemoryCapacity(writer));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  writer->glyphMemoryActive = 1;
  return 0;
}

void QntCloseGlyphMemory(QntWriter* writer) {
  if (!writer) return;
  delete writer->glyphMemory;
  writer->glyphMemory = nullptr;
  writer->glyphMemoryActive = 0;
}

int32_t QntRestartGlyphMemory(QntWriter* writer) { return QntOpenGlyphMemory(writer); }

int32_t QntFindGlyph(QntWriter* writer, int16_t charCode, int16_t fontId, uint8_t kind) {
  if (!writer || !writer->glyphMemoryActive || !writer->glyphMemory) return -1;
  return static_cast<int32_t>(writer->glyphMemory->Find({charCode, fontId, kind}));
}

int32_t QntPlaceGlyph(QntWriter* writer, int16_t charCode, int16_t fontId, uint8_t kind, uint32_t size, bool commit) {
  if (!writer || !writer->glyphMemoryActive || !writer->glyphMemory) return -1;
  try {
    return static_cast<int32_t>(writer->glyphMemory->Place({charCode, fontId, kind}, size, commit));
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int32_t QntGlyphFontId(QntWriter* writer, uint32_t fontUniq) {
  if (!writer) return -1;
  constexpr std::size_t kFontIds = 0x10000;
  try {
    auto& ids = writer->glyphFontIds;
    if (const auto found = ids.find(fontUniq); found != ids.end()) return found->second;
    if (ids.size() == kFontIds) {
      // Every id is in use: forget the glyphs they key before an id names another font.
      if (QntRestartGlyphMemory(writer) != 0) return -1;
      ids.clear();
    }
    const auto id = static_cast<uint16_t>(ids.size());
    ids.emplace(fontUniq, id);
    return id;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

// ---- glyphs ----

int32_t QntDefineGlyph(QntWriter* writer, uint32_t offset) {
  if (!writer->offsetsIn64ByteUnits) return QntWriteDH(*writer->sink, offset);
  if (offset > kQntMaxGlyphOffset64) return -1;
  return QntWriteDL(*writer->sink, offset);
}

int32_t QntDrawGlyph(QntWriter* writer, float x, float y, uint32_t offset) {
  const bool whole = Fits16(x) && Fits16(y);
  if (writer->offsetsIn64ByteUnits) {
    if (offset > kQntMaxGlyphOffset64) return -1;
    return whole ? QntWriteDM(*writer->sink, static_cast<int16_t>(x), static_cast<int16_t>(y), offset)
                 : QntWriteDm(*writer->sink, x, y, offset);
  }
  return whole ? QntWriteDI(*writer->sink, static_cast<int16_t>(x), static_cast<int16_t>(y), offset)
               : QntWriteDi(*writer->sink, x, y, offset);
}

int32_t QntDrawInlineGlyph(QntWriter* writer, float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return -1;
  x = std::trunc(x);
  y = std::trunc(y);
  // Floats are never cast to 32 bits: a position near 2^31 has no such integer.
  if (Fits16(x) && Fits16(y)) return QntWriteDE(*writer->sink, static_cast<int32_t>(x), static_cast<int32_t>(y));
  return QntWriteDEFloats(*writer->sink, x, y);
}

}  // namespace qv::render
