/*
 * Turns a LOGFONTW into the path of a font file and the styles that have to be made from it.
 * ChooseFace passes the face name through SubstituteFor, matches the lower-cased result to a
 * family and then looks on disk for the style file. SubstituteFor answers from a process-wide map
 * while the machine's state mark is unchanged, and otherwise reads the registry through
 * EnsureFontSubstitutes and SubstituteOf. The map and its mark are shared between threads under
 * AnswersMutex, which is not held during the registry reads.
 */
#include "platform/gdi/font_faces.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/base/utf.h"
#include "platform/machine/machine.h"
#include "platform/machine/state_mark.h"
#include "platform/registry/registry.h"

namespace qv::gdi {
namespace {

constexpr const char* kDefaultFolder = "/usr/share/fonts/truetype";

struct Substitute {
  const char16_t* from;
  const char16_t* to;
};
// The entries a Windows installation keeps.
constexpr Substitute kSubstitutes[] = {
    {u"Helvetica", u"Arial"}, {u"Times", u"Times New Roman"}, {u"Courier", u"Courier New"},
    {u"MS Shell Dlg", u"Microsoft Sans Serif"}, {u"MS Shell Dlg 2", u"Tahoma"}, {u"Tms Rmn", u"Times New Roman"},
    {u"Helv", u"Microsoft Sans Serif"}};

// Folds A to Z only, so the result does not depend on a locale; the words it is compared with are
// all ASCII.
std::u16string Lower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

bool Contains(const std::u16string& lower, std::u16string_view word) { return lower.find(word) != std::u16string::npos; }

// Makes a single lookup and does not follow chains: the result is not looked up again. A missing
// key or value, another type than REG_SZ, a value too long for the buffer and an empty name all
// give nullopt, and the caller then keeps the face itself.
std::optional<std::u16string> SubstituteOf(const std::u16string& face) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontSubstitutesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::u16string> answer;
  char16_t buffer[256];
  // One character less than the buffer is offered, 510 of 512 bytes, so the terminator written
  // below lands at index 255 at the latest. Registry strings may be stored without their NUL.
  DWORD type = 0, bytes = sizeof buffer - sizeof(char16_t);
  if (RegQueryValueExW(key, face.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &bytes) == ERROR_SUCCESS &&
      type == REG_SZ) {
    buffer[bytes / sizeof(char16_t)] = u'\0';
    std::u16string to(buffer);
    // A substitute may carry a character set after a comma.
    if (auto comma = to.find(u','); comma != std::u16string::npos) to.resize(comma);
    if (!to.empty()) answer = to;
  }
  RegCloseKey(key);
  return answer;
}

}  // namespace

// Keeps no copy of the knob, which is asked again for each ChooseFace. An empty knob counts as
// unset.
std::string FontFolder() {
  if (Machine::IsOpen())
    if (auto knob = Machine::Current().Knob(kFontFolderKnob); knob && !knob->empty()) return *knob;
  return kDefaultFolder;
}

// A key that exists is left alone even when it lacks some of the entries, so edits to it survive.
// Failures are silent: the lookup that follows then finds no substitute.
void EnsureFontSubstitutes() {
  if (!Machine::IsOpen()) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontSubstitutesKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    return;
  }
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFontSubstitutesKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  for (const Substitute& s : kSubstitutes) {
    std::u16string to(s.to);
    // The size is in bytes and includes the terminator: "Arial" takes (5 + 1) * 2 = 12.
    RegSetValueExW(key, s.from, 0, REG_SZ, reinterpret_cast<const BYTE*>(to.c_str()),
                   static_cast<DWORD>((to.size() + 1) * sizeof(char16_t)));
  }
  RegCloseKey(key);
}

namespace {

// The mutex and the map below are allocated once and never destroyed, so text drawn while static
// objects are being torn down still finds them alive.
std::mutex& AnswersMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::map<std::u16string, std::u16string>& Answers() {
  static auto* answers = new std::map<std::u16string, std::u16string>;
  return *answers;
}

// The face that draws `face` by the registry's substitutes. Every string drawn asks it, and reading
// the registry each time cost more than the string's glyphs, so answers are kept until the
// machine's database changes. An application may name any number of faces: a full set of answers
// starts again rather than growing with every new name.
std::u16string SubstituteFor(const std::u16string& face) {
  std::mutex* mutex = &AnswersMutex();
  auto* answers = &Answers();
  static std::optional<MachineStateMark> answeredAt;
  // Without a mark there is no way to tell whether an answer is stale, so the map is neither read
  // nor filled.
  const auto before = CurrentMachineStateMark();
  if (before) {
    std::lock_guard lock(*mutex);
    if (answeredAt == before)
      if (auto it = answers->find(face); it != answers->end()) return it->second;
  }
  EnsureFontSubstitutes();
  // Taken after EnsureFontSubstitutes, whose own writes may change the mark; compared with the
  // earlier mark, the first answer could be thrown away.
  const auto ensured = CurrentMachineStateMark();
  // A face without a substitute is its own answer, so misses are kept like hits.
  std::u16string answer = SubstituteOf(face).value_or(face);
  // Kept only when nothing changed while the registry was read.
  if (ensured && CurrentMachineStateMark() == ensured) {
    std::lock_guard lock(*mutex);
    // Answers from two states never mix, because the mark is replaced together with the clearing.
    // With 256 names kept, storing the next one leaves a map of one.
    if (answeredAt != ensured || answers->size() >= kMostKeptSubstitutes) answers->clear(), answeredAt = ensured;
    (*answers)[face] = answer;
  }
  return answer;
}

}  // namespace

// May count answers of an earlier machine state, since stale ones are dropped only when a new
// answer is stored.
std::size_t KeptSubstitutes() {
  std::lock_guard lock(AnswersMutex());
  return Answers().size();
}

FaceChoice ChooseFace(const LOGFONTW& font) {
  FaceChoice choice;
  const auto& face = font.lfFaceName;
  // A name that fills all 32 characters has no NUL; the search then ends at the array's end and
  // the whole array is taken.
  choice.requested.assign(face, std::find(std::begin(face), std::end(face), u'\0'));
  choice.substitute = SubstituteFor(choice.requested);
  const std::u16string name = Lower(choice.substitute);
  const bool bold = font.lfWeight >= FW_SEMIBOLD;
  const bool italic = font.lfItalic != 0;
  const BYTE pitch = font.lfPitchAndFamily;
  std::string folder, stem;
  // Regular, Bold, Italic, Bold Italic file suffixes of the family.
  const char* suffixes[4];
  // Only these exact names, after substitution, reach Liberation. "Arial Black" goes to the other
  // branch and, with no pitch or family bits set, becomes DejaVu Sans.
  if (name == u"arial" || name == u"times new roman" || name == u"courier new") {
    folder = "liberation2";
    stem = name == u"arial" ? "LiberationSans" : name == u"courier new" ? "LiberationMono" : "LiberationSerif";
    choice.family = name == u"arial" ? "Liberation Sans" : name == u"courier new" ? "Liberation Mono" : "Liberation Serif";
    const char* liberation[4] = {"-Regular", "-Bold", "-Italic", "-BoldItalic"};
    std::copy(std::begin(liberation), std::end(liberation), suffixes);
  } else {
    folder = "dejavu";
    const bool mono = (pitch & 0x03) == 1 || (pitch & 0xF0) == 0x30 || Contains(name, u"mono") ||
                      Contains(name, u"courier") || Contains(name, u"console") || Contains(name, u"fixed") ||
                      Contains(name, u"typewriter") || Contains(name, u"terminal");
    // Mono is decided first and wins over serif. "sans" cancels "serif", so "Microsoft Sans Serif"
    // stays sans while "MS Serif" becomes DejaVu Serif.
    const bool serif = !mono && ((pitch & 0xF0) == 0x10 || Contains(name, u"times") || Contains(name, u"roman") ||
                                 (Contains(name, u"serif") && !Contains(name, u"sans")) || Contains(name, u"georgia") ||
                                 Contains(name, u"garamond") || Contains(name, u"book") || Contains(name, u"mincho") ||
                                 Contains(name, u"century"));
    stem = mono ? "DejaVuSansMono" : serif ? "DejaVuSerif" : "DejaVuSans";
    choice.family = mono ? "DejaVu Sans Mono" : serif ? "DejaVu Serif" : "DejaVu Sans";
    // DejaVu names the slanted files Oblique in Sans and Sans Mono but Italic in Serif, and its
    // regular files carry no suffix.
    const char* sans[4] = {"", "-Bold", "-Oblique", "-BoldOblique"};
    const char* roman[4] = {"", "-Bold", "-Italic", "-BoldItalic"};
    std::copy(serif ? std::begin(roman) : std::begin(sans), serif ? std::end(roman) : std::end(sans), suffixes);
  }
  const std::string base = FontFolder() + "/" + folder + "/" + stem;
  auto file = [&](int index) { return base + suffixes[index] + ".ttf"; };
  // Bold adds 1 and italic 2, which is the order of both suffixes and styles: bold italic is 3.
  const int wanted = (bold ? 1 : 0) + (italic ? 2 : 0);
  static const char* styles[4] = {"Regular", "Bold", "Italic", "Bold Italic"};
  choice.style = styles[wanted];
  std::error_code ec;
  // The error code overload does not throw; a file that cannot be examined counts as missing.
  if (std::filesystem::exists(file(wanted), ec)) {
    choice.file = file(wanted);
  } else {
    // Made from the regular file (or the bold one for bold italic, when it exists).
    int from = wanted == 3 && std::filesystem::exists(file(1), ec) ? 1 : 0;
    choice.file = file(from);
    // Bold italic made from the bold file is only sheared; made from the regular file it is
    // emboldened and sheared. The regular file is not checked, so the path may name a file that
    // does not exist.
    choice.emboldened = bold && from == 0;
    choice.sheared = italic;
  }
  return choice;
}

// Reads the built-in table and not the registry, so edited substitutes do not show here.
std::vector<std::u16string> KnownFaceNames() {
  std::vector<std::u16string> names = {u"Arial", u"Times New Roman", u"Courier New"};
  for (const Substitute& s : kSubstitutes) names.push_back(s.from);
  return names;
}

}  // namespace qv::gdi
