// The last image a job's own run coder coded and the code it gave. A document draws the same picture
// on page after page (a letterhead, a logo, the same chart), and coding it again costs more than
// the rest of its page while giving the same bytes: the coder's output depends only on the size and
// the pixels (their count and the size give the depth).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class ImageCodeMemo {
 public:
  // Larger images are not kept: keeping one costs a copy of it, and a full-page picture is rarely
  // drawn twice.
  static constexpr std::size_t kMostKeptBytes = 8u << 20;

  // What the coder gave for exactly these pixels at this size and depth: the code, or an empty
  // optional inside when coding did not make them smaller. None when they are not the kept image.
  std::optional<std::optional<std::vector<uint8_t>>> Find(uint16_t width, uint16_t height,
                                                          const uint8_t* pixels, std::size_t size) const;
  // Keeps these pixels with their outcome (`code` none: not smaller) in place of the image before.
  void Keep(uint16_t width, uint16_t height, const uint8_t* pixels, std::size_t size,
            const uint8_t* code, std::optional<std::size_t> codeSize);

 private:
  bool kept_ = false;
  uint16_t width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  std::optional<std::vector<uint8_t>> code_;
};
