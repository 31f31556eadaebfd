// A driver's own font as a printer DC knows it (printer_fonts.h says how it is found).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/ddi.h"

namespace qv::gdi {

struct DeviceFace {
  ULONG index = 0;        // iFace
  std::vector<BYTE> ifi;  // the driver's IFIMETRICS with its names
  std::u16string face, family;
  bool glyphsAsked = false;  // the glyph set was asked for (an empty map then: none)
  std::unordered_map<char16_t, HGLYPH> glyphs;
  HGLYPH fallback = 0;
  // One iUniq per size and direction realised.
  std::map<std::array<std::int64_t, 5>, ULONG> realisations;

  const IFIMETRICS& Metrics() const { return *reinterpret_cast<const IFIMETRICS*>(ifi.data()); }
};

// The device fonts a DC was offered, as of the device set-up they came from.
struct DeviceFaces {
  DHPDEV pdev = nullptr;
  std::vector<DeviceFace> faces;
};

}  // namespace qv::gdi
