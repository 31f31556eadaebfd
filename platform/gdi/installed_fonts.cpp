#include "platform/gdi/installed_fonts.h"

#include <stdexcept>

#include "platform/base/utf.h"
#include "platform/machine/machine.h"

namespace qv::gdi {
namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

void AddFace(std::vector<InstalledFamily>& families, std::u16string family, InstalledFace face) {
  for (auto& f : families) {
    if (f.name == family) {
      f.faces.push_back(std::move(face));
      return;
    }
  }
  families.push_back(InstalledFamily{std::move(family), {std::move(face)}});
}

bool IsPlainName(const std::u16string& name) {
  return !name.empty() && name.find_first_of(u"|;") == std::u16string::npos;
}

}  // namespace

std::vector<InstalledFamily> DefaultInstalledFonts() {
  auto tt = [](const char16_t* face, const char16_t* full) { return InstalledFace{face, full, true, false}; };
  return {
      {u"Arial",
       {tt(u"Arial", u"Arial"), tt(u"Arial", u"Arial Bold"), tt(u"Arial", u"Arial Italic"),
        tt(u"Arial", u"Arial Bold Italic")}},
      {u"Courier New", {tt(u"Courier New", u"Courier New"), tt(u"Courier New", u"Courier New Bold")}},
      {u"Microsoft Sans Serif", {tt(u"Microsoft Sans Serif", u"Microsoft Sans Serif")}},
      {u"Tahoma", {tt(u"Tahoma", u"Tahoma"), tt(u"Tahoma", u"Tahoma Bold")}},
      {u"Times New Roman",
       {tt(u"Times New Roman", u"Times New Roman"), tt(u"Times New Roman", u"Times New Roman Bold")}},
      {u"Source Sans Pro", {InstalledFace{u"Source Sans Pro", u"Source Sans Pro Regular", true, true}}},
  };
}

std::optional<std::vector<InstalledFamily>> ParseInstalledFonts(std::string_view text) {
  std::vector<InstalledFamily> families;
  if (Trim(text).empty()) return families;
  for (std::string_view entry : Split(text, ';')) {
    entry = Trim(entry);
    if (entry.empty()) continue;  // a trailing ';'
    std::vector<std::string_view> fields = Split(entry, '|');
    if (fields.size() != 4) return std::nullopt;
    std::u16string family = Utf8ToUtf16(std::string(Trim(fields[0])));
    InstalledFace face{Utf8ToUtf16(std::string(Trim(fields[1]))), Utf8ToUtf16(std::string(Trim(fields[2]))), true,
                       false};
    std::string_view kind = Trim(fields[3]);
    if (kind == "device") {
      face.trueType = false;
    } else if (kind == "truetype+psopentype") {
      face.psOpenType = true;
    } else if (kind != "truetype") {
      return std::nullopt;
    }
    if (family.empty() || face.faceName.empty() || face.fullName.empty()) return std::nullopt;
    AddFace(families, std::move(family), std::move(face));
  }
  return families;
}

std::optional<std::string> FormatInstalledFonts(const std::vector<InstalledFamily>& families) {
  std::string text;
  for (const auto& family : families) {
    for (const auto& face : family.faces) {
      if (!IsPlainName(family.name) || !IsPlainName(face.faceName) || !IsPlainName(face.fullName)) return std::nullopt;
      if (!face.trueType && face.psOpenType) return std::nullopt;
      if (!text.empty()) text += ';';
      text += Utf16ToUtf8(family.name) + "|" + Utf16ToUtf8(face.faceName) + "|" + Utf16ToUtf8(face.fullName) + "|" +
              (face.trueType ? (face.psOpenType ? "truetype+psopentype" : "truetype") : "device");
    }
  }
  return text;
}

std::vector<InstalledFamily> InstalledFonts() {
  if (!Machine::IsOpen()) return DefaultInstalledFonts();
  std::optional<std::string> knob = Machine::Current().Knob(kInstalledFontsKnob);
  if (!knob) return DefaultInstalledFonts();
  try {
    if (auto parsed = ParseInstalledFonts(*knob)) return std::move(*parsed);
  } catch (const std::exception&) {
  }
  return DefaultInstalledFonts();
}

void SetInstalledFonts(const std::vector<InstalledFamily>& families) {
  std::optional<std::string> text = FormatInstalledFonts(families);
  if (!text) throw std::invalid_argument("a font name holds '|' or ';', is empty, or a device face is marked OpenType");
  Machine::Current().SetKnob(kInstalledFontsKnob, *text);
}

}  // namespace qv::gdi
