/*
 * Remembers one image and its code outcome so that the same pixels need not be coded twice. Find
 * compares size and bytes in full, so a hit is exact, and Keep replaces the former image.
 */
#include "render/engine/image_code_memo.h"

#include <cstring>
#include <new>

std::optional<std::optional<std::vector<uint8_t>>> ImageCodeMemo::Find(uint16_t width, uint16_t height,
                                                                       const uint8_t* pixels, std::size_t size) const {
  if (!kept_ || width != width_ || height != height_ || size != pixels_.size() ||
      std::memcmp(pixels, pixels_.data(), size) != 0)
    return std::nullopt;
  return code_;
}

void ImageCodeMemo::Keep(uint16_t width, uint16_t height, const uint8_t* pixels,
                         std::size_t size, const uint8_t* code, std::optional<std::size_t> codeSize) {
  // Cleared until the copies are complete, so neither an early return nor a failed allocation
  // leaves old sizes paired with new bytes.
  kept_ = false;
  if (size > kMostKeptBytes) {
    pixels_ = {};
    code_.reset();
    return;
  }
  // Without the memory to keep them the image is simply coded again next time.
  try {
    pixels_.assign(pixels, pixels + size);
    if (codeSize) code_.emplace(code, code + *codeSize);
    else code_.reset();
  } catch (const std::bad_alloc&) {
    pixels_ = {};
    code_.reset();
    return;
  }
  width_ = width;
  height_ = height;
  kept_ = true;
}
