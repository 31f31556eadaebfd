// The pair writer's builder of a device font's record (laid out in render/plugin/devicedata/ddd_font_record.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render/plugin/devicedata/ddd_font_record.h"

namespace ddd::font {

// What a font record holds, for the writer.
struct FontRecordFields {
  std::string face, alternative;
  bool fixedPitch = false, underlined = false, struckOut = false;
  std::uint16_t style = 0;
  std::uint8_t first = 32, last = 126, charSet = 0, family = 0;
  std::uint16_t weight = 400, defaultSlot = 0, breakSlot = 0;
  std::uint16_t averageWidth = 0, maximumWidth = 0, pitchWidth = 0;
  std::uint16_t xResolution = 600, yResolution = 600;
  std::array<std::int16_t, 3> metricValues{};
  std::uint16_t heightUnits = 1000, widthValue = 0, ascent = 0;
  std::vector<std::int16_t> widths;  // first to last; empty: no table
  struct Kern {
    std::uint16_t first, second;
    std::int16_t amount;
  };
  std::vector<Kern> kerning;
  std::vector<std::uint16_t> directGlyphs;  // first to last; empty: no table
  std::string symbolSet;                    // empty: no text
  std::array<std::uint32_t, 13> metrics{};
  // Mapping tables; all empty: no header.
  std::vector<std::array<std::uint16_t, 3>> ranges;
  struct Block {
    std::uint16_t first, last;
    std::vector<std::uint16_t> glyphs;
  };
  std::vector<Block> blocks;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;  // sorted by character
};

// The record's bytes. Throws std::invalid_argument for a record over 65535 bytes or a table whose
// length does not match the character range.
std::string BuildFontRecord(const FontRecordFields& fields);

}  // namespace ddd::font
