// libFuzzer target: the tray texts a device's answers and the description feed: a tray's paper
// size value as auto-configuration stored it ("*Size:WIDTH,LENGTH" in micrometres, or an option
// name), shown in millimetres or inches, and a display name without its bracketed part under the
// marks of a resource string of any length.
//
// A custom size is taken only with both sides whole numbers of at most nine digits, and shows the
// whole millimetres or the inches truncated to tenths of each side; a name loses at most one
// stretch of itself, never gains.
//
// Input: byte 0: bit 0 "Units" is "Inches"; byte 1: the marks' length in UTF-16 units (0 to 3,
// the rest of the byte ignored), then the marks (UTF-16LE); the rest is the stored value (bytes)
// and, read as UTF-16LE, the name the marks cut.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ui/controls/tray_texts.h"
#include "ui/core/tests/control_test_data.h"

namespace {

std::u16string WideFrom(const std::uint8_t* bytes, std::size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes, text.size() * 2);
  return text;
}

std::u16string Decimal(long long value) {
  const std::string text = std::to_string(value);
  return {text.begin(), text.end()};
}

// What the size text must say, worked out apart from the code that writes it.
std::u16string ExpectedSizeText(bool inches, int width, int length) {
  if (!inches) return Decimal(width / 1000) + u"x" + Decimal(length / 1000) + u"mm";
  const long long w = static_cast<long long>(width) * 10 / 25400, l = static_cast<long long>(length) * 10 / 25400;
  return Decimal(w / 10) + u"." + Decimal(w % 10) + u"x" + Decimal(l / 10) + u"." + Decimal(l % 10) + u"\"";
}

// `cut` is `text` less one stretch of it (or all of it).
bool IsTextLessOneStretch(const std::u16string& text, const std::u16string& cut) {
  if (cut.size() > text.size()) return false;
  std::size_t prefix = 0;
  while (prefix < cut.size() && cut[prefix] == text[prefix]) ++prefix;
  const std::size_t tail = cut.size() - prefix;
  return text.compare(text.size() - tail, tail, cut, prefix, tail) == 0;
}

}  // namespace

int FuzzTrayText(const std::uint8_t* bytes, std::size_t size) {
  if (size < 2 || size > 4096) return 0;
  const bool inches = bytes[0] & 1;
  const std::size_t markUnits = bytes[1] & 3;
  if (size < 2 + markUnits * 2) return 0;
  const std::u16string marks = WideFrom(bytes + 2, markUnits * 2);
  const std::uint8_t* rest = bytes + 2 + markUnits * 2;
  const std::size_t restSize = size - 2 - markUnits * 2;
  const std::string value(reinterpret_cast<const char*>(rest), restSize);
  const std::u16string name = WideFrom(rest, restSize);

  Qvpf::test::CControlData data;
  data.features["Units"] = {u"Units", {{"DefaultOption", {inches ? "Inches" : "Millimeter"}}}, {}};
  data.features["PaperSize"] = {u"Paper Size", {}, {{value, name}}};
  data.values["PaperSize_Tray1"] = value;
  if (!marks.empty()) data.strings[Qvpf::kSizeBracketsText] = marks;

  int width = -1, length = -1;
  const bool custom = Qvpf::ParseCustomSize(value, width, length);
  if (custom) {
    if (width < 0 || width > 999999999 || length < 0 || length > 999999999) __builtin_trap();
    if (Qvpf::FormatCustomSize(inches, width, length) != ExpectedSizeText(inches, width, length)) __builtin_trap();
  }
  std::u16string shown;
  const bool hasText = Qvpf::GetPaperSizeText(&data, "PaperSize_Tray1", shown);
  if (value.rfind("*Size:", 0) == 0 && hasText != custom) __builtin_trap();
  if (hasText && !custom && !IsTextLessOneStretch(name, shown)) __builtin_trap();
  if (!IsTextLessOneStretch(name, Qvpf::StripBracketedPart(&data, name, Qvpf::kSizeBracketsText))) __builtin_trap();
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return FuzzTrayText(data, size); }
#endif
