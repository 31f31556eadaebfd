// render/engine/sink: where a render job's bytes go: the output sink with its modes, the retry box,
// the spool and element folders.
//
// The one exit of a render job's bytes. Small writes gather in a 2,048-byte buffer; a write that
// does not fit flushes it and goes out directly. Where the bytes go depends on the mode:
//   0 closed (every write fails)
//   1 the printer handle (the host's own, or a second raw job on the same printer)
//   2 the page work file, where a deferred page group is recorded for a later replay
//   3 a file only (the security-marking pass)
//   4 the printer handle and a copy to a file (the copy-to-folder file of form registration)
//   5 a file for the external filter
// A failed file write asks the user (retry box, text `messageId`); printer writes go in pieces of at
// most 1,000,000 bytes and fail unless every piece is taken whole.
//
// Recorded page ranges: a range holds consecutive page groups, each a stretch of the page work file
// (raw bytes and page records, record_cursor.h) with a 116-byte page slot beside it; a group entry
// is 12 bytes: i32 start, i32 end, i32 first record (-1 when none), little-endian.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"
#include "platform/spooler/jobs.h"
#include "render/engine/record/byte_sink.h"
#include "render/engine/sink/element_table.h"
#include "render/engine/sink/record_cursor.h"
#include "render/engine/sink/work_file.h"
#include "render/plugin/support/printer_job_sink.h"

inline constexpr uint32_t kSinkBufferSize = 2048;
inline constexpr uint32_t kPageGroupEntrySize = 12;

// A page slot: what a recorded group's replay needs of its page, 116 bytes, little-endian.
inline constexpr uint32_t kPageSlotSize = 116;
inline constexpr uint32_t kSlotPaperBlockOffset = 0;  // the first 32 bytes of the page geometry
inline constexpr uint32_t kSlotPaperBlockSize = 32;
inline constexpr uint32_t kSlotOrientationOffset = 32;  // u32, the geometry's orientation flag
inline constexpr uint32_t kSlotColourSetOffset = 36;    // the group's two-colour state
inline constexpr uint32_t kSlotColourSetSize = 76;
inline constexpr uint32_t kSlotColourModeOffset = 112;  // u32, the group's page colour mode
static_assert(kSlotColourModeOffset + 4 == kPageSlotSize);
struct PageSlot {
  uint8_t paperBlock[kSlotPaperBlockSize] = {};
  uint32_t orientation = 0;
  uint8_t colourSet[kSlotColourSetSize] = {};
  uint32_t colourMode = 0;
};
void StorePageSlot(uint8_t* bytes, const PageSlot& slot);
PageSlot LoadPageSlot(const uint8_t* bytes);

enum : uint16_t {
  kSinkClosed = 0,
  kSinkPrinter = 1,
  kSinkPageWorkFile = 2,
  kSinkFileOnly = 3,
  kSinkPrinterAndFile = 4,
  kSinkFilterFile = 5,
};

struct OutputSink final : qv::render::ByteSink {
  uint16_t mode = kSinkClosed;
  HANDLE handle = nullptr;  // printer handle of modes 1 and 4
  // How bytes reach the printer handle: the spooler's WritePrinter, unless whoever made the sink
  // hands them elsewhere (a test watches each call).
  PrinterWriteProc printerWrite = &WritePrinter;
  uint16_t slotBase = 0;    // slot of the range's first group
  uint16_t groupCount = 0;  // groups closed in the range
  ElementTable slots;
  uint32_t fill = 0;
  uint8_t buffer[kSinkBufferSize] = {};
  WorkFile pageWorkFile;
  HMODULE module = nullptr;  // string table of the retry boxes
  HANDLE fileHandle = INVALID_HANDLE_VALUE;
  uint32_t messageId = 0;  // text of the file retry box, set by whoever opens the file
  ElementTable groups;
  RecordCursor recordWriter;
  bool staleCleaned = false;  // the job's first open cleaned up stale work files

  // The QNT writers write into the buffer's free part inline while the sink is open (ByteSink's
  // window); FoldWindow counts what they wrote into `fill` and takes the window back, so every sink
  // operation that looks at the buffer or the mode begins with it. A write the window cannot hold
  // goes through SinkWrite, which lends the window again while the sink stays open.
  void FoldWindow() {
    if (!WindowNext()) return;
    fill = static_cast<uint32_t>(WindowNext() - buffer);
    SetWindow(nullptr, 0);
  }
  void LendWindow() { SetWindow(buffer + fill, kSinkBufferSize - fill); }

 protected:
  // The QNT writers' seam beyond the window: SinkWrite, 0 or -1.
  int32_t Overflow(const uint8_t* data, uint32_t length) override;
};

// A closed sink with no file and an empty range; null without memory.
OutputSink* CreateOutputSink(HMODULE module);
// Closes the sink when open and frees it. An open page work file is closed but not deleted: it stays
// registered and a later job's clean-up removes it.
void DestroyOutputSink(OutputSink* sink);

// Mode 1 on the host's printer handle; the page work file is made ready and, at the sink's first
// open, stale registered work files are deleted. -1 for a null handle, or a sink that is open (or
// still has a file): it is left as it is.
// The sink knows nothing of the job's page state: the caller that opens it for a job (the job
// sequencing, on the device record) clears the page state's record mode and resets its two-colour
// state (disabled, count 0, kind 0) itself.
int32_t OpenOutputSink(OutputSink* sink, HANDLE host);
// Flushes the buffer and ends the sink: a file (of whatever mode) is flushed and closed, the handle
// is forgotten (the host's own is not closed) and the mode becomes 0 in any case. 0, or -1 when a
// flush or the file's close failed. The job sequencing combines that answer into the job's result on
// the device record, so that the last bytes of a job (its trailer) lost do not pass unnoticed.
int32_t CloseOutputSink(OutputSink* sink);
// Ends the sink without sending what it holds: the buffered bytes are dropped, a file is closed, the
// handle forgotten and the mode 0. For an output that failed part way, whose rest must not follow.
void DropOutputSink(OutputSink* sink);
// Flushes, then mode 1 on a new raw job of the same printer. Only from mode 1 or a closed sink
// without a file. -1, with no job started, when the flush fails or the job cannot be started.
int32_t OpenSecondPrinterJob(OutputSink* sink, HANDLE printer, const char16_t* documentName);
// Flushes (a copy file is flushed and closed too) and ends the second job (end page, end document,
// close printer); the sink is then closed. -1 when any step fails.
int32_t CloseSecondPrinterJob(OutputSink* sink);
// Deletes the second job instead, with the bytes still buffered for it (a copy file is closed);
// the sink is then closed. -1 when the job could not be deleted.
int32_t AbortSecondPrinterJob(OutputSink* sink);

// The length, or -1: a closed sink, null data, more than 2 GB, or any failed step. 0 bytes succeed.
int32_t SinkWrite(OutputSink* sink, uint32_t length, const void* data);
// Sends the buffer on; the buffer is empty afterwards in every case. 0 or -1.
int32_t SinkFlush(OutputSink* sink);
// Flushes, then sets the mode (0-5); the flush's result. -1 for another mode, which changes nothing.
int32_t SetSinkMode(OutputSink* sink, uint16_t mode);

// Opens (or, with `createAlways`, creates) the file without sharing, at its end (its size to
// `outSize`), and switches to mode 3. -1 when a file is open already or it cannot be opened.
int32_t OpenSinkFile(OutputSink* sink, const char16_t* path, uint32_t* outSize, bool createAlways);
// From mode 1 only: creates the file and switches to mode 4.
int32_t SwitchToFileCopy(OutputSink* sink, const char16_t* path);
// Flushes, back to mode 1, closes the file; -1 when any of the three fails.
int32_t EndFileCopy(OutputSink* sink);
// Flushes, reports the file's size, back to mode 1, closes the file.
int32_t CloseSinkFile(OutputSink* sink, uint32_t* outSize);

// Page ranges and groups.
// Starts a range at `firstSlot` with room for `capacity` groups (the tables grow by it), and a new
// page work file. On failure nothing stays allocated.
int32_t BeginPageRange(OutputSink* sink, uint16_t firstSlot, uint16_t capacity);
// Starts recording group `slot`, which must be the range's next; the sink goes to mode 2.
int32_t BeginPageGroup(OutputSink* sink, uint16_t slot);
// Flushes the raw bytes so far, then appends the record.
int32_t WritePageRecord(OutputSink* sink, uint16_t kind, uint16_t length, const void* data);
// Flushes and closes the group (its end and first record); back to mode 1 (and the record writer to
// idle) in every case, failures included.
int32_t EndPageGroup(OutputSink* sink);
// Forgets the range and deletes its page work file.
int32_t EndPageRange(OutputSink* sink);
// Copy a slot of a group begun in the range; `size` must be 116.
int32_t ReadPageSlot(OutputSink* sink, uint16_t slot, uint32_t size, void* data);
int32_t WritePageSlot(OutputSink* sink, uint16_t slot, uint32_t size, const void* data);

// Replay of a closed group: raw bytes up to each record, then the record's header and data, until
// ReadRecordHeader answers 3 at the group's end.
bool IsPageWorkFileOpen(const OutputSink* sink);
int32_t BeginGroupRead(OutputSink* sink, uint16_t slot);
// 1 when closed group `slot` holds records, 0 when it is raw bytes only (a sheet written whole), -1.
int32_t GroupHasRecords(OutputSink* sink, uint16_t slot);
int32_t ReadGroupBytes(OutputSink* sink, uint32_t max, void* buffer);
int32_t ReadRecordHeader(OutputSink* sink, PageWorkFileRecord* header);
int32_t ReadRecordData(OutputSink* sink, uint32_t length, void* buffer);
