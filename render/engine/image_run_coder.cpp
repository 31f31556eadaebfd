/*
 * Codes an image line by line as runs that repeat a neighbouring pixel and literals sent as
 * differences from the pixel to the left. CodeLine picks the longest run among five neighbour
 * kinds, SendRun and SendLiteral turn the choice into bits, and RunBitWriter packs them into the
 * caller's window. A run may stay open over several lines, and unfinished bytes pass from one
 * window to the next, so lines must come in order and Finish must follow the last.
 */
#include "render/engine/image_run_coder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/byte_order.h"

namespace qv::render {

namespace {

// Room for neighbours outside the line, so Match needs no edge tests: up to 8 bytes to the left,
// and two 4-byte pixels to the right of the last one.
constexpr std::size_t kMarginBefore = 8, kMarginAfter = 12;

struct Code {
  uint32_t bits;
  int count;
};

// Item symbols by code-table row: the rows differ only in which of literal and symbol 1 is shorter.
constexpr Code kSymbols[2][7] = {
    {{0b10, 2}, {0b0, 1}, {0b110, 3}, {0b11100, 5}, {0b11101, 5}, {0b11110, 5}, {0b11111, 5}},
    {{0b0, 1}, {0b10, 2}, {0b110, 3}, {0b11100, 5}, {0b11101, 5}, {0b11110, 5}, {0b11111, 5}},
};

struct LengthRange {
  uint32_t first;
  Code code;
  int extraBits;
};
// The extra bits hold the distance from the range's first length. A run of 30 falls in the range
// from 26: code 111000, then 30 - 26 = 4 in 3 bits.
constexpr LengthRange kLengths[] = {
    {1, {0b00, 2}, 0},          {2, {0b010, 3}, 0},         {3, {0b011, 3}, 0},         {4, {0b100, 3}, 1},
    {6, {0b101, 3}, 2},         {10, {0b110, 3}, 4},        {26, {0b111000, 6}, 3},     {34, {0b111001, 6}, 3},
    {42, {0b111010, 6}, 3},     {50, {0b111011, 6}, 4},     {66, {0b111100, 6}, 5},     {98, {0b111101, 6}, 6},
    {162, {0b111110, 6}, 9},    {674, {0b111111, 6}, 14},
};

struct MagnitudeClass {
  int first;
  Code code;
  int bits;
};
constexpr MagnitudeClass kMagnitudes[] = {
    {2, {0b011, 3}, 1}, {4, {0b100, 3}, 2}, {8, {0b101, 3}, 3}, {16, {0b110, 3}, 5}, {48, {0b1110, 4}, 5},
    {80, {0b1111, 4}, 6},
};

// Followed by a 0 bit it switches the symbol table; followed by 111 it ends the image.
constexpr int kEscape = 6;

}  // namespace

// The pending bits are deliberately not reset: a line may end inside a byte, and its remaining
// bits open the next window.
void RunBitWriter::SetWindow(uint8_t* window, std::size_t size) {
  out = window;
  capacity = window ? size : 0;
  written = 0;
  full = false;
}

void RunBitWriter::Put(uint32_t bits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    pending = static_cast<uint8_t>(pending | ((bits >> i & 1) << (7 - pendingCount)));
    if (++pendingCount == 8) {
      if (written < capacity) out[written++] = pending;
      else full = true;
      pending = 0;
      pendingCount = 0;
    }
  }
}

void RunBitWriter::FlushWithOnes() {
  if (pendingCount) Put(0xFF, 8 - pendingCount);
}

// Members are initialised in the order of their declaration, so lineBytes_ and fill_ must stay
// declared before previous_, and previous_ before current_. The first line is compared with a line
// made wholly of the fill value.
ImageRunCoder::ImageRunCoder(uint32_t width, uint32_t lines, int bytesPerPixel)
    : declaredLines_(lines),
      width_(width),
      lineBytes_(static_cast<std::size_t>(width) * (bytesPerPixel == 1 ? 1 : 4)),
      bytesPerPixel_(bytesPerPixel),
      fill_(bytesPerPixel == 1 ? 0x00 : 0xFF),
      previous_(kMarginBefore + lineBytes_ + kMarginAfter, fill_),
      current_(previous_) {}

std::unique_ptr<ImageRunCoder> ImageRunCoder::Create(uint32_t width, uint32_t lines, int bitsPerPixel) {
  if (width == 0 || lines == 0 || (bitsPerPixel != 8 && bitsPerPixel != 24)) return nullptr;
  const uint64_t lineBytes = uint64_t{width} * (bitsPerPixel == 8 ? 1 : 4);
  if (lineBytes > kRunCoderMaxLineBytes) return nullptr;
  return std::unique_ptr<ImageRunCoder>(new (std::nothrow) ImageRunCoder(width, lines, bitsPerPixel / 8));
}

// Counts how many pixels from x on equal their neighbour of this kind: left, above left, above,
// above right, and last either eight to the left (8 bits) or two to the right above (24 bits).
uint32_t ImageRunCoder::Match(int kind, uint32_t x, uint32_t limit) const {
  // The reference of each kind is a neighbour: a line and a pixel offset into it.
  const uint8_t* here = current_.data() + kMarginBefore;
  const uint8_t* above = previous_.data() + kMarginBefore;
  const uint8_t* line = above;
  long offset = 0;
  switch (kind) {
    case 0: line = here, offset = -1; break;
    case 1: offset = -1; break;
    case 2: break;
    case 3: offset = 1; break;
    default:
      if (bytesPerPixel_ == 1) line = here, offset = -8;
      else offset = 2;
  }
  const uint32_t end = std::max(x, limit);
  if (bytesPerPixel_ == 1) {
    const uint8_t* reference = line + offset;
    uint32_t at = x;
    while (at < end && here[at] == reference[at]) ++at;
    return at - x;
  }
  const uint8_t* reference = line + offset * 4;
  uint32_t at = x;
  while (at < end && std::memcmp(here + at * 4, reference + at * 4, 4) == 0) ++at;
  return at - x;
}

void ImageRunCoder::SendSymbol(int symbol) {
  const Code& c = kSymbols[bits_.row][symbol];
  bits_.Put(c.bits, c.count);
}

void ImageRunCoder::SendRun() {
  // After a run cut short by a differing pixel, position 1 cannot occur, so the symbols move down
  // by one and position 2 is sent as symbol 1.
  const int symbol = openPosition_ - split_;
  uint32_t left = openRun_;
  bool first = true;
  while (left > 0) {
    const uint32_t piece = std::min(left, kRunPieceLength);
    // Later pieces repeat the kind just used, which counts as the front of the order, hence symbol
    // 1.
    const int sent = first ? symbol : 1;
    SendSymbol(sent);
    if (sent == 1) ++balance_;
    const LengthRange* range = std::end(kLengths) - 1;
    while (range->first > piece) --range;
    bits_.Put(range->code.bits, range->code.count);
    bits_.Put(piece - range->first, range->extraBits);
    left -= piece;
    first = false;
  }
  const int kind = order_[openPosition_ - 1];
  // Moves the used kind to the front: with order 0 1 2 3 4 and position 3, the order becomes 2 0 1
  // 3 4.
  std::memmove(order_ + 1, order_, sizeof(int) * (openPosition_ - 1));
  order_[0] = kind;
  // A run that ends on a full piece may go on with the same kind, so position 1 stays open then.
  split_ = openRun_ % kRunPieceLength == 0 ? 0 : 1;
  openRun_ = 0;
  openPosition_ = 0;
}

// A difference of 200 becomes -56: class 48 with code 1110, sign bit 1, then 56 - 48 = 8 in 5
// bits.
void ImageRunCoder::SendDifference(int d) {
  // Differences wrap at 256, so the shorter way round is sent.
  if (d > 128) d -= 256;
  if (d < -128) d += 256;
  if (d == 0) return bits_.Put(0b000, 3);
  if (d == 1) return bits_.Put(0b001, 3);
  if (d == -1) return bits_.Put(0b010, 3);
  const int magnitude = d < 0 ? -d : d;
  const MagnitudeClass* c = std::end(kMagnitudes) - 1;
  while (c->first > magnitude) --c;
  bits_.Put(c->code.bits, c->code.count);
  bits_.Put(d < 0 ? 1 : 0, 1);
  bits_.Put(static_cast<uint32_t>(magnitude - c->first), c->bits);
}

void ImageRunCoder::SendLiteral(uint32_t x) {
  SendSymbol(0);
  --balance_;
  split_ = 0;
  const uint8_t* here = current_.data() + kMarginBefore;
  const long slot = bytesPerPixel_ == 1 ? 1 : 4;
  // In the first column the left neighbour is the margin, which keeps the fill value. The fourth
  // byte of a 24-bit pixel is constant and is not sent.
  for (int b = 0; b < bytesPerPixel_; ++b)
    SendDifference(here[x * slot + b] - here[(static_cast<long>(x) - 1) * slot + b]);
}

void ImageRunCoder::SwapLines() { previous_.swap(current_); }

long ImageRunCoder::Produced() {
  if (bits_.full) {
    status_ = -4;
    return -4;
  }
  return static_cast<long>(bits_.written);
}

// Returns the bytes completed in this window, which may be 0 while a run is open. A refused line
// gives -1 and still allows Finish; a full window gives -4 and stops the coder for good.
long ImageRunCoder::CodeLine(const uint8_t* line, uint8_t* window, std::size_t size) {
  if (status_ != 1) return status_ == 0 ? -1 : -4;
  if (!line || linesCoded_ >= declaredLines_) {
    status_ = 0;
    return -1;
  }
  bits_.SetWindow(window, size);
  uint8_t* here = current_.data() + kMarginBefore;
  if (bytesPerPixel_ == 1) {
    std::memcpy(here, line, width_);
  } else {
    // Each pixel's three bytes and a fourth of 0xFF; the last pixel on its own, so that no read
    // passes the end of the line.
    const uint32_t last = width_ - 1;
    for (uint32_t x = 0; x < last; ++x)
      qv::StoreLE<uint32_t>(here + x * 4, qv::LoadLE<uint32_t>(line + x * 3) | 0xFF000000u);
    std::memcpy(here + last * 4, line + last * 3, 3);
    here[last * 4 + 3] = 0xFF;
  }
  balance_ = 0;
  uint32_t x = 0;
  if (openRun_) {
    // A run that reached the end of the line above goes on with the same kind from the first column.
    x = Match(order_[openPosition_ - 1], 0, width_);
    openRun_ += x;
    if (x < width_) SendRun();
  }
  while (x < width_) {
    uint32_t best = 0;
    int bestPosition = 0;
    for (int p = split_ ? 2 : 1; p <= 5; ++p) {
      const uint32_t n = Match(order_[p - 1], x, width_);
      // On a tie the earlier position wins.
      if (n > best) best = n, bestPosition = p;
    }
    if (best == 0) {
      SendLiteral(x++);
      continue;
    }
    openRun_ = best;
    openPosition_ = bestPosition;
    x += best;
    // A run reaching the end of the line is left open for the next line or for Finish.
    if (x < width_) SendRun();
  }
  // Eight more literals than symbol 1 in a line select row 1, where a literal takes one bit; the
  // opposite surplus selects row 0. The escape has the same code in both rows, so flipping first
  // does no harm.
  if ((balance_ <= -8 && bits_.row != 1) || (balance_ >= 8 && bits_.row != 0)) {
    bits_.row ^= 1;
    SendSymbol(kEscape);
    bits_.Put(0, 1);
  }
  ++linesCoded_;
  SwapLines();
  return Produced();
}

long ImageRunCoder::Finish(uint8_t* window, std::size_t size) {
  if (status_ != 1 && status_ != 0) return -1;
  bits_.SetWindow(window, size);
  // The run left open by the last line has not been sent yet and must precede the end mark.
  if (openRun_) SendRun();
  SendSymbol(kEscape);
  bits_.Put(0b111, 3);
  bits_.FlushWithOnes();
  if (bits_.full) {
    status_ = -4;
    return -1;
  }
  return static_cast<long>(bits_.written);
}

}  // namespace qv::render
