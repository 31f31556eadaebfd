/*
 * Converts the header and footer record to and from its little-endian byte block and produces the
 * names, colours, dates and times that go with it. One table of text fields drives both directions
 * of the conversion, so a field's offset and size are stated once. The date goes through the
 * positional formatter, which lets one argument list serve each order of day, month and year. The
 * functions share only constant tables and keep nothing between calls.
 */
#include "ui/docevents/header_footer_record.h"

#include <algorithm>
#include <utility>

#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/locale_info.h"
#include "platform/kernel/sysinfo.h"
#include "platform/registry/registry.h"

namespace Qvpf {
namespace {

// Ties a text member to its byte offset in the block and its size in UTF-16 units, terminator
// included.
struct TextField {
  std::u16string HeaderFooterRecord::*text;
  std::size_t offset;
  std::size_t units;
};
constexpr TextField kTextFields[] = {
    {&HeaderFooterRecord::userName, HeaderFooterRecord::kUserNameOffset, HeaderFooterRecord::kUserNameUnits},
    {&HeaderFooterRecord::userId, HeaderFooterRecord::kUserIdOffset, HeaderFooterRecord::kUserIdUnits},
    {&HeaderFooterRecord::documentName, HeaderFooterRecord::kDocumentNameOffset,
     HeaderFooterRecord::kDocumentNameUnits},
    {&HeaderFooterRecord::date, HeaderFooterRecord::kDateOffset, HeaderFooterRecord::kDateUnits},
    {&HeaderFooterRecord::time, HeaderFooterRecord::kTimeOffset, HeaderFooterRecord::kTimeUnits},
};
constexpr std::size_t kPositionsOffset = 4;

struct NamedCode {
  std::string_view name;
  int code;
};
// Positions and account settings share this table, and their codes overlap: 0 is both
// "UseLoginName" and "Administrator". A code therefore means something only together with the
// setting its name was read from.
constexpr NamedCode kCodes[] = {
    {"LeftTop", 0x101},
    {"Top", 0x201},
    {"RightTop", 0x301},
    {"LeftBottom", 0x103},
    {"Bottom", 0x203},
    {"RightBottom", 0x303},
    {"UseLoginName", 0},
    {"EnterOwnerName", 1},
    {"NotUse", 2},
    {"UseLoginNameANDIPAddress", 3},
    {"OwnerNameANDIPAddressForAdministrator", 4},
    {"OwnerNameForUser", 5},
    {"OwnerNameAndIPAddressForUser", 6},
    {"OwnerNameForAllUser", 7},
    {"Administrator", 0},
    {"User", 1},
};

struct NamedColor {
  std::string_view name;
  COLORREF color;
};
// A COLORREF holds blue in the high byte and red in the low one: 0x0033FF is red 255, green 51,
// blue 0.
constexpr NamedColor kColors[] = {{"Black", 0x000000}, {"Red", 0x0033FF},  {"Orange", 0x3399FF}, {"Yellow", 0x00CCFF},
                                  {"Green", 0x658963}, {"Blue", 0xCC6633}, {"Purple", 0x93518D}};

constexpr std::size_t kMaxPieces = 19;

std::u16string Decimal(int value, std::size_t width = 0) {
  std::u16string digits;
  const bool negative = value < 0;
  // Widened before the sign is dropped, because the lowest int has no positive counterpart in int.
  long long magnitude = value;
  if (negative) magnitude = -magnitude;
  // Runs at least once, so that zero still gives a digit.
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  while (digits.size() < width) digits.insert(digits.begin(), u'0');
  // The sign comes after the padding and is not counted in the width: -5 at width 2 gives "-05".
  if (negative) digits.insert(digits.begin(), u'-');
  return digits;
}

// An empty name counts as blank, because all_of is true for an empty range.
bool IsBlank(std::u16string_view name) {
  return std::all_of(name.begin(), name.end(), [](char16_t c) { return c == u' ' || c == u'\x3000'; });
}

}  // namespace

std::array<BYTE, HeaderFooterRecord::kSize> HeaderFooterRecord::ToBytes() const {
  // The zero fill supplies the terminator and the unused rest of each text field; the loops below
  // write characters only.
  std::array<BYTE, kSize> bytes{};
  qv::StoreLE<std::uint32_t>(bytes.data(), active);
  for (std::size_t i = 0; i < kItemCount; ++i)
    qv::StoreLE<std::uint16_t>(bytes.data() + kPositionsOffset + 2 * i, static_cast<std::uint16_t>(positions[i]));
  for (const TextField& field : kTextFields) {
    const std::u16string& text = this->*field.text;
    const std::size_t units = std::min(text.size(), field.units - 1);
    for (std::size_t u = 0; u < units; ++u) qv::StoreLE<std::uint16_t>(bytes.data() + field.offset + 2 * u, text[u]);
  }
  qv::StoreLE<std::uint16_t>(bytes.data() + kPageNumberOffset, pageNumber);
  return bytes;
}

HeaderFooterRecord HeaderFooterRecord::FromBytes(std::span<const BYTE, kSize> bytes) {
  HeaderFooterRecord record;
  record.active = qv::LoadLE<std::uint32_t>(bytes.data());
  // The cast back to a signed type turns a stored 0xFFFF into -1 again, the mark for no position.
  for (std::size_t i = 0; i < kItemCount; ++i)
    record.positions[i] = static_cast<std::int16_t>(qv::LoadLE<std::uint16_t>(bytes.data() + kPositionsOffset + 2 * i));
  for (const TextField& field : kTextFields) {
    std::u16string& text = record.*field.text;
    for (std::size_t u = 0; u + 1 < field.units; ++u) {
      const char16_t c = qv::LoadLE<std::uint16_t>(bytes.data() + field.offset + 2 * u);
      if (c == 0) break;
      text.push_back(c);
    }
  }
  record.pageNumber = qv::LoadLE<std::uint16_t>(bytes.data() + kPageNumberOffset);
  return record;
}

std::optional<int> HeaderFooterCode(std::string_view name) {
  for (const NamedCode& entry : kCodes)
    if (entry.name == name) return entry.code;
  return std::nullopt;
}

bool IsHeaderFooterPosition(int code) {
  // 0x303 splits into column 3 and row 3 and passes. The middle row is refused, so a watermark's
  // 0x202 does not qualify, and -1 fails on its column.
  const int column = code >> 8;
  const int row = code & 0xFF;
  return column >= 1 && column <= 3 && (row == 1 || row == 3);
}

COLORREF HeaderFooterColor(std::string_view name) {
  for (const NamedColor& entry : kColors)
    if (entry.name == name) return entry.color;
  return 0;
}

std::u16string FormatPositional(std::size_t size, std::u16string_view format,
                                const std::vector<PositionalArgument>& arguments) {
  std::u16string out;
  bool full = false;
  auto append = [&](std::u16string_view piece) {
    if (full) return;
    // The limit counts a terminator: at size 11, "2024/01/05" with its ten units still fits. Once
    // a piece is refused, `full` also keeps out later pieces that would be short enough.
    if (size != 0 && out.size() + piece.size() >= size) {
      full = true;
      return;
    }
    out.append(piece);
  };
  std::size_t pieces = 0;
  std::size_t placeholders = 0;
  std::size_t at = 0;
  while (at < format.size() && pieces < kMaxPieces && !full) {
    if (format[at] != u'%') {
      std::size_t end = format.find(u'%', at);
      if (end == std::u16string_view::npos) end = format.size();
      append(format.substr(at, end - at));
      at = end;
      ++pieces;
      continue;
    }
    if (at + 1 < format.size() && format[at + 1] == u'%') {
      append(u"%");
      at += 2;
      ++pieces;
      continue;
    }
    std::size_t next = at + 1;
    std::size_t number = 0;
    // Only one digit is read as the argument number. In "%12d" the 1 is taken, the 2 is no type,
    // and since `at` has not moved yet the whole run comes out as literal text.
    if (next < format.size() && format[next] >= u'1' && format[next] <= u'9') number = format[next++] - u'0';
    const char16_t type = next < format.size() ? format[next] : 0;
    if (type != u'd' && type != u's' && type != u'D' && type != u'S') {
      // Not a placeholder: the "%" is literal and the text after it a piece of its own.
      append(u"%");
      ++at;
      ++pieces;
      continue;
    }
    // Numbered placeholders are counted too: in "%3s %s" the second one takes argument 2.
    if (number == 0) number = placeholders + 1;
    ++placeholders;
    ++pieces;
    at = next + 1;
    if (type == u'D' || type == u'S' || number > arguments.size()) continue;
    const PositionalArgument& argument = arguments[number - 1];
    if (type == u'd') {
      if (const int* value = std::get_if<int>(&argument)) append(Decimal(*value));
    } else if (const std::u16string* text = std::get_if<std::u16string>(&argument)) {
      append(*text);
    }
  }
  // Text is left over when the piece limit or the size limit ended the loop; after the size limit,
  // append drops it.
  if (at < format.size()) append(format.substr(at));
  return out;
}

std::u16string ToAnsiAndBack(std::u16string_view text, std::size_t limit) {
  const std::optional<std::string> ansi = qv::WideToMultiByte(CP_ACP, text);
  // The limit is in ANSI bytes, not characters: 32 two-byte characters exceed a limit of 63, and
  // the text is then dropped whole, not cut.
  if (!ansi || ansi->size() > limit) return {};
  return qv::MultiByteToWide(CP_ACP, *ansi).value_or(std::u16string());
}

std::optional<std::u16string> GetLoginUserName() {
  constexpr DWORD kUnits = 1024;
  std::u16string name(kUnits, u'\0');
  DWORD size = kUnits;
  std::optional<std::u16string> found;
  if (GetUserNameW(name.data(), &size)) {
    // The string still has its full 1024 units after the call, so it must be cut at the NUL before
    // it is compared.
    name.resize(std::char_traits<char16_t>::length(name.c_str()));
    if (name != u"SYSTEM") found = std::move(name);
  }
  if (!found) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
      return std::nullopt;
    std::array<BYTE, 1024> data{};
    DWORD bytes = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LSTATUS status = RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, data.data(), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    std::u16string value;
    // A registry string need not end in a NUL, so the byte count bounds the loop as well; an odd
    // last byte is ignored.
    for (DWORD i = 0; i + 1 < bytes; i += 2) {
      const char16_t c = qv::LoadLE<std::uint16_t>(data.data() + i);
      if (c == 0) break;
      value.push_back(c);
    }
    found = std::move(value);
  }
  if (IsBlank(*found)) found = u"UnknownUser";
  return found;
}

std::u16string FormatRecordDate(const SYSTEMTIME& time) {
  // Year first is the default when the locale cannot be read. With LOCALE_RETURN_NUMBER the answer
  // is a binary DWORD, though the buffer size is still given in WCHARs, here 2.
  DWORD order = 2;
  DWORD number = 0;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number),
                     sizeof number / sizeof(WCHAR)) != 0)
    order = number;
  // The arguments stay in the order year, month, day, and the numbers in the format pick them: for
  // order 1, 5 March 2024 gives "05/03/2024".
  const std::u16string_view format = order == 0 ? u"%2s/%3s/%1d" : order == 1 ? u"%3s/%2s/%1d" : u"%1d/%2s/%3s";
  return FormatPositional(HeaderFooterRecord::kDateUnits, format,
                          {static_cast<int>(time.wYear), Decimal(time.wMonth, 2), Decimal(time.wDay, 2)});
}

std::u16string FormatRecordTime(const SYSTEMTIME& time) {
  return Decimal(time.wHour, 2) + u":" + Decimal(time.wMinute, 2);
}

}  // namespace Qvpf
