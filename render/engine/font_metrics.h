// What the text output needs to know of a realised font, and the decisions taken from it: the
// device-font style word, bitmap or outline glyphs, 16-bit or float outline coordinates, the em
// size in points, the device font matrix, and the glyph record sizes.
//
// The decisions work on FontFacts, read once per DrvTextOut from the FONTOBJ; a FONTOBJ without
// IFIMETRICS or without a transform has no facts and its text fails.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/ddi.h"
#include "render/engine/render_pdev.h"

struct FontFacts {
  FLONG type = 0;                       // FO_TYPE_* and FO_SIM_*
  double xform[4] = {1, 0, 0, 1};       // font units to device pixels: eXX, eXY, eYX, eYY
  LONG unitsPerEm = 0;
  ULONG widest = 0;                     // the widest glyph, device pixels
  ULONG face = 0;                       // 1-based face index of a device font
  BYTE charSet = 0;
  USHORT weight = 0;                    // by the metrics
  bool italic = false, bold = false;    // by the metrics
  bool raster = false;                  // a bitmap font ("!"-typed)
  bool SimulatedBold() const { return type & FO_SIM_BOLD; }
  bool SimulatedItalic() const { return type & FO_SIM_ITALIC; }
  bool DeviceFont() const { return type & FO_TYPE_DEVICE; }
  bool TrueType() const { return type & FO_TYPE_TRUETYPE; }
};

// FALSE when the font has no IFIMETRICS or no transform.
BOOL ReadFontFacts(FONTOBJ* font, FontFacts* out);

// The style word of a device font adjusted for the realised font: italic (bit 3) by metrics or
// simulation; bold by metrics sets the weight nibble (bits 4-7) to weight / 100, simulated bold
// raises it by 3 (15 above 12).
WORD AdjustDeviceFontStyle(WORD style, const FontFacts& font);
// The style word of the font record `index` of the record's list, adjusted unless `noSimulation`.
// 0, or the loader's status (2: no such record).
WORD GetDeviceFontStyle(RenderPdev* record, const FontFacts& font, WORD index, WORD* style, bool noSimulation);

// The em vector (0, em) through the font transform, in 28.4, its length rounded up, in whole
// pixels, times 72 / the vertical resolution.
LONG FontSizeInPoints(const FontFacts& font, LONG yResolution);
// The same length without rounding, times 72 / the horizontal resolution.
float ExactEmPoints(const FontFacts& font, LONG xResolution);
// (em m11, em m12, -em m21, -em m22, 0, 0).
void FontMatrix(float out[6], const FontFacts& font);
// The page matrix a, b, c, d against the resolutions: plain when |a x + c y| and |b x + d y|, times
// 10,000 and truncated, lie within 719,892..720,108 (72 within 0.0108).
bool IsPlainDeviceScale(const float matrix[6], LONG xResolution, LONG yResolution);

// The device's answers the glyph decisions read once per text call.
struct GlyphDeviceFacts {
  LONG xResolution = 0, yResolution = 0;  // attributes 20 and 21
  bool externalFilter = false;
  bool bitmapGlyphsOnly = false;           // attribute 1335
  LONG outlineAbovePoints = 0;             // attribute 346
  bool plainScale = true;                  // IsPlainDeviceScale of the page matrix
};
GlyphDeviceFacts ReadGlyphDeviceFacts(RenderPdev* record);
// Outline coordinates fit 16 bits: no external filter, the size at most c points and the widest
// glyph at most b pixels (c = 40, b = x-resolution x 40 / 72 up to 600 dpi vertically; above,
// c = 24,000 / y-resolution and b = 333).
bool IsSmallForBitmap(const GlyphDeviceFacts& device, const FontFacts& font);
// Outline glyphs rather than bitmaps.
bool UseOutlineGlyphs(const GlyphDeviceFacts& device, const FontFacts& font);

// A glyph outline as the records carry it: commands 1 start, 2 line, 4 Bézier (three points), 5
// close, 6 end; points in 28.4 device units.
struct GlyphOutline {
  std::vector<BYTE> commands;
  std::vector<POINTFIX> points;
  RECTFX bounds{};
};
// Appends one glyph's path; FALSE (the outline unchanged) for Bézier runs not in threes. With
// `boldMarks` (simulated bold before Windows XP) the glyph starts with two closed one-point figures
// at its bounds' left-top corner and at the origin.
BOOL EnumerateGlyphPath(PATHOBJ* path, bool boldMarks, GlyphOutline* out);

// Record sizes in bytes (header and body, a multiple of 4).
DWORD BitmapGlyphRecordSize(LONG width, LONG height);
DWORD OutlineGlyphRecordSize(DWORD commands, DWORD points, bool floatCoordinates, bool externalFilter);
// The most glyphs one call of a kind takes: 65,536 for kinds 1 and 2, 32,768 for kind 3, none for
// any other kind.
ULONG GlyphCountLimit(ULONG kind);
// The bytes `sizes` take as one download of `kind`: summed while the sum stays within 0xFFFFFF
// and the count within the kind's limit. Answers how many glyphs fit; their sum in `total`.
ULONG GlyphDownloadSize(const DWORD* sizes, ULONG count, ULONG kind, DWORD* total);
