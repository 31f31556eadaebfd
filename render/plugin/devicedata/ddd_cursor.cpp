/*
 * Loads a device-data file into memory and moves a bounds-checked cursor over the copy. The read
 * functions end in DddReadInPlace, which compares the request with the bytes left and advances
 * only on success. Fields of the global block have no stored offsets, so SeekGlobalField finds one
 * by stepping over those before it, guided by the kGlobalFields table. A file opened with a parent
 * shares the parent's cache and is counted there, and for that reason has to be closed before the
 * parent.
 */
#include "render/plugin/devicedata/ddd_cursor.h"

#include <cstdint>
#include <cstring>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/open_files.h"

using namespace ddd;

namespace {

// Bytes left after the cursor.
DWORD Remaining(const DddFile* file) { return file->size - file->cursor; }

// The end of the global block (228 + its length D), which must lie inside the image.
WORD GlobalEnd(DddFile* file, DWORD* end) {
  DWORD length = 0;
  WORD status = DddSeek(file, kGlobalLengthOffset);
  if (status == kOk) status = DddReadDword(file, &length);
  if (status != kOk) return status;
  // Compares with the bytes left instead of adding first, so a huge stored length cannot wrap the
  // sum around.
  if (length > file->size - file->cursor) return kBad;
  *end = file->cursor + length;
  return kOk;
}

// Steps over one global field (its count and elements) without passing `end`.
WORD SkipGlobalField(DddFile* file, WORD id, DWORD end) {
  // A table count of 0 means that the file stores the count as a word in front of the elements.
  WORD count = kGlobalFields[id].count;
  WORD status = kOk;
  if (count == 0 && (status = DddReadWord(file, &count)) != kOk) return status;
  const WORD size = kGlobalFields[id].size;
  if (size != 0) {
    // Elements of a fixed size are passed in one step: 3 elements of 2 bytes move the cursor by 6.
    status = DddSeekRelative(file, static_cast<LONG>(count) * size);
    return status == kOk && file->cursor > end ? kBad : status;
  }
  // A table size of 0 marks elements that each carry their own word length. Two elements of 5 and
  // 3 bytes take 2 + 5 + 2 + 3 = 12 bytes.
  for (DWORD i = 0; i < count; ++i) {
    WORD length = 0;
    if ((status = DddReadWord(file, &length)) != kOk) return status;
    if ((status = DddSeekRelative(file, length)) != kOk) return status;
    if (file->cursor > end) return kBad;
  }
  // Still needed after the loop: with a stored count of 0 the loop never runs, yet the count word
  // itself may lie beyond the end.
  return file->cursor > end ? kBad : kOk;
}

// The count of the global field at the cursor, read when the file stores it.
WORD GlobalCount(DddFile* file, WORD field, WORD* count) {
  *count = kGlobalFields[field].count;
  // A count fixed by the table leaves the cursor where it is; a stored one moves it on by 2.
  // Either way it then stands at the first element.
  if (*count != 0) return kOk;
  return DddReadWord(file, count);
}

// Positions at `field` and gives the end of the global block.
WORD SeekGlobalField(DddFile* file, WORD field, DWORD* end) {
  if (field >= kGlobalEnd) return kBad;
  WORD status = GlobalEnd(file, end);
  // Returns to the length itself, so field 0 begins at the length and not behind it. On success
  // the cursor is at the start of the field, which is its count word if the file stores one, and
  // not past the end.
  if (status == kOk) status = DddSeek(file, kGlobalLengthOffset);
  for (WORD id = 0; id < field && status == kOk; ++id) status = SkipGlobalField(file, id, *end);
  return status;
}

}  // namespace

// ---- Mapping one file ----------------------------------------------------------------------

WORD DddMapFile(LPCWSTR path, DddFile* file, DddFile* parent) {
  // Clearing first means that a failed call leaves a closed file. A file that is still open must
  // not be passed, since its pointers would be overwritten.
  if (!file) return kBad;
  *file = DddFile{};
  if (!path || (parent && !DddIsOpen(parent))) return kBad;
  HANDLE handle =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kBad;
  DWORD high = 0;
  const DWORD size = GetFileSize(handle, &high);
  // Sizes are kept in 32 bits, so a file of 4 GB or more is refused.
  if (size == INVALID_FILE_SIZE || high != 0) {
    CloseHandle(handle);
    return kBad;
  }
  // Windows refuses to map an empty file, so one of 0 bytes ends here with kBad.
  HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) {
    CloseHandle(handle);
    return kBad;
  }
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  // Both handles can go already, because a mapped view stays valid until it is unmapped.
  CloseHandle(mapping);
  CloseHandle(handle);
  if (!view) return kBad;
  // Works on a private copy, so nothing read later depends on the view or on the file on disk.
  auto* image = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
  if (image) std::memcpy(image, view, size);
  UnmapViewOfFile(view);
  if (!image) return kNoMemory;

  DddStringCache* cache = nullptr;
  if (parent) {
    cache = parent->cache;
    // Counted only when no step that can fail is left, so a failed open never leaves the parent
    // with a companion that does not exist.
    ++cache->companions;
  } else {
    cache = static_cast<DddStringCache*>(GlobalAlloc(GPTR, sizeof(DddStringCache)));
    if (!cache) {
      GlobalFree(image);
      return kNoMemory;
    }
    cache->resourceSwitch = TRUE;
  }
  file->open = TRUE;
  file->image = image;
  file->size = size;
  file->cursor = 0;
  file->parent = parent;
  file->cache = cache;
  return kOk;
}

WORD DddUnmapFile(DddFile* file) {
  if (!file || !file->open) return kBad;
  // A companion still open points at this file's cache: freeing it now would leave it dangling.
  if (!file->parent && file->cache && file->cache->companions > 0) return kBad;
  // Gives back the count taken in DddMapFile; once it is 0, the parent passes the check above and
  // can be closed.
  if (file->parent && file->cache && file->cache->companions > 0) --file->cache->companions;
  if (file->image) GlobalFree(file->image);
  if (file->companionName) GlobalFree(file->companionName);
  // Only the file without a parent owns the cache and what hangs on it.
  if (!file->parent && file->cache) {
    for (DddScratch& scratch : file->cache->scratch)
      if (scratch.data) GlobalFree(scratch.data);
    if (file->cache->defaultLibrary) FreeLibrary(file->cache->defaultLibrary);
    GlobalFree(file->cache);
  }
  *file = DddFile{};
  return kOk;
}

WORD DddParseVersion(const char* text, DWORD length, DWORD* version) {
  if (!version) return kBad;
  *version = 0;
  if (!text) return kBad;
  DWORD end = 0;
  while (end < length && text[end]) ++end;
  DWORD at = 0;
  while (at < end && text[at] != ':') ++at;
  // Nothing in front of the colon is examined, but without a colon there is no version.
  if (at == end) return kBad;
  ++at;
  DWORD numbers[3] = {};
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (at >= end) return kBad;
      // Any character is accepted as separator, and text after the third number is ignored:
      // "x:1.2.300" gives 0x0102012C.
      ++at;  // one separator character
    }
    if (at >= end || text[at] < '0' || text[at] > '9') return kBad;
    DWORD value = 0;
    // Digits beyond the limit are consumed but dropped. The largest possible value is 16777215 *
    // 10 + 9 = 167772159, which fits a DWORD and still fails the range check below.
    while (at < end && text[at] >= '0' && text[at] <= '9') {
      if (value <= 0xFFFFFF) value = value * 10 + static_cast<DWORD>(text[at] - '0');  // saturates far above 65535
      ++at;
    }
    numbers[part] = value;
  }
  // Well-formed numbers that are too large get a status of their own, apart from malformed text.
  if (numbers[0] > 255 || numbers[1] > 255 || numbers[2] > 65535) return kBadVersion;
  *version = numbers[0] << 24 | numbers[1] << 16 | numbers[2];
  return kOk;
}

// ---- Cursor primitives ----------------------------------------------------------------------

WORD DddSeek(DddFile* file, DWORD offset) {
  // An offset equal to the size is allowed and means the end. Keeping the cursor at or below the
  // size is what lets Remaining subtract without wrapping.
  if (!DddIsOpen(file) || offset > file->size) return kBad;
  file->cursor = offset;
  return kOk;
}

WORD DddSeekRelative(DddFile* file, LONG delta) {
  if (!DddIsOpen(file)) return kBad;
  // Computed in 64 bits, so that cursor 10 with delta -12 gives -2 and is refused instead of
  // wrapping to a large offset.
  const std::int64_t target = static_cast<std::int64_t>(file->cursor) + delta;
  if (target < 0 || target > static_cast<std::int64_t>(file->size)) return kBad;
  file->cursor = static_cast<DWORD>(target);
  return kOk;
}

WORD DddStepBack(DddFile* file, DWORD count) {
  if (!DddIsOpen(file) || file->cursor < count) return kBad;
  file->cursor -= count;
  return kOk;
}

WORD DddReadInPlace(DddFile* file, DWORD count, const BYTE** data) {
  if (data) *data = nullptr;
  // A count of 0 succeeds even at the end of the image and yields a null pointer, so callers must
  // look at the status and not at the pointer.
  if (!DddIsOpen(file) || !data || count > Remaining(file)) return kBad;
  *data = count ? file->image + file->cursor : nullptr;
  file->cursor += count;
  return kOk;
}

WORD DddReadBytes(DddFile* file, void* out, DWORD count) {
  // Unlike DddReadInPlace this refuses a count of 0, for which there would be no source address to
  // copy from.
  if (!out || count == 0) return kBad;
  const BYTE* data = nullptr;
  const WORD status = DddReadInPlace(file, count, &data);
  if (status == kOk) std::memcpy(out, data, count);
  return status;
}

WORD DddReadByte(DddFile* file, BYTE* value) {
  if (!value) return kBad;
  *value = 0;
  return DddReadBytes(file, value, 1);
}

WORD DddReadWord(DddFile* file, WORD* value) {
  if (!value) return kBad;
  *value = 0;
  // On failure the value stays at the 0 set above.
  BYTE bytes[2];
  const WORD status = DddReadBytes(file, bytes, 2);
  if (status == kOk) *value = qv::LoadLE<WORD>(bytes);
  return status;
}

WORD DddReadDword(DddFile* file, DWORD* value) {
  if (!value) return kBad;
  *value = 0;
  BYTE bytes[4];
  const WORD status = DddReadBytes(file, bytes, 4);
  if (status == kOk) *value = qv::LoadLE<DWORD>(bytes);
  return status;
}

// ---- The global block ---------------------------------------------------------------------

WORD DddSeekGlobal(DddFile* file, WORD field, DWORD extra) {
  DWORD end = 0;
  WORD status = SeekGlobalField(file, field, &end);
  if (status != kOk) return status;
  // Cannot wrap, since SeekGlobalField has made sure that the cursor is not past end. An extra
  // that lands exactly on the end is accepted.
  if (extra > end - file->cursor) return kBad;
  return DddSeek(file, file->cursor + extra);
}

WORD DddSeekDirectory(DddFile* file) {
  DWORD end = 0;
  const WORD status = GlobalEnd(file, &end);
  if (status != kOk) return status;
  // The directory starts a fixed gap behind the global block, which must also lie within the
  // image.
  if (kDirectoryGap > file->size - end) return kBad;
  return DddSeek(file, end + kDirectoryGap);
}

WORD DddSeekGlobalElements(DddFile* file, WORD field, WORD* count, DWORD* end) {
  if (!count || !end) return kBad;
  *count = 0;
  // Leaves the cursor at the first element and hands out the block's end, so that the caller can
  // check the elements it reads against it.
  WORD status = SeekGlobalField(file, field, end);
  if (status == kOk) status = GlobalCount(file, field, count);
  if (status != kOk) return status;
  return file->cursor > *end ? kBad : kOk;  // a stored count past the block
}

WORD DddReadGlobalNumber(DddFile* file, WORD field, WORD elementSize, WORD index, DWORD* value) {
  if (!value) return kBad;
  *value = 0;
  if (elementSize != 1 && elementSize != 2 && elementSize != 4) return kBad;
  DWORD end = 0;
  WORD count = 0;
  WORD status = DddSeekGlobalElements(file, field, &count, &end);
  if (status != kOk) return status;
  if (count == 0) return kNotFound;     // a stored count of 0 has no first element to fall back on
  // An index at or above the count silently reads element 0: with 3 elements, index 5 gives the
  // first one, while index 2 at 2 bytes each moves the cursor by 4.
  if (index > 0 && index < count && (status = DddSeekRelative(file, static_cast<LONG>(index) * elementSize)) != kOk)
    return status;
  // Zeroed because only elementSize bytes are filled, so values of 1 or 2 bytes widen without
  // sign: 0x34, 0x12 gives 0x1234.
  BYTE bytes[4] = {};
  if ((status = DddReadBytes(file, bytes, elementSize)) != kOk) return status;
  // DddReadBytes checks only against the image; an element reaching beyond the global block is
  // caught here, before value is set.
  if (file->cursor > end) return kBad;
  *value = qv::LoadLE<DWORD>(bytes);
  return kOk;
}
