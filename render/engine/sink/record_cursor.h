// The record stream of the page work file. A recorded page group is raw QNT bytes with page records
// between them; each record is an 8-byte little-endian header and its data:
//
//   offset 0  u16 kind
//   offset 2  u16 data length
//   offset 4  u32 distance from this header to the next record's header; 0 for the group's last
//
// Writing appends each record at the file's end and patches the previous record's distance; reading
// walks a group's raw bytes and records, trusting a header only once its distance and length lie
// inside the group.
#pragma once

#include <cstdint>

#include "render/engine/sink/work_file.h"

inline constexpr uint32_t kPageRecordHeaderSize = 8;
inline constexpr int32_t kCursorGroupEnd = 3;  // ReadHeader at the end of the group

struct PageWorkFileRecord {
  uint16_t kind = 0;
  uint16_t length = 0;
  uint32_t next = 0;
};
void StorePageRecordHeader(uint8_t* bytes, const PageWorkFileRecord& header);
PageWorkFileRecord LoadPageRecordHeader(const uint8_t* bytes);

struct RecordCursor {
  int32_t state = 0;         // 0 idle, 1 reading, 2 writing
  int32_t firstRecord = -1;  // of the group written; -1 when none
  int32_t lastRecord = -1;   // header of the last record written; -1 when none
  uint32_t readLimit = 0;    // the next record's header, or the group's end
  uint32_t endPosition = 0;  // the file's end while writing, the group's end while reading
  uint32_t readPosition = 0;
};

void CursorReset(RecordCursor* cursor);
// Idle to writing, at the end of the file. -1 in another state or for a closed file.
int32_t CursorBeginWrite(RecordCursor* cursor, WorkFile* file);
// Appends one record at the file's end (raw bytes written since the last record lie before it) and
// points the previous record's distance at it. -1 when not writing, on a failed write, or when the
// file's size is not where the record should end.
int32_t CursorWriteRecord(RecordCursor* cursor, WorkFile* file, uint16_t kind, uint16_t length, const void* data);
// Writing to idle; `firstRecord` gets the first record's offset (-1 when none).
int32_t CursorEndWrite(RecordCursor* cursor, int32_t* firstRecord);
// Idle (or reading) to reading the group [start, end) whose first record is at `firstRecord` (-1 when
// none). -1 for offsets outside the file or out of order.
int32_t CursorBeginRead(RecordCursor* cursor, WorkFile* file, uint32_t start, uint32_t end, int32_t firstRecord);
// Up to `max` raw bytes before the next record (or the group's end); the count, 0 at a record.
int32_t CursorReadRaw(RecordCursor* cursor, WorkFile* file, uint32_t max, void* buffer);
// At a record: reads its header, 0. At the group's end: 3, and the cursor is idle. -1 when raw bytes
// are left before the record, or for a header whose distance passes the group's end or whose data
// passes the next header.
int32_t CursorReadHeader(RecordCursor* cursor, WorkFile* file, PageWorkFileRecord* header);
// The `length` data bytes of the record just read; -1 when they pass the next record or the end.
int32_t CursorReadData(RecordCursor* cursor, WorkFile* file, uint32_t length, void* buffer);
// Reading to idle.
int32_t CursorEndRead(RecordCursor* cursor);
