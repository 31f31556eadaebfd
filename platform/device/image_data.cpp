#include "platform/device/image_data.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/outside/packbits/packbits.h"

namespace qv::device {

namespace {

DecodedImage Failed(std::string reason) {
  DecodedImage d;
  d.reason = std::move(reason);
  return d;
}

std::string TooLargeReason(uint32_t width, uint32_t height, uint64_t bytes, uint64_t mostBytes) {
  return "image of " + std::to_string(width) + " x " + std::to_string(height) + " unpacks to " + std::to_string(bytes) +
         " bytes, more than " + std::to_string(mostBytes);
}

DecodedImage TooLarge(const ImageDataFacts& f, uint64_t bytes, uint64_t mostBytes) {
  return Failed(TooLargeReason(f.width, f.height, bytes, mostBytes));
}

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> data) : data_(data) {}
  // The next bit, or -1 past the end.
  int Bit() {
    if (at_ >= data_.size() * 8) return -1;
    const int b = data_[at_ / 8] >> (7 - at_ % 8) & 1;
    ++at_;
    return b;
  }
  // `count` bits, most significant first; false past the end.
  bool Bits(int count, uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
      const int b = Bit();
      if (b < 0) return false;
      v = v << 1 | static_cast<uint32_t>(b);
    }
    *value = v;
    return true;
  }
  // Whether every bit left in the current byte is 1 and no byte follows.
  bool OnlyPaddingLeft() const {
    if (data_.size() != (at_ + 7) / 8) return false;
    for (std::size_t i = at_; i < data_.size() * 8; ++i)
      if (!(data_[i / 8] >> (7 - i % 8) & 1)) return false;
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  std::size_t at_ = 0;
};

// The run code's lines, as the device keeps them: four bytes a 24-bit pixel (the fourth always
// 0xFF), with a border of the fill value around every line and above the first.
class RunLines {
 public:
  RunLines(uint32_t width, int bytes)
      : width_(width), slot_(bytes == 1 ? 1 : 4), fill_(bytes == 1 ? 0 : 0xFF),
        above_(Border() * 2 + width * slot_, fill_), here_(above_) {}
  uint32_t Get(bool current, long x) const {
    const uint8_t* p = (current ? here_ : above_).data() + Border() + x * slot_;
    if (slot_ == 1) return *p;
    return static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  uint8_t* Slot(long x) { return here_.data() + Border() + x * slot_; }
  uint32_t Predict(int kind, long x) const {
    switch (kind) {
      case 0: return Get(true, x - 1);     // left
      case 1: return Get(false, x - 1);    // above left
      case 2: return Get(false, x);        // above
      case 3: return Get(false, x + 1);    // above right
      default: return slot_ == 1 ? Get(true, x - 8) : Get(false, x + 2);
    }
  }
  void Put(long x, uint32_t v) {
    uint8_t* p = Slot(x);
    for (long i = 0; i < slot_; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void Next() { above_.swap(here_); }
  void CopyOut(std::vector<uint8_t>& out, int bytes) const {
    for (uint32_t x = 0; x < width_; ++x) {
      const uint8_t* p = here_.data() + Border() + x * slot_;
      out.insert(out.end(), p, p + bytes);
    }
  }

 private:
  long Border() const { return 3 * slot_ + 8; }
  uint32_t width_;
  long slot_;
  uint8_t fill_;
  std::vector<uint8_t> above_, here_;
};

constexpr uint32_t kLongestRun = 17057;

// The item symbol of the row: 0 literal, 1-5 runs, 6 escape; -1 past the end.
int ReadSymbol(BitReader& in, int row) {
  const int b0 = in.Bit();
  if (b0 < 0) return -1;
  if (b0 == 0) return row == 0 ? 1 : 0;
  const int b1 = in.Bit();
  if (b1 < 0) return -1;
  if (b1 == 0) return row == 0 ? 0 : 1;
  const int b2 = in.Bit();
  if (b2 < 0) return -1;
  if (b2 == 0) return 2;
  uint32_t two;
  if (!in.Bits(2, &two)) return -1;
  return 3 + static_cast<int>(two);
}

// A run length: its range code then the extra bits; 0 past the end.
uint32_t ReadLength(BitReader& in) {
  uint32_t head;
  if (!in.Bits(2, &head)) return 0;
  uint32_t extra = 0;
  if (head == 0) return 1;
  uint32_t third;
  if (!in.Bits(1, &third)) return 0;
  const uint32_t three = head << 1 | third;
  if (three == 0b010) return 2;
  if (three == 0b011) return 3;
  if (three == 0b100) return in.Bits(1, &extra) ? 4 + extra : 0;
  if (three == 0b101) return in.Bits(2, &extra) ? 6 + extra : 0;
  if (three == 0b110) return in.Bits(4, &extra) ? 10 + extra : 0;
  uint32_t low;
  if (!in.Bits(3, &low)) return 0;
  static constexpr struct { uint32_t first; int bits; } kLong[8] = {
      {26, 3}, {34, 3}, {42, 3}, {50, 4}, {66, 5}, {98, 6}, {162, 9}, {674, 14}};
  return in.Bits(kLong[low].bits, &extra) ? kLong[low].first + extra : 0;
}

// A literal's difference, folded into -128..128; false past the end.
bool ReadDifference(BitReader& in, int* d) {
  uint32_t head;
  if (!in.Bits(3, &head)) return false;
  static constexpr int kSmall[3] = {0, 1, -1};
  if (head < 3) {
    *d = kSmall[head];
    return true;
  }
  int first, bits;
  switch (head) {
    case 0b011: first = 2, bits = 1; break;
    case 0b100: first = 4, bits = 2; break;
    case 0b101: first = 8, bits = 3; break;
    case 0b110: first = 16, bits = 5; break;
    default: {
      uint32_t fourth;
      if (!in.Bits(1, &fourth)) return false;
      first = fourth ? 80 : 48;
      bits = fourth ? 6 : 5;
    }
  }
  uint32_t sign, magnitude;
  if (!in.Bits(1, &sign) || !in.Bits(bits, &magnitude)) return false;
  const int m = first + static_cast<int>(magnitude);
  if (m > 128) return false;
  *d = sign ? -m : m;
  return true;
}

}  // namespace

DecodedImage DecodeRunCode(std::span<const uint8_t> data, uint32_t width, uint32_t height, int bitsPerPixel,
                           uint64_t mostBytes) {
  if (width == 0 || height == 0 || (bitsPerPixel != 8 && bitsPerPixel != 24))
    return Failed("run code of " + std::to_string(width) + " x " + std::to_string(height) + " at " +
                  std::to_string(bitsPerPixel) + " bits");
  // Each pixel costs at least 21 bits per 17,057 (a longest run: its one-bit code and 20-bit
  // length), so a stream too short for the header's size is refused before any line is made; the
  // output then grows only as lines decode.
  const uint64_t mostPixels = (uint64_t{data.size()} * 8 * kLongestRun + 20) / 21;
  if (uint64_t{width} * height > mostPixels)
    return Failed("run code of " + std::to_string(data.size()) + " bytes cannot hold " + std::to_string(width) +
                  " x " + std::to_string(height) + " pixels");
  const int bytes = bitsPerPixel / 8;
  if (uint64_t{width} * height * bytes > mostBytes)
    return Failed(TooLargeReason(width, height, uint64_t{width} * height * bytes, mostBytes));
  DecodedImage d;
  d.bytesPerRow = width * bytes;
  BitReader in(data);
  RunLines lines(width, bytes);
  int order[5] = {0, 2, 1, 3, 4};
  int row = 0, split = 0;
  uint32_t x = 0, y = 0;
  auto advance = [&] {
    if (++x < width) return;
    lines.CopyOut(d.pixels, bytes);
    lines.Next();
    x = 0;
    ++y;
  };
  for (;;) {
    const int symbol = ReadSymbol(in, row);
    if (symbol < 0) return Failed("run code ends without its end marker");
    if (symbol == 6) {
      const int b = in.Bit();
      if (b == 0) {
        row ^= 1;
        continue;
      }
      uint32_t rest;
      if (b < 0 || !in.Bits(2, &rest) || rest != 0b11) return Failed("run code has an unknown escape");
      break;
    }
    if (y >= height) return Failed("run code has more pixels than " + std::to_string(height) + " lines");
    if (symbol == 0) {
      uint32_t v = bytes == 1 ? 0 : 0xFF000000;
      for (int b = 0; b < bytes; ++b) {
        int diff;
        if (!ReadDifference(in, &diff)) return Failed("run code has a bad literal");
        const uint32_t left = lines.Get(true, static_cast<long>(x) - 1) >> (8 * b) & 0xFF;
        v |= static_cast<uint32_t>((left + diff) & 0xFF) << (8 * b);
      }
      lines.Put(x, v);
      advance();
      split = 0;
      continue;
    }
    const int position = symbol + split;
    if (position > 5) return Failed("run code names predictor position " + std::to_string(position));
    const uint32_t length = ReadLength(in);
    if (length == 0) return Failed("run code ends inside a run length");
    const int kind = order[position - 1];
    for (uint32_t i = 0; i < length; ++i) {
      if (y >= height) return Failed("run code has more pixels than " + std::to_string(height) + " lines");
      lines.Put(x, lines.Predict(kind, x));
      advance();
    }
    std::memmove(order + 1, order, sizeof(int) * (position - 1));
    order[0] = kind;
    split = length == kLongestRun ? 0 : 1;
  }
  if (y != height || x != 0)
    return Failed("run code ends after " + std::to_string(y) + " of " + std::to_string(height) + " lines");
  if (!in.OnlyPaddingLeft()) return Failed("run code has bytes after its end marker");
  d.ok = true;
  return d;
}

namespace {

// libjpeg's own working memory: a multi-scan stream buffers every coefficient of its claimed size
// before any data is read, so a short stream could otherwise claim gigabytes.
constexpr long kJpegWorkingMemory = 256L << 20;

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

extern "C" void JpegFailed(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  if (info->err->msg_code == JERR_NO_BACKING_STORE)
    std::snprintf(errors->message, JMSG_LENGTH_MAX, "needs more than %ld MB to decode", kJpegWorkingMemory >> 20);
  else
    (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->back, 1);
}

extern "C" void JpegWarned(j_common_ptr info, int level) {
  // A warning is damaged data (a cut stream is padded with grey): the image is not what it claims.
  if (level < 0) JpegFailed(info);
}

// Grows the output by a line; false without memory.
bool GrowBy(std::vector<uint8_t>* pixels, std::size_t bytes) noexcept {
  try {
    pixels->resize(pixels->size() + bytes);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The whole decoding inside one frame that holds nothing with a destructor, so the jump out of the
// library's error exit skips no clean-up. The stream's own header must give the expected size before
// anything is allocated for it, and the output grows a line at a time as lines decode.
bool DecodeJpegFrame(const uint8_t* data, std::size_t size, uint32_t width, uint32_t height, uint64_t mostBytes,
                     std::vector<uint8_t>* pixels, int* components, char* message) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFailed;
  errors.manager.emit_message = JpegWarned;
  if (setjmp(errors.back)) {
    jpeg_destroy_decompress(&info);
    std::memcpy(message, errors.message, JMSG_LENGTH_MAX);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kJpegWorkingMemory;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  *components = info.num_components;
  if (info.image_width != width || info.image_height != height ||
      (info.num_components != 1 && info.num_components != 3)) {
    std::snprintf(message, JMSG_LENGTH_MAX, "frame of %u x %u with %d components in a header of %u x %u",
                  info.image_width, info.image_height, info.num_components, width, height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  const std::size_t row = static_cast<std::size_t>(info.image_width) * info.num_components;
  if (uint64_t{row} * info.image_height > mostBytes) {
    std::snprintf(message, JMSG_LENGTH_MAX, "frame of %u x %u with %d components unpacks to more than %llu bytes",
                  info.image_width, info.image_height, info.num_components,
                  static_cast<unsigned long long>(mostBytes));
    jpeg_destroy_decompress(&info);
    return false;
  }
  // The bytes stay as stored: the driver hands RGB pixels over in the device's order.
  if (info.num_components == 3) info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    if (!GrowBy(pixels, row)) {
      jpeg_destroy_decompress(&info);
      std::snprintf(message, JMSG_LENGTH_MAX, "no memory for line %u of the JPEG", info.output_scanline);
      return false;
    }
    JSAMPROW line = pixels->data() + row * info.output_scanline;
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

DecodedImage DecodeJpeg(const ImageDataFacts& facts, std::span<const uint8_t> data, uint64_t mostBytes) {
  DecodedImage d;
  int components = 0;
  char message[JMSG_LENGTH_MAX] = {};
  if (!DecodeJpegFrame(data.data(), data.size(), facts.width, facts.height, mostBytes, &d.pixels, &components,
                       message))
    return Failed(std::string("JPEG: ") + message);
  d.bytesPerRow = facts.width * static_cast<uint32_t>(components);
  d.ok = true;
  return d;
}

// Bytes of one row as the header describes its pixels.
uint64_t RowBytes(const ImageDataFacts& f) {
  const uint64_t bits = f.format == 4 ? 24 : f.bitsPerSample;
  return (uint64_t{f.width} * bits + 7) / 8;
}

// Each method first refuses what its data cannot hold, then a claim past `mostBytes`, then unpacks.
DecodedImage Unpack(const ImageDataFacts& f, std::span<const uint8_t> data, uint64_t rowBytes, uint64_t raw,
                    uint64_t mostBytes) {
  switch (f.method) {
    case 1: {
      if (data.size() != raw)
        return Failed(std::to_string(data.size()) + " bytes where " + std::to_string(raw) + " are due");
      if (raw > mostBytes) return TooLarge(f, raw, mostBytes);
      DecodedImage d;
      d.ok = true;
      d.bytesPerRow = static_cast<uint32_t>(rowBytes);
      d.pixels.assign(data.begin(), data.end());
      return d;
    }
    case 8:
      if (f.bitsPerSample != 8 || (f.format != 4 && f.format != 3 && f.format != 10 && f.format != 11 &&
                                   f.format != 15))
        return Failed("run code for format " + std::to_string(f.format) + " at " + std::to_string(f.bitsPerSample) +
                      " bits");
      return DecodeRunCode(data, f.width, f.height, f.format == 4 ? 24 : 8, mostBytes);
    case 4:
      if (f.format != 5) return Failed("JPEG data in format " + std::to_string(f.format));
      return DecodeJpeg(f, data, mostBytes);
    case 7: {
      if (f.bitsPerSample != 1) return Failed("PackBits rows at " + std::to_string(f.bitsPerSample) + " bits");
      if (raw > mostBytes) return TooLarge(f, raw, mostBytes);
      DecodedImage d;
      d.bytesPerRow = static_cast<uint32_t>(rowBytes);
      if (!qv::packbits::UnpackRows(data, rowBytes, f.height, d.pixels)) return Failed("PackBits rows do not add up");
      d.ok = true;
      return d;
    }
    default: return Failed("unknown compression method " + std::to_string(f.method));
  }
}

}  // namespace

DecodedImage DecodeImageData(const ImageDataFacts& f, std::span<const uint8_t> data, uint64_t mostBytes) {
  if (f.width == 0 || f.height == 0) return Failed("image of " + std::to_string(f.width) + " x " +
                                                   std::to_string(f.height));
  const uint64_t rowBytes = RowBytes(f);
  const uint64_t raw = rowBytes * f.height;
  try {
    return Unpack(f, data, rowBytes, raw, mostBytes);
  } catch (const std::bad_alloc&) {
    return Failed("no memory to unpack " + std::to_string(f.width) + " x " + std::to_string(f.height) + " pixels");
  }
}

}  // namespace qv::device
