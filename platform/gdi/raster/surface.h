// A surface: the pixels of one bitmap in its Windows layout (1, 4, 8, 16, 24 or 32 bits a pixel,
// rows padded to 4 bytes, bottom-up unless top-down), so that DIB section bits are the caller's to
// read and write. Pixel values handed in and out are 0x00RRGGBB whatever the layout:
// - palette layouts map a written colour to the nearest table entry;
// - a device monochrome surface (`mono`) holds bit 0 for black and 1 for white; blits apply the
//   text and background colour rules to it (blit.h);
// - 16 and 32 bits read through their masks (5-5-5 and 8-8-8 when none are given).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qv::raster {

inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

struct Surface {
  int width = 0;
  int height = 0;
  int bpp = 32;
  bool topDown = true;
  bool mono = false;
  std::uint32_t stride = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB, for 1 to 8 bits a pixel
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue; 0 means the default
  std::vector<std::uint8_t> bits;

  // A blank (zeroed) surface; null when a size is not positive, the bit count unknown, or the
  // surface holds more than kMaxPixels pixels.
  static std::unique_ptr<Surface> Make(int width, int height, int bpp, bool topDown = true);
  // A device monochrome surface, all black.
  static std::unique_ptr<Surface> MakeMono(int width, int height);

  static std::uint32_t StrideOf(int width, int bpp) {
    return static_cast<std::uint32_t>(((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4);
  }
  // Row y counted from the top, whatever the row order.
  std::uint8_t* Row(int y) { return bits.data() + static_cast<std::size_t>(topDown ? y : height - 1 - y) * stride; }
  const std::uint8_t* Row(int y) const {
    return bits.data() + static_cast<std::size_t>(topDown ? y : height - 1 - y) * stride;
  }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  std::uint32_t Get(int x, int y) const;
  void Set(int x, int y, std::uint32_t rgb);
  // Runs of a row, n pixels from x (the caller keeps them inside).
  void GetRow(int x, int y, int n, std::uint32_t* out) const;
  void SetRow(int x, int y, int n, const std::uint32_t* rgb);
  // The table entry nearest a colour (squared distance; the first of equals).
  std::uint32_t NearestIndex(std::uint32_t rgb) const;
  // Whether pixels are stored as 32-bit 0x00RRGGBB words, where raster operations run in place.
  bool IsPlain32() const { return bpp == 32 && (masks[0] == 0 || (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)); }
};

// COLORREF (0x00BBGGRR) and pixel values (0x00RRGGBB).
constexpr std::uint32_t RgbOfColorref(std::uint32_t c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr std::uint32_t ColorrefOfRgb(std::uint32_t v) { return RgbOfColorref(v); }

}  // namespace qv::raster
