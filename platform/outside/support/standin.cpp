#include "platform/outside/support/standin.h"

#include <dlfcn.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace qvout {
namespace {

const QvStandInHost* g_host = nullptr;

// Reads a text service into a string: asks once with a small buffer, again with the size needed.
template <class Ask>
std::optional<std::string> AskText(Ask ask) {
  // A service writes only when the length is below the size, so this buffer takes up to 255 bytes.
  // A text of 256 is asked for again with 257, leaving room for the NUL.
  std::string text(256, '\0');
  int32_t length = ask(text.data(), static_cast<int32_t>(text.size()));
  if (length < 0) return std::nullopt;
  if (length >= static_cast<int32_t>(text.size())) {
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    // The text may have changed between the two calls; another length means the buffer cannot be
    // relied on, so it counts as no text.
    if (ask(text.data(), static_cast<int32_t>(text.size())) != length) return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The carriage return is cut at the end only, which lets CRLF files parse. The result is a view
// into the caller's text and owns nothing.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

void SetHost(const QvStandInHost* host) {
  // A loader with a smaller table than this stand-in knows is not served.
  g_host = host && host->size >= sizeof(QvStandInHost) ? host : nullptr;
}

const QvStandInHost* Host() { return g_host; }

// With no table the entry answers `failure` and nothing is recorded. A knob that asks for failure
// replaces that answer with its own; a knob that does not parse keeps it and notes the problem,
// which then stands before the arguments in the record.
Call::Call(const Library& library, const char* entry, std::int64_t failure)
    : library_(library), entry_(entry), result_(failure) {
  if (!g_host) {
    failed_ = true;
    return;
  }
  std::int64_t answer = 0;
  int asked = g_host->failure(library.key, entry, &answer);
  if (asked == 1) {
    failed_ = true;
    result_ = answer;
  } else if (asked < 0) {
    failed_ = true;
    Note("problem", std::string("knob standin.") + library.key + ".fail does not parse");
  }
}

Call& Call::Note(std::string_view name, std::string_view text) {
  if (!arguments_.empty()) arguments_ += ' ';
  arguments_.append(name).append("=").append(text);
  return *this;
}

Call& Call::Arg(std::string_view name, std::int64_t value) { return Note(name, std::to_string(value)); }

Call& Call::Arg(std::string_view name, const char* text) {
  // The quotes tell an empty text, recorded as "", from a null pointer.
  return Note(name, text ? "\"" + std::string(text) + "\"" : std::string("null"));
}

Call& Call::Arg(std::string_view name, const char16_t* text) {
  return Note(name, text ? "\"" + Utf16ToUtf8(text) + "\"" : std::string("null"));
}

Call& Call::Arg(std::string_view name, const void* pointer) { return Note(name, pointer ? "set" : "null"); }

void Call::Finish(std::int64_t result) {
  if (g_host) g_host->record(library_.file, entry_, arguments_.c_str(), result);
}

std::string Utf16ToUtf8(const char16_t* text) {
  std::string out;
  for (const char16_t* p = text; p && *p; ++p) {
    char32_t c = *p;
    // Reading p[1] is within bounds, as the text's closing NUL is there at the latest. The pair
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c < 0xE000) {
      // Half a surrogate pair has no UTF-8 form and becomes the replacement character.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits tell how many bytes follow: 0xE2 >> 4 is 14, so two. A
    // continuation byte in this place, or 0xF8 and above, gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (next & 0x3F);
    }
    // Only one byte is skipped, so valid text after a broken sequence survives. A text cut off
    // after E2 82 yields two replacement characters.
    if (!ok) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// Without a table this looks the same as an unset knob, so callers take their defaults.
std::optional<std::string> KnobText(const std::string& name) {
  if (!g_host) return std::nullopt;
  return AskText([&](char* buffer, int32_t size) { return g_host->knob(name.c_str(), buffer, size); });
}

std::optional<std::string> HostPathOf(const void* windowsPath, bool wide) {
  if (!g_host || !windowsPath) return std::nullopt;
  return AskText([&](char* buffer, int32_t size) { return g_host->host_path(windowsPath, wide ? 1 : 0, buffer, size); });
}

std::optional<std::string> SystemText(const char* what) {
  if (!g_host) return std::nullopt;
  return AskText([&](char* buffer, int32_t size) { return g_host->system_text(what, buffer, size); });
}

std::optional<std::string> ToAnsi(const char16_t* text) {
  if (!g_host || !text) return std::nullopt;
  return AskText([&](char* buffer, int32_t size) {
    return g_host->to_ansi(reinterpret_cast<const uint16_t*>(text), buffer, size);
  });
}

std::string OwnFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&OwnFolder), &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The pointer leads into the map and lasts only as long as the entry does. A line "KEY=" gives an
// empty string, not null.
const std::string* Profile::Find(const std::string& section, const std::string& key) const {
  auto s = sections.find(section);
  if (s == sections.end()) return nullptr;
  auto k = s->second.find(key);
  return k == s->second.end() ? nullptr : &k->second;
}

// Stops at the first bad line and answers no partial profile. Blank and comment lines count too,
// so the number in `problem` matches an editor's.
std::optional<Profile> ParseProfile(std::string_view text, std::string& problem) {
  Profile profile;
  std::string section;
  bool inSection = false;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) {
        problem = "line " + std::to_string(lineNumber) + ": expected [SECTION]";
        return std::nullopt;
      }
      section = std::string(Trim(line.substr(1, line.size() - 2)));
      // Enters the section even if no key follows. A section named twice is merged.
      profile.sections[section];
      inSection = true;
      continue;
    }
    std::size_t eq = line.find('=');
    if (!inSection || eq == std::string_view::npos || Trim(line.substr(0, eq)).empty()) {
      problem = "line " + std::to_string(lineNumber) + ": expected KEY=VALUE inside a [SECTION]";
      return std::nullopt;
    }
    // Split at the first '=', so a value may hold more of them. A ';' inside a value stays:
    // "Finisher=0;code=8" stores "0;code=8". A repeated key keeps its last value.
    profile.sections[section][std::string(Trim(line.substr(0, eq)))] = std::string(Trim(line.substr(eq + 1)));
  }
  return profile;
}

std::optional<std::string> LoadProfileText(const std::string& knob, const std::string& fallback, std::string& name,
                                           std::string& problem) {
  std::string file;
  // A knob that is set decides alone: if its file is missing, the fallback is not tried. `name` is
  // filled before anything can fail, so each message can use it.
  if (auto value = KnobText(knob)) {
    name = "knob " + knob + " (" + *value + ")";
    std::u16string wide = Utf8ToUtf16(*value);
    auto host = HostPathOf(wide.c_str(), true);
    if (!host) {
      problem = name + ": no such file";
      return std::nullopt;
    }
    file = *host;
  } else {
    file = OwnFolder() + fallback;
    name = fallback;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problem = name + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<Profile> LoadProfile(const std::string& knob, const std::string& fallback, std::string& name,
                                   std::string& problem) {
  auto text = LoadProfileText(knob, fallback, name, problem);
  if (!text) return std::nullopt;
  std::string why;
  auto profile = ParseProfile(*text, why);
  if (!profile) problem = name + ": " + why;
  return profile;
}

std::optional<std::int64_t> ParseInteger(std::string_view text) {
  text = Trim(text);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, which rejects "12x". A leading '+' and numbers beyond 64 bits
  // are rejected as well.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace qvout
