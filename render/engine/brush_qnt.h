// Brushes into QNT: the realised brush DrvRealizeBrush makes and how it goes to the device for a
// target (1 the pen, 2 the brush, 3 the pattern operand of image raster operations): a solid colour
// ('AM'), a hatch ('AQ' and 'AN'), a one-bit pattern ('AQ' and 'AO') or a colour pattern ('AP').
// Beside them: the mix and raster-code tables, the constant-alpha stipples, the installed TrueType
// names and the inverted grey.
#pragma once

#include <cstddef>
#include <string>

#include "platform/gdi/ddi.h"
#include "render/engine/render_pdev.h"

// The realised brush, followed by its pattern rows (top row first, each padded to 4 bytes; format 5
// rows are three bytes a pixel) and its palette entries (32-bit colours).
struct RealisedBrush {
  LONG width;
  LONG height;
  LONG format;  // 1, 2, 3: 1-, 4-, 8-bit; 5: 24-bit rows
  LONG flags;   // the pattern surface's, with bit 0 (top-down rows) always set
  LONG paletteCount;
  LONG paletteOffset;  // from the start of the brush
  LONG hatch;          // 0-5 hatch styles, 6 and above pattern brushes
};
static_assert(sizeof(RealisedBrush) == 28);
inline constexpr LONG kHatchPatternBrush = 6;
inline constexpr ULONG kMaxBrushPalette = 256;

// The two-operand mix (1-16 in each byte; the background in the high byte) as the three-operand
// codes of each half (background high).
WORD MixToRop3(MIX mix);
// A three-operand code back to its mix code; 13 (copy) for a code that has none.
int Rop3ToMix(BYTE code);

// The 8 x 8 stipple of a constant alpha: every row equal; resolution value 0 when none goes with it.
struct AlphaStipple {
  BYTE row;
  SHORT resolution;
};
AlphaStipple AlphaStippleFor(BYTE alpha);

// A device-palette colour (0x00RRGGBB) through the colour pipeline: the three bytes (blue, green,
// red; grey in the first) and the space (4 colour, 3 grey). False when the pipeline refuses it.
bool ConvertBrushColour(RenderPdev* record, ULONG colour, BYTE bytes[3], BYTE* space);

// Sends the brush for `target`; `rop` < 0 for none. Without a brush only 0x5555 is accepted. 1, or 0
// when the brush cannot be converted or a write failed.
int RealiseBrushToQnt(RenderPdev* record, BYTE target, const POINTL* origin, BRUSHOBJ* brush, LONG rop);

// The full names of the installed TrueType faces, each ending in a zero and the list in an empty
// name. False when the screen cannot be enumerated.
bool ListInstalledFontNames(std::u16string* buffer);

// BGR pixels to inverted grey: 255 - (28 x blue + 151 x green + 77 x red) / 256. `source` rows are
// `count` pixels of three bytes, `output` rows `count` bytes.
void ToInvertedGrey(const BYTE* source, BYTE* output, std::size_t count, std::size_t lines);
