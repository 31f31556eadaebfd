/*
 * Turns the packed summary value into fixed 18-byte records and hands them out in order. Parse
 * walks the buffer by each record's length byte, has the converter for that kind rearrange the
 * fields, and stores the results with a closing end record. PeekKind, ReadCover and ReadItem then
 * share one read position that Parse sets back to the start, so a caller parses first, peeks at
 * the kind and picks the matching read.
 */
#include "ui/specialpages/summary/special_pages_stream_reader.h"

#include <cstring>

#include "platform/base/byte_order.h"

namespace Qvpf {

namespace {

WORD ReadWord(const BYTE* at) { return qv::LoadLE<WORD>(at); }

void PutWord(SpecialPagesRecord& record, std::size_t offset, WORD value) {
  qv::StoreLE(&record.bytes[offset], value);
}

SpecialPagesRecord ConvertCover(const BYTE* at) {
  SpecialPagesRecord record;
  record.bytes[0] = at[0];
  record.bytes[1] = at[2];                // cover option
  record.bytes[2] = at[7];                // cover printing
  PutWord(record, 4, ReadWord(at + 3));   // paper size
  PutWord(record, 6, ReadWord(at + 10));  // custom length
  PutWord(record, 8, ReadWord(at + 12));  // custom width
  record.bytes[10] = at[6];               // paper type
  record.bytes[11] = at[5];               // paper colour
  // The stored inserter is one byte, widened to 16 bits here because an exception's 256 needs a
  // word in the same media layout.
  PutWord(record, 12, at[8]);             // inserter
  record.bytes[14] = at[9];               // units
  return record;
}

SpecialPagesRecord ConvertInsert(const BYTE* at) {
  SpecialPagesRecord record;
  record.bytes[0] = at[0];
  record.bytes[1] = at[2];                 // insert option
  PutWord(record, 2, ReadWord(at + 3));    // paper size
  PutWord(record, 4, ReadWord(at + 13));   // custom length
  PutWord(record, 6, ReadWord(at + 15));   // custom width
  record.bytes[8] = at[6];                 // paper type
  record.bytes[9] = at[5];                 // paper colour
  PutWord(record, 10, at[7]);              // inserter
  record.bytes[12] = at[8];                // units
  // The value stores quantity before page, the record page before quantity, so these two reads
  // cross over.
  PutWord(record, 14, ReadWord(at + 11));  // page
  PutWord(record, 16, ReadWord(at + 9));   // quantity
  return record;
}

SpecialPagesRecord ConvertException(const BYTE* at) {
  SpecialPagesRecord record;
  record.bytes[0] = at[0];
  PutWord(record, 2, ReadWord(at + 2));    // paper size
  PutWord(record, 4, ReadWord(at + 12));   // custom length
  PutWord(record, 6, ReadWord(at + 14));   // custom width
  record.bytes[8] = at[5];                 // paper type
  record.bytes[9] = at[4];                 // paper colour
  // 256 lies above anything a stored inserter byte can hold (0 to 255), so it cannot be mistaken
  // for a real one.
  PutWord(record, 10, 256);                // no inserter
  record.bytes[12] = at[6];                // duplex
  record.bytes[13] = at[7];                // units
  PutWord(record, 14, ReadWord(at + 8));   // first page
  PutWord(record, 16, ReadWord(at + 10));  // last page
  return record;
}

}  // namespace

DWORD CSPStreamReader::Fail() {
  records_.clear();
  position_ = 0;
  recordCount_ = 0;
  return 0;
}

DWORD CSPStreamReader::Parse(const BYTE* buffer, DWORD size) {
  records_.clear();
  position_ = 0;
  recordCount_ = 0;
  // Four count bytes and the end mark are the least a value can have.
  if (!buffer || size < 5) return 0;
  std::size_t offset = 4;
  DWORD count = 0;
  for (;;) {
    // Reached with offset equal to size when the last record fills the buffer and no end mark
    // follows.
    if (offset >= size) return Fail();
    const BYTE kind = buffer[offset];
    BYTE length = 0;
    switch (kind) {
      // The end record is stored but not counted, so after a cover and an insert records_ holds
      // three entries and recordCount_ is 2.
      case kSpecialPageEnd: {
        SpecialPagesRecord end;
        records_.push_back(end);
        position_ = 0;
        recordCount_ = count;
        return count > 0 ? size : 0;
      }
      case kSpecialPageFrontCover:
      case kSpecialPageBackCover: length = kCoverRecordLength; break;
      case kSpecialPageInsert: length = kInsertRecordLength; break;
      case kSpecialPageException: length = kExceptionRecordLength; break;
      default: return Fail();
    }
    // Must come before at[1] is read and the record converted: it keeps every fixed field offset
    // inside the buffer.
    if (offset + length > size) return Fail();
    const BYTE* at = buffer + offset;
    // The record's own length byte moves on; one shorter than the kind's record is refused.
    if (at[1] < length) return Fail();
    records_.push_back(kind == kSpecialPageInsert      ? ConvertInsert(at)
                       : kind == kSpecialPageException ? ConvertException(at)
                                                       : ConvertCover(at));
    // With a length byte of 16, a cover at offset 4 is followed by a record at 20, and its last
    // two bytes are skipped.
    offset += at[1];
    if (offset > size) return Fail();
    ++count;
  }
}

BYTE CSPStreamReader::PeekKind() const { return position_ < records_.size() ? records_[position_].Kind() : 0; }

bool CSPStreamReader::ReadCover(SpecialPagesRecord* record) {
  if (!record || position_ >= records_.size()) return false;
  // Bytes 16 and 17 of the caller's record keep their earlier contents; a cover's fields end at
  // byte 14.
  std::memcpy(record->bytes.data(), records_[position_].bytes.data(), SpecialPagesRecord::kCoverCopySize);
  ++position_;
  return true;
}

bool CSPStreamReader::ReadItem(SpecialPagesRecord* record) {
  if (!record || position_ >= records_.size()) return false;
  *record = records_[position_];
  ++position_;
  return true;
}

}  // namespace Qvpf
