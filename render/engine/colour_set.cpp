#include "render/engine/colour_set.h"

#include <algorithm>

namespace {

constexpr DWORD kWhite = 0xFFFFFF;

DWORD ColourOf(const BYTE* bgr) { return bgr[0] | bgr[1] << 8 | static_cast<DWORD>(bgr[2]) << 16; }

// The palette entry's colour; an index past the palette is black.
DWORD PaletteColour(const BYTE* palette, uint32_t entries, uint32_t index, bool grey) {
  if (!palette || index >= entries) return 0;
  if (grey) return 0x010101u * palette[index];
  return ColourOf(palette + index * 3);
}

enum class Grey { Exact, Near, No };

Grey GreyOf(DWORD c, bool near) {
  const BYTE b = c & 0xFF, g = c >> 8 & 0xFF, r = c >> 16 & 0xFF;
  if (IsExactGrey(b, g, r)) return Grey::Exact;
  return near && IsNearGrey(b, g, r) ? Grey::Near : Grey::No;
}

}  // namespace

uint32_t PackedIndex(const BYTE* row, uint32_t x, int bits) {
  switch (bits) {
    case 1: return row[x / 8] >> (7 - x % 8) & 1;
    case 4: return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    default: return row[x];
  }
}

bool IsExactGrey(BYTE blue, BYTE green, BYTE red) { return blue == green && green == red; }

bool IsNearGrey(BYTE blue, BYTE green, BYTE red) {
  static constexpr float kTolerance[4] = {5, 5, 5, 2};
  const float mean = (static_cast<float>(red) + green + blue) / 3.0f;
  const float tolerance = kTolerance[static_cast<int>(mean) / 64];
  const BYTE low = std::min({blue, green, red}), high = std::max({blue, green, red});
  return low >= mean - tolerance && high <= mean + tolerance;
}

void StartColourSet(PageColourSet* set, WORD capacity, DWORD mode) {
  if (!set) return;
  *set = PageColourSet{};
  set->collecting = 1;
  set->capacity = std::min<WORD>(capacity, 15);
  set->mode = mode;
  std::fill(std::begin(set->colours), std::end(set->colours), kWhite);
}

void StopColourSet(PageColourSet* set) {
  if (set) set->collecting = 0;
}

void AddPageColour(PageColourSet* set, DWORD colour) {
  if (!set || !set->collecting) return;
  colour &= 0xFFFFFF;
  if (colour == kWhite) return;
  if (set->mode == 1 && colour == 0) return;
  if (set->mode == 2 && IsExactGrey(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF)) colour = 0;
  const DWORD* begin = set->colours;
  const DWORD* end = begin + std::min<WORD>(set->count, 16);
  if (std::find(begin, end, colour) != end) return;
  ++set->count;
  if (set->count > set->capacity || set->count > 16) {
    set->collecting = 0;
    return;
  }
  set->colours[set->count - 1] = colour;
}

void CollectPixelColours(PageColourSet* set, const BYTE* pixels, uint32_t count, int bits, const BYTE* palette,
                         uint32_t entries, bool greyPalette) {
  if (!set || !pixels) return;
  for (uint32_t i = 0; i < count && set->collecting; ++i) {
    if (bits == 24) AddPageColour(set, ColourOf(pixels + i * 3));
    else AddPageColour(set, PaletteColour(palette, entries, PackedIndex(pixels, i, bits), greyPalette));
  }
}

void MergePageColourSet(PageColourSet* into, const PageColourSet& from) {
  const WORD stored = std::min<WORD>(from.count, std::min<WORD>(from.capacity, 16));
  for (WORD i = 0; i < stored; ++i) AddPageColour(into, from.colours[i]);
}

DWORD PageColourCode(const PageColourSet& set, DWORD proposed) {
  return set.mode == 2 && set.collecting ? static_cast<DWORD>(set.count) * 16 + 2 : proposed;
}

int DetectImageColour(DWORD* cell, PageColourSet* set, RenderPdev* record, const BYTE* data, uint32_t width,
                      uint32_t height, const BYTE* palette, uint32_t entries, int format, int bits) {
  if (!record || (!data && width && height)) return -1;
  const bool indexed = format == 11 && (bits == 1 || bits == 4 || bits == 8);
  const bool rgb = format == 4 && bits == 24;
  const DWORD open = kJobOpen | kOutputStarted | kSheetOpen;
  const bool due = (record->state.flags & open) == open && record->state.pageColourMode == 0;
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
  DWORD result = kImageNotTested;
  // The page waits for an answer that this format cannot give.
  if (due && !rgb && !indexed) {
    if (cell) *cell = result;
    return -1;
  }
  if (due) {
    const bool near = record->jobSettings.driverColourDetect != 0;
    Grey worst = Grey::Exact;
    auto see = [&](DWORD c) {
      const Grey g = GreyOf(c, near);
      if (g == Grey::No) return false;
      if (g == Grey::Near) worst = Grey::Near;
      return true;
    };
    bool colour = false;
    bool paletteGrey = indexed;
    for (uint32_t i = 0; indexed && i < entries && paletteGrey; ++i)
      paletteGrey = see(PaletteColour(palette, entries, i, false));
    if (!paletteGrey) {
      worst = Grey::Exact;
      for (uint32_t y = 0; y < height && !colour; ++y) {
        const BYTE* row = data + rowBytes * y;
        for (uint32_t x = 0; x < width && !colour; ++x)
          colour = !see(rgb ? ColourOf(row + x * 3) : PaletteColour(palette, entries, PackedIndex(row, x, bits), false));
      }
    }
    result = colour ? kImageColour : worst == Grey::Exact ? kImageExactGrey : kImageNearGrey;
    if (colour) record->state.pageColourMode = 2;
  }
  if (cell) *cell = result;
  if (set && set->collecting && (rgb || indexed)) {
    for (uint32_t y = 0; y < height && set->collecting; ++y)
      CollectPixelColours(set, data + rowBytes * y, width, bits, palette, entries, false);
  }
  return 0;
}
