/*
 * Encodes the two-letter operators of a page stream, with big-endian operands, into a ByteSink.
 * Writer functions check most of their arguments first, then build an OpWriter, which looks up the
 * operator's letters and failure rule in kOps and sends each part through the sink. Answers are 0
 * for success and -1 for a rejected argument or a refused write. Point operators have faster paths
 * that fill the sink's window directly and then claim the bytes, with the same output. No order
 * between operators is enforced here, so the caller must issue them in a valid sequence.
 */
#include "render/engine/encoder/qnt_encoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/kernel/codepage.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The SSE4.1 path relies on GCC and Clang extensions (the target attribute and the CPU builtins),
// so other compilers and processors build just the scalar loop.
#define QV_QNT_SSE41_DELTAS 1
#endif

namespace qv::render {

namespace {

// Inlined into the point-by-point polyline loop.
inline uint32_t EncodeVarInt(int32_t value, uint8_t* out) {
  const uint32_t sign = value < 0 ? 0x40 : 0;
  // Negating in unsigned arithmetic keeps the smallest int32_t defined: its magnitude becomes
  // 0x80000000, which signed negation could not hold.
  const uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // Polyline steps are mostly short: one or two bytes, chosen without a branch (steps switch
  // between the two at random, and a mispredicted branch costs more than the encoding). The second
  // byte is stored either way; it counts only for two.
  if (m < 8192) {
    // Six bits fit beside the sign, so 63 is the single byte 0x3F, while 64 becomes 0x80 0x40.
    const uint32_t two = m >= 64;
    out[0] = static_cast<uint8_t>(two ? 0x80 | sign | (m >> 7) : sign | m);
    out[1] = static_cast<uint8_t>(m & 0x7F);
    return 1 + two;
  }
  // Three bytes carry 6 + 14 = 20 bits and four carry 27, which gives the two limits. Five carry
  // 34, enough for any 32-bit magnitude.
  const uint32_t n = m < 0x100000 ? 3 : m < 0x8000000 ? 4 : 5;
  const uint32_t firstShift = 7 * (n - 1);
  out[0] = static_cast<uint8_t>(0x80 | sign | ((m >> firstShift) & 0x3F));
  // Each byte but the last has its continuation bit set. 8192 takes three bytes: 8192 >> 14 is 0,
  // giving 0x80, then 64 with the bit gives 0xC0, then 0x00.
  for (uint32_t i = 1; i < n; ++i) {
    const uint32_t shift = 7 * (n - 1 - i);
    out[i] = static_cast<uint8_t>(((m >> shift) & 0x7F) | (i + 1 < n ? 0x80 : 0));
  }
  return n;
}

// Most polyline steps are short: while the window has room, the points go four at a time when the
// processor can shuffle and blend bytes (SSE4.1), one at a time otherwise; the bytes are those of
// EncodeVarInt either way.
constexpr uint32_t kPointMax = 10;  // two integers of at most 5 bytes

#ifdef QV_QNT_SSE41_DELTAS
static_assert(sizeof(QntDelta) == 8, "four points are two 16-byte loads");

// For each set of numbers that take a second byte (bit n for the group's number n, two numbers a
// point), the order in which the group's first and second bytes go out, and how many there are.
struct GroupShuffles {
  // Each row is 16 bytes, so aligning the table aligns every row, which the aligned load in
  // ShuffleGroup requires.
  alignas(16) uint8_t order[256][16];
  uint8_t length[256];
};

// Built at compile time. Byte 2k of a group is number k's first byte and 2k + 1 its second. With
// just bit 1 set the order is 0, 2, 3, 4, 6, 8, 10, 12, 14 and the length 9.
constexpr GroupShuffles MakeGroupShuffles() {
  GroupShuffles s{};
  for (int twoBytes = 0; twoBytes < 256; ++twoBytes) {
    int n = 0;
    for (int number = 0; number < 8; ++number) {
      s.order[twoBytes][n++] = static_cast<uint8_t>(2 * number);
      if (twoBytes & (1 << number)) s.order[twoBytes][n++] = static_cast<uint8_t>(2 * number + 1);
    }
    s.length[twoBytes] = static_cast<uint8_t>(n);
    for (; n < 16; ++n) s.order[twoBytes][n] = 0x80;  // zero, past the group's bytes
  }
  return s;
}
constexpr GroupShuffles kGroupShuffles = MakeGroupShuffles();

// Four points' eight numbers as 16-bit lanes: a number that does not fit saturates.
__attribute__((target("sse4.1"))) inline __m128i PackGroup(const QntDelta* four) {
  // The pack keeps the order dx, dy, dx, dy, so lane k is the k-th number of the stream. The loads
  // are unaligned because a group may start at any point of the array.
  return _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(four)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(four + 2)));
}

// Whether every magnitude takes at most two bytes (below 8192). A saturated number and the
// magnitude of -32768, which stays negative, have one of the top three bits set as well.
__attribute__((target("sse4.1"))) inline bool AllShort(__m128i magnitudes) {
  // As a 16-bit mask -8192 is 0xE000. 8191 (0x1FFF) shares no bit with it, while 8192, a saturated
  // 32767 and 0x8000 each do.
  return _mm_testz_si128(magnitudes, _mm_set1_epi16(-8192)) != 0;
}

// The bytes of a group whose numbers are all short, in stream order, and how many there are.
__attribute__((target("sse4.1"))) inline __m128i ShuffleGroup(__m128i v, __m128i m, uint32_t* length) {
  // The arithmetic shift spreads the sign over the lane, so the mask leaves 0x40 for a negative
  // number and 0 otherwise.
  const __m128i sign = _mm_and_si128(_mm_srai_epi16(v, 15), _mm_set1_epi16(0x40));
  // Lanes become all ones where a second byte is needed. The signed comparison holds because
  // AllShort has already limited the magnitudes to 8191.
  const __m128i twoBytes = _mm_cmpgt_epi16(m, _mm_set1_epi16(63));
  // Each lane's bytes, first byte low: sign and magnitude, or 0x80, the sign and the high bits; then
  // the low 7 bits, which the shuffle keeps only for a number of two bytes.
  const __m128i first = _mm_or_si128(sign, _mm_blendv_epi8(m, _mm_or_si128(_mm_srli_epi16(m, 7), _mm_set1_epi16(0x80)),
                                                           twoBytes));
  // The second byte goes into the high half of its lane, which on this little-endian processor is
  // the odd byte index that the order table expects.
  const __m128i forms = _mm_or_si128(first, _mm_slli_epi16(_mm_and_si128(m, _mm_set1_epi16(0x7F)), 8));
  // Packing the 16-bit masks to bytes gives movemask one bit per number. The upper eight bytes
  // come from the zero register, so the index stays within 0 to 255.
  const int lengths = _mm_movemask_epi8(_mm_packs_epi16(twoBytes, _mm_setzero_si128()));
  *length = kGroupShuffles.length[lengths];
  return _mm_shuffle_epi8(forms, _mm_load_si128(reinterpret_cast<const __m128i*>(kGroupShuffles.order[lengths])));
}

// Encodes groups of four points from `i` while 32 bytes of room are left, two groups a round (one
// length check for both while neither has a long number); stops before a group with a number of
// three bytes or more and before fewer than four points. Returns the next point.
__attribute__((target("sse4.1"))) size_t EncodeDeltaGroups(const QntDelta* deltas, size_t i, size_t count,
                                                           uint8_t*& out, const uint8_t* end) {
  // The position is kept in a local during the loops and handed back through out at the end, so
  // the caller's pointer moves just once.
  uint8_t* p = out;
  uint32_t lengthA = 0, lengthB = 0;
  // Each group is stored as a full 16 bytes whatever its length. The second store starts at most
  // 16 bytes in, so 32 bytes of room cover both.
  for (; count - i >= 8 && end - p >= 32; i += 8) {
    const __m128i a = PackGroup(deltas + i), b = PackGroup(deltas + i + 4);
    const __m128i ma = _mm_abs_epi16(a), mb = _mm_abs_epi16(b);
    // One long number in either group ends the loop with nothing of the pair stored. The
    // single-group step below then tries the first of the two again.
    if (!AllShort(_mm_or_si128(ma, mb))) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), ShuffleGroup(a, ma, &lengthA));
    // This store begins right after the first group's real bytes and overwrites its zero padding.
    // It needs lengthA, so the first group must be shuffled before it.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + lengthA), ShuffleGroup(b, mb, &lengthB));
    p += lengthA + lengthB;
  }
  // Handles a last single group, and also the first half of a pair that the loop gave up on. If
  // that group is long, i stays put and the caller encodes it point by point.
  if (count - i >= 4 && end - p >= 16) {
    const __m128i a = PackGroup(deltas + i);
    const __m128i ma = _mm_abs_epi16(a);
    if (AllShort(ma)) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), ShuffleGroup(a, ma, &lengthA));
      p += lengthA;
      i += 4;
    }
  }
  out = p;
  return i;
}

// The group functions are compiled for SSE4.1 whatever the build's baseline, so they may run only
// after this check; otherwise the processor could meet an instruction it lacks. The static local
// keeps the answer after the first call.
bool CanShuffleBytes() {
  static const bool can = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") != 0;
  }();
  return can;
}
#endif

// Encodes points from `i` while a whole point fits between `p` and `end`; returns the next point.
size_t EncodeDeltas(std::span<const QntDelta> deltas, size_t i, uint8_t*& p, const uint8_t* end) {
  // Ten free bytes hold any point, so the calls to EncodeVarInt below need no checks of their own.
  // Each round either encodes at least one point or ends the loop, because the inner loop tests
  // the same room.
  while (i < deltas.size() && end - p >= kPointMax) {
#ifdef QV_QNT_SSE41_DELTAS
    // Advances both i and p, and may use up the points or the room, in which case the scalar loop
    // below does nothing.
    if (CanShuffleBytes()) i = EncodeDeltaGroups(deltas.data(), i, deltas.size(), p, end);
#endif
    // A group the shuffle leaves (a long number, the last points, little room), point by point.
    for (const size_t stop = std::min(deltas.size(), i + 4); i < stop && end - p >= kPointMax; ++i) {
      p += EncodeVarInt(deltas[i].dx, p);
      p += EncodeVarInt(deltas[i].dy, p);
    }
  }
  return i;
}

constexpr QntOnFailure kStop = QntOnFailure::kStop;
constexpr QntOnFailure kAll = QntOnFailure::kWriteAll;

// One row per operator, in QntOp order.
constexpr QntOpRow kOps[] = {
    {QntOp::EA, "EA", "byte marker", kAll},
    {QntOp::EB, "EB", "", kStop},
    {QntOp::Ec, "Ec", "byte mode, byte source, byte size, [f32 width, f32 height] when size is 'Q'", kAll},
    {QntOp::ED, "ED", "", kStop},
    {QntOp::FB, "FB", "", kStop},
    {QntOp::FC, "FC", "", kStop},
    {QntOp::FH, "FH", "byte duplex, byte binding", kStop},
    {QntOp::FE, "FE", "byte marker", kStop},
    {QntOp::FF, "FF", "byte flags", kAll},
    {QntOp::AI, "AI", "byte flag", kStop},
    {QntOp::AA, "AA", "6 x s16 matrix", kAll},
    {QntOp::FA, "FA", "byte kind, u16 value", kAll},
    {QntOp::EE, "EE", "u16 n, bytes[n] name", kStop},
    {QntOp::EH, "EH", "u16 1, u16 n, bytes[n] name", kStop},
    {QntOp::EF, "EF", "", kStop},
    {QntOp::Eg, "Eg", "u16 n, bytes[n], 6 x f32, byte k1, [byte k2, [f32, f32]]", kStop},
    {QntOp::EP, "EP", "byte n, bytes[n] text", kAll},
    {QntOp::Aa, "Aa", "6 x f32 matrix", kAll},
    {QntOp::AB, "AB", "4 x s16 rectangle", kAll},
    {QntOp::Ab, "Ab", "4 x f32 rectangle", kAll},
    {QntOp::AR, "AR", "", kStop},
    {QntOp::AC, "AC", "", kStop},
    {QntOp::AD, "AD", "s16 width", kStop},
    {QntOp::Ad, "Ad", "f32 width", kStop},
    {QntOp::AE, "AE", "byte cap", kStop},
    {QntOp::AF, "AF", "byte join", kStop},
    {QntOp::AG, "AG", "s8 limit", kStop},
    {QntOp::Ag, "Ag", "f32 limit", kStop},
    {QntOp::AH, "AH", "byte style, [s16 offset, byte n, n x s16] when style is 6", kStop},
    {QntOp::Ah, "Ah", "byte 6, f32 offset, byte n, n x f32", kStop},
    {QntOp::AJ, "AJ", "byte rule", kStop},
    {QntOp::AK, "AK", "byte paint", kStop},
    {QntOp::AL, "AL", "byte kind, u32 value", kStop},
    {QntOp::AM, "AM", "byte target, colour", kStop},
    {QntOp::AN, "AN", "s16 x, s16 y, byte target, colour, byte hatch", kStop},
    {QntOp::An, "An", "f32 x, f32 y, byte target, f32 colour, byte hatch", kStop},
    {QntOp::AO, "AO", "s16 x, s16 y, byte target, colour, byte 1, u16 w, u16 h, bytes[h x ((w + 7) / 8)]", kStop},
    {QntOp::Ao, "Ao", "f32 x, f32 y, byte target, f32 colour, byte 1, u16 w, u16 h, bytes[h x ((w + 7) / 8)]", kStop},
    {QntOp::AP, "AP", "s16 x, s16 y, byte target, byte space, byte bits, u16 w, u16 h, byte 1, u32 n, bytes[n]", kStop},
    {QntOp::AQ, "AQ", "byte target, byte mode, colour", kStop},
    {QntOp::BA, "BA", "", kStop},
    {QntOp::BB, "BB", "s16 x, s16 y", kStop},
    {QntOp::Bb, "Bb", "f32 x, f32 y", kStop},
    {QntOp::BP, "BP", "u16 n, n x (s16 x, s16 y)", kStop},
    {QntOp::B0, "B0", "u16 n, n x (vint dx, vint dy)", kStop},
    {QntOp::Bp, "Bp", "u16 n, n x (f32 x, f32 y)", kStop},
    {QntOp::BU, "BU", "u16 n, 3n x (s16 x, s16 y)", kStop},
    {QntOp::Bu, "Bu", "u16 n, 3n x (f32 x, f32 y)", kStop},
    {QntOp::BC, "BC", "", kStop},
    {QntOp::BD, "BD", "", kStop},
    {QntOp::CG, "CG", "4 x s16 rectangle", kStop},
    {QntOp::Cg, "Cg", "4 x f32 rectangle", kStop},
    {QntOp::Cc, "Cc", "6 x f32 arc", kStop},
    {QntOp::AV, "AV", "byte format, byte depth, u16 entries, u16 n, bytes[n]", kAll},
    {QntOp::Cq, "Cq", "image header", kStop},
    {QntOp::Cp, "Cp", "f32 x, f32 y, u16 w, u16 h, byte polarity, 6 x f32, u32 n", kStop},
    {QntOp::DA, "DA", "u16 font", kStop},
    {QntOp::Db, "Db", "6 x f32 matrix", kAll},
    {QntOp::DC, "DC", "s16 x, s16 y, byte 1, s16 advance, u16 n, bytes[n]", kStop},
    {QntOp::DD, "DD", "s16 x, s16 y, byte 2, u16 k, k x s16, u16 n, bytes[n]", kStop},
    {QntOp::Dc, "Dc", "f32 x, f32 y, byte 1, f32 advance, u16 n, bytes[n]", kStop},
    {QntOp::Dd, "Dd", "f32 x, f32 y, byte 2, u16 k, k x f32, u16 n, bytes[n]", kStop},
    {QntOp::DE, "DE", "s16 x, s16 y, byte 1, s16 0, u16 1 (or x, y, 0 as f32)", kStop},
    {QntOp::DH, "DH", "u32 offset", kStop},
    {QntOp::DL, "DL", "u16 offset / 64", kStop},
    {QntOp::DI, "DI", "s16 x, s16 y, u32 offset", kAll},
    {QntOp::Di, "Di", "f32 x, f32 y, u32 offset", kAll},
    {QntOp::DM, "DM", "s16 x, s16 y, u16 offset / 64", kAll},
    {QntOp::Dm, "Dm", "f32 x, f32 y, u16 offset / 64", kAll},
};
// A row missing from the table or one too many fails to compile here, as lookups index it by
// operator value without a check.
static_assert(std::size(kOps) == static_cast<size_t>(QntOp::kCount));

// Catches what the count cannot: two rows swapped, which would give an operator the letters and
// failure rule of another.
constexpr bool RowsInOrder() {
  for (size_t i = 0; i < std::size(kOps); ++i)
    if (static_cast<size_t>(kOps[i].op) != i) return false;
  return true;
}
static_assert(RowsInOrder());

// Writes one operator part by part, each part (the letters, each operand value, each run of raw
// bytes) in one write of its own as the primitive writers do, under its row's failure rule: a
// routine that stops at the first refused part sends nothing after it, one that writes all parts
// sends the rest and fails at the end.
class OpWriter {
 public:
  // The letters go out as soon as the object exists. A function that wants a rejected argument to
  // leave the stream untouched must therefore check it before building its writer.
  OpWriter(ByteSink& sink, QntOp op) : sink_(sink), writeAll_(kOps[static_cast<size_t>(op)].onFailure == kAll) {
    const char* letters = kOps[static_cast<size_t>(op)].letters;
    const uint8_t b[2] = {static_cast<uint8_t>(letters[0]), static_cast<uint8_t>(letters[1])};
    Put(b, 2);
  }
  // Goes on with an operator whose first parts were written without it.
  struct Started {};
  // Sends nothing and starts with no failure recorded, so the parts written earlier must all have
  // been accepted.
  OpWriter(ByteSink& sink, QntOp op, Started)
      : sink_(sink), writeAll_(kOps[static_cast<size_t>(op)].onFailure == kAll) {}

  // Keeps the low eight bits; a wider value is cut without an error.
  OpWriter& Byte(uint32_t v) {
    const uint8_t b = static_cast<uint8_t>(v);
    return Put(&b, 1);
  }
  // High byte first: 0x1234 goes out as 12 34. Signed operands are cast to uint16_t by the
  // callers, so -2 goes out in two's complement as FF FE.
  OpWriter& Word(uint32_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    return Put(b, 2);
  }
  OpWriter& Long(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v)};
    return Put(b, 4);
  }
  // Sends the bit pattern of the float as a big-endian word, so 1.0f is 3F 80 00 00.
  OpWriter& Float(float v) { return Long(std::bit_cast<uint32_t>(v)); }
  // Point differences, each a variable-length integer of its own. While the sink's window has room
  // for whole points they are encoded straight into it, the position kept in a local (a store
  // through the byte pointer could alias the sink's own); the rest go write by write.
  OpWriter& Deltas(std::span<const QntDelta> deltas) {
    size_t i = 0;
    while (i < deltas.size()) {
      // Points encoded straight into the window bypass Put and its failure test, so the stop rule
      // has to be applied here as well.
      if (failed_ && !writeAll_) break;
      uint32_t room = 0;
      uint8_t* const start = sink_.Window(&room);
      // Too little room for a worst-case point: the two integers go through WriteBytes, which
      // decides what to do with them. If the first is refused under the stop rule, Put drops the
      // second and the next round ends the loop.
      if (room < kPointMax) {
        uint8_t b[8];
        Put(b, EncodeVarInt(deltas[i].dx, b));
        Put(b, EncodeVarInt(deltas[i].dy, b));
        ++i;
        continue;
      }
      uint8_t* p = start;
      // With at least ten bytes of room one point or more is encoded, so i moves on each round.
      // When the window runs short the loop asks the sink for a new one.
      i = EncodeDeltas(deltas, i, p, start + room);
      // Claims the bytes up to p. The padding that a group store may leave beyond p is not
      // counted, and later bytes overwrite it.
      sink_.Take(static_cast<uint32_t>(p - start));
    }
    return *this;
  }
  // An empty run makes no write at all, so a null pointer is fine with length 0.
  OpWriter& Bytes(const uint8_t* data, uint32_t length) {
    if (length == 0) return *this;
    return Put(data, length);
  }
  // A single refused part makes the answer -1, even if a row that writes all parts had its later
  // ones accepted.
  int32_t Done() const { return failed_ ? -1 : 0; }

 private:
  OpWriter& Put(const uint8_t* data, uint32_t length) {
    // A failure is remembered for the life of the writer. It silences later parts under the stop
    // rule, while under the other rule they are still offered to the sink.
    if (failed_ && !writeAll_) return *this;
    if (sink_.WriteBytes(data, length) != 0) failed_ = true;
    return *this;
  }

  ByteSink& sink_;
  const bool writeAll_;
  bool failed_ = false;
};

// Turns any non-zero answer of the sink into -1, so callers have one failure value to deal with.
int32_t Write(ByteSink& sink, const uint8_t* data, uint32_t length) {
  return sink.WriteBytes(data, length) == 0 ? 0 : -1;
}

bool ValidSpace(uint8_t space) { return space == kQntSpaceGrey || space == kQntSpaceRgb; }

// The colour operand; false for a space other than grey or RGB, after its byte went out.
bool PutColour(OpWriter& w, const QntColour& colour, bool asFloats) {
  w.Byte(colour.space);
  // The writer knows nothing of this rejection, so Done can still answer 0; the caller has to turn
  // the false into a failure itself.
  if (!ValidSpace(colour.space)) return false;
  // Grey sends one component and RGB three. As floats, a byte of 51 becomes 0.2 and 255 becomes
  // 1.0.
  const int count = colour.space == kQntSpaceGrey ? 1 : 3;
  for (int i = 0; i < count; ++i) {
    if (asFloats) w.Float(static_cast<float>(colour.bytes[i]) / 255.0f);
    else w.Byte(colour.bytes[i]);
  }
  return true;
}

// A form name in the ANSI code page, when it fits its u16 length field.
std::optional<std::string> FormNameBytes(std::u16string_view name) {
  std::optional<std::string> bytes = qv::WideToMultiByte(GetACP(), name);
  // The length field counts encoded bytes, not UTF-16 units, so the limit can be tested only after
  // the conversion.
  if (!bytes || bytes->size() > 0xFFFF) return std::nullopt;
  return bytes;
}

void PutMatrix(OpWriter& w, const float m[6]) {
  for (int i = 0; i < 6; ++i) w.Float(m[i]);
}

// For sizes of zero or more this rounds to the nearest tenth: 215.96 becomes 2159.6 + 0.5, is cut
// to 2160 and gives 216.0. The work is done in double and narrowed to float at the end.
float TenthRounded(double millimetres) { return static_cast<float>(std::trunc(millimetres * 10.0 + 0.5) / 10.0); }

bool FitsS16(int32_t v) { return v >= -32768 && v <= 32767; }

// 'DL'/'DM' carry a byte offset in 64-byte units.
std::optional<uint16_t> OffsetUnits(uint32_t offset) {
  // An offset of 128 gives 2, while 100 is refused because its remainder would be lost. The
  // largest that fits is 65535 x 64 = 4194240; 'DH', 'DI' and 'Di' carry the full 32 bits.
  if (offset % 64 != 0 || offset / 64 > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(offset / 64);
}

int32_t Bare(ByteSink& sink, QntOp op) { return OpWriter(sink, op).Done(); }

// The letters and then 16-bit words, in one write when the sink's window holds them all: part by
// part, each part would fit as well, so the bytes and the answer are the same.
template <size_t N>
bool PutLettersAndWords(ByteSink& sink, QntOp op, const uint16_t (&words)[N]) {
  uint32_t room = 0;
  uint8_t* const p = sink.Window(&room);
  // False means nothing has been written or claimed, so the caller can start the operator again
  // from its letters. Two words need 2 + 4 = 6 bytes.
  if (room < 2 + 2 * N) return false;
  const char* letters = kOps[static_cast<size_t>(op)].letters;
  p[0] = static_cast<uint8_t>(letters[0]);
  p[1] = static_cast<uint8_t>(letters[1]);
  for (size_t k = 0; k < N; ++k) {
    p[2 + 2 * k] = static_cast<uint8_t>(words[k] >> 8);
    p[3 + 2 * k] = static_cast<uint8_t>(words[k]);
  }
  // The bytes become part of the stream only once they are claimed, so this comes after all of
  // them are in place.
  sink.Take(static_cast<uint32_t>(2 + 2 * N));
  return true;
}

}  // namespace

// ---- primitives ----

int32_t QntWriteByte(ByteSink& sink, uint32_t value) {
  const uint8_t b = static_cast<uint8_t>(value);
  return Write(sink, &b, 1);
}

int32_t QntWriteWord(ByteSink& sink, uint32_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return Write(sink, b, 2);
}

// Sends the low 24 bits; the top byte of the value is dropped.
int32_t QntWrite24(ByteSink& sink, uint32_t value) {
  const uint8_t b[3] = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value)};
  return Write(sink, b, 3);
}

int32_t QntWriteLong(ByteSink& sink, uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return Write(sink, b, 4);
}

int32_t QntWriteFloat(ByteSink& sink, float value) { return QntWriteLong(sink, std::bit_cast<uint32_t>(value)); }

uint32_t QntEncodeVarInt(int32_t value, uint8_t* out) { return EncodeVarInt(value, out); }

int32_t QntWriteVarInt(ByteSink& sink, int32_t value) {
  // Five bytes is the longest form, and the encoder may store a second byte even for a one-byte
  // value.
  uint8_t b[5];
  return Write(sink, b, QntEncodeVarInt(value, b));
}

int32_t QntWriteBytes(ByteSink& sink, const uint8_t* data, uint32_t length) {
  // Tested before the pointer, so an empty run succeeds with a null pointer.
  if (length == 0) return 0;
  if (!data) return -1;
  return Write(sink, data, length);
}

// Gives the width in the stream, not in the caller's memory: types 0 and 1 take three bytes
// although QntWriteTypedValue reads four. An unknown type gives 0, as does type 8 with length 0.
// The cases must stay in step with the switch in QntWriteTypedValue.
uint32_t QntTypedValueWidth(uint32_t type, uint32_t length) {
  switch (type) {
    case 0:
    case 1: return 3;
    case 2:
    case 6:
    case 7:
    case 12: return 1;
    case 3:
    case 11:
    case 14: return 4;
    case 4:
    case 5:
    case 9:
    case 10:
    case 13: return 2;
    case 8: return length;
    default: return 0;
  }
}

namespace {
// A value of the caller's memory, which need not be aligned for its type.
template <class T>
T Loaded(const void* value) {
  T v;
  // Copying byte by byte avoids reading through a misaligned pointer, which the language leaves
  // undefined.
  std::memcpy(&v, value, sizeof v);
  return v;
}
}  // namespace

// The type alone decides how many bytes are read from value; length counts just for type 8. The
// caller must supply at least 4 bytes for types 0, 1, 3, 11 and 14, 2 for the word types and 1 for
// the byte types.
int32_t QntWriteTypedValue(ByteSink& sink, uint32_t type, const void* value, uint32_t length) {
  // Raw bytes are checked as QntWriteBytes checks them: none to write needs no pointer.
  if (type == 8) return QntWriteBytes(sink, static_cast<const uint8_t*>(value), length);
  if (!value) return -1;
  switch (type) {
    case 0:
    case 1: return QntWrite24(sink, Loaded<uint32_t>(value));
    case 2:
    case 6:
    case 7:
    case 12: return QntWriteByte(sink, Loaded<uint8_t>(value));
    case 3:
    case 11: return QntWriteFloat(sink, Loaded<float>(value));
    case 4:
    case 5:
    case 9:
    case 10:
    case 13: return QntWriteWord(sink, Loaded<uint16_t>(value));
    case 14: return QntWriteLong(sink, Loaded<uint32_t>(value));
    default: return -1;
  }
}

// ---- table ----

const QntOpRow& QntOpInfo(QntOp op) { return kOps[static_cast<size_t>(op)]; }
std::span<const QntOpRow> QntOpTable() { return kOps; }

// ---- job and page structure ----

int32_t QntWriteEA(ByteSink& sink, uint8_t marker) { return OpWriter(sink, QntOp::EA).Byte(marker).Done(); }
int32_t QntWriteEB(ByteSink& sink) { return Bare(sink, QntOp::EB); }

int32_t QntWriteEc(ByteSink& sink, uint8_t colourMode, uint8_t source, uint8_t sizeCode, double widthMm,
                   double heightMm) {
  OpWriter w(sink, QntOp::Ec);
  w.Byte(colourMode).Byte(source).Byte(sizeCode);
  // The two sizes belong to the operator only with the custom code; with any other code the width
  // and height arguments are ignored.
  if (sizeCode == kQntCustomSize) w.Float(TenthRounded(widthMm)).Float(TenthRounded(heightMm));
  return w.Done();
}

int32_t QntWriteED(ByteSink& sink) { return Bare(sink, QntOp::ED); }
int32_t QntWriteFB(ByteSink& sink) { return Bare(sink, QntOp::FB); }
int32_t QntWriteFC(ByteSink& sink) { return Bare(sink, QntOp::FC); }

// Code 1 sends 0, 2; code 2 sends 1, 2; code 3 sends 1, 1. The check comes before the writer, so a
// bad code leaves no bytes behind.
int32_t QntWriteFH(ByteSink& sink, int32_t sidesCode) {
  if (sidesCode < 1 || sidesCode > 3) return -1;
  const uint8_t duplex = sidesCode == 1 ? 0 : 1;
  const uint8_t binding = sidesCode == 3 ? 1 : 2;
  return OpWriter(sink, QntOp::FH).Byte(duplex).Byte(binding).Done();
}

int32_t QntWriteFE(ByteSink& sink, uint8_t marker) { return OpWriter(sink, QntOp::FE).Byte(marker).Done(); }

int32_t QntWriteFF(ByteSink& sink, int32_t pageFlagA, int32_t pageFlagB) {
  // A flag counts as set only when it is exactly 1; any other value, even non-zero, counts as
  // clear. Both set gives 1 | 4 = 5.
  const uint8_t flags = static_cast<uint8_t>((pageFlagA == 1 ? 1 : 0) | (pageFlagB == 1 ? 4 : 0));
  return OpWriter(sink, QntOp::FF).Byte(flags).Done();
}

int32_t QntWriteAI(ByteSink& sink, int32_t pageFlagA) {
  return OpWriter(sink, QntOp::AI).Byte(pageFlagA == 1 ? 1 : 0).Done();
}

int32_t QntWriteAA(ByteSink& sink, int32_t orientation) {
  static constexpr int16_t kMatrices[4][6] = {
      {1, 0, 0, -1, 0, 0}, {-1, 0, 0, 1, 0, 0}, {0, 1, 1, 0, 0, 0}, {0, -1, -1, 0, 0, 0}};
  // Orientation counts from 1, so this check also protects the table lookup below, where 1 picks
  // row 0.
  if (orientation < 1 || orientation > 4) return -1;
  OpWriter w(sink, QntOp::AA);
  for (int16_t v : kMatrices[orientation - 1]) w.Word(static_cast<uint16_t>(v));
  return w.Done();
}

int32_t QntWriteFA(ByteSink& sink, uint8_t kind, uint16_t value) {
  return OpWriter(sink, QntOp::FA).Byte(kind).Word(value).Done();
}

int32_t QntWriteEE(ByteSink& sink, std::u16string_view formName) {
  const std::optional<std::string> name = FormNameBytes(formName);
  // The name is converted before any byte goes out, so one that cannot be encoded or is too long
  // adds nothing to the stream.
  if (!name) return -1;
  const uint16_t n = static_cast<uint16_t>(name->size());
  return OpWriter(sink, QntOp::EE).Word(n).Bytes(reinterpret_cast<const uint8_t*>(name->data()), n).Done();
}

int32_t QntWriteEH(ByteSink& sink, std::u16string_view formName) {
  const std::optional<std::string> name = FormNameBytes(formName);
  if (!name) return -1;
  const uint16_t n = static_cast<uint16_t>(name->size());
  // Differs from 'EE' by the extra word 1 before the length.
  return OpWriter(sink, QntOp::EH).Word(1).Word(n).Bytes(reinterpret_cast<const uint8_t*>(name->data()), n).Done();
}

int32_t QntWriteEF(ByteSink& sink) { return Bare(sink, QntOp::EF); }

int32_t QntWriteEg(ByteSink& sink, std::u16string_view formName, const float matrix[6], uint8_t k1, uint8_t k2,
                   float width, float height) {
  const std::optional<std::string> name = FormNameBytes(formName);
  if (!name || !matrix) return -1;
  const uint16_t n = static_cast<uint16_t>(name->size());
  OpWriter w(sink, QntOp::Eg);
  w.Word(n).Bytes(reinterpret_cast<const uint8_t*>(name->data()), n);
  PutMatrix(w, matrix);
  w.Byte(k1);
  // The tail is nested: k2 is sent only when k1 is 2, and the sizes only when k2 is also the
  // custom code. A reader needs these values to know how long the operator is, so the conditions
  // must not drift apart.
  if (k1 == 2) {
    w.Byte(k2);
    // Divides by 10, so 2100 goes out as 210.0. Unlike 'Ec', nothing is rounded to a tenth.
    if (k2 == kQntCustomSize) w.Float(width / 10.0f).Float(height / 10.0f);
  }
  return w.Done();
}

int32_t QntWriteEP(ByteSink& sink, const char* text, uint32_t length) {
  if (!text) return -1;
  // A length of 0 means the text ends at its NUL. Either way at most 255 bytes go out, since the
  // count is one byte; longer text is cut, not rejected.
  const uint32_t n = length == 0 ? static_cast<uint32_t>(strnlen(text, 255)) : std::min<uint32_t>(length, 255);
  return OpWriter(sink, QntOp::EP).Byte(n).Bytes(reinterpret_cast<const uint8_t*>(text), n).Done();
}

// ---- graphics state ----

int32_t QntWriteAa(ByteSink& sink, const float matrix[6]) {
  if (!matrix) return -1;
  OpWriter w(sink, QntOp::Aa);
  PutMatrix(w, matrix);
  return w.Done();
}

namespace {
// A rectangle of four signed 16-bit edges, as 'AB' and 'CG' carry it.
int32_t WriteWordRect(ByteSink& sink, QntOp op, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  return OpWriter(sink, op)
      .Word(static_cast<uint16_t>(left))
      .Word(static_cast<uint16_t>(top))
      .Word(static_cast<uint16_t>(right))
      .Word(static_cast<uint16_t>(bottom))
      .Done();
}
}  // namespace

int32_t QntWriteAB(ByteSink& sink, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  return WriteWordRect(sink, QntOp::AB, left, top, right, bottom);
}

int32_t QntWriteAb(ByteSink& sink, float left, float top, float right, float bottom) {
  return OpWriter(sink, QntOp::Ab).Float(left).Float(top).Float(right).Float(bottom).Done();
}

int32_t QntWriteAR(ByteSink& sink) { return Bare(sink, QntOp::AR); }
int32_t QntWriteAC(ByteSink& sink) { return Bare(sink, QntOp::AC); }
int32_t QntWriteAD(ByteSink& sink, int16_t width) {
  return OpWriter(sink, QntOp::AD).Word(static_cast<uint16_t>(width)).Done();
}
int32_t QntWriteAd(ByteSink& sink, float width) { return OpWriter(sink, QntOp::Ad).Float(width).Done(); }
int32_t QntWriteAE(ByteSink& sink, uint8_t cap) { return OpWriter(sink, QntOp::AE).Byte(cap).Done(); }
int32_t QntWriteAF(ByteSink& sink, uint8_t join) { return OpWriter(sink, QntOp::AF).Byte(join).Done(); }
int32_t QntWriteAG(ByteSink& sink, int8_t miterLimit) {
  return OpWriter(sink, QntOp::AG).Byte(static_cast<uint8_t>(miterLimit)).Done();
}
int32_t QntWriteAg(ByteSink& sink, float miterLimit) { return OpWriter(sink, QntOp::Ag).Float(miterLimit).Done(); }

int32_t QntWriteAH(ByteSink& sink, uint8_t style, int16_t offset, std::span<const int16_t> lengths) {
  // The limit applies only to style 6, as other styles send neither the offset nor the lengths.
  // The count has a single byte, so 256 entries would wrap to 0.
  if (style == 6 && lengths.size() > 255) return -1;
  OpWriter w(sink, QntOp::AH);
  w.Byte(style);
  if (style == 6) {
    w.Word(static_cast<uint16_t>(offset)).Byte(static_cast<uint8_t>(lengths.size()));
    for (int16_t v : lengths) w.Word(static_cast<uint16_t>(v));
  }
  return w.Done();
}

int32_t QntWriteAh(ByteSink& sink, float offset, std::span<const float> lengths) {
  // This float form sends style 6 in every case, so the limit of the count byte holds without a
  // condition.
  if (lengths.size() > 255) return -1;
  OpWriter w(sink, QntOp::Ah);
  w.Byte(6).Float(offset).Byte(static_cast<uint8_t>(lengths.size()));
  for (float v : lengths) w.Float(v);
  return w.Done();
}

int32_t QntWriteAJ(ByteSink& sink, uint8_t fillRule) { return OpWriter(sink, QntOp::AJ).Byte(fillRule).Done(); }
int32_t QntWriteAK(ByteSink& sink, uint8_t paint) { return OpWriter(sink, QntOp::AK).Byte(paint).Done(); }
int32_t QntWriteAL(ByteSink& sink, uint8_t kind, uint32_t value) {
  return OpWriter(sink, QntOp::AL).Byte(kind).Long(value).Done();
}

int32_t QntWriteAM(ByteSink& sink, uint8_t target, const QntColour& colour) {
  OpWriter w(sink, QntOp::AM);
  w.Byte(target);
  const bool ok = PutColour(w, colour, false);
  // Both sides are 0 or -1, so the result is -1 if either the sink or the colour space failed. By
  // then the letters, the target and the space byte have been offered to the sink.
  return w.Done() | (ok ? 0 : -1);
}

namespace {
// What hatch and pattern brushes begin with: origin (16-bit or float), target and colour (as bytes
// or floats with the origin); false for a bad colour space, after its byte.
template <class Coord>
bool BrushHead(OpWriter& w, Coord x, Coord y, uint8_t target, const QntColour& colour) {
  // One type parameter settles both formats: float coordinates bring float colour components,
  // 16-bit coordinates bring byte components.
  constexpr bool floats = std::is_same_v<Coord, float>;
  if constexpr (floats) w.Float(x).Float(y);
  else w.Word(static_cast<uint16_t>(x)).Word(static_cast<uint16_t>(y));
  w.Byte(target);
  return PutColour(w, colour, floats);
}

template <class Coord>
int32_t WriteHatch(ByteSink& sink, QntOp op, Coord x, Coord y, uint8_t target, const QntColour& colour, uint8_t hatch) {
  OpWriter w(sink, op);
  // Or-ing with -1 gives -1 whatever Done answers. The hatch byte is left out, so the operator
  // stays cut off after the space byte.
  if (!BrushHead(w, x, y, target, colour)) return w.Done() | -1;
  return w.Byte(hatch).Done();
}

template <class Coord>
int32_t WritePattern(ByteSink& sink, QntOp op, Coord x, Coord y, uint8_t target, const QntColour& colour,
                     uint16_t width, uint16_t height, const uint8_t* bits) {
  // Each row is padded to whole bytes: width 10 and height 4 make 2 x 4 = 8 bytes. The largest
  // product, 65535 x 8192, still fits 32 bits.
  const uint32_t length = static_cast<uint32_t>(height) * ((width + 7u) / 8u);
  // Missing bits are refused before the letters go out. An empty pattern needs no pointer, because
  // Bytes skips a zero length.
  if (length != 0 && !bits) return -1;
  OpWriter w(sink, op);
  if (!BrushHead(w, x, y, target, colour)) return w.Done() | -1;
  return w.Byte(1).Word(width).Word(height).Bytes(bits, length).Done();
}
}  // namespace

int32_t QntWriteAN(ByteSink& sink, int16_t x, int16_t y, uint8_t target, const QntColour& colour, uint8_t hatch) {
  return WriteHatch(sink, QntOp::AN, x, y, target, colour, hatch);
}
int32_t QntWriteAn(ByteSink& sink, float x, float y, uint8_t target, const QntColour& colour, uint8_t hatch) {
  return WriteHatch(sink, QntOp::An, x, y, target, colour, hatch);
}
int32_t QntWriteAO(ByteSink& sink, int16_t x, int16_t y, uint8_t target, const QntColour& colour, uint16_t width,
                   uint16_t height, const uint8_t* bits) {
  return WritePattern(sink, QntOp::AO, x, y, target, colour, width, height, bits);
}
int32_t QntWriteAo(ByteSink& sink, float x, float y, uint8_t target, const QntColour& colour, uint16_t width,
                   uint16_t height, const uint8_t* bits) {
  return WritePattern(sink, QntOp::Ao, x, y, target, colour, width, height, bits);
}

int32_t QntWriteAP(ByteSink& sink, int16_t x, int16_t y, uint8_t target, uint8_t space, uint8_t bits, uint16_t width,
                   uint16_t height, const uint8_t* samples, uint32_t length) {
  // The length is sent as given and not compared with the width, height and bits, so the caller
  // has to make them agree.
  if (length != 0 && !samples) return -1;
  return OpWriter(sink, QntOp::AP)
      .Word(static_cast<uint16_t>(x))
      .Word(static_cast<uint16_t>(y))
      .Byte(target)
      .Byte(space)
      .Byte(bits)
      .Word(width)
      .Word(height)
      .Byte(1)
      .Long(length)
      .Bytes(samples, length)
      .Done();
}

int32_t QntWriteAQ(ByteSink& sink, uint8_t target, uint8_t mode, const QntColour& colour) {
  OpWriter w(sink, QntOp::AQ);
  w.Byte(target).Byte(mode);
  const bool ok = PutColour(w, colour, false);
  return w.Done() | (ok ? 0 : -1);
}

// ---- paths and shapes ----

int32_t QntWriteBA(ByteSink& sink) { return Bare(sink, QntOp::BA); }
int32_t QntWriteBB(ByteSink& sink, int16_t x, int16_t y) {
  // On success the whole operator is already in the window. Otherwise nothing was written, and the
  // writer below sends it from the letters on.
  if (PutLettersAndWords(sink, QntOp::BB, {static_cast<uint16_t>(x), static_cast<uint16_t>(y)})) return 0;
  return OpWriter(sink, QntOp::BB).Word(static_cast<uint16_t>(x)).Word(static_cast<uint16_t>(y)).Done();
}
int32_t QntWriteBb(ByteSink& sink, float x, float y) { return OpWriter(sink, QntOp::Bb).Float(x).Float(y).Done(); }

int32_t QntWriteBP(ByteSink& sink, std::span<const QntPoint16> points) {
  // The count is one word, so a longer list is refused before it could wrap; the caller has to
  // split it.
  if (points.size() > 0xFFFF) return -1;
  OpWriter w(sink, QntOp::BP);
  w.Word(static_cast<uint16_t>(points.size()));
  for (const QntPoint16& p : points) w.Word(static_cast<uint16_t>(p.x)).Word(static_cast<uint16_t>(p.y));
  return w.Done();
}

int32_t QntWriteB0(ByteSink& sink, std::span<const QntDelta> deltas) {
  if (deltas.size() > 0xFFFF) return -1;
  if (PutLettersAndWords(sink, QntOp::B0, {static_cast<uint16_t>(deltas.size())})) {
    // The letters and the count are already in the stream, so the writer must start without them.
    // One step of (5, -300) then follows as 05 C2 2C.
    return OpWriter(sink, QntOp::B0, OpWriter::Started{}).Deltas(deltas).Done();
  }
  // Reached when the window could not hold the four leading bytes; this writer sends the letters
  // itself.
  OpWriter w(sink, QntOp::B0);
  w.Word(static_cast<uint16_t>(deltas.size()));
  return w.Deltas(deltas).Done();
}

int32_t QntWriteBp(ByteSink& sink, std::span<const QntPointF> points) {
  if (points.size() > 0xFFFF) return -1;
  OpWriter w(sink, QntOp::Bp);
  w.Word(static_cast<uint16_t>(points.size()));
  for (const QntPointF& p : points) w.Float(p.x).Float(p.y);
  return w.Done();
}

int32_t QntWriteBU(ByteSink& sink, std::span<const QntPoint16> points) {
  // The count on the stream is of groups of three points, so 6 points send 2, and up to 196605
  // points are accepted. A list that does not divide by three is refused whole.
  if (points.size() % 3 != 0 || points.size() / 3 > 0xFFFF) return -1;
  OpWriter w(sink, QntOp::BU);
  w.Word(static_cast<uint16_t>(points.size() / 3));
  for (const QntPoint16& p : points) w.Word(static_cast<uint16_t>(p.x)).Word(static_cast<uint16_t>(p.y));
  return w.Done();
}

int32_t QntWriteBu(ByteSink& sink, std::span<const QntPointF> points) {
  // The same rule as for 'BU': the count is a third of the number of points.
  if (points.size() % 3 != 0 || points.size() / 3 > 0xFFFF) return -1;
  OpWriter w(sink, QntOp::Bu);
  w.Word(static_cast<uint16_t>(points.size() / 3));
  for (const QntPointF& p : points) w.Float(p.x).Float(p.y);
  return w.Done();
}

int32_t QntWriteBC(ByteSink& sink) { return Bare(sink, QntOp::BC); }
int32_t QntWriteBD(ByteSink& sink) { return Bare(sink, QntOp::BD); }

int32_t QntWriteCG(ByteSink& sink, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  return WriteWordRect(sink, QntOp::CG, left, top, right, bottom);
}
int32_t QntWriteCg(ByteSink& sink, float left, float top, float right, float bottom) {
  return OpWriter(sink, QntOp::Cg).Float(left).Float(top).Float(right).Float(bottom).Done();
}
int32_t QntWriteCc(ByteSink& sink, float cx, float cy, float rx, float ry, float start, float sweep) {
  return OpWriter(sink, QntOp::Cc).Float(cx).Float(cy).Float(rx).Float(ry).Float(start).Float(sweep).Done();
}

// ---- images ----

int32_t QntWriteAV(ByteSink& sink, uint8_t format, uint8_t depth, uint16_t entries, const uint8_t* palette,
                   uint16_t length) {
  // The number of entries and the byte length are separate operands and are not checked against
  // each other.
  if (length != 0 && !palette) return -1;
  return OpWriter(sink, QntOp::AV).Byte(format).Byte(depth).Word(entries).Word(length).Bytes(palette, length).Done();
}

// Writes just the header. Of the mask and the samples only the lengths go out here, so the caller
// has to send their bytes itself. All checks come before the writer, and a rejected header leaves
// the stream as it was.
int32_t QntWriteCq(ByteSink& sink, const QntImageHeader& h) {
  if ((h.maskFlag != kQntNoMask && h.maskFlag != kQntMask) ||
      (h.dataFlag != kQntNoSamples && h.dataFlag != kQntSamples))
    return -1;
  // An image without samples is never compressed, and so never has a colour block.
  if (h.dataFlag == kQntNoSamples && h.method != kQntMethodNone) return -1;
  const bool hasPalette = h.format >= 8 && h.format <= 11;
  // A missing palette matters only when it would be sent, that is, with samples, a format from 8
  // to 11 and a non-zero length.
  if (h.dataFlag == kQntSamples && hasPalette && h.paletteLength != 0 && !h.palette) return -1;
  OpWriter w(sink, QntOp::Cq);
  w.Float(h.x).Float(h.y);
  for (float v : h.matrix) w.Float(v);
  w.Word(h.width).Word(h.height).Byte(h.maskFlag);
  // The zero byte and the mask length exist only when the flag says there is a mask, so the flag
  // has to precede them.
  if (h.maskFlag == kQntMask) w.Byte(0).Long(h.maskLength);
  w.Byte(h.dataFlag);
  // Without samples the operator ends at the data flag, and the format, palette and sample fields
  // are ignored.
  if (h.dataFlag == kQntSamples) {
    w.Byte(h.format);
    if (hasPalette)
      w.Byte(h.paletteDepth).Word(h.paletteEntries).Word(h.paletteLength).Bytes(h.palette, h.paletteLength);
    w.Byte(1).Byte(h.bitsPerSample).Byte(h.method).Long(h.sampleLength);
  }
  return w.Done();
}

int32_t QntWriteCp(ByteSink& sink, float x, float y, uint16_t width, uint16_t height, uint8_t polarity,
                   const float matrix[6], uint32_t length) {
  if (!matrix) return -1;
  OpWriter w(sink, QntOp::Cp);
  w.Float(x).Float(y).Word(width).Word(height).Byte(polarity);
  for (int i = 0; i < 6; ++i) w.Float(matrix[i]);
  // Ends with the length of the data; the data itself is not written here.
  return w.Long(length).Done();
}

// ---- text and glyphs ----

int32_t QntWriteDA(ByteSink& sink, uint16_t font) { return OpWriter(sink, QntOp::DA).Word(font).Done(); }

int32_t QntWriteDb(ByteSink& sink, const float matrix[6]) {
  if (!matrix) return -1;
  OpWriter w(sink, QntOp::Db);
  PutMatrix(w, matrix);
  return w.Done();
}

int32_t QntWriteDC(ByteSink& sink, int16_t x, int16_t y, int16_t advance, const uint8_t* codes, uint16_t length) {
  // Codes may be null only when there are none to send.
  if (length != 0 && !codes) return -1;
  return OpWriter(sink, QntOp::DC)
      .Word(static_cast<uint16_t>(x))
      .Word(static_cast<uint16_t>(y))
      .Byte(1)
      .Word(static_cast<uint16_t>(advance))
      .Word(length)
      .Bytes(codes, length)
      .Done();
}

int32_t QntWriteDc(ByteSink& sink, float x, float y, float advance, const uint8_t* codes, uint16_t length) {
  if (length != 0 && !codes) return -1;
  return OpWriter(sink, QntOp::Dc).Float(x).Float(y).Byte(1).Float(advance).Word(length).Bytes(codes, length).Done();
}

int32_t QntWriteDD(ByteSink& sink, int16_t x, int16_t y, std::span<const int16_t> advances, const uint8_t* codes,
                   uint16_t length) {
  // The advances and the code bytes have counts of their own, and the two are not compared. A code
  // may take more than one byte, so the caller has to match them.
  if (advances.size() > 0xFFFF || (length != 0 && !codes)) return -1;
  OpWriter w(sink, QntOp::DD);
  w.Word(static_cast<uint16_t>(x)).Word(static_cast<uint16_t>(y)).Byte(2).Word(static_cast<uint16_t>(advances.size()));
  for (int16_t a : advances) w.Word(static_cast<uint16_t>(a));
  return w.Word(length).Bytes(codes, length).Done();
}

int32_t QntWriteDd(ByteSink& sink, float x, float y, std::span<const float> advances, const uint8_t* codes,
                   uint16_t length) {
  if (advances.size() > 0xFFFF || (length != 0 && !codes)) return -1;
  OpWriter w(sink, QntOp::Dd);
  w.Float(x).Float(y).Byte(2).Word(static_cast<uint16_t>(advances.size()));
  for (float a : advances) w.Float(a);
  return w.Word(length).Bytes(codes, length).Done();
}

int32_t QntWriteDE(ByteSink& sink, int32_t x, int32_t y) {
  // One coordinate out of range moves both to the float form: (40000, 10) goes out as 40000.0 and
  // 10.0. A coordinate out of range stays so after the cast, so the checks in QntWriteDEFloats
  // accept what comes from here.
  if (!FitsS16(x) || !FitsS16(y)) return QntWriteDEFloats(sink, static_cast<float>(x), static_cast<float>(y));
  return OpWriter(sink, QntOp::DE)
      .Word(static_cast<uint16_t>(x))
      .Word(static_cast<uint16_t>(y))
      .Byte(1)
      .Word(0)
      .Word(1)
      .Done();
}

int32_t QntWriteDEFloats(ByteSink& sink, float x, float y) {
  // The test for finite values is needed because an infinity equals its own truncation and would
  // pass as whole.
  auto whole = [](float v) { return std::isfinite(v) && std::trunc(v) == v; };
  auto fits = [](float v) { return v >= -32768.0f && v <= 32767.0f; };
  // Takes only what the word form cannot carry: whole values with at least one outside 16 bits.
  // (10, 20) is refused, as is (40000.5, 10), so a position has a single encoding.
  if (!whole(x) || !whole(y) || (fits(x) && fits(y))) return -1;
  // The third operand turns into a float along with the coordinates, but the final count remains a
  // word.
  return OpWriter(sink, QntOp::DE).Float(x).Float(y).Byte(1).Float(0.0f).Word(1).Done();
}

int32_t QntWriteDH(ByteSink& sink, uint32_t offset) { return OpWriter(sink, QntOp::DH).Long(offset).Done(); }

int32_t QntWriteDL(ByteSink& sink, uint32_t offset) {
  const std::optional<uint16_t> units = OffsetUnits(offset);
  // An offset that is not a multiple of 64 or is too large writes nothing; 'DH' can carry it
  // instead.
  if (!units) return -1;
  return OpWriter(sink, QntOp::DL).Word(*units).Done();
}

int32_t QntWriteDI(ByteSink& sink, int16_t x, int16_t y, uint32_t offset) {
  return OpWriter(sink, QntOp::DI).Word(static_cast<uint16_t>(x)).Word(static_cast<uint16_t>(y)).Long(offset).Done();
}

int32_t QntWriteDi(ByteSink& sink, float x, float y, uint32_t offset) {
  return OpWriter(sink, QntOp::Di).Float(x).Float(y).Long(offset).Done();
}

int32_t QntWriteDM(ByteSink& sink, int16_t x, int16_t y, uint32_t offset) {
  // Checked before the writer starts, although the row for 'DM' writes all parts: that rule covers
  // refused writes, not bad arguments.
  const std::optional<uint16_t> units = OffsetUnits(offset);
  if (!units) return -1;
  return OpWriter(sink, QntOp::DM).Word(static_cast<uint16_t>(x)).Word(static_cast<uint16_t>(y)).Word(*units).Done();
}

int32_t QntWriteDm(ByteSink& sink, float x, float y, uint32_t offset) {
  const std::optional<uint16_t> units = OffsetUnits(offset);
  if (!units) return -1;
  return OpWriter(sink, QntOp::Dm).Float(x).Float(y).Word(*units).Done();
}

// ---- 'Ec' paper size ----

int32_t ChooseQntPaperSize(const QntPaperFacts& paper, int32_t width, int32_t height, QntPaperSize* out) {
  if (!out) return -1;
  *out = QntPaperSize{kQntCustomSize, width, height};
  // Without the flag word the paper's code is not consulted, and the result is the custom code
  // with the given size.
  if (!paper.hasFlagWord) return 0;
  out->code = paper.code;
  // The paper counts as fixed when its smallest and largest sizes agree in both directions.
  const bool fixed = paper.minSize[0] == paper.maxSize[0] && paper.minSize[1] == paper.maxSize[1];
  if (fixed) {
    // A code other than the custom one stands for the size by itself, so the dimensions are
    // cleared. A fixed custom paper keeps the width and height passed in.
    if (paper.code != kQntCustomSize) out->width = out->height = 0;
    return 0;
  }
  // A paper of variable size has to use the custom code. The output has already been filled in by
  // now, so the caller should read it only after an answer of 0.
  if (paper.code != kQntCustomSize) return -1;
  // A custom request of exactly 2100 by 2970 is replaced by code 5 with no dimensions; 2100 by
  // 2971 would stay custom.
  if (width == 2100 && height == 2970) *out = QntPaperSize{5, 0, 0};
  return 0;
}

}  // namespace qv::render
