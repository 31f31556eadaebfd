#include "ui/controls/coloradjust/palette_recolor.h"

#include <algorithm>

namespace {

// One output channel: the row's three coefficients, a quarter of their 16.16 value so that the
// products with 16-bit channels stay inside 32 bits, and the offset's integer part.
uint8_t Channel(const int32_t* row, int32_t offset, int32_t r16, int32_t g16, int32_t b16) {
  const int32_t sum = (row[0] >> 2) * r16 + (row[1] >> 2) * g16 + (row[2] >> 2) * b16;
  const int32_t value = (sum >> 22) + (offset >> 16);
  return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

void RecolorPalette(const int32_t* matrix, uint8_t* entries, std::size_t count) {
  if (!matrix || !entries) return;
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t* entry = entries + i * kPaletteEntryBytes;
    // A byte repeated into 16 bits, so 255 becomes 65535 and full scale stays full scale.
    const int32_t b16 = entry[0] * 257;
    const int32_t g16 = entry[1] * 257;
    const int32_t r16 = entry[2] * 257;
    entry[2] = Channel(matrix + 0, matrix[9], r16, g16, b16);
    entry[1] = Channel(matrix + 3, matrix[10], r16, g16, b16);
    entry[0] = Channel(matrix + 6, matrix[11], r16, g16, b16);
  }
}

void ConvertPaletteToGrey(uint8_t* entries, std::size_t count) {
  if (!entries) return;
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t* entry = entries + i * kPaletteEntryBytes;
    const int b = entry[0], g = entry[1], r = entry[2];
    if (b == g && g == r) continue;
    const auto grey = static_cast<uint8_t>(((b + r) * 85 + g * 86) >> 8);
    entry[0] = entry[1] = entry[2] = grey;
  }
}
