// A temporary file of the render engine with its own position and high-water mark: the page work
// file of the output sink, the image spool and the compressors' scratch space. Every work file is
// registered (work_file_registry.h) from its creation to its deletion. A write that fails asks the
// user whether to try again; Cancel makes the file unusable for the rest of the job.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"

inline constexpr std::size_t kWorkFilePathChars = 260;

struct WorkFile {
  HMODULE module = nullptr;              // string table of the retry box
  HANDLE handle = INVALID_HANDLE_VALUE;  // when closed
  char16_t path[kWorkFilePathChars] = {};
  int32_t size = 0;      // high-water mark of the bytes written
  int32_t position = 0;  // where the next read or write goes
  uint32_t isOpen = 0;   // 1 while usable
};

// Resets the record without touching any file (one left behind stays registered). With `deleteStale`
// the stale registrations of the current base are cleaned up first; the answer is that clean-up's
// (0, or -1, which callers may ignore), else 0.
int32_t InitWorkFile(WorkFile* file, bool deleteStale, HMODULE module);
// Closes and deletes a previous file, makes a new "QVP" temporary file, registers it and opens it
// empty at position 0. -1 when no name or file can be made. A registration that fails (a path too
// long for a registry key) does not fail the file: a debug line reports it.
int32_t CreateWorkFile(WorkFile* file);
// Closes, deletes and unregisters the file, and resets the record in any case. A file that cannot
// be deleted keeps its registration. 0, or -1 when the close or the delete failed.
int32_t CloseAndDeleteWorkFile(WorkFile* file);
// Writes at the position; the position and size follow each part written. A failed write shows the
// retry box: OK writes the rest again from where the file stands, anything else marks the file
// closed. The byte count, or -1 (a closed file, null data, a length past 2 GB in all).
int32_t WriteWorkFileData(WorkFile* file, const void* data, uint32_t length);
// Reads `length` bytes at the position; the range must lie below the size. The count, or -1.
int32_t ReadWorkFileData(WorkFile* file, void* buffer, uint32_t length);
// Moves to `position` (0 .. size) or to the end; the new position, or -1.
int32_t SeekWorkFilePos(WorkFile* file, int32_t position);
int32_t SeekWorkFileToEnd(WorkFile* file);
// The high-water mark; -1 for a file that is not open.
int32_t GetWorkFileSize(const WorkFile* file);
void MarkWorkFileClosed(WorkFile* file);
bool IsWorkFileOpen(const WorkFile* file);
