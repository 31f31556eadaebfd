/*
 * Turns the INI text of a pretend device into an AdcPretendDevice and back. ParseAdcDevice walks
 * the lines, keeps the current section and hands each KEY=VALUE to SetAdcDeviceLine, which does
 * all checking of values; it can also be called alone to change one answer. Limits are enforced
 * here so that the code answering from the device can copy and cast without checking ranges again.
 * Errors travel up as text: the setter names section and key, the parser puts the line number in
 * front.
 */
#include "platform/outside/qvadc/qvadc_device.h"

#include <charconv>
#include <vector>

namespace qv::outside {
namespace {

// Limits count bytes, not characters.
constexpr std::size_t kAddressBytes = 256;
constexpr std::size_t kCommunityBytes = 32;
constexpr std::size_t kMediaNameBytes = 64;
// Serves as the highest count and as the first index refused, so that the highest index + 1 still
// fits 16 bits.
constexpr std::uint32_t kMaxTrayCount = 0xFFFF;

// Lines are split at '\n' alone, so dropping '\r' is what makes CRLF files work. The result points
// into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::optional<std::int64_t> Number(std::string_view text) {
  text = Trim(text);
  std::int64_t value = 0;
  if (text.empty()) return std::nullopt;
  // from_chars stops at the first character that does not fit, so the end is compared too: "12x"
  // is refused and not read as 12. A minus sign is accepted, a plus sign is not.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int32_t> Code(std::string_view text) {
  auto code = Number(text);
  // Codes are non-negative 32-bit numbers; -1 is refused.
  if (!code || *code < 0 || *code > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*code);
}

// "VALUE;code=N" into the value and its code (0 without the suffix).
bool SplitCode(std::string_view text, std::string& value, std::int32_t& code) {
  code = 0;
  // The last suffix counts: "a;code=1;code=8" gives the value "a;code=1" and code 8.
  std::size_t at = text.rfind(";code=");
  if (at != std::string_view::npos) {
    // Skips the 6 characters of ";code=". A suffix without a proper number fails the line and is
    // not taken as part of the value.
    auto parsed = Code(text.substr(at + 6));
    if (!parsed) return false;
    code = *parsed;
    text = text.substr(0, at);
  }
  value = std::string(Trim(text));
  return true;
}

std::string WithCode(const std::string& value, std::int32_t code) {
  // Code 0 is left out because SplitCode reads a missing suffix as 0.
  return code == 0 ? value : value + ";code=" + std::to_string(code);
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(',', start);
    // Empty parts are kept, so "210,297,," yields four parts, the last two empty, and passes as a
    // tray without names. A media name cannot contain a comma.
    parts.emplace_back(Trim(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::uint32_t AdcPretendDevice::TrayCount() const {
  // A claimed count wins even when it is lower than the listed trays, which then cannot be read.
  // Without one, trays 0 and 3 give 4, as the map's last key is the highest index.
  if (trayCount) return *trayCount;
  return trays.empty() ? 0 : trays.rbegin()->first + 1;
}

bool SetAdcDeviceLine(AdcPretendDevice& device, const std::string& section, const std::string& key,
                      std::string_view text, std::string& problem) {
  // Returns false so that each check can fill `problem` and leave in a single statement.
  auto bad = [&](const std::string& why) {
    problem = "[" + section + "] " + key + ": " + why;
    return false;
  };
  std::string value;
  std::int32_t code = 0;
  if (section == "device") {
    if (key == "reachable") {
      if (Trim(text) != "yes" && Trim(text) != "no") return bad("expected yes or no");
      device.reachable = Trim(text) == "yes";
    } else if (key == "open" || key == "select") {
      auto parsed = Code(text);
      if (!parsed) return bad("expected a code");
      (key == "open" ? device.openCode : device.selectCode) = *parsed;
    } else if (key == "address" || key == "community") {
      if (!SplitCode(text, value, code)) return bad("expected TEXT[;code=N]");
      // Exactly 256 or 32 bytes are allowed here, to let a device send a text that leaves no room
      // for its NUL.
      if (value.size() > (key == "address" ? kAddressBytes : kCommunityBytes)) return bad("too long");
      (key == "address" ? device.address : device.community) = {value, code};
    } else {
      return bad("expected reachable, address, community, open or select");
    }
    return true;
  }
  if (section == "bool" || section == "int") {
    if (!SplitCode(text, value, code)) return bad("expected NUMBER[;code=N]");
    // Read after the code is split off, so "5;code=8" is checked as 5. What gets stored is the
    // number written out again: "007" is kept as "7".
    auto number = Number(value);
    if (section == "bool" && (!number || (*number != 0 && *number != 1))) return bad("expected 0 or 1[;code=N]");
    if (!number || *number < INT32_MIN || *number > INT32_MAX) return bad("expected a 32-bit number[;code=N]");
    (section == "bool" ? device.booleans : device.integers)[key] = {std::to_string(*number), code};
    return true;
  }
  if (section == "string") {
    if (!SplitCode(text, value, code)) return bad("expected TEXT[;code=N]");
    // One byte tighter than the address: at most 255, so these texts always leave room for a NUL.
    if (value.size() >= kAddressBytes) return bad("too long");
    device.strings[key] = {value, code};
    return true;
  }
  if (section == "trays") {
    if (key == "code") {
      auto parsed = Code(text);
      if (!parsed) return bad("expected a code");
      device.trayCountCode = *parsed;
      return true;
    }
    if (key == "count") {
      auto count = Number(text);
      if (!count || *count < 0 || *count > kMaxTrayCount) return bad("expected 0 to 65535");
      device.trayCount = static_cast<std::uint32_t>(*count);
      return true;
    }
    // "code" and "count" were handled above, so any other key has to be a tray index, from 0 to
    // 65534.
    auto index = Number(key);
    if (!index || *index < 0 || *index >= kMaxTrayCount) return bad("expected code, count or a tray index");
    if (!SplitCode(text, value, code)) return bad("expected WIDTH,LENGTH,TYPE,COLOUR[;code=N]");
    auto parts = SplitCommas(value);
    // The parts are touched only when there are exactly four; otherwise both numbers stay empty
    // and fall into the check below.
    auto width = parts.size() == 4 ? Number(parts[0]) : std::nullopt;
    auto length = parts.size() == 4 ? Number(parts[1]) : std::nullopt;
    if (!width || !length || *width < INT32_MIN || *width > INT32_MAX || *length < INT32_MIN || *length > INT32_MAX)
      return bad("expected WIDTH,LENGTH,TYPE,COLOUR[;code=N]");
    if (parts[2].size() > kMediaNameBytes || parts[3].size() > kMediaNameBytes) return bad("media name over 64 bytes");
    // Assignment, not insertion: a later line for the same tray replaces the earlier one. Trays
    // may be listed in any order.
    device.trays[static_cast<std::uint32_t>(*index)] = {static_cast<std::int32_t>(*width),
                                                        static_cast<std::int32_t>(*length), parts[2], parts[3], code};
    return true;
  }
  problem = "[" + section + "]: expected device, bool, int, string or trays";
  return false;
}

// All or nothing: the first bad line ends the parse and no half-filled device is returned.
std::optional<AdcPretendDevice> ParseAdcDevice(std::string_view text, std::string& problem) {
  AdcPretendDevice device;
  std::string section;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without '\n' ends at the end of the text; `start` then lies beyond it and the
    // loop stops.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    // Counted before blank and comment lines are skipped, so the number matches what an editor
    // shows.
    ++lineNumber;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    // A semicolon starts a comment only at the front of a line; further on it may belong to
    // ";code=".
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.size() < 3 || line.back() != ']') {
        problem = where + "expected [SECTION]";
        return std::nullopt;
      }
      section = std::string(Trim(line.substr(1, line.size() - 2)));
      // Checked at the heading itself, so the error names this line, and an unknown section
      // without keys is refused too.
      if (section != "device" && section != "bool" && section != "int" && section != "string" && section != "trays") {
        problem = where + "[" + section + "]: expected device, bool, int, string or trays";
        return std::nullopt;
      }
      continue;
    }
    // Split at the first '=', so a value may contain more of them.
    std::size_t eq = line.find('=');
    if (section.empty() || eq == std::string_view::npos || Trim(line.substr(0, eq)).empty()) {
      problem = where + "expected KEY=VALUE inside a [SECTION]";
      return std::nullopt;
    }
    std::string why;
    if (!SetAdcDeviceLine(device, section, std::string(Trim(line.substr(0, eq))), line.substr(eq + 1), why)) {
      problem = where + why;
      return std::nullopt;
    }
  }
  return device;
}

std::string FormatAdcDevice(const AdcPretendDevice& d) {
  std::string out = "[device]\n";
  out += std::string("reachable=") + (d.reachable ? "yes" : "no") + "\n";
  out += "address=" + WithCode(d.address.value, d.address.code) + "\n";
  out += "community=" + WithCode(d.community.value, d.community.code) + "\n";
  out += "open=" + std::to_string(d.openCode) + "\nselect=" + std::to_string(d.selectCode) + "\n";
  const std::pair<const char*, const std::map<std::string, AdcAnswerText>*> kinds[] = {
      {"bool", &d.booleans}, {"int", &d.integers}, {"string", &d.strings}};
  for (const auto& [name, answers] : kinds) {
    // Empty kinds get no heading. Within a kind the map sorts by name, so equal devices give equal
    // text.
    if (answers->empty()) continue;
    out += "[" + std::string(name) + "]\n";
    for (const auto& [key, answer] : *answers) out += key + "=" + WithCode(answer.value, answer.code) + "\n";
  }
  out += "[trays]\ncode=" + std::to_string(d.trayCountCode) + "\n";
  // Written only when claimed; a derived count written out would become a claimed one on reading
  // and no longer follow the trays.
  if (d.trayCount) out += "count=" + std::to_string(*d.trayCount) + "\n";
  for (const auto& [index, tray] : d.trays) {
    out += std::to_string(index) + "=" +
           WithCode(std::to_string(tray.width) + "," + std::to_string(tray.length) + "," + tray.type + "," + tray.colour,
                    tray.code) +
           "\n";
  }
  return out;
}

}  // namespace qv::outside
