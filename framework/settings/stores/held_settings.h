// Held settings: the values a store kept of features its description no longer has (a feature
// renamed or removed since the package was written), until the driver's upgrade drops them. They
// are stored beside the store's package, in the store's own section as REG_BINARY
// "PackageData_Held" (part of its package data, apart from the features' own text values), so that
// saving the other settings keeps them and the description put back finds them again.
//
// Form, little-endian, records one after another: name length (2 bytes), the name (UTF-8), the
// data type byte (as in the layout cache), element size (1 byte), element count (2 bytes), then
// element size x count bytes of the value as the package held it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

inline constexpr char16_t kHeldSettingsName[] = u"PackageData_Held";

struct HeldSetting {
  std::string feature;
  BYTE type = 0;
  BYTE elementSize = 0;
  WORD count = 0;
  std::vector<BYTE> value;  // elementSize x count bytes

  bool operator==(const HeldSetting&) const = default;
};

// A list longer than this, or whose stored form is larger, loses its oldest records: repeated
// renames cannot grow it forever.
inline constexpr std::size_t kMaxHeldSettings = 64;
inline constexpr std::size_t kMaxHeldSettingsBytes = 64 * 1024;

// Records whose name does not fit the 2-byte length are left out.
std::vector<BYTE> HeldSettingsBytes(const std::vector<HeldSetting>& settings);
// Drops from the front (the oldest) what is over the bounds above; returns the dropped names.
std::vector<std::string> BoundHeldSettings(std::vector<HeldSetting>& settings);
// False (and `settings` empty) for bytes that are not whole records of that form.
bool ParseHeldSettings(std::span<const BYTE> bytes, std::vector<HeldSetting>& settings);

}  // namespace Qvpf
