// The printer's side of an image's sample bytes: what an image header ('Cq') announces is unpacked
// back to raw rows, so that a reading of the job can tell whether the bytes hold the image they
// claim. Kept apart from the driver's compressors: the run code is decoded from its stream layout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv::device {

struct ImageDataFacts {
  uint32_t width = 0, height = 0;
  uint32_t format = 0;         // 3 grey, 4 RGB, 5 JPEG, 10, 11 and 15 indexed
  uint32_t bitsPerSample = 0;  // 1, 4 or 8
  uint32_t method = 1;         // 1 raw, 4 JPEG, 7 PackBits rows, 8 the run code
};

struct DecodedImage {
  bool ok = false;
  std::string reason;  // why not, when not ok
  // Rows top to bottom, unpadded: one byte a pixel (grey or indexed 8), three for RGB (blue, green,
  // red; a JPEG image as its decoder gives it), or the packed bits of 1- and 4-bit images.
  std::vector<uint8_t> pixels;
  uint32_t bytesPerRow = 0;
};

// The most bytes an image unpacks to unless its caller bounds it tighter: a few bytes of run code or
// of JPEG can claim gigabytes, so the claim is weighed before any row is made.
constexpr uint64_t kMostDecodedBytes = uint64_t{512} << 20;

DecodedImage DecodeImageData(const ImageDataFacts& facts, std::span<const uint8_t> data,
                             uint64_t mostBytes = kMostDecodedBytes);

// The run code (method 8) alone, 8 or 24 bits a pixel.
DecodedImage DecodeRunCode(std::span<const uint8_t> data, uint32_t width, uint32_t height, int bitsPerPixel,
                           uint64_t mostBytes = kMostDecodedBytes);

}  // namespace qv::device
