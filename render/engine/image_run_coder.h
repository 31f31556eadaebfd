// The renderer's own lossless image code (compression method 8): each pixel is predicted from one of
// five neighbours kept in a move-to-front list, matches are sent as runs and the rest as literal
// differences to the left neighbour, all as one bit stream over the image's lines. The device
// decodes it; the stream's layout is fixed by the device, so every code below is part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv::render {

// Bits packed most significant first into a caller's window; a bit count below 8 stays pending
// between windows, so lines coded into separate windows still make one stream.
struct RunBitWriter {
  uint16_t pendingCount = 0;
  uint8_t pending = 0;  // at the top of the byte
  uint8_t row = 0;      // code-table row, 0 or 1
  uint8_t* out = nullptr;
  std::size_t capacity = 0;
  std::size_t written = 0;
  bool full = false;  // a byte did not fit the window

  void SetWindow(uint8_t* window, std::size_t size);
  void Put(uint32_t bits, int count);
  // Fills the pending byte with 1 bits and writes it.
  void FlushWithOnes();
};

inline constexpr int kRunCoderMaxLineBytes = 65515;
inline constexpr uint32_t kRunPieceLength = 17057;

class ImageRunCoder {
 public:
  // 8 or 24 bits per pixel. Null for a zero size, another depth, or a working line (width, or four
  // bytes a pixel at 24 bits) longer than 65,515 bytes.
  static std::unique_ptr<ImageRunCoder> Create(uint32_t width, uint32_t lines, int bitsPerPixel);

  // Codes one line (width bytes, or three bytes blue, green, red a pixel) into the window: the
  // bytes produced, -1 past the declared line count, -4 when the window is full.
  long CodeLine(const uint8_t* line, uint8_t* window, std::size_t size);
  // The open run and the end marker into the window, then the last bits: the bytes produced, or -1.
  long Finish(uint8_t* window, std::size_t size);

  int Status() const { return status_; }

 private:
  ImageRunCoder(uint32_t width, uint32_t lines, int bytesPerPixel);
  uint32_t Match(int kind, uint32_t x, uint32_t limit) const;
  void SendRun();
  void SendLiteral(uint32_t x);
  void SendDifference(int difference);
  void SendSymbol(int symbol);
  void SwapLines();
  long Produced();

  int status_ = 1;  // 1 working, 0 line limit passed, -4 output full
  uint32_t declaredLines_;
  uint32_t linesCoded_ = 0;
  uint32_t width_;
  std::size_t lineBytes_;
  int bytesPerPixel_;
  uint8_t fill_;
  std::vector<uint8_t> previous_, current_;  // 8 bytes of margin before the line, 12 after
  RunBitWriter bits_;
  uint32_t openRun_ = 0;
  int openPosition_ = 0;  // 1 to 5
  int split_ = 0;
  int balance_ = 0;
  int order_[5] = {0, 2, 1, 3, 4};
};

}  // namespace qv::render
