// The font record of a device font: the font data of a type-11 device-data object. The renderer
// reads it (render/engine/device_font_info) and the pair writer builds it (ddd_writer's
// BuildFontRecord), so the layout is written down once, here. Little-endian; offsets from the start
// of the font data.
//
//   +0   u8   flags: bit 0 fixed pitch, bit 1 underlined, bit 2 struck out
//   +1   u16  style word (bit 3 italic, bits 4-7 weight / 100)
//   +3   u8   first character          +4   u8   last character
//   +5   u8   character set            +6   u8   pitch and family: family in the high nibble,
//                                                pitch in the low one (0 fixed, else variable)
//   +7   u16  weight (0: normal)
//   +9   u16  default slot, +11 u16 break slot (offsets from the first character)
//   +13  u16  average width (0: the average of the width table), +15 u16 maximum width
//   +17  u16  pitch width (every character of a font without a width table)
//   +19  u16  x resolution, +21 u16 y resolution (the font's aspect)
//   +23  s16  first metric value (ascender), +25 s16 second, +27 s16 third (in 1/1000 em)
//   +29  u16  kerning pair count, +31 u16 offset of the pairs: 6 bytes each {u16 first, u16
//             second character code in the font's code page, s16 amount}
//   +33  u16  offset of the width table (s16 per character, first to last; 0: none)
//   +35  u16  height units
//   +37  u16  width value (copied into the font's face entry)
//   +39  u16  offset of the names: face name and alternative name, each NUL-terminated ANSI text
//   +41  u32  0
//   +45  u32  offset of the names minus 6 (how the font list reaches the face name)
//   +49  u32  0
//   +53  u16  ascent (81 when 0); the descent is the height units minus the ascent
//   +55  u16  0
//   +57  u16  offset of the direct glyph table (u16 glyph per character, first to last; 0: none)
//   +59  14 bytes 0
//   +73  u16  offset of the symbol-set text: a NUL-terminated hexadecimal number (0: none)
//   +75  u16  0
//   +77  u16  offset of the mapping header (0: none): u32 at +0 (0), u32 at +6 the range table
//             {u16 count, then {u16 first, u16 last, u16 glyph}}, u32 at +10 the block table {u32
//             0, u16 count, then {u16 first, u16 last, u32 offset of a u16 glyph per character}},
//             u32 at +14 the pair table {u16 count, then {u16 character, u16 glyph} sorted by
//             character}; a table offset of 0 means none
//   +79  u16  0
//   +81  52 bytes: the metrics block, 13 u32 words (0-based) of 16.16 values: word 2 lowest
//             readable size (whole number), 3 cap height, 4 x height (its half the strike-out
//             position), 5 italic angle (above 0xFFFF: slanted), 6 subscript (high) and
//             superscript (low) y offsets, 7 their y sizes, 8 underscore size, 11 strike-out size;
//             words 0, 1, 9, 10 and 12 are 0
//   +133 3 bytes 0; the variable parts follow at 136, in any order the offsets give
#pragma once

#include <cstdint>

namespace ddd::font {

inline constexpr std::uint32_t kFlags = 0;
inline constexpr std::uint32_t kStyle = 1;
inline constexpr std::uint32_t kFirstChar = 3;
inline constexpr std::uint32_t kLastChar = 4;
inline constexpr std::uint32_t kCharSet = 5;
inline constexpr std::uint32_t kPitchAndFamily = 6;
inline constexpr std::uint32_t kWeight = 7;
inline constexpr std::uint32_t kDefaultSlot = 9;
inline constexpr std::uint32_t kBreakSlot = 11;
inline constexpr std::uint32_t kAverageWidth = 13;
inline constexpr std::uint32_t kMaximumWidth = 15;
inline constexpr std::uint32_t kPitchWidth = 17;
inline constexpr std::uint32_t kXResolution = 19;
inline constexpr std::uint32_t kYResolution = 21;
inline constexpr std::uint32_t kMetricValues = 23;  // three s16
inline constexpr std::uint32_t kKernCount = 29;
inline constexpr std::uint32_t kKernOffset = 31;
inline constexpr std::uint32_t kWidthTable = 33;
inline constexpr std::uint32_t kHeightUnits = 35;
inline constexpr std::uint32_t kWidthValue = 37;
inline constexpr std::uint32_t kNames = 39;
inline constexpr std::uint32_t kListNames = 45;
inline constexpr std::uint32_t kListNamesBias = 6;
inline constexpr std::uint32_t kAscent = 53;
inline constexpr std::uint32_t kDirectTable = 57;
inline constexpr std::uint32_t kSymbolSet = 73;
inline constexpr std::uint32_t kMappingHeader = 77;
inline constexpr std::uint32_t kMetricsBlock = 81;
inline constexpr std::uint32_t kMetricsBlockSize = 52;
inline constexpr std::uint32_t kHeaderSize = 136;
static_assert(kMetricsBlock + kMetricsBlockSize <= kHeaderSize);

inline constexpr std::uint8_t kFlagFixedPitch = 0x1;
inline constexpr std::uint8_t kFlagUnderlined = 0x2;
inline constexpr std::uint8_t kFlagStruckOut = 0x4;

// Mapping header: offsets of its tables.
inline constexpr std::uint32_t kMapRanges = 6;
inline constexpr std::uint32_t kMapBlocks = 10;
inline constexpr std::uint32_t kMapPairs = 14;
inline constexpr std::uint32_t kMapHeaderSize = 18;

}  // namespace ddd::font
