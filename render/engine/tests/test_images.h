// Synthetic pictures for the image tests and benchmarks: rows top to bottom, unpadded, one byte a
// pixel at 8 bits and blue, green, red at 24.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace qv::render::test {

// "random" noise, a smooth "gradient", a "photo" (smooth shapes with fine grain), "flat" white,
// vertical "stripes", or "noise then flat" (the top half noise).
inline std::vector<uint8_t> TestImage(std::string_view kind, uint32_t width, uint32_t height, int bits) {
  const int channels = bits / 8;
  std::vector<uint8_t> out(static_cast<std::size_t>(width) * height * channels);
  std::mt19937 random(width * 7919u + height);
  std::size_t i = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        int v = 255;
        if (kind == "random" || (kind == "noise then flat" && y < height / 2)) {
          v = static_cast<int>(random() & 0xFF);
        } else if (kind == "gradient") {
          v = static_cast<int>((x * 255 / (width ? width : 1) + y * 128 / (height ? height : 1) + c * 40) & 0xFF);
        } else if (kind == "photo") {
          const double s = std::sin(x * 0.05 + c) * std::cos(y * 0.07) + std::sin((x + y) * 0.013);
          v = static_cast<int>(128 + 60 * s) + static_cast<int>(random() % 5) - 2;
        } else if (kind == "stripes") {
          v = (x / 3 + c) % 2 ? 0 : 255;
        }
        out[i++] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return out;
}

}  // namespace qv::render::test
