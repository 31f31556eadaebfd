/*
 * Stores a page group's records as a forward chain in the work file and walks that chain back. The
 * writer links each record to the one before it and finally hands out the first record's offset,
 * which the caller keeps and passes to the reader with the group's bounds. The reader alternates
 * between raw bytes, a header and its data, moving readPosition up to readLimit, and a header then
 * sets the next limit. The state field decides which calls are accepted, so a begin call must come
 * first.
 */
#include "render/engine/sink/record_cursor.h"

#include <algorithm>

#include "platform/base/byte_order.h"

namespace {

constexpr int32_t kIdle = 0;
constexpr int32_t kReading = 1;
constexpr int32_t kWriting = 2;

// Work file positions are signed, so one above 0x7FFFFFFF would turn negative in the cast. Landing
// anywhere but the requested position counts as failure.
bool Seek(WorkFile* file, uint32_t position) {
  return position <= 0x7FFFFFFFu &&
         SeekWorkFilePos(file, static_cast<int32_t>(position)) == static_cast<int32_t>(position);
}

}  // namespace

void StorePageRecordHeader(uint8_t* bytes, const PageWorkFileRecord& header) {
  qv::StoreLE<uint16_t>(bytes, header.kind);
  qv::StoreLE<uint16_t>(bytes + 2, header.length);
  qv::StoreLE<uint32_t>(bytes + 4, header.next);
}

PageWorkFileRecord LoadPageRecordHeader(const uint8_t* bytes) {
  return PageWorkFileRecord{qv::LoadLE<uint16_t>(bytes), qv::LoadLE<uint16_t>(bytes + 2),
                            qv::LoadLE<uint32_t>(bytes + 4)};
}

void CursorReset(RecordCursor* cursor) {
  if (cursor) *cursor = RecordCursor{};
}

int32_t CursorBeginWrite(RecordCursor* cursor, WorkFile* file) {
  if (!cursor || cursor->state != kIdle) return -1;
  const int32_t end = SeekWorkFileToEnd(file);
  if (end < 0) return -1;
  *cursor = RecordCursor{};
  cursor->state = kWriting;
  cursor->endPosition = static_cast<uint32_t>(end);
  return 0;
}

int32_t CursorWriteRecord(RecordCursor* cursor, WorkFile* file, uint16_t kind, uint16_t length, const void* data) {
  if (!cursor || cursor->state != kWriting || (length && !data)) return -1;
  // The record goes where the file ends now: the raw bytes flushed since the last record lie before it.
  const int32_t at = GetWorkFileSize(file);
  // A file shorter than at the last record has lost bytes of the chain. The upper bound keeps
  // every record offset within int32_t, the type firstRecord and lastRecord use.
  if (at < 0 || static_cast<uint32_t>(at) < cursor->endPosition ||
      static_cast<uint64_t>(at) + kPageRecordHeaderSize + length > 0x7FFFFFFFu)
    return -1;
  // The distance field sits 4 bytes into the previous header. With that header at 100 and this
  // record at 200, the value 100 is written at offset 104, so raw bytes in between are counted
  // too.
  if (cursor->lastRecord >= 0) {
    uint8_t distance[4];
    qv::StoreLE<uint32_t>(distance, static_cast<uint32_t>(at - cursor->lastRecord));
    if (!Seek(file, static_cast<uint32_t>(cursor->lastRecord) + 4) || WriteWorkFileData(file, distance, 4) != 4)
      return -1;
  }
  // The patch moved the file position back into the group. Appending has to resume at the end,
  // which must still be where it was measured.
  if (SeekWorkFileToEnd(file) != at) return -1;
  uint8_t header[kPageRecordHeaderSize];
  StorePageRecordHeader(header, PageWorkFileRecord{kind, length, 0});
  if (WriteWorkFileData(file, header, kPageRecordHeaderSize) != static_cast<int32_t>(kPageRecordHeaderSize) ||
      WriteWorkFileData(file, data, length) != length)
    return -1;
  const uint32_t end = static_cast<uint32_t>(at) + kPageRecordHeaderSize + length;
  if (GetWorkFileSize(file) != static_cast<int32_t>(end)) return -1;
  // The cursor advances only after the whole record is confirmed, so a failed call leaves its
  // offsets unchanged.
  if (cursor->firstRecord < 0) cursor->firstRecord = at;
  cursor->lastRecord = at;
  cursor->endPosition = end;
  return 0;
}

int32_t CursorEndWrite(RecordCursor* cursor, int32_t* firstRecord) {
  if (!cursor || cursor->state != kWriting) return -1;
  if (firstRecord) *firstRecord = cursor->firstRecord;
  cursor->state = kIdle;
  return 0;
}

int32_t CursorBeginRead(RecordCursor* cursor, WorkFile* file, uint32_t start, uint32_t end, int32_t firstRecord) {
  if (!cursor || cursor->state == kWriting) return -1;
  const int32_t size = GetWorkFileSize(file);
  if (size < 0 || start > end || end > static_cast<uint32_t>(size)) return -1;
  // The first header must fit whole before the group's end: in a group ending at 200, offset 192
  // is the last one accepted.
  if (firstRecord >= 0 &&
      (static_cast<uint32_t>(firstRecord) < start || static_cast<uint64_t>(firstRecord) + kPageRecordHeaderSize > end))
    return -1;
  if (!Seek(file, start)) return -1;
  *cursor = RecordCursor{};
  cursor->state = kReading;
  cursor->readPosition = start;
  cursor->endPosition = end;
  // Without records the limit is the group's end, so the whole group reads as raw bytes.
  cursor->readLimit = firstRecord >= 0 ? static_cast<uint32_t>(firstRecord) : end;
  return 0;
}

int32_t CursorReadRaw(RecordCursor* cursor, WorkFile* file, uint32_t max, void* buffer) {
  if (!cursor || cursor->state != kReading || (max && !buffer)) return -1;
  // readPosition never passes readLimit, so the subtraction cannot wrap. With position 100, limit
  // 160 and max 1024 the call reads 60 bytes, and the next call answers 0. Record data left unread
  // after its header would come out here as raw bytes.
  const uint32_t count = std::min(max, cursor->readLimit - cursor->readPosition);
  if (count == 0) return 0;
  if (!Seek(file, cursor->readPosition) || ReadWorkFileData(file, buffer, count) != static_cast<int32_t>(count))
    return -1;
  cursor->readPosition += count;
  return static_cast<int32_t>(count);
}

int32_t CursorReadHeader(RecordCursor* cursor, WorkFile* file, PageWorkFileRecord* header) {
  // A header is read only at the limit, so the previous record's data and the raw bytes after it
  // must be consumed first.
  if (!cursor || cursor->state != kReading || !header || cursor->readPosition != cursor->readLimit) return -1;
  const uint32_t at = cursor->readPosition;
  const uint32_t end = cursor->endPosition;
  if (at == end) {
    cursor->state = kIdle;
    return kCursorGroupEnd;
  }
  uint8_t bytes[kPageRecordHeaderSize];
  if (end - at < kPageRecordHeaderSize || !Seek(file, at) ||
      ReadWorkFileData(file, bytes, kPageRecordHeaderSize) != static_cast<int32_t>(kPageRecordHeaderSize))
    return -1;
  const PageWorkFileRecord read = LoadPageRecordHeader(bytes);
  const uint64_t dataEnd = uint64_t{at} + kPageRecordHeaderSize + read.length;
  // A damaged file must not send the reader into another group's bytes.
  const uint64_t next = read.next ? uint64_t{at} + read.next : end;
  // For a header at 100 with 60 data bytes, dataEnd is 168, so a distance of 68 passes and 67 is
  // refused. Every accepted distance is therefore at least 8 and the walk always moves forward.
  // The 64-bit sums keep a huge distance from wrapping back into the group.
  if (next > end || dataEnd > next) return -1;
  *header = read;
  cursor->readPosition = at + kPageRecordHeaderSize;
  cursor->readLimit = static_cast<uint32_t>(next);
  return 0;
}

int32_t CursorReadData(RecordCursor* cursor, WorkFile* file, uint32_t length, void* buffer) {
  // The bound is the next record, not this record's length, which the cursor does not keep. The
  // caller must pass the header's length, or following raw bytes are read as data.
  if (!cursor || cursor->state != kReading || (length && !buffer) || length > cursor->readLimit - cursor->readPosition)
    return -1;
  if (length == 0) return 0;
  if (!Seek(file, cursor->readPosition) || ReadWorkFileData(file, buffer, length) != static_cast<int32_t>(length))
    return -1;
  cursor->readPosition += length;
  return static_cast<int32_t>(length);
}

int32_t CursorEndRead(RecordCursor* cursor) {
  // This is for leaving a group early. After kCursorGroupEnd the cursor is already idle and the
  // call answers -1.
  if (!cursor || cursor->state != kReading) return -1;
  cursor->state = kIdle;
  return 0;
}
