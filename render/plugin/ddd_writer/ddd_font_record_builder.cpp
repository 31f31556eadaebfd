#include "render/plugin/ddd_writer/ddd_font_record_builder.h"

#include <stdexcept>

namespace ddd::font {

namespace {

void Put16(std::string& out, std::uint32_t at, std::uint32_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t at, std::uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}
void Append16(std::string& out, std::uint32_t value) {
  out.append(2, '\0');
  Put16(out, static_cast<std::uint32_t>(out.size() - 2), value);
}
void Append32(std::string& out, std::uint32_t value) {
  out.append(4, '\0');
  Put32(out, static_cast<std::uint32_t>(out.size() - 4), value);
}
std::uint32_t Here(const std::string& out) {
  if (out.size() > 0xFFFF) throw std::invalid_argument("a font record holds at most 65535 bytes");
  return static_cast<std::uint32_t>(out.size());
}

}  // namespace

std::string BuildFontRecord(const FontRecordFields& s) {
  const std::size_t characters = s.last >= s.first ? s.last - s.first + 1u : 0u;
  if (!s.widths.empty() && s.widths.size() != characters)
    throw std::invalid_argument("the width table holds one width per character from first to last");
  if (!s.directGlyphs.empty() && s.directGlyphs.size() != characters)
    throw std::invalid_argument("the direct table holds one glyph per character from first to last");

  std::string out(kHeaderSize, '\0');
  out[kFlags] = static_cast<char>((s.fixedPitch ? kFlagFixedPitch : 0) | (s.underlined ? kFlagUnderlined : 0) |
                                  (s.struckOut ? kFlagStruckOut : 0));
  Put16(out, kStyle, s.style);
  out[kFirstChar] = static_cast<char>(s.first);
  out[kLastChar] = static_cast<char>(s.last);
  out[kCharSet] = static_cast<char>(s.charSet);
  out[kPitchAndFamily] = static_cast<char>((s.family & 0xF0) | (s.fixedPitch ? 0 : 2));
  Put16(out, kWeight, s.weight);
  Put16(out, kDefaultSlot, s.defaultSlot);
  Put16(out, kBreakSlot, s.breakSlot);
  Put16(out, kAverageWidth, s.averageWidth);
  Put16(out, kMaximumWidth, s.maximumWidth);
  Put16(out, kPitchWidth, s.pitchWidth);
  Put16(out, kXResolution, s.xResolution);
  Put16(out, kYResolution, s.yResolution);
  for (std::uint32_t i = 0; i < 3; ++i)
    Put16(out, kMetricValues + 2 * i, static_cast<std::uint16_t>(s.metricValues[i]));
  Put16(out, kHeightUnits, s.heightUnits);
  Put16(out, kWidthValue, s.widthValue);
  Put16(out, kAscent, s.ascent);
  for (std::uint32_t i = 0; i < 13; ++i) Put32(out, kMetricsBlock + 4 * i, s.metrics[i]);

  const std::uint32_t names = Here(out);
  out += s.face;
  out.push_back('\0');
  out += s.alternative;
  out.push_back('\0');
  Put16(out, kNames, names);
  Put32(out, kListNames, names - kListNamesBias);

  if (!s.widths.empty()) {
    Put16(out, kWidthTable, Here(out));
    for (auto w : s.widths) Append16(out, static_cast<std::uint16_t>(w));
  }
  if (!s.kerning.empty()) {
    Put16(out, kKernCount, static_cast<std::uint32_t>(s.kerning.size()));
    Put16(out, kKernOffset, Here(out));
    for (const auto& k : s.kerning) {
      Append16(out, k.first);
      Append16(out, k.second);
      Append16(out, static_cast<std::uint16_t>(k.amount));
    }
  }
  if (!s.directGlyphs.empty()) {
    Put16(out, kDirectTable, Here(out));
    for (auto g : s.directGlyphs) Append16(out, g);
  }
  if (!s.symbolSet.empty()) {
    Put16(out, kSymbolSet, Here(out));
    out += s.symbolSet;
    out.push_back('\0');
  }
  if (!s.ranges.empty() || !s.blocks.empty() || !s.pairs.empty()) {
    const std::uint32_t header = Here(out);
    Put16(out, kMappingHeader, header);
    out.append(kMapHeaderSize, '\0');
    if (!s.ranges.empty()) {
      Put32(out, header + kMapRanges, Here(out));
      Append16(out, static_cast<std::uint32_t>(s.ranges.size()));
      for (const auto& r : s.ranges)
        for (auto v : r) Append16(out, v);
    }
    if (!s.blocks.empty()) {
      Put32(out, header + kMapBlocks, Here(out));
      Append32(out, 0);
      Append16(out, static_cast<std::uint32_t>(s.blocks.size()));
      const std::uint32_t entries = Here(out);
      out.append(8 * s.blocks.size(), '\0');
      for (std::size_t i = 0; i < s.blocks.size(); ++i) {
        const auto& b = s.blocks[i];
        if (b.last < b.first || b.glyphs.size() != b.last - b.first + 1u)
          throw std::invalid_argument("a glyph block holds one glyph per character of its range");
        const auto at = static_cast<std::uint32_t>(entries + 8 * i);
        Put16(out, at, b.first);
        Put16(out, at + 2, b.last);
        Put32(out, at + 4, Here(out));
        for (auto g : b.glyphs) Append16(out, g);
      }
    }
    if (!s.pairs.empty()) {
      Put32(out, header + kMapPairs, Here(out));
      Append16(out, static_cast<std::uint32_t>(s.pairs.size()));
      for (const auto& [c, g] : s.pairs) {
        Append16(out, c);
        Append16(out, g);
      }
    }
  }
  Here(out);
  return out;
}

}  // namespace ddd::font
