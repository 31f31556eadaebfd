/*
 * Keeps a scratch file on disk together with a record of its handle, path, position and size. A
 * record is initialised first, then a file is created in it, and reads, writes and seeks work
 * until the file is closed and deleted, after which the record can take another. These calls check
 * the range against the recorded position and size before they touch the handle, so 0 <= position
 * <= size holds throughout. Failure is reported as -1.
 */
#include "render/engine/sink/work_file.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/kernel/files.h"
#include "platform/user/debug_output.h"
#include "platform/user/message_box.h"
#include "render/engine/sink/retry_box.h"
#include "render/engine/sink/work_file_registry.h"
#include "render/plugin/support/work_files.h"

namespace {

constexpr int32_t kMaxSize = std::numeric_limits<int32_t>::max();

bool HasHandle(const WorkFile* file) { return file->handle != INVALID_HANDLE_VALUE && file->handle != nullptr; }

// Leaves the module alone, so a record that is emptied and filled again still has it for the retry
// box.
void Forget(WorkFile* file) {
  file->handle = INVALID_HANDLE_VALUE;
  file->path[0] = u'\0';
  file->size = 0;
  file->position = 0;
  file->isOpen = 0;
}

}  // namespace

int32_t InitWorkFile(WorkFile* file, bool deleteStale, HMODULE module) {
  if (!file) return -1;
  Forget(file);
  file->module = module;
  return deleteStale ? DeleteStaleWorkFiles() : 0;
}

int32_t CreateWorkFile(WorkFile* file) {
  if (!file) return -1;
  if (HasHandle(file) || file->path[0]) CloseAndDeleteWorkFile(file);
  if (!CreateTempFileName(file->path, kWorkFilePathChars, kWorkFilePrefix)) {
    Forget(file);
    return -1;
  }
  HANDLE handle = OpenWorkFile(file->path, kWorkFileCreateAlways);
  if (handle == INVALID_HANDLE_VALUE) {
    // Must come before the reset, which clears the only copy of the path.
    DeleteWorkFile(file->path);
    Forget(file);
    return -1;
  }
  // The job goes on unregistered (the registry is no reason to fail it), but not silently: a file this
  // job leaves behind would be found by no later clean-up.
  if (RegisterWorkFile(file->path) != 0) {
    const std::u16string line = u"qv: the work file " + std::u16string(file->path) +
                                u" could not be registered; a later job will not delete it if this one leaves it\n";
    OutputDebugStringW(line.c_str());
  }
  file->handle = handle;
  file->size = 0;
  file->position = 0;
  file->isOpen = 1;
  return 0;
}

int32_t CloseAndDeleteWorkFile(WorkFile* file) {
  if (!file) return -1;
  int32_t result = 0;
  // The handle is closed first because an open one can block the deletion; a failed close still
  // lets the deletion go ahead.
  if (HasHandle(file) && !CloseWorkFile(file->handle)) result = -1;
  if (file->path[0]) {
    const bool deleted = DeleteWorkFile(file->path);
    // Read at once, before another call can replace the error. A file that is already gone counts
    // as deleted.
    const DWORD error = deleted ? NO_ERROR : GetLastError();
    if (deleted || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) UnregisterWorkFile(file->path);
    else result = -1;  // still registered: a later job deletes it
  }
  Forget(file);
  return result;
}

int32_t WriteWorkFileData(WorkFile* file, const void* data, uint32_t length) {
  // The subtraction cannot overflow: at position 2147483000, up to 647 bytes are accepted.
  if (!IsWorkFileOpen(file) || (!data && length) || length > static_cast<uint32_t>(kMaxSize - file->position))
    return -1;
  const auto write = [file](const uint8_t* part, uint32_t size, DWORD* written) {
    const BOOL ok = WriteWorkFile(file->handle, part, size, written);
    file->position += static_cast<int32_t>(std::min<DWORD>(*written, size));
    // Overwriting inside the file keeps the size: 50 bytes at position 100 of 300 move the
    // position to 150 only.
    file->size = std::max(file->size, file->position);
    return ok;
  };
  // OK writes the rest where the file stands; anything else leaves the file unusable for the job.
  const auto askAgain = [file] {
    if (ShowWorkFileRetryBox(file->module, file->path) != IDOK) {
      MarkWorkFileClosed(file);
      return false;
    }
    // A failed write may leave the handle's own pointer elsewhere, so it is set back to the
    // recorded position.
    return SeekWorkFile(file->handle, file->position) == file->position;
  };
  if (length && WriteWithRetries(static_cast<const uint8_t*>(data), length, write, askAgain) != 0) return -1;
  return static_cast<int32_t>(length);
}

int32_t ReadWorkFileData(WorkFile* file, void* buffer, uint32_t length) {
  if (!IsWorkFileOpen(file) || (!buffer && length) || length > static_cast<uint32_t>(file->size - file->position))
    return -1;
  DWORD read = 0;
  if (!ReadWorkFile(file->handle, buffer, length, &read) || read != length) return -1;
  file->position += static_cast<int32_t>(read);
  return static_cast<int32_t>(read);
}

int32_t SeekWorkFilePos(WorkFile* file, int32_t position) {
  if (!IsWorkFileOpen(file) || position < 0 || position > file->size) return -1;
  if (SeekWorkFile(file->handle, position) != position) return -1;
  file->position = position;
  return position;
}

int32_t SeekWorkFileToEnd(WorkFile* file) {
  if (!IsWorkFileOpen(file)) return -1;
  // The check above guards this dereference against a null record.
  return SeekWorkFilePos(file, file->size);
}

int32_t GetWorkFileSize(const WorkFile* file) { return IsWorkFileOpen(file) ? file->size : -1; }

void MarkWorkFileClosed(WorkFile* file) {
  // Handle and path stay, so CloseAndDeleteWorkFile can still remove the file.
  if (file) file->isOpen = 0;
}

bool IsWorkFileOpen(const WorkFile* file) { return file && file->isOpen && HasHandle(file); }
