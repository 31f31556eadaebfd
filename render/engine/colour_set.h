// The page's colours as the images show them: colour detection (whether a page needs colour at
// all) and the distinct colours of a page group for two-colour printing. Colours are 0x00RRGGBB;
// stored pixel bytes come blue, green, red; grey bytes are darkness (0 white).
#pragma once

#include <cstdint>

#include "render/engine/render_pdev.h"

// Detection results kept in the colour-result cell.
inline constexpr DWORD kImageColour = 1, kImageExactGrey = 2, kImageNearGrey = 3, kImageNotTested = 4;

// The index of pixel `x` of a packed row of 1, 4 or 8 bits, high bits first.
uint32_t PackedIndex(const BYTE* row, uint32_t x, int bits);

// Equal bytes.
bool IsExactGrey(BYTE blue, BYTE green, BYTE red);
// Every byte within the tolerance of the band of the mean (bands of 64: 5, 5, 5, 2).
bool IsNearGrey(BYTE blue, BYTE green, BYTE red);

// Sets the set up for a page group: collecting, empty, white slots.
void StartColourSet(PageColourSet* set, WORD capacity, DWORD mode);
// Stops collecting; what was collected stays.
void StopColourSet(PageColourSet* set);
// Adds one colour by the set's mode; past the capacity the set stops collecting (overflowed).
void AddPageColour(PageColourSet* set, DWORD colour);
// The colours of a run of `count` pixels: 24 bits (blue, green, red), or 1, 4 or 8 bits through a
// palette of `entries` entries, three bytes each (blue, green, red) or one grey byte each when
// `greyPalette`. An index past the palette counts as black.
void CollectPixelColours(PageColourSet* set, const BYTE* pixels, uint32_t count, int bits, const BYTE* palette,
                         uint32_t entries, bool greyPalette);
// Adds every stored colour of `from` to `into`.
void MergePageColourSet(PageColourSet* into, const PageColourSet& from);
// count x 16 + 2 for a set in mode 2 that is still collecting, else `proposed`.
DWORD PageColourCode(const PageColourSet& set, DWORD proposed);

// Detection over an image's stored pixels: format 4 (24 bits) or format 11 (1, 4 or 8 bits with an
// RGB palette of `entries` entries). While job, output and sheet are open and the page's colour
// mode is undecided, stores 1 (colour; the page becomes colour), 2 (exact grey) or 3 (near grey)
// in `cell`, else 4; the collecting colour set sees every pixel either way. 0; -1 for missing data,
// or when detection is due and the format is another (4 is stored).
int DetectImageColour(DWORD* cell, PageColourSet* set, RenderPdev* record, const BYTE* data, uint32_t width,
                      uint32_t height, const BYTE* palette, uint32_t entries, int format, int bits);
