// Which font file draws a Windows face. Text is drawn with FreeType from the files Debian's
// fonts-liberation2 and fonts-dejavu-core install, never through the host's font configuration:
// - the face name first goes through the FontSubstitutes of HKLM (written with Windows' own
//   entries when the key is missing: "Helvetica" to "Arial", "Times" to "Times New Roman",
//   "Courier" to "Courier New", "MS Shell Dlg" to "Microsoft Sans Serif");
// - "Arial", "Times New Roman" and "Courier New" are Liberation Sans, Serif and Mono;
// - every other face (the installed-font knob's included) is the nearest DejaVu face: Mono for
//   fixed-pitch or typewriter names, Serif for roman names, else Sans;
// - the style file (bold, italic or both) is taken when it exists; a missing one is made from the
//   regular file by emboldening or shearing.
// The folder of the font files is the knob "fonts.folder" (default /usr/share/fonts/truetype),
// with the files under liberation2/ and dejavu/.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/gdi/gdi_objects.h"

namespace qv::gdi {

inline constexpr const char* kFontFolderKnob = "fonts.folder";
inline constexpr const char16_t* kFontSubstitutesKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";

struct FaceChoice {
  std::u16string requested;    // the face asked for
  std::u16string substitute;   // after FontSubstitutes (the requested face when none applies)
  std::string family;          // "Liberation Sans", "DejaVu Serif" ...
  std::string style;           // "Regular", "Bold", "Italic", "Bold Italic"
  std::string file;            // the file to open
  bool emboldened = false;     // the style file is missing: bold is made
  bool sheared = false;        // italic is made
};

// Writes Windows' FontSubstitutes into HKLM when the key is missing.
void EnsureFontSubstitutes();
// The face of a LOGFONTW (its face name, weight, italics and pitch).
FaceChoice ChooseFace(const LOGFONTW& font);
// The folder the font files are read from (the knob, or the default).
std::string FontFolder();
// The most face names whose substitute is kept between strings, and how many are kept now.
inline constexpr std::size_t kMostKeptSubstitutes = 256;
std::size_t KeptSubstitutes();
// The faces `qvhost gdi fonts` lists: the mapped names and every substitute.
std::vector<std::u16string> KnownFaceNames();

}  // namespace qv::gdi
