/*
 * Carries a job's output from a small buffer to the printer, a file, both, or a work file, as the
 * current mode says. Writers fill the buffer through a lent window or through SinkWrite; each
 * operation that needs the true fill folds the window first. Changes of destination flush before
 * the mode changes, so that buffered bytes reach the output they were written for. Page groups are
 * recorded between BeginPageGroup and EndPageGroup inside a range, and can be read back until the
 * range ends. One record cursor serves both the recording and the reading.
 */
#include "render/engine/sink/output_sink.h"

#include <cstring>
#include <new>

#include "platform/base/byte_order.h"
#include "platform/kernel/files.h"
#include "platform/user/message_box.h"
#include "render/engine/sink/retry_box.h"
#include "render/plugin/support/work_files.h"

namespace {

// The largest int32_t, because SinkWrite returns the length as a signed number in which a negative
// value means failure.
constexpr uint32_t kMaxWrite = 0x7FFFFFFF;
// The caption of the retry box is cut shorter for a direct write than for a flush.
constexpr int kDirectCaptionChars = 31;
constexpr int kFlushCaptionChars = 255;

bool WritesPrinter(uint16_t mode) { return mode == kSinkPrinter || mode == kSinkPrinterAndFile; }
bool WritesFile(uint16_t mode) { return mode >= kSinkFileOnly && mode <= kSinkFilterFile; }
// Both a null and an invalid handle count as no file.
bool HasFile(const OutputSink* sink) { return sink->fileHandle != INVALID_HANDLE_VALUE && sink->fileHandle; }
bool IsRecording(const OutputSink* sink) { return sink->recordWriter.state == 2; }
// A range needs its tables and its work file; after FreeRange the capacity is 0 and this is false,
// even while the file is still open.
bool HasRange(const OutputSink* sink) { return sink->groups.capacity > 0 && IsWorkFileOpen(&sink->pageWorkFile); }

int32_t WritePrinterAll(OutputSink* sink, const uint8_t* data, uint32_t length) {
  DWORD written = 0;
  if (!sink->handle || !sink->printerWrite) return -1;
  const BOOL ok = WriteChunkedWith(sink->printerWrite, sink->handle, data, length, &written);
  return ok && written == length ? 0 : -1;
}

// Writes to the sink's file; after a failed or short write the user may have the rest tried again.
int32_t WriteFileAll(OutputSink* sink, const uint8_t* data, uint32_t length, int captionChars) {
  if (!HasFile(sink)) return -1;
  HANDLE file = sink->fileHandle;
  return WriteWithRetries(
      data, length,
      [file](const uint8_t* part, uint32_t size, DWORD* written) { return WriteWorkFile(file, part, size, written); },
      [sink, captionChars] { return ShowSinkRetryBox(sink->module, sink->messageId, captionChars) == IDOK; });
}

int32_t WritePageWorkFile(OutputSink* sink, const uint8_t* data, uint32_t length) {
  // Reading a group back can leave the file position elsewhere, so each write seeks to the end
  // first and appends.
  if (SeekWorkFileToEnd(&sink->pageWorkFile) < 0) return -1;
  return WriteWorkFileData(&sink->pageWorkFile, data, length) == static_cast<int32_t>(length) ? 0 : -1;
}

// With two destinations both are tried: a failed printer write does not keep the bytes from the
// file. The results are or-ed, so one -1 makes the whole -1.
int32_t Send(OutputSink* sink, const uint8_t* data, uint32_t length, int captionChars) {
  if (sink->mode == kSinkPageWorkFile) return WritePageWorkFile(sink, data, length);
  int32_t result = 0;
  if (WritesPrinter(sink->mode)) result |= WritePrinterAll(sink, data, length);
  if (WritesFile(sink->mode)) result |= WriteFileAll(sink, data, length, captionChars);
  if (sink->mode == kSinkClosed) result = -1;
  return result;
}

int32_t CloseFile(OutputSink* sink) {
  const int32_t result = CloseWorkFile(sink->fileHandle) ? 0 : -1;
  // Forgotten even when the close fails, so that the same handle is not closed a second time.
  sink->fileHandle = INVALID_HANDLE_VALUE;
  return result;
}

struct GroupEntry {
  int32_t start = 0;
  int32_t end = 0;
  int32_t firstRecord = -1;
};

// Writes the three numbers at offsets 0, 4 and 8 in little-endian order; LoadGroup reads them back
// from the same places, so the two must change together.
int32_t StoreGroup(OutputSink* sink, uint32_t index, const GroupEntry& group) {
  uint8_t bytes[kPageGroupEntrySize];
  qv::StoreLE<int32_t>(bytes, group.start);
  qv::StoreLE<int32_t>(bytes + 4, group.end);
  qv::StoreLE<int32_t>(bytes + 8, group.firstRecord);
  return WriteElement(&sink->groups, index, bytes, kPageGroupEntrySize);
}

bool LoadGroup(const OutputSink* sink, uint32_t index, GroupEntry& group) {
  uint8_t bytes[kPageGroupEntrySize];
  if (ReadElement(&sink->groups, index, bytes, kPageGroupEntrySize) != 0) return false;
  group = GroupEntry{qv::LoadLE<int32_t>(bytes), qv::LoadLE<int32_t>(bytes + 4), qv::LoadLE<int32_t>(bytes + 8)};
  return true;
}

// The table index of a slot begun in the range (the open group's included); -1 outside it.
int32_t SlotIndex(const OutputSink* sink, uint16_t slot) {
  if (!HasRange(sink) || slot < sink->slotBase) return -1;
  const uint32_t index = slot - sink->slotBase;
  // The group being recorded is not in groupCount yet, so it adds one. With slotBase 5 and two
  // closed groups, slots 5 and 6 are found, and slot 7 as well while it is recorded.
  const uint32_t begun = sink->groupCount + (IsRecording(sink) ? 1u : 0u);
  return index < begun ? static_cast<int32_t>(index) : -1;
}

// Leaves the page work file alone; closing or deleting it is up to the caller.
void FreeRange(OutputSink* sink) {
  FreeElementTable(&sink->slots);
  FreeElementTable(&sink->groups);
  CursorReset(&sink->recordWriter);
  sink->slotBase = 0;
  sink->groupCount = 0;
}

}  // namespace

// Fields go to fixed offsets rather than being copied as a whole struct, so the stored form does
// not depend on padding or the machine's byte order. The caller provides kPageSlotSize bytes.
void StorePageSlot(uint8_t* bytes, const PageSlot& slot) {
  std::memcpy(bytes + kSlotPaperBlockOffset, slot.paperBlock, kSlotPaperBlockSize);
  qv::StoreLE<uint32_t>(bytes + kSlotOrientationOffset, slot.orientation);
  std::memcpy(bytes + kSlotColourSetOffset, slot.colourSet, kSlotColourSetSize);
  qv::StoreLE<uint32_t>(bytes + kSlotColourModeOffset, slot.colourMode);
}

PageSlot LoadPageSlot(const uint8_t* bytes) {
  PageSlot slot;
  std::memcpy(slot.paperBlock, bytes + kSlotPaperBlockOffset, kSlotPaperBlockSize);
  slot.orientation = qv::LoadLE<uint32_t>(bytes + kSlotOrientationOffset);
  std::memcpy(slot.colourSet, bytes + kSlotColourSetOffset, kSlotColourSetSize);
  slot.colourMode = qv::LoadLE<uint32_t>(bytes + kSlotColourModeOffset);
  return slot;
}

// SinkWrite answers with a length, while this seam knows just 0 and -1.
int32_t OutputSink::Overflow(const uint8_t* data, uint32_t length) {
  return SinkWrite(this, length, data) < 0 ? -1 : 0;
}

OutputSink* CreateOutputSink(HMODULE module) {
  auto* sink = new (std::nothrow) OutputSink;
  if (!sink) return nullptr;
  sink->module = module;
  InitWorkFile(&sink->pageWorkFile, false, module);
  return sink;
}

void DestroyOutputSink(OutputSink* sink) {
  if (!sink) return;
  // Closing comes before the page work file is closed below, because a flush in mode 2 still
  // writes into that file.
  if (sink->mode != kSinkClosed) CloseOutputSink(sink);
  // Catches a file left open while the mode is already closed, which SetSinkMode can bring about.
  if (HasFile(sink)) CloseFile(sink);
  FreeRange(sink);
  // The file itself stays, registered, for a later job's clean-up to delete.
  if (sink->pageWorkFile.handle != INVALID_HANDLE_VALUE) CloseWorkFile(sink->pageWorkFile.handle);
  InitWorkFile(&sink->pageWorkFile, false, sink->module);
  delete sink;
}

int32_t OpenOutputSink(OutputSink* sink, HANDLE host) {
  // An open sink is refused rather than reopened: its buffered bytes and its file belong to the
  // output it has.
  if (!sink || !host || sink->mode != kSinkClosed || HasFile(sink)) return -1;
  if (sink->pageWorkFile.handle != INVALID_HANDLE_VALUE) {
    FreeRange(sink);
    CloseAndDeleteWorkFile(&sink->pageWorkFile);  // a range the last open left behind
  }
  InitWorkFile(&sink->pageWorkFile, !sink->staleCleaned, sink->module);
  // Set after the first successful pass, so later opens of this sink hand InitWorkFile false and
  // skip the stale clean-up.
  sink->staleCleaned = true;
  sink->handle = SinkOpenHostHandle(host);
  sink->fill = 0;
  sink->mode = kSinkPrinter;
  return 0;
}

int32_t CloseOutputSink(OutputSink* sink) {
  if (!sink) return -1;
  sink->FoldWindow();
  if (sink->mode == kSinkClosed && !HasFile(sink)) return 0;
  int32_t result = 0;
  if (HasFile(sink)) result |= CloseSinkFile(sink, nullptr);
  // CloseSinkFile has already emptied the buffer when there was a file, and this then does
  // nothing. Without a file the bytes leave here, which is why the handle is cleared afterwards.
  result |= SinkFlush(sink);
  sink->handle = nullptr;
  sink->mode = kSinkClosed;
  return result;
}

void DropOutputSink(OutputSink* sink) {
  if (!sink) return;
  // Folding must come before the reset of the fill: a window still lent would later be counted
  // into it and bring the dropped bytes back.
  sink->FoldWindow();
  // Emptied before the file is closed, since CloseSinkFile flushes and would send these bytes.
  sink->fill = 0;
  if (HasFile(sink)) CloseSinkFile(sink, nullptr);
  sink->handle = nullptr;
  sink->mode = kSinkClosed;
}

int32_t OpenSecondPrinterJob(OutputSink* sink, HANDLE printer, const char16_t* documentName) {
  // Only from the printer or a closed sink: a file of modes 3-5 or a recorded group would lose bytes.
  if (!sink || !printer || HasFile(sink) || (sink->mode != kSinkPrinter && sink->mode != kSinkClosed)) return -1;
  // The buffer belongs to the output before; when it cannot go, no job is started that the caller,
  // told of the failure, would never close.
  if (SinkFlush(sink) != 0) return -1;
  HANDLE job = SinkOpenPrinterJob(printer, documentName);
  if (!job) return -1;
  sink->handle = job;
  sink->mode = kSinkPrinter;
  return 0;
}

int32_t CloseSecondPrinterJob(OutputSink* sink) {
  if (!sink || !sink->handle) return -1;
  sink->FoldWindow();
  // Either way the buffer is flushed while the handle is still set, so the last bytes reach the
  // job before it is ended. A copy file receives them too.
  int32_t result = HasFile(sink) ? CloseSinkFile(sink, nullptr) : SinkFlush(sink);
  if (!SinkClosePrinterJob(sink->handle)) result = -1;
  sink->handle = nullptr;
  sink->mode = kSinkClosed;
  return result;
}

int32_t AbortSecondPrinterJob(OutputSink* sink) {
  if (!sink || !sink->handle) return -1;
  // Kept aside because DropOutputSink clears the sink's handle, and the job is still needed for
  // the abort.
  HANDLE job = sink->handle;
  DropOutputSink(sink);
  return SinkAbortPrinterJob(job) ? 0 : -1;
}

namespace {
int32_t BufferOrSend(OutputSink* sink, uint32_t length, const void* data) {
  // A write that fills the buffer exactly still fits: with 2,000 bytes held, 48 more are stored,
  // while 49 flush the 2,000 and then go out directly. The sum cannot wrap, as the fill is at most
  // 2,048 and SinkWrite limits the length to kMaxWrite.
  if (sink->fill + length <= kSinkBufferSize) {
    std::memcpy(sink->buffer + sink->fill, data, length);
    sink->fill += length;
    return static_cast<int32_t>(length);
  }
  // Bytes must not overtake the buffered ones: a failed flush stops the write.
  if (SinkFlush(sink) != 0) return -1;
  return Send(sink, static_cast<const uint8_t*>(data), length, kDirectCaptionChars) == 0 ? static_cast<int32_t>(length)
                                                                                         : -1;
}
}  // namespace

int32_t SinkWrite(OutputSink* sink, uint32_t length, const void* data) {
  if (!sink) return -1;
  sink->FoldWindow();
  if (sink->mode == kSinkClosed) return -1;
  // This return and the refusals around it leave the window folded; the next accepted write lends
  // it again.
  if (length == 0) return 0;
  if (!data || length > kMaxWrite) return -1;
  const int32_t written = BufferOrSend(sink, length, data);
  // Lent again after a failed write too. It starts at the current fill, so inline bytes follow
  // those already buffered.
  if (sink->mode != kSinkClosed) sink->LendWindow();
  return written;
}

int32_t SinkFlush(OutputSink* sink) {
  if (!sink) return -1;
  sink->FoldWindow();
  if (sink->fill == 0) return 0;
  const uint32_t fill = sink->fill;
  // Cleared before sending, so bytes whose sending failed are not sent again by the next flush,
  // which could repeat a part that had already arrived. The bytes stay in place in the buffer
  // while Send reads them.
  sink->fill = 0;
  return Send(sink, sink->buffer, fill, kFlushCaptionChars);
}

int32_t SetSinkMode(OutputSink* sink, uint16_t mode) {
  if (!sink || mode > kSinkFilterFile) return -1;
  // Flushed under the old mode. The new mode is set even when this fails, and neither the file nor
  // the printer handle is opened or closed here.
  const int32_t result = SinkFlush(sink);
  sink->mode = mode;
  return result;
}

int32_t OpenSinkFile(OutputSink* sink, const char16_t* path, uint32_t* outSize, bool createAlways) {
  if (!sink || !path || HasFile(sink)) return -1;
  // Opened before anything in the sink changes, so a file that cannot be opened leaves the buffer
  // and mode as they were. A failed flush further down is different: it returns -1 with the new
  // file in place and mode 3 set.
  HANDLE file = OpenWorkFile(path, createAlways ? kWorkFileCreateAlways : 0);
  if (file == INVALID_HANDLE_VALUE) return -1;
  const LONG end = SeekWorkFileEnd(file, 0);
  if (end < 0) {
    CloseWorkFile(file);
    return -1;
  }
  if (outSize) *outSize = static_cast<uint32_t>(end);
  const int32_t flushed = SinkFlush(sink);
  sink->fileHandle = file;
  sink->mode = kSinkFileOnly;
  return flushed;
}

int32_t SwitchToFileCopy(OutputSink* sink, const char16_t* path) {
  if (!sink || !path || sink->mode != kSinkPrinter || HasFile(sink)) return -1;
  HANDLE file = OpenWorkFile(path, kWorkFileCreateAlways);
  if (file == INVALID_HANDLE_VALUE) return -1;
  // Still in mode 1, so what was buffered goes to the printer alone and the copy begins with the
  // next write.
  const int32_t flushed = SinkFlush(sink);
  sink->fileHandle = file;
  sink->mode = kSinkPrinterAndFile;
  return flushed;
}

int32_t EndFileCopy(OutputSink* sink) { return CloseSinkFile(sink, nullptr); }

int32_t CloseSinkFile(OutputSink* sink, uint32_t* outSize) {
  if (!sink || !HasFile(sink)) return -1;
  // Flushed before the size is read, so the reported size includes the last buffered bytes.
  int32_t result = SinkFlush(sink);
  if (outSize) {
    DWORD high = 0;
    const DWORD size = GetFileSize(sink->fileHandle, &high);
    // INVALID_FILE_SIZE can also be the low half of a real size, so the last error tells the two
    // apart. Only the low 32 bits are reported.
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) result = -1;
    *outSize = size;
  }
  sink->mode = kSinkPrinter;
  result |= CloseFile(sink);
  return result;
}

int32_t BeginPageRange(OutputSink* sink, uint16_t firstSlot, uint16_t capacity) {
  // Refused during a recording, because FreeRange would take away the tables and the cursor that
  // the open group uses.
  if (!sink || capacity == 0 || IsRecording(sink)) return -1;
  FreeRange(sink);
  // Both tables get the same capacity, so one index serves a group's slot and its entry: for 8
  // groups they take 928 and 96 bytes. The work file comes last, so after a failure only the
  // tables need freeing.
  if (CreateElementTable(&sink->slots, kPageSlotSize, capacity) != 0 ||
      CreateElementTable(&sink->groups, kPageGroupEntrySize, capacity) != 0 ||
      CreateWorkFile(&sink->pageWorkFile) != 0) {
    FreeRange(sink);
    return -1;
  }
  sink->slotBase = firstSlot;
  return 0;
}

int32_t BeginPageGroup(OutputSink* sink, uint16_t slot) {
  // Groups have to come in order without gaps: with slotBase 5 and two closed groups, only slot 7
  // is accepted. The sum is made in 32 bits so that it does not wrap to a low slot number.
  if (!sink || !HasRange(sink) || IsRecording(sink) || sink->mode == kSinkClosed ||
      uint32_t{slot} != uint32_t{sink->slotBase} + sink->groupCount)
    return -1;
  // What was buffered before the group belongs to the current output and must leave before the
  // mode points at the work file.
  if (SinkFlush(sink) != 0) return -1;
  const uint32_t index = sink->groupCount;
  // The slots grow first, so the capacity tested here never exceeds theirs, even when the second
  // growth fails.
  if (index >= sink->groups.capacity && (GrowElementTable(&sink->slots) != 0 || GrowElementTable(&sink->groups) != 0))
    return -1;
  const int32_t end = GetWorkFileSize(&sink->pageWorkFile);
  // The entry starts out empty at the file's present end, with no first record; EndPageGroup fills
  // in the rest. The mode changes after all of these have succeeded, so a failure does not divert
  // later output into the work file.
  if (end < 0 || ClearElement(&sink->slots, index) != 0 || StoreGroup(sink, index, GroupEntry{end, end, -1}) != 0 ||
      CursorBeginWrite(&sink->recordWriter, &sink->pageWorkFile) != 0)
    return -1;
  sink->mode = kSinkPageWorkFile;
  return 0;
}

int32_t WritePageRecord(OutputSink* sink, uint16_t kind, uint16_t length, const void* data) {
  if (!sink || !IsWorkFileOpen(&sink->pageWorkFile) || !IsRecording(sink) || sink->mode != kSinkPageWorkFile) return -1;
  // Raw bytes still in the buffer were written before this record and must come before it in the
  // file.
  if (SinkFlush(sink) != 0) return -1;
  return CursorWriteRecord(&sink->recordWriter, &sink->pageWorkFile, kind, length, data);
}

int32_t EndPageGroup(OutputSink* sink) {
  if (!sink || sink->mode != kSinkPageWorkFile || !IsRecording(sink)) return -1;
  // Has to run while the mode is still 2, so that the group's last raw bytes land in the work file
  // and are covered by the end taken below.
  int32_t result = SinkFlush(sink);
  int32_t first = -1;
  if (CursorEndWrite(&sink->recordWriter, &first) != 0) result = -1;
  // The group ends in any case: what follows goes to the printer, never into the page work file.
  CursorReset(&sink->recordWriter);
  sink->mode = kSinkPrinter;
  const uint32_t index = sink->groupCount;
  GroupEntry group;
  if (!LoadGroup(sink, index, group)) return -1;
  group.end = GetWorkFileSize(&sink->pageWorkFile);
  group.firstRecord = first;
  if (group.end < group.start || StoreGroup(sink, index, group) != 0) result = -1;
  // The group counts even when a step above failed, apart from an entry that could not be loaded,
  // so the next group must use the following slot.
  ++sink->groupCount;
  return result;
}

int32_t EndPageRange(OutputSink* sink) {
  if (!sink) return -1;
  sink->FoldWindow();
  if (sink->mode == kSinkPageWorkFile) {
    // The window was folded above, so this drops inline bytes as well. In the other modes the
    // buffer holds ordinary output and is kept.
    sink->fill = 0;  // the rest of a group whose range ends unfinished
    sink->mode = kSinkPrinter;
  }
  FreeRange(sink);
  return CloseAndDeleteWorkFile(&sink->pageWorkFile);
}

int32_t ReadPageSlot(OutputSink* sink, uint16_t slot, uint32_t size, void* data) {
  // A group still being recorded is accepted too, so its slot can be filled in before the group is
  // closed.
  const int32_t index = sink ? SlotIndex(sink, slot) : -1;
  if (index < 0 || size != kPageSlotSize) return -1;
  return ReadElement(&sink->slots, static_cast<uint32_t>(index), data, size);
}

int32_t WritePageSlot(OutputSink* sink, uint16_t slot, uint32_t size, const void* data) {
  const int32_t index = sink ? SlotIndex(sink, slot) : -1;
  if (index < 0 || size != kPageSlotSize) return -1;
  return WriteElement(&sink->slots, static_cast<uint32_t>(index), data, size);
}

bool IsPageWorkFileOpen(const OutputSink* sink) { return sink && IsWorkFileOpen(&sink->pageWorkFile); }

int32_t BeginGroupRead(OutputSink* sink, uint16_t slot) {
  // Closed groups only: the end of an open one is not known until EndPageGroup stores it.
  if (!sink || !HasRange(sink) || slot < sink->slotBase || slot - sink->slotBase >= sink->groupCount) return -1;
  GroupEntry group;
  if (!LoadGroup(sink, slot - sink->slotBase, group) || group.start < 0 || group.end < group.start) return -1;
  // Sets up the cursor with the group's limits; the three read functions below carry on from it,
  // so this has to succeed before they are called.
  return CursorBeginRead(&sink->recordWriter, &sink->pageWorkFile, static_cast<uint32_t>(group.start),
                         static_cast<uint32_t>(group.end), group.firstRecord);
}

int32_t GroupHasRecords(OutputSink* sink, uint16_t slot) {
  if (!sink || !HasRange(sink) || slot < sink->slotBase || slot - sink->slotBase >= sink->groupCount) return -1;
  GroupEntry group;
  if (!LoadGroup(sink, slot - sink->slotBase, group)) return -1;
  return group.firstRecord >= 0 ? 1 : 0;
}

int32_t ReadGroupBytes(OutputSink* sink, uint32_t max, void* buffer) {
  return sink ? CursorReadRaw(&sink->recordWriter, &sink->pageWorkFile, max, buffer) : -1;
}

int32_t ReadRecordHeader(OutputSink* sink, PageWorkFileRecord* header) {
  return sink ? CursorReadHeader(&sink->recordWriter, &sink->pageWorkFile, header) : -1;
}

int32_t ReadRecordData(OutputSink* sink, uint32_t length, void* buffer) {
  return sink ? CursorReadData(&sink->recordWriter, &sink->pageWorkFile, length, buffer) : -1;
}
