/*
 * Splits the key=value text of a record into pairs once, at construction, and answers lookups from
 * them. The other lookups go through Find and interpret the raw value as quoted text, a number
 * list or a colour. A value that does not parse comes back as nullopt, not as an exception.
 */
#include "platform/device/record_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qv::device {

RecordFields::RecordFields(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t equals = text.find('=', at);
    if (equals == std::string_view::npos) break;
    size_t end = equals + 1;
    if (end < text.size() && text[end] == '"') {
      // Blanks and '=' inside quotes belong to the value, so the scan steps over each escaped
      // character to find the real closing quote. The clamp below brings `end` back when the quote
      // is missing.
      for (++end; end < text.size() && text[end] != '"'; ++end)
        if (text[end] == '\\') ++end;
      end = std::min(end + 1, text.size());
    } else {
      end = std::min(text.find(' ', end), text.size());
    }
    pairs_.emplace_back(text.substr(at, equals - at), text.substr(equals + 1, end - equals - 1));
    at = end + 1;
  }
}

std::optional<std::string_view> RecordFields::Find(std::string_view key) const {
  // The first pair wins when a key repeats.
  for (const auto& [k, v] : pairs_)
    if (k == key) return v;
  return std::nullopt;
}

std::optional<std::string> RecordFields::Unquoted(std::string_view key) const {
  const auto quoted = Find(key);
  if (!quoted || quoted->size() < 2 || quoted->front() != '"' || quoted->back() != '"') return std::nullopt;
  const std::string_view inner = quoted->substr(1, quoted->size() - 2);
  std::string out;
  for (size_t i = 0; i < inner.size(); ++i) {
    // The byte form needs both digits present: \x1B becomes one byte, while \" falls to the branch
    // below and loses its backslash.
    if (inner[i] == '\\' && i + 3 < inner.size() && inner[i + 1] == 'x') {
      unsigned value = 0;
      std::from_chars(inner.data() + i + 2, inner.data() + i + 4, value, 16);
      out += static_cast<char>(value);
      i += 3;
    } else {
      if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
      out += inner[i];
    }
  }
  return out;
}

std::optional<double> RecordFields::Number(std::string_view text) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars accepts "nan" and "inf" and stops quietly at trailing characters, so both are
  // refused here.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::vector<double>> RecordFields::Numbers(std::string_view key) const {
  std::vector<double> out;
  // A missing key gives an empty list, not nullopt; one bad entry discards the whole list.
  const std::string_view list = Find(key).value_or("");
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = std::min(list.find(',', at), list.size());
    const auto v = Number(list.substr(at, end - at));
    if (!v) return std::nullopt;
    out.push_back(*v);
    at = end + 1;
  }
  return out;
}

std::optional<std::array<uint8_t, 3>> RecordFields::ColourBytes(int space) const {
  const auto text = Find("colour");
  if (!text) return std::nullopt;
  const size_t count = space == 3 ? 1 : 3;
  std::array<uint8_t, 3> bytes{};
  // Hex is tried first: "FF" is a byte, while "1" is too short and is read as a float, giving 255.
  if (text->size() == count * 2 && text->find_first_not_of("0123456789ABCDEF") == std::string_view::npos) {
    for (size_t i = 0; i < count; ++i) std::from_chars(text->data() + 2 * i, text->data() + 2 * i + 2, bytes[i], 16);
    return bytes;
  }
  const auto floats = Numbers("colour");
  if (!floats || floats->size() != count) return std::nullopt;
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<uint8_t>(std::clamp(std::lround((*floats)[i] * 255), 0L, 255L));
  return bytes;
}

}  // namespace qv::device
