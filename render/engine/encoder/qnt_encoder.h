// render/engine/encoder: the QNT stream's grammar: one routine per operator writing its letters and
// operands into a byte sink, without state.
//
// The QNT writer: the primitive operand writers and one writing routine per operator, each writing
// its two letters and its operands straight into a byte sink. Every multi-byte value goes out
// big-endian. The encoder keeps no state: whether an operator is due and which of its two forms
// fits is the caller's choice.
//
// A routine hands the sink one write per part, as the primitive writers would: the two letters,
// each operand value, each run of raw bytes. Results: 0, or -1 when the sink refused a part. A
// routine either stops at the first refused part or writes every part and then answers -1 (its row
// in the operator table says which); nothing already written is taken back. A routine that refuses
// its operands (a bad orientation code, a count its field cannot hold) answers -1 before writing
// anything, unless it says otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "render/engine/record/byte_sink.h"

namespace qv::render {

// ---- primitive writers ----
int32_t QntWriteByte(ByteSink& sink, uint32_t value);  // the low 8 bits
int32_t QntWriteWord(ByteSink& sink, uint32_t value);  // the low 16 bits
int32_t QntWrite24(ByteSink& sink, uint32_t value);    // the low 24 bits
int32_t QntWriteLong(ByteSink& sink, uint32_t value);
int32_t QntWriteFloat(ByteSink& sink, float value);  // IEEE single, its 32 bits big-endian
// The signed variable-length integer of the relative polyline: 1 to 5 bytes, bit 0x80 on every byte
// but the last, the sign as 0x40 of the first byte, the magnitude most significant bits first.
int32_t QntWriteVarInt(ByteSink& sink, int32_t value);
int32_t QntWriteBytes(ByteSink& sink, const uint8_t* data, uint32_t length);
// Bytes that QntWriteVarInt writes for `value` (into `out`, at least 5 bytes): 1 to 5.
uint32_t QntEncodeVarInt(int32_t value, uint8_t* out);

// A value of a glyph record, without opcode, by its type: 0 and 1 u24 (from a uint32_t), 2, 6, 7
// and 12 a byte (uint8_t), 3 and 11 f32 (float), 4, 5, 9, 10 and 13 u16 (uint16_t), 8 `length` raw
// bytes, 14 u32 (uint32_t). Any other type writes nothing and answers -1.
int32_t QntWriteTypedValue(ByteSink& sink, uint32_t type, const void* value, uint32_t length);
// Bytes a typed value of `type` takes (`length` for raw bytes); 0 for an unknown type.
uint32_t QntTypedValueWidth(uint32_t type, uint32_t length);

// ---- the operator table ----
enum class QntOp : uint8_t {
  EA,
  EB,
  Ec,
  ED,
  FB,
  FC,
  FH,
  FE,
  FF,
  AI,
  AA,
  FA,
  EE,
  EH,
  EF,
  Eg,
  EP,
  Aa,
  AB,
  Ab,
  AR,
  AC,
  AD,
  Ad,
  AE,
  AF,
  AG,
  Ag,
  AH,
  Ah,
  AJ,
  AK,
  AL,
  AM,
  AN,
  An,
  AO,
  Ao,
  AP,
  AQ,
  BA,
  BB,
  Bb,
  BP,
  B0,
  Bp,
  BU,
  Bu,
  BC,
  BD,
  CG,
  Cg,
  Cc,
  AV,
  Cq,
  Cp,
  DA,
  Db,
  DC,
  DD,
  Dc,
  Dd,
  DE,
  DH,
  DL,
  DI,
  Di,
  DM,
  Dm,
  kCount
};

// What a routine does after the sink refuses one of its parts.
enum class QntOnFailure : uint8_t { kStop, kWriteAll };

struct QntOpRow {
  QntOp op;
  char letters[3];
  const char* operands;  // in stream order, as the routine writes them
  QntOnFailure onFailure;
};

const QntOpRow& QntOpInfo(QntOp op);
std::span<const QntOpRow> QntOpTable();

// ---- operand types ----
inline constexpr uint8_t kQntSpaceGrey = 3;
inline constexpr uint8_t kQntSpaceRgb = 4;
inline constexpr uint8_t kQntCustomSize = 'Q';

// A colour operand: the space byte, then one byte (grey, in bytes[0]) or three (in the device's
// order blue, green, red, sent as handed).
struct QntColour {
  uint8_t space;
  uint8_t bytes[3];
};

struct QntPoint16 {
  int16_t x, y;
};
struct QntPointF {
  float x, y;
};
struct QntDelta {
  int32_t dx, dy;
};

// ---- job and page structure ----
int32_t QntWriteEA(ByteSink& sink, uint8_t marker);
int32_t QntWriteEB(ByteSink& sink);
// Begin a sheet. The width and height (millimetres, each rounded to a tenth) go out only with the
// custom size code 'Q'.
int32_t QntWriteEc(ByteSink& sink, uint8_t colourMode, uint8_t source, uint8_t sizeCode, double widthMm,
                   double heightMm);
int32_t QntWriteED(ByteSink& sink);
int32_t QntWriteFB(ByteSink& sink);
int32_t QntWriteFC(ByteSink& sink);
// Duplex state by sides code: 1 -> 0, 2; 2 -> 1, 2; 3 -> 1, 1; any other code writes nothing, -1.
int32_t QntWriteFH(ByteSink& sink, int32_t sidesCode);
int32_t QntWriteFE(ByteSink& sink, uint8_t marker);
// Page flags from the two page flags of the job settings: 1 when the first is 1, plus 4 when the
// second is 1.
int32_t QntWriteFF(ByteSink& sink, int32_t pageFlagA, int32_t pageFlagB);
int32_t QntWriteAI(ByteSink& sink, int32_t pageFlagA);
// The orientation matrix of code 1-4; any other code writes nothing and answers -1.
int32_t QntWriteAA(ByteSink& sink, int32_t orientation);
int32_t QntWriteFA(ByteSink& sink, uint8_t kind, uint16_t value);
// Form names go out in the ANSI code page; a name whose conversion does not fit the u16 length
// field (or does not convert) writes nothing and answers -1.
int32_t QntWriteEE(ByteSink& sink, std::u16string_view formName);
int32_t QntWriteEH(ByteSink& sink, std::u16string_view formName);
int32_t QntWriteEF(ByteSink& sink);
// Form placement: name, matrix, k1; only when k1 is 2 the byte k2, and only when k2 is 'Q' the two
// sizes, each the given value divided by 10.
int32_t QntWriteEg(ByteSink& sink, std::u16string_view formName, const float matrix[6], uint8_t k1, uint8_t k2,
                   float width, float height);
// A job-log comment: `length` bytes of `text`, or when `length` is 0 the text up to its NUL; never
// more than 255.
int32_t QntWriteEP(ByteSink& sink, const char* text, uint32_t length);

// ---- graphics state ----
int32_t QntWriteAa(ByteSink& sink, const float matrix[6]);
int32_t QntWriteAB(ByteSink& sink, int16_t left, int16_t top, int16_t right, int16_t bottom);
int32_t QntWriteAb(ByteSink& sink, float left, float top, float right, float bottom);
int32_t QntWriteAR(ByteSink& sink);
int32_t QntWriteAC(ByteSink& sink);
int32_t QntWriteAD(ByteSink& sink, int16_t width);
int32_t QntWriteAd(ByteSink& sink, float width);
int32_t QntWriteAE(ByteSink& sink, uint8_t cap);
int32_t QntWriteAF(ByteSink& sink, uint8_t join);
int32_t QntWriteAG(ByteSink& sink, int8_t miterLimit);
int32_t QntWriteAg(ByteSink& sink, float miterLimit);
// Dash: style 6 carries the offset, the count and the lengths; other styles the style byte only.
// More than 255 lengths cannot be counted in the one-byte count: nothing is written.
int32_t QntWriteAH(ByteSink& sink, uint8_t style, int16_t offset, std::span<const int16_t> lengths);
int32_t QntWriteAh(ByteSink& sink, float offset, std::span<const float> lengths);
int32_t QntWriteAJ(ByteSink& sink, uint8_t fillRule);
int32_t QntWriteAK(ByteSink& sink, uint8_t paint);
int32_t QntWriteAL(ByteSink& sink, uint8_t kind, uint32_t value);
// Colour operands: a space other than grey or RGB fails after the opcode, the bytes before the
// space and the space byte have gone out.
int32_t QntWriteAM(ByteSink& sink, uint8_t target, const QntColour& colour);
int32_t QntWriteAN(ByteSink& sink, int16_t x, int16_t y, uint8_t target, const QntColour& colour, uint8_t hatch);
int32_t QntWriteAn(ByteSink& sink, float x, float y, uint8_t target, const QntColour& colour, uint8_t hatch);
// One-bit pattern: `bits` holds height rows of (width + 7) / 8 bytes.
int32_t QntWriteAO(ByteSink& sink, int16_t x, int16_t y, uint8_t target, const QntColour& colour, uint16_t width,
                   uint16_t height, const uint8_t* bits);
int32_t QntWriteAo(ByteSink& sink, float x, float y, uint8_t target, const QntColour& colour, uint16_t width,
                   uint16_t height, const uint8_t* bits);
int32_t QntWriteAP(ByteSink& sink, int16_t x, int16_t y, uint8_t target, uint8_t space, uint8_t bits, uint16_t width,
                   uint16_t height, const uint8_t* samples, uint32_t length);
int32_t QntWriteAQ(ByteSink& sink, uint8_t target, uint8_t mode, const QntColour& colour);

// ---- paths and shapes ----
// Point lists are counted in 16 bits: more than 65535 points (segments for 'BU'/'Bu') write nothing.
int32_t QntWriteBA(ByteSink& sink);
int32_t QntWriteBB(ByteSink& sink, int16_t x, int16_t y);
int32_t QntWriteBb(ByteSink& sink, float x, float y);
int32_t QntWriteBP(ByteSink& sink, std::span<const QntPoint16> points);
int32_t QntWriteB0(ByteSink& sink, std::span<const QntDelta> deltas);
int32_t QntWriteBp(ByteSink& sink, std::span<const QntPointF> points);
// Three points per segment; a point count that is not a multiple of 3 writes nothing.
int32_t QntWriteBU(ByteSink& sink, std::span<const QntPoint16> points);
int32_t QntWriteBu(ByteSink& sink, std::span<const QntPointF> points);
int32_t QntWriteBC(ByteSink& sink);
int32_t QntWriteBD(ByteSink& sink);
int32_t QntWriteCG(ByteSink& sink, int16_t left, int16_t top, int16_t right, int16_t bottom);
int32_t QntWriteCg(ByteSink& sink, float left, float top, float right, float bottom);
int32_t QntWriteCc(ByteSink& sink, float cx, float cy, float rx, float ry, float start, float sweep);

// ---- images ----
int32_t QntWriteAV(ByteSink& sink, uint8_t format, uint8_t depth, uint16_t entries, const uint8_t* palette,
                   uint16_t length);

inline constexpr uint8_t kQntNoMask = 1, kQntMask = 2;
inline constexpr uint8_t kQntNoSamples = 1, kQntSamples = 2;
inline constexpr uint8_t kQntMethodNone = 1;

struct QntImageHeader {
  float x = 0, y = 0;
  float matrix[6] = {};
  uint16_t width = 0, height = 0;
  uint8_t maskFlag = kQntNoMask;
  uint32_t maskLength = 0;
  uint8_t dataFlag = kQntNoSamples;
  // The colour block, sent when the image carries samples.
  uint8_t format = 0;
  uint8_t paletteDepth = 8;
  uint16_t paletteEntries = 0;
  uint16_t paletteLength = 0;
  const uint8_t* palette = nullptr;  // formats 8 to 11
  uint8_t bitsPerSample = 0;
  uint8_t method = kQntMethodNone;
  uint32_t sampleLength = 0;
};
// The image header ('Cq'): position, matrix, size, mask flag (and the mask length), data flag, and
// for an image with samples its colour block. The mask and sample bytes follow raw. A header
// without samples but with a compression method other than 1, or with a flag other than 1 or 2,
// writes nothing.
int32_t QntWriteCq(ByteSink& sink, const QntImageHeader& header);
// One-bit stencil image; its `length` bytes of packed rows follow raw.
int32_t QntWriteCp(ByteSink& sink, float x, float y, uint16_t width, uint16_t height, uint8_t polarity,
                   const float matrix[6], uint32_t length);

// ---- text and glyphs ----
int32_t QntWriteDA(ByteSink& sink, uint16_t font);
int32_t QntWriteDb(ByteSink& sink, const float matrix[6]);
int32_t QntWriteDC(ByteSink& sink, int16_t x, int16_t y, int16_t advance, const uint8_t* codes, uint16_t length);
int32_t QntWriteDc(ByteSink& sink, float x, float y, float advance, const uint8_t* codes, uint16_t length);
// More than 65535 advances write nothing.
int32_t QntWriteDD(ByteSink& sink, int16_t x, int16_t y, std::span<const int16_t> advances, const uint8_t* codes,
                   uint16_t length);
int32_t QntWriteDd(ByteSink& sink, float x, float y, std::span<const float> advances, const uint8_t* codes,
                   uint16_t length);
// A glyph drawn in place at a whole-pixel position; the glyph record follows. Positions within
// -32768..32767 go out as 16-bit values, others as floats under the same letters: a float form is
// never written for a position the integer form holds, so a reader tells them apart.
int32_t QntWriteDE(ByteSink& sink, int32_t x, int32_t y);
// The float form alone, for whole-pixel positions past 16 bits that no 32-bit integer may hold;
// anything else (a fraction, infinity, NaN, a position the integer form holds) writes nothing.
int32_t QntWriteDEFloats(ByteSink& sink, float x, float y);
// Glyph memory offsets: 'DH'/'DI'/'Di' in bytes; 'DL'/'DM'/'Dm' in 64-byte units, so their byte
// offset must be a multiple of 64 below 64 x 65536 (else nothing is written).
int32_t QntWriteDH(ByteSink& sink, uint32_t offset);
int32_t QntWriteDL(ByteSink& sink, uint32_t offset);
int32_t QntWriteDI(ByteSink& sink, int16_t x, int16_t y, uint32_t offset);
int32_t QntWriteDi(ByteSink& sink, float x, float y, uint32_t offset);
int32_t QntWriteDM(ByteSink& sink, int16_t x, int16_t y, uint32_t offset);
int32_t QntWriteDm(ByteSink& sink, float x, float y, uint32_t offset);

// ---- the paper-size operands of 'Ec' ----
// What a device-data paper record says about its size code.
struct QntPaperFacts {
  bool hasFlagWord = false;  // the record carries a size code
  uint8_t code = 0;          // the record's flag word, its size code
  int32_t minSize[2] = {};   // tenths of a millimetre
  int32_t maxSize[2] = {};
};
struct QntPaperSize {
  uint8_t code = kQntCustomSize;
  int32_t width = 0;  // tenths of a millimetre, 0 when the code alone names the size
  int32_t height = 0;
};
// The size code and custom size for a requested size (tenths of a millimetre): 0, or -1 when the
// record has a size range but a code other than 'Q'.
int32_t ChooseQntPaperSize(const QntPaperFacts& paper, int32_t width, int32_t height, QntPaperSize* out);

}  // namespace qv::render
