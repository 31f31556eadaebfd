// The machine's installed fonts: a short fixed list by default (never the Linux host's fonts, so
// every machine answers the same), which a test or qvhost may replace through the knob
// "fonts.installed". The font enumeration calls read it.
//
// Knob format: faces separated by ';', each "family|face name|full name|kind" where kind is
// "truetype", "device" or "truetype+psopentype" (a PostScript-flavoured OpenType face, which
// enumerates as TrueType with the PostScript OpenType mark). Faces of one family are grouped in
// the order their family first appears.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::gdi {

inline constexpr const char* kInstalledFontsKnob = "fonts.installed";

struct InstalledFace {
  std::u16string faceName;
  std::u16string fullName;
  bool trueType = true;     // false: a device font
  bool psOpenType = false;  // a PostScript OpenType face
  bool operator==(const InstalledFace&) const = default;
};

struct InstalledFamily {
  std::u16string name;
  std::vector<InstalledFace> faces;
  bool operator==(const InstalledFamily&) const = default;
};

// The knob's list, or the default list when the knob is unset or malformed.
std::vector<InstalledFamily> InstalledFonts();
// The list used when the knob is unset.
std::vector<InstalledFamily> DefaultInstalledFonts();
// Replaces the machine's list (an empty list means no fonts); throws std::invalid_argument for names
// the knob cannot hold. Clearing the knob restores the default.
void SetInstalledFonts(const std::vector<InstalledFamily>& families);

// Knob text to list and back; nullopt for a malformed text (a field missing, an empty name, an
// unknown kind, or a '|' or ';' inside a name).
std::optional<std::vector<InstalledFamily>> ParseInstalledFonts(std::string_view text);
std::optional<std::string> FormatInstalledFonts(const std::vector<InstalledFamily>& families);

}  // namespace qv::gdi
