// ui/specialpages/summary: the special pages' library that both plug-ins link, the reader of the
// packed summary value; it needs nothing but the platform's base.
//
// CSPStreamReader: reads the packed "SpecialPagesSummary" value into parsed records.
//
// The value (little-endian): a 32-bit element count (not read: the records and the end mark
// decide), then from byte 4 one record per element, each starting with its kind and its length
// byte, then the end mark 0.
//   cover (kinds 1 front, 2 back), 14 bytes: 0 kind, 1 length, 2 cover option, 3 paper size (16),
//     5 paper colour, 6 paper type, 7 cover printing, 8 tray-8 inserter, 9 units, 10 custom length
//     (16), 12 custom width (16);
//   insert (kind 3), 17 bytes: 0 kind, 1 length, 2 insert option, 3 paper size (16), 5 colour,
//     6 type, 7 inserter, 8 units, 9 quantity (16), 11 page (16), 13 custom length, 15 custom width;
//   exception (kind 4), 16 bytes: 0 kind, 1 length, 2 paper size (16), 4 colour, 5 type, 6 duplex,
//     7 units, 8 first page (16), 10 last page (16), 12 custom length, 14 custom width.
// A record is followed by the next one at its own length byte's distance. A length byte below its
// kind's length would read the next record inside this one (a 0 would read it forever), so such a
// value is refused; a larger one is taken, as stored values may rely on it.
//
// Any fault (an unknown kind, a record or the end mark past the given size, a short length byte)
// gives an empty parse: nothing of a partly read value is kept.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/win_types.h"

namespace Qvpf {

inline constexpr std::size_t kSpecialPagesSummarySize = 8283;
inline constexpr BYTE kSpecialPageEnd = 0;
inline constexpr BYTE kSpecialPageFrontCover = 1;
inline constexpr BYTE kSpecialPageBackCover = 2;
inline constexpr BYTE kSpecialPageInsert = 3;
inline constexpr BYTE kSpecialPageException = 4;
inline constexpr BYTE kCoverRecordLength = 14;
inline constexpr BYTE kInsertRecordLength = 17;
inline constexpr BYTE kExceptionRecordLength = 16;

// One parsed record, 18 bytes; bytes not listed carry no meaning.
//   cover: 0 kind, 1 cover option, 2 cover printing, 4 paper size, 6 custom length, 8 custom width,
//     10 paper type, 11 paper colour, 12 inserter (16), 14 units;
//   insert: 0 kind, 1 insert option, 2 paper size, 4 custom length, 6 custom width, 8 paper type,
//     9 paper colour, 10 inserter (16), 12 units, 14 page, 16 quantity;
//   exception: 0 kind, 2 paper size, 4 custom length, 6 custom width, 8 paper type, 9 paper colour,
//     10 the inserter 256 (an exception has none), 12 duplex, 13 units, 14 first page, 16 last page;
//   end: 0 kind 0.
// The media part (paper size, custom length and width, type, colour, inserter) starts at byte 4 of
// a cover and byte 2 of an insert or exception.
struct SpecialPagesRecord {
  static constexpr std::size_t kSize = 18;
  static constexpr std::size_t kCoverCopySize = 16;
  std::array<BYTE, kSize> bytes{};

  BYTE Kind() const { return bytes[0]; }
  BYTE Byte(std::size_t offset) const { return bytes[offset]; }
  WORD Word(std::size_t offset) const { return qv::LoadLE<WORD>(&bytes[offset]); }
};
static_assert(sizeof(SpecialPagesRecord) == SpecialPagesRecord::kSize);

inline constexpr std::size_t kCoverMediaOffset = 4;
inline constexpr std::size_t kItemMediaOffset = 2;

class CSPStreamReader {
 public:
  // The size when at least one element record was read; 0 otherwise (the vector then empty).
  DWORD Parse(const BYTE* buffer, DWORD size);
  // The kind of the record at the read position; 0 at the end.
  BYTE PeekKind() const;
  // The first 16 bytes of the record at the read position, then the next one; false at the end.
  bool ReadCover(SpecialPagesRecord* record);
  // All 18 bytes, then the next one; false at the end.
  bool ReadItem(SpecialPagesRecord* record);
  // Element records of the last parse.
  DWORD RecordCount() const { return recordCount_; }
  const std::vector<SpecialPagesRecord>& Records() const { return records_; }

 private:
  DWORD Fail();

  std::vector<SpecialPagesRecord> records_;
  std::size_t position_ = 0;
  DWORD recordCount_ = 0;
};

}  // namespace Qvpf
