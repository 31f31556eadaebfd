/*
 * Converts registry values, type names and Win32 errors to text and back where a command line
 * needs it. FormatValue and ParseValue mirror each other by type: strings go through UTF-8,
 * numbers through little-endian bytes, and the other types through plain hex. TypeName and
 * ParseTypeName share one table, so a type added there is known to both. Data whose size does not
 * fit its type falls back to hex when shown, while text that does not fit is refused with a
 * message.
 */
#include "platform/registry/reg_text.h"

#include <charconv>
#include <cstdio>

#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/registry/registry.h"

namespace qv::registry {
namespace {

struct TypeEntry {
  DWORD type;
  const char* name;
};
// Searched in both directions; a type that is not listed is written and read by its number.
constexpr TypeEntry kTypes[] = {
    {REG_NONE, "REG_NONE"},           {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},         {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},           {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

// Only ASCII letters change, so the result does not depend on the process locale.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string Hex(const std::vector<std::uint8_t>& data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (auto b : data) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

std::u16string Units(const std::vector<std::uint8_t>& data) {
  return qv::LoadUtf16LEUnits(data.data(), data.size());
}

}  // namespace

std::string OneLineText(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and pass for
    // a control character. As unsigned it is copied through unchanged.
    auto u = static_cast<unsigned char>(c);
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (u < 0x20 || u == 0x7F) {
      char buf[8];
      // An escape byte 0x1B becomes the four characters \x1b, which with the terminator fit the
      // buffer.
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else out.push_back(c);
  }
  return out;
}

// The converted string is a temporary that lives until the call returns, long enough for the view
// on it.
std::string OneLineText(std::u16string_view text) { return OneLineText(std::string_view(Utf16ToUtf8(text))); }

namespace {

std::string OneLine(std::u16string_view text) { return OneLineText(text); }

void AppendWide(std::vector<std::uint8_t>& out, std::u16string_view text) {
  qv::AppendUtf16LE(out, text);
  out.push_back(0);
  out.push_back(0);
}

std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t max) {
  int base = 10;
  // A bare "0x" is too short to count as hex; it is then read as decimal, stops at the x and is
  // refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be used up, so "12a" fails. A number past 64 bits fails in from_chars, and
  // one past the caller's limit, such as 4294967296 for a DWORD, fails against max.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string TypeName(DWORD type) {
  for (const auto& t : kTypes)
    if (t.type == type) return t.name;
  return "REG_" + std::to_string(type);
}

std::optional<DWORD> ParseTypeName(std::string_view name) {
  std::string upper = Upper(name);
  // With the prefix added, "dword" and "reg_dword" both become REG_DWORD, and a bare "12" becomes
  // REG_12 for the number parse below.
  if (upper.rfind("REG_", 0) != 0) upper = "REG_" + upper;
  for (const auto& t : kTypes)
    if (upper == t.name) return t.type;
  // The text is in upper case by now, so a hex number arrives as "0X10", a prefix that ParseNumber
  // also takes.
  if (auto n = ParseNumber(std::string_view(upper).substr(4), 0xFFFFFFFFu)) return static_cast<DWORD>(*n);
  return std::nullopt;
}

std::string FormatValue(DWORD type, const std::vector<std::uint8_t>& data) {
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      // UTF-16 text has two bytes a unit, so an odd size cannot be read as text without losing a
      // byte.
      if (data.size() % 2) return Hex(data);
      std::u16string text = Units(data);
      // Without a terminator find gives npos and the whole text is shown; anything behind the
      // first terminator is left out.
      return OneLine(std::u16string_view(text).substr(0, text.find(u'\0')));
    }
    case REG_MULTI_SZ: {
      if (data.size() % 2) return Hex(data);
      std::u16string units = Units(data);
      std::string out;
      std::size_t start = 0;
      bool first = true;
      // For the units a, 0, b, 0, 0 the first pass takes "a" and moves start to 2, the second adds
      // "|b" and moves it to 4, and the third finds an empty string and stops. A last string
      // without a terminator ends at the end of the data.
      while (start < units.size()) {
        std::size_t end = units.find(u'\0', start);
        if (end == std::u16string::npos) end = units.size();
        if (end == start) break;  // the empty string that ends the list
        if (!first) out += '|';
        out += OneLine(std::u16string_view(units).substr(start, end - start));
        first = false;
        start = end + 1;
      }
      return out;
    }
    case REG_DWORD:
      if (data.size() == 4) {
        char buf[16];
        // The lowest byte is stored first: 01 02 00 00 shows as 0x00000201. The top byte is made
        // unsigned before its shift because 0x80 or more shifted by 24 does not fit an int.
        std::snprintf(
            buf, sizeof buf, "0x%08x",
            static_cast<unsigned>(data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<unsigned>(data[3]) << 24)));
        return buf;
      }
      return Hex(data);
    case REG_QWORD:
      if (data.size() == 8) {
        std::uint64_t v = 0;
        // Starts with the highest byte, so that each shift makes room for the next lower one.
        for (int i = 7; i >= 0; --i) v = (v << 8) | data[static_cast<std::size_t>(i)];
        char buf[24];
        std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(v));
        return buf;
      }
      return Hex(data);
    default: return Hex(data);
  }
}

std::optional<std::vector<std::uint8_t>> ParseValue(DWORD type, std::string_view text, std::string& error) {
  std::vector<std::uint8_t> out;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ: {
      std::u16string wide;
      if (!TryUtf8ToUtf16(text, wide)) {
        error = "the text is not valid UTF-8";
        return std::nullopt;
      }
      if (type != REG_MULTI_SZ) {
        // "AB" is stored as 41 00 42 00 00 00, the last two bytes being the terminator.
        AppendWide(out, wide);
        return out;
      }
      std::size_t start = 0;
      // "a|b" has size 3: the passes take "a" at 0 and "b" at 2, then start is 4 and the loop
      // ends. The "<=" gives "a|" a last pass at start 2, where the empty string after the bar is
      // found and refused. Empty text skips the loop and becomes an empty list.
      while (!wide.empty() && start <= wide.size()) {
        std::size_t end = wide.find(u'|', start);
        if (end == std::u16string::npos) end = wide.size();
        if (end == start) {
          error = "a REG_MULTI_SZ string may not be empty (an empty string ends the list): " + std::string(text);
          return std::nullopt;
        }
        AppendWide(out, std::u16string_view(wide).substr(start, end - start));
        start = end + 1;
      }
      // This second terminator is the empty string that ends the list.
      out.push_back(0);
      out.push_back(0);
      return out;
    }
    case REG_DWORD:
    case REG_QWORD: {
      auto n = ParseNumber(text, type == REG_DWORD ? 0xFFFFFFFFull : ~0ull);
      if (!n) {
        error = "not a " + std::string(type == REG_DWORD ? "32" : "64") + "-bit number: " + std::string(text);
        return std::nullopt;
      }
      // Writes the lowest byte first, the order FormatValue reads: 0x201 as a DWORD becomes 01 02
      // 00 00.
      for (int i = 0; i < (type == REG_DWORD ? 4 : 8); ++i) out.push_back(static_cast<std::uint8_t>(*n >> (8 * i)));
      return out;
    }
    default: {
      if (text.size() % 2) {
        error = "hex data needs two digits a byte";
        return std::nullopt;
      }
      for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        // A "0x" prefix is refused here, since x is not a hex digit. Empty text never gets this
        // far and gives empty data.
        if (hi < 0 || lo < 0) {
          error = "not hex data: " + std::string(text);
          return std::nullopt;
        }
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
      }
      return out;
    }
  }
}

std::string ErrorText(DWORD error) {
  const char* text = nullptr;
  switch (error) {
    case ERROR_SUCCESS: text = "success"; break;
    case ERROR_FILE_NOT_FOUND: text = "not found"; break;
    case ERROR_PATH_NOT_FOUND: text = "folder not found"; break;
    case ERROR_ACCESS_DENIED: text = "access denied"; break;
    case ERROR_INVALID_HANDLE: text = "invalid handle"; break;
    case ERROR_NOT_ENOUGH_MEMORY: text = "not enough memory"; break;
    case ERROR_WRITE_FAULT: text = "write fault"; break;
    case ERROR_INVALID_PARAMETER: text = "invalid parameter"; break;
    case ERROR_INSUFFICIENT_BUFFER: text = "buffer too small"; break;
    case ERROR_INVALID_NAME: text = "invalid name"; break;
    case ERROR_NOT_SUPPORTED: text = "not supported"; break;
    case ERROR_BAD_PATHNAME: text = "bad key path"; break;
    case ERROR_FILENAME_EXCED_RANGE: text = "file name too long"; break;
    case ERROR_MORE_DATA: text = "more data than the buffer holds"; break;
    case ERROR_NO_MORE_ITEMS: text = "no more items"; break;
    case ERROR_BADDB: text = "the machine database is damaged"; break;
    case ERROR_CANTOPEN: text = "the machine database cannot be opened"; break;
    case ERROR_CANTWRITE: text = "the machine database cannot be written"; break;
    case ERROR_REGISTRY_CORRUPT: text = "the registry is corrupt"; break;
    case ERROR_KEY_DELETED: text = "the key was deleted"; break;
    case ERROR_UNKNOWN_PRINTER_DRIVER: text = "unknown printer driver"; break;
    case ERROR_INVALID_PRINTER_NAME: text = "no such printer, or an invalid printer name"; break;
    case ERROR_PRINTER_ALREADY_EXISTS: text = "the printer already exists"; break;
    case ERROR_PRINT_CANCELLED: text = "the user cancelled the print job"; break;
    // An unlisted code still shows its number, as in "error (1234)".
    default: text = "error"; break;
  }
  return std::string(text) + " (" + std::to_string(error) + ")";
}

}  // namespace qv::registry
