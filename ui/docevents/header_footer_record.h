// HeaderFooterRecord: the 768-byte header and footer record that the settings plug-in and the
// renderer exchange (job data block 0x2004, escapes 0x5006 and 0x5007), and the text helpers that
// fill it.
//
//   offset size  field
//        0    4  active (1 when an item is to be printed)
//        4   12  six positions, signed 16-bit, in item order (-1 none)
//       16  128  user name, 64 UTF-16 units        144   64  user ID, 32 units
//      208  522  document name, 261 units          730    2  page number
//      732   22  date, 11 units                    754   14  time, 7 units
//
// - Texts are NUL-terminated: writing cuts a text to its field less one unit; reading stops at the
//   first NUL or one unit before the field's end, so a record without terminators reads bounded.
// - FormatPositional is the record's own formatter: formats come from the resource library and never
//   reach a printf-style call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

struct HeaderFooterRecord {
  enum Item : std::size_t { kUserName, kUserId, kDocumentName, kPageNumber, kDate, kTime, kItemCount };
  static constexpr std::size_t kSize = 768;
  static constexpr std::size_t kUserNameOffset = 16, kUserNameUnits = 64;
  static constexpr std::size_t kUserIdOffset = 144, kUserIdUnits = 32;
  static constexpr std::size_t kDocumentNameOffset = 208, kDocumentNameUnits = 261;
  static constexpr std::size_t kPageNumberOffset = 730;
  static constexpr std::size_t kDateOffset = 732, kDateUnits = 11;
  static constexpr std::size_t kTimeOffset = 754, kTimeUnits = 7;
  static_assert(kDocumentNameOffset + 2 * kDocumentNameUnits == kPageNumberOffset);
  static_assert(kTimeOffset + 2 * kTimeUnits <= kSize);

  std::uint32_t active = 0;
  std::array<std::int16_t, kItemCount> positions{};
  std::u16string userName;
  std::u16string userId;
  std::u16string documentName;
  std::uint16_t pageNumber = 0;
  std::u16string date;
  std::u16string time;

  std::array<BYTE, kSize> ToBytes() const;
  static HeaderFooterRecord FromBytes(std::span<const BYTE, kSize> bytes);
};

// Position codes: high byte the column (1 left, 2 centre, 3 right), low byte the row (1 top, 3 bottom).
// The one name table of the position and account settings; nullopt for a name outside it.
std::optional<int> HeaderFooterCode(std::string_view name);
// Whether `code` is one of the six places a header or footer item can go (0x101-0x301 top,
// 0x103-0x303 bottom); anything else, 0 (repeat over the page) included, places nothing.
bool IsHeaderFooterPosition(int code);
// "HFFontColor"'s COLORREF; a name outside the seven gives black.
COLORREF HeaderFooterColor(std::string_view name);

// A FormatPositional argument: an integer ("d") or a wide text ("s").
using PositionalArgument = std::variant<int, std::u16string>;

// "%" with an optional argument number 1-9 and a type: "d" an integer, "s" a text, "D"/"S" take an
// argument and print nothing; "%%" is one "%"; any other "%" is literal. A placeholder without a
// number takes the count of placeholders before it plus one. A placeholder whose argument is missing
// or of the other type prints nothing. At most 19 pieces (literal runs and placeholders) are parsed;
// the rest is literal. Whole pieces are appended while the text stays shorter than `size` units
// (0: no limit); the first piece that does not fit ends the text.
std::u16string FormatPositional(std::size_t size, std::u16string_view format,
                                const std::vector<PositionalArgument>& arguments);

// The text through the system ANSI code page and back: characters it lacks become its default
// character; a text whose ANSI form is longer than `limit` bytes becomes empty.
std::u16string ToAnsiAndBack(std::u16string_view text, std::size_t limit);

// The logged-on user's name: GetUserNameW, or for "SYSTEM" (or a failure) the machine's Winlogon
// "DefaultUserName" (at most 1024 bytes); nullopt when neither is found. An empty or blank-only
// name (U+0020, U+3000) is "UnknownUser".
std::optional<std::u16string> GetLoginUserName();

// The date as the user's LOCALE_IDATE orders it (0 month/day/year, 1 day/month/year, otherwise
// year/month/day), 10 units; and the time "HH:MM".
std::u16string FormatRecordDate(const SYSTEMTIME& time);
std::u16string FormatRecordTime(const SYSTEMTIME& time);

}  // namespace Qvpf
