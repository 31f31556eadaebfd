// Text into QNT (DrvTextOutImpl, declared with the other entries in render_engine.h): strings in
// device fonts ('DA', 'Db', 'DC'/'DD'), glyphs downloaded into the device's glyph memory once and
// drawn by offset ('DH'/'DL', then 'DI'/'DM'), or drawn in place ('DE') without a glyph memory or
// when it cannot take the glyph; the opaque and extra rectangles, the text colour and the emphasis
// of red text. The pieces below are the ones with rules of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/ddi.h"
#include "render/engine/font_metrics.h"
#include "render/engine/writer/qnt_writer.h"

// Glyph kinds: the third part of a glyph's key in the glyph memory and the record it is sent as.
inline constexpr uint8_t kGlyphKindOutline = 17;
inline constexpr uint8_t kGlyphKindGrayOutline = 18;
inline constexpr uint8_t kGlyphKindBitmap = 33;

// The device font number of a font list entry: + 8 for italic (by metrics or simulated); for bold
// + 0x30 while the high nibble is below 0xD, else the high nibble 0xF.
WORD DeviceFontNumber(WORD entry, const FontFacts& font);
// The codes a device font prints: with character set 128, 165 -> 92 and 160 -> 32; with any other
// set, codes above 0xEFFF keep their low 12 bits.
void FixDeviceFontCodes(std::vector<DWORD>& codes, BYTE charSet);
// One run in a device font: 'DA' number | 1, 'Db' matrix, then the layout: one character, or
// glyphs on no common line, one 'DC' each with advance 0; on one horizontal line (the flag or all
// y equal) one 'DD' with the gaps when more than two differ, else one 'DC' with the first gap;
// vertical lines character by character. Codes above 0xFF go out as two bytes. 0, or -1.
int32_t WriteDeviceFontRun(qv::render::QntWriter* writer, WORD number, const float matrix[6], const DWORD* codes,
                           const POINTL* positions, ULONG count, FLONG accel);

// Hue, lightness and saturation on 0-255 scales (hue 170 for greys) of 0x00RRGGBB.
struct Hls {
  int hue, lightness, saturation;
};
Hls ColourToHls(ULONG colour);
// Hue 0-8 or 250-255, saturation 220 and above, lightness 118-148.
bool CountsAsRed(ULONG colour);
// The 8 x 8 rows of emphasis modes 1 and 2; null for another mode.
const BYTE* EmphasisPattern(int mode);
// Mode 3's bar across the edge at `edge` of a box `extent` deep: [*from, *to).
void EmphasisBar(LONG edge, LONG extent, LONG* from, LONG* to);
