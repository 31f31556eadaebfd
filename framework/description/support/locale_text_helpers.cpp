#include "framework/description/support/locale_text_helpers.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/support/number_parse.h"
#include "framework/description/support/printer_identity.h"
#include "framework/description/support/size_text_format.h"
#include "framework/description/support/text_convert.h"
#include "platform/base/format_message.h"
#include "platform/base/memory.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/locale_info.h"
#include "platform/kernel/sysinfo.h"
#include "platform/registry/registry.h"

namespace Qvpf {
namespace {

bool ReadUserCountry(unsigned* country) {
  WCHAR text[16] = {};
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16);
  if (length <= 1) return false;
  const std::string digits = WideToUtf8(std::u16string_view(text, static_cast<std::size_t>(length - 1)));
  return ParseUnsignedDecimalA(digits.c_str(), country);
}

constexpr std::array<WORD, 256> MakeCrcTable() {
  std::array<WORD, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned value = i << 8;
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x8000) ? ((value << 1) ^ 0x1021) : (value << 1);
    table[i] = static_cast<WORD>(value);
  }
  return table;
}
constexpr std::array<WORD, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x1021 && kCrcTable[2] == 0x2042);

BYTE ReverseBits(BYTE value) {
  BYTE out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (value & (1u << bit)) out = static_cast<BYTE>(out | (0x80u >> bit));
  }
  return out;
}

std::u16string LoadDescriptionString(CDeviceDescription_PlugIn* description, CResourceHandler& resources, UINT id) {
  std::u16string text;
  if (!resources.LoadString(description, id, text)) text.clear();
  return text;
}

// FormatMessageW over a pattern with text inserts; empty when the pattern is empty or fails.
std::u16string FormatWithInserts(const std::u16string& pattern, const std::vector<std::u16string>& inserts) {
  if (pattern.empty()) return {};
  std::vector<DWORD_PTR> values;
  for (const std::u16string& insert : inserts) values.push_back(reinterpret_cast<DWORD_PTR>(insert.c_str()));
  LPWSTR buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                     pattern.c_str(), 0, 0, reinterpret_cast<LPWSTR>(&buffer), 0, values);
  std::u16string out = (length > 0 && buffer) ? std::u16string(buffer, length) : std::u16string();
  if (buffer) LocalFree(buffer);
  return out;
}

std::u16string DecimalText(long value) { return qv::Utf8ToUtf16(std::to_string(value)); }

std::u16string FormatTenths(long tenths, const std::u16string& decimalPattern, const std::u16string& separator) {
  if (tenths % 10 == 0) return DecimalText(tenths / 10);
  std::u16string pattern = decimalPattern;
  const std::size_t dot = pattern.find(u'.');
  if (dot != std::u16string::npos) pattern.replace(dot, 1, separator);
  return FormatWithInserts(pattern, {DecimalText(tenths / 10), DecimalText(tenths % 10)});
}

long InchTenths(long micrometres) {
  const long tenthsOfMillimetre = micrometres / 100;
  const long magnitude = tenthsOfMillimetre < 0 ? -tenthsOfMillimetre : tenthsOfMillimetre;
  long hundredths = (magnitude * 1000 / 254 + 5) / 10;
  if (micrometres < 0) hundredths = -hundredths;
  return hundredths / 10;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool IsInchMeasurement() {
  WCHAR text[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, text, 8) <= 0) return true;
  return std::u16string_view(text) != u"0";
}

bool IsLetterPaperCountry() {
  unsigned c = 0;
  if (!ReadUserCountry(&c)) return false;
  return (c >= 1 && c <= 2) || (c >= 50 && c <= 54) || (c >= 56 && c <= 59) || (c >= 500 && c <= 592) ||
         (c >= 594 && c <= 599);
}

bool IsCountryRussiaGreeceBulgaria() {
  unsigned c = 0;
  if (!ReadUserCountry(&c)) return false;
  return c == 7 || c == 30 || c == 359;
}

WORD FormNameChecksum(const BYTE* bytes, std::size_t length) {
  WORD reg = 0;
  if (!bytes) return reg;
  for (std::size_t i = 0; i < length; ++i) {
    reg = static_cast<WORD>(static_cast<WORD>(reg << 8) ^ kCrcTable[reg >> 8] ^ ReverseBits(bytes[i]));
  }
  return reg;
}

WORD GetAcceleratorCode(WCHAR character) {
  if (character >= u'0' && character <= u'9') return static_cast<WORD>(0x30 + (character - u'0'));
  WCHAR upper = character;
  if (character >= u'a' && character <= u'z') upper = static_cast<WCHAR>(character - u'a' + u'A');
  if (upper < u'A' || upper > u'Z' || upper == u'D' || upper == u'H') return 0;
  return static_cast<WORD>(0x41 + (upper - u'A'));
}

bool ContainsAcceleratorCode(const std::string& text, WORD keyCode) {
  for (char ch : text) {
    if (GetAcceleratorCode(static_cast<WCHAR>(static_cast<unsigned char>(ch))) == keyCode) return true;
  }
  return false;
}

bool LacksPaperFromTray(const std::string& text) { return text.find("PaperFromTray") == std::string::npos; }

bool IsBlankCharacter(char16_t ch) { return ch == u' ' || ch == u'\u3000'; }

bool IsBlankText(const std::u16string& text) { return std::all_of(text.begin(), text.end(), IsBlankCharacter); }

bool TruncateToByteLength(std::u16string& text, UINT codePage, std::size_t byteLimit) {
  bool dropped = false;
  // Every character makes at least one byte: keep at most the limit in characters first, so that a
  // long text is not converted once per dropped character.
  std::size_t keep = 0;
  for (std::size_t characters = 0; keep < text.size() && characters < byteLimit; ++characters)
    keep += keep + 1 < text.size() && IsHighSurrogate(text[keep]) && IsLowSurrogate(text[keep + 1]) ? 2 : 1;
  if (keep < text.size()) {
    text.resize(keep);
    dropped = true;
  }
  while (!text.empty()) {
    const int bytes =
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0 || static_cast<std::size_t>(bytes) <= byteLimit) break;
    std::size_t drop = 1;
    if (text.size() >= 2 && IsLowSurrogate(text.back()) && IsHighSurrogate(text[text.size() - 2])) drop = 2;
    text.resize(text.size() - drop);
    dropped = true;
  }
  return dropped;
}

std::u16string SelectTextVariant(const std::string& key, const std::u16string& text) {
  const std::size_t first = text.find(u'\r');
  if (first == std::u16string::npos) return text;
  std::u16string emptyKeyVariant;
  bool emptyKeySeen = false;
  std::size_t at = first + 1;  // start of a key
  while (at <= text.size()) {
    const std::size_t keyEnd = text.find(u'\r', at);
    if (keyEnd == std::u16string::npos) break;  // a key without its variant ends the scan
    const std::size_t variantEnd = text.find(u'\r', keyEnd + 1);
    const std::size_t variantLength = (variantEnd == std::u16string::npos ? text.size() : variantEnd) - (keyEnd + 1);
    const std::u16string variant = text.substr(keyEnd + 1, variantLength);
    const std::u16string_view pairKey(text.data() + at, keyEnd - at);
    if (WideToUtf8(pairKey) == key) return variant;
    if (pairKey.empty() && !emptyKeySeen) {
      emptyKeySeen = true;
      emptyKeyVariant = variant;
    }
    if (variantEnd == std::u16string::npos) break;
    at = variantEnd + 1;
  }
  if (!emptyKeyVariant.empty()) return emptyKeyVariant;
  return text.substr(0, first);
}

std::u16string FormatSizeText(CDeviceDescription_PlugIn* description, const std::u16string& formName, long width,
                              long length, const std::u16string& decimalSeparator) {
  return CSizeTextFormat(description, decimalSeparator).Format(formName, width, length);
}

CSizeTextFormat::CSizeTextFormat(CDeviceDescription_PlugIn* description, std::u16string decimalSeparator)
    : decimalSeparator_(std::move(decimalSeparator)) {
  if (!description) return;
  CResourceHandler resources(description->GetFolder());
  inches_ = IsInchMeasurement();
  pattern_ = LoadDescriptionString(description, resources, inches_ ? 50127 : 50126);
  decimalPattern_ = LoadDescriptionString(description, resources, 50128);
}

std::u16string CSizeTextFormat::Format(const std::u16string& formName, long width, long length) const {
  if (pattern_.empty()) return {};
  auto tenths = [this](long micrometres) { return inches_ ? InchTenths(micrometres) : (micrometres / 1000) * 10; };
  return FormatWithInserts(pattern_, {formName, FormatTenths(tenths(width), decimalPattern_, decimalSeparator_),
                                      FormatTenths(tenths(length), decimalPattern_, decimalSeparator_)});
}

bool GetUserTempFolder(std::u16string& folder) {
  for (const char16_t* candidate : {u"%TMP%\\", u"%TEMP%\\", u"%windir%\\"}) {
    WCHAR expanded[260] = {};
    if (!ExpandEnvironmentStringsForUserW(nullptr, candidate, expanded, 260)) continue;
    if (std::u16string_view(expanded) == candidate) continue;
    folder = expanded;
    return true;
  }
  return false;
}

bool GetComputerNameOrUnknown(std::u16string& name) {
  WCHAR buffer[16] = {};
  DWORD size = 16;
  if (GetComputerNameW(buffer, &size) && size < 16) {
    name.assign(buffer, size);
  } else {
    name = u"UnknownHost";
  }
  return true;
}

bool GetWinlogonDefaultUserName(std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\", 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return false;
  }
  bool read = false;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size >= 1 &&
      size <= 256) {
    std::vector<WCHAR> buffer(size / 2 + 1, 0);
    DWORD got = size;
    if (RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      const std::size_t units = std::min<std::size_t>(got / 2, buffer.size() - 1);
      name = std::u16string(buffer.data(), units).c_str();
      read = true;
    }
  }
  RegCloseKey(key);
  return read;
}

bool GetUserNameOrUnknown(std::u16string& name) {
  std::u16string user;
  const bool known = GetCurrentUserName(&user);
  auto isSystem = [](const std::u16string& text) {
    static constexpr char16_t kSystem[] = u"SYSTEM";
    if (text.size() != 6) return false;
    for (std::size_t i = 0; i < 6; ++i) {
      char16_t ch = text[i];
      if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
      if (ch != kSystem[i]) return false;
    }
    return true;
  };
  if (!known || isSystem(user)) {
    std::u16string fallback;
    user = GetWinlogonDefaultUserName(fallback) ? fallback : u"UnknownUser";
  }
  name = IsBlankText(user) ? u"UnknownUser" : user;
  return true;
}

}  // namespace Qvpf
