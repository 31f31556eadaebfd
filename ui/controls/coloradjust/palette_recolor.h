// The colour matrix applied to a picture's palette, and the palette turned grey. A palette entry is
// four bytes: blue, green, red and a reserved byte that neither routine touches. Working on the
// palette alone recolours an indexed picture without visiting a single pixel.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kPaletteEntryBytes = 4;

// Rewrites `count` entries through `matrix` (as BuildColorAdjustMatrix fills it), in integer
// arithmetic, each channel clamped to 0..255. A null matrix or palette, or a count of 0, does nothing.
void RecolorPalette(const int32_t* matrix, uint8_t* entries, std::size_t count);

// Rewrites every entry that is not already grey as ((B + R) x 85 + G x 86) >> 8 in all three channels.
void ConvertPaletteToGrey(uint8_t* entries, std::size_t count);
