#include "render/plugin/ddd_file.h"

#include <cstdint>
#include <cstring>

#include "platform/base/memory.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/open_files.h"
#include "render/plugin/ddd_body_reader.h"
#include "render/plugin/ddd_encoding.h"
#include "render/plugin/plugin_state.h"

using namespace ddd;

namespace {

bool IsOpen(const DddFile* file) { return file && file->open && file->image; }

// Bytes left after the cursor.
DWORD Remaining(const DddFile* file) { return file->size - file->cursor; }

std::size_t WideLength(LPCWSTR text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

LPWSTR NewWideCopy(const char16_t* text, std::size_t length) {
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(char16_t)));
  if (block && length) std::memcpy(block, text, length * sizeof(char16_t));
  return block;
}

bool AsciiEqualsNoCase(const char16_t* a, std::size_t length, const char* b) {
  if (std::strlen(b) != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char16_t c = a[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != static_cast<unsigned char>(b[i])) return false;
  }
  return true;
}

// The end of the global block (228 + its length D), which must lie inside the image.
WORD GlobalEnd(DddFile* file, DWORD* end) {
  DWORD length = 0;
  WORD status = DddSeek(file, kGlobalLengthOffset);
  if (status == kOk) status = DddReadDword(file, &length);
  if (status != kOk) return status;
  if (length > file->size - file->cursor) return kBad;
  *end = file->cursor + length;
  return kOk;
}

// Steps over one global field (its count and elements) without passing `end`.
WORD SkipGlobalField(DddFile* file, WORD id, DWORD end) {
  WORD count = kGlobalFields[id].count;
  WORD status = kOk;
  if (count == 0 && (status = DddReadWord(file, &count)) != kOk) return status;
  const WORD size = kGlobalFields[id].size;
  if (size != 0) {
    status = DddSeekRelative(file, static_cast<LONG>(count) * size);
    return status == kOk && file->cursor > end ? kBad : status;
  }
  for (DWORD i = 0; i < count; ++i) {
    WORD length = 0;
    if ((status = DddReadWord(file, &length)) != kOk) return status;
    if ((status = DddSeekRelative(file, length)) != kOk) return status;
    if (file->cursor > end) return kBad;
  }
  return file->cursor > end ? kBad : kOk;
}

// The count of the global field at the cursor, read when the file stores it.
WORD GlobalCount(DddFile* file, WORD field, WORD* count) {
  *count = kGlobalFields[field].count;
  if (*count != 0) return kOk;
  return DddReadWord(file, count);
}

WORD ReadEntryAndSeekBody(DddFile* main, DddFile* companion, DddFile** bodyFile, BYTE* selector) {
  BYTE entrySelector = 0;
  WORD id = 0;
  DWORD offset = 0;
  WORD status = DddReadByte(main, &entrySelector);
  if (status == kOk) status = DddReadWord(main, &id);
  if (status == kOk) status = DddReadDword(main, &offset);
  if (status != kOk) return status;
  DddFile* file = entrySelector == kSelectorMain ? main : companion;
  if (!IsOpen(file)) return kBad;
  if ((status = DddSeek(file, offset)) != kOk) return status;
  *bodyFile = file;
  *selector = entrySelector;
  return kOk;
}

WORD ClearLocation(WORD status, DddFile** bodyFile, BYTE* selector) {
  if (status != kOk) {
    *bodyFile = nullptr;
    *selector = 0;
  }
  return status;
}

}  // namespace

// ---- Opening and closing -------------------------------------------------------------------

WORD DddMapFile(LPCWSTR path, DddFile* file, DddFile* parent) {
  if (!file) return kBad;
  *file = DddFile{};
  if (!path || (parent && !IsOpen(parent))) return kBad;
  HANDLE handle =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kBad;
  DWORD high = 0;
  const DWORD size = GetFileSize(handle, &high);
  if (size == INVALID_FILE_SIZE || high != 0) {
    CloseHandle(handle);
    return kBad;
  }
  HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) {
    CloseHandle(handle);
    return kBad;
  }
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  CloseHandle(handle);
  if (!view) return kBad;
  auto* image = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
  if (image) std::memcpy(image, view, size);
  UnmapViewOfFile(view);
  if (!image) return kNoMemory;

  DddStringCache* cache = nullptr;
  if (parent) {
    cache = parent->cache;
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

WORD DddCheckHeader(DddFile* file) {
  if (!IsOpen(file)) return kBad;
  DddHeaderObject* header = nullptr;
  const WORD status = DddReadHeaderObject(file, &header);
  if (status != kOk) return status;
  file->version = static_cast<DWORD>(header->major) << 24 | static_cast<DWORD>(header->minor) << 16 | header->build;
  file->format = header->format;
  DddFreeObjectBody(&header->head);
  return kOk;
}

WORD DddUnmapFile(DddFile* file) {
  if (!file || !file->open) return kBad;
  // A companion still open points at this file's cache: freeing it now would leave it dangling.
  if (!file->parent && file->cache && file->cache->companions > 0) return kBad;
  if (file->parent && file->cache && file->cache->companions > 0) --file->cache->companions;
  if (file->image) GlobalFree(file->image);
  if (file->companionName) GlobalFree(file->companionName);
  if (!file->parent && file->cache) {
    for (DddScratch& scratch : file->cache->scratch)
      if (scratch.data) GlobalFree(scratch.data);
    if (file->cache->defaultLibrary) FreeLibrary(file->cache->defaultLibrary);
    GlobalFree(file->cache);
  }
  *file = DddFile{};
  return kOk;
}

void DddClosePair(DddFile* main, DddFile* companion) {
  if (companion && companion->open) DddUnmapFile(companion);
  if (main && main->open) DddUnmapFile(main);
}

WORD DddOpenFilePair(LPCWSTR path, DddFile* main, DddFile* companion) {
  if (main) *main = DddFile{};
  if (companion) *companion = DddFile{};
  if (!path || !main || !companion) return kBad;
  const std::size_t length = WideLength(path);
  std::size_t dot = length;
  for (std::size_t i = length; i > 0; --i) {
    if (path[i - 1] == u'.') {
      dot = i - 1;
      break;
    }
  }
  if (dot == length || !AsciiEqualsNoCase(path + dot + 1, length - dot - 1, "DDD")) return kBad;
  if (dot + 4 >= 260) return kBad;

  WORD status = DddMapFile(path, main, nullptr);
  if (status != kOk) return status;
  main->role = kRoleMain;
  if ((status = DddCheckHeader(main)) == kOk) status = DddSeek(main, kHeaderSize);
  if (status != kOk) {
    DddUnmapFile(main);
    return status;
  }

  char16_t companionPath[260] = {};
  std::memcpy(companionPath, path, dot * sizeof(char16_t));
  std::memcpy(companionPath + dot, u".cdd", 4 * sizeof(char16_t));
  status = DddMapFile(companionPath, companion, main);
  if (status == kOk) status = DddCheckHeader(companion);
  // A companion written for another format would be read with the wrong optional fields.
  if (status == kOk && companion->format != main->format) status = kBad;
  if (status == kOk) {
    std::size_t slash = 0;
    for (std::size_t i = 0; i < dot + 4; ++i)
      if (companionPath[i] == u'\\') slash = i + 1;
    main->companionName = NewWideCopy(companionPath + slash, dot + 4 - slash);
    companion->companionName = NewWideCopy(companionPath + slash, dot + 4 - slash);
    if (!main->companionName || !companion->companionName) status = kNoMemory;
  }
  if (status != kOk) {
    DddClosePair(main, companion);
    return status;
  }
  qvrender::State().dddFormat = main->format;
  return kOk;
}

DWORD DddLastMainFormat() { return qvrender::State().dddFormat; }

WORD DddParseVersion(const char* text, DWORD length, DWORD* version) {
  if (!version) return kBad;
  *version = 0;
  if (!text) return kBad;
  DWORD end = 0;
  while (end < length && text[end]) ++end;
  DWORD at = 0;
  while (at < end && text[at] != ':') ++at;
  if (at == end) return kBad;
  ++at;
  DWORD numbers[3] = {};
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (at >= end) return kBad;
      ++at;  // one separator character
    }
    if (at >= end || text[at] < '0' || text[at] > '9') return kBad;
    DWORD value = 0;
    while (at < end && text[at] >= '0' && text[at] <= '9') {
      if (value <= 0xFFFFFF) value = value * 10 + static_cast<DWORD>(text[at] - '0');  // saturates far above 65535
      ++at;
    }
    numbers[part] = value;
  }
  if (numbers[0] > 255 || numbers[1] > 255 || numbers[2] > 65535) return kBadVersion;
  *version = numbers[0] << 24 | numbers[1] << 16 | numbers[2];
  return kOk;
}

// ---- Cursor primitives ----------------------------------------------------------------------

WORD DddSeek(DddFile* file, DWORD offset) {
  if (!IsOpen(file) || offset > file->size) return kBad;
  file->cursor = offset;
  return kOk;
}

WORD DddSeekRelative(DddFile* file, LONG delta) {
  if (!IsOpen(file)) return kBad;
  const std::int64_t target = static_cast<std::int64_t>(file->cursor) + delta;
  if (target < 0 || target > static_cast<std::int64_t>(file->size)) return kBad;
  file->cursor = static_cast<DWORD>(target);
  return kOk;
}

WORD DddStepBack(DddFile* file, DWORD count) {
  if (!IsOpen(file) || file->cursor < count) return kBad;
  file->cursor -= count;
  return kOk;
}

WORD DddReadInPlace(DddFile* file, DWORD count, const BYTE** data) {
  if (data) *data = nullptr;
  if (!IsOpen(file) || !data || count > Remaining(file)) return kBad;
  *data = count ? file->image + file->cursor : nullptr;
  file->cursor += count;
  return kOk;
}

WORD DddReadBytes(DddFile* file, void* out, DWORD count) {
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
  BYTE bytes[2];
  const WORD status = DddReadBytes(file, bytes, 2);
  if (status == kOk) *value = static_cast<WORD>(bytes[0] | bytes[1] << 8);
  return status;
}

WORD DddReadDword(DddFile* file, DWORD* value) {
  if (!value) return kBad;
  *value = 0;
  BYTE bytes[4];
  const WORD status = DddReadBytes(file, bytes, 4);
  if (status == kOk)
    *value = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
             static_cast<DWORD>(bytes[3]) << 24;
  return status;
}

// ---- Positioning ----------------------------------------------------------------------------

namespace {

// Positions at `field` and gives the end of the global block.
WORD SeekGlobalField(DddFile* file, WORD field, DWORD* end) {
  if (field >= kGlobalEnd) return kBad;
  WORD status = GlobalEnd(file, end);
  if (status == kOk) status = DddSeek(file, kGlobalLengthOffset);
  for (WORD id = 0; id < field && status == kOk; ++id) status = SkipGlobalField(file, id, *end);
  return status;
}

}  // namespace

WORD DddSeekGlobal(DddFile* file, WORD field, DWORD extra) {
  DWORD end = 0;
  WORD status = SeekGlobalField(file, field, &end);
  if (status != kOk) return status;
  if (extra > end - file->cursor) return kBad;
  return DddSeek(file, file->cursor + extra);
}

WORD DddSeekDirectory(DddFile* file) {
  DWORD end = 0;
  const WORD status = GlobalEnd(file, &end);
  if (status != kOk) return status;
  if (kDirectoryGap > file->size - end) return kBad;
  return DddSeek(file, end + kDirectoryGap);
}

WORD DddReadGlobalNumber(DddFile* file, WORD field, WORD elementSize, WORD index, DWORD* value) {
  if (!value) return kBad;
  *value = 0;
  if (elementSize != 1 && elementSize != 2 && elementSize != 4) return kBad;
  DWORD end = 0;
  WORD status = SeekGlobalField(file, field, &end);
  WORD count = 0;
  if (status == kOk) status = GlobalCount(file, field, &count);
  if (status != kOk) return status;
  if (file->cursor > end) return kBad;  // a stored count past the block
  if (count == 0) return kNotFound;     // a stored count of 0 has no first element to fall back on
  if (index > 0 && index < count && (status = DddSeekRelative(file, static_cast<LONG>(index) * elementSize)) != kOk)
    return status;
  BYTE bytes[4] = {};
  if ((status = DddReadBytes(file, bytes, elementSize)) != kOk) return status;
  if (file->cursor > end) return kBad;
  *value = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
           static_cast<DWORD>(bytes[3]) << 24;
  return kOk;
}

WORD DddReadGlobalString(DddFile* file, WORD field, WORD index, DddString* out) {
  if (!out) return kBad;
  *out = DddString{};
  if (field >= kGlobalEnd || kGlobalFields[field].size != 0) return kBad;
  DWORD end = 0;
  WORD status = SeekGlobalField(file, field, &end);
  WORD count = 0;
  if (status == kOk) status = GlobalCount(file, field, &count);
  if (status != kOk) return status;
  if (file->cursor > end) return kBad;  // a stored count past the block
  if (index >= count) return kBad;
  for (WORD i = 0; i < index; ++i) {
    WORD length = 0;
    if ((status = DddReadWord(file, &length)) != kOk) return status;
    if ((status = DddSeekRelative(file, length)) != kOk) return status;
  }
  // The text must lie inside the block: look at its length before resolving it.
  WORD length = 0;
  if ((status = DddReadWord(file, &length)) != kOk) return status;
  if (file->cursor + std::uint64_t{length} > end) return kBad;
  if ((status = DddStepBack(file, 2)) != kOk) return status;
  return DddReadCountedString(file, out);
}

WORD DddSeekTypeIndex(DddFile* main, WORD type, DWORD extra) {
  if (!IsOpen(main) || main->role != kRoleMain) return kBad;
  const int position = TypePosition(type);
  if (position < 0) return kNotFound;
  WORD status = DddSeekDirectory(main);
  if (status != kOk) return status;
  const std::uint64_t entry =
      std::uint64_t{main->cursor} + std::uint64_t{kDirectoryEntrySize} * static_cast<unsigned>(position) + 3;
  if (entry > main->size) return kBad;
  DWORD indexOffset = 0;
  if ((status = DddSeek(main, static_cast<DWORD>(entry))) != kOk) return status;
  if ((status = DddReadDword(main, &indexOffset)) != kOk) return status;
  const std::uint64_t target = std::uint64_t{indexOffset} + kIndexHeadSize + extra;
  if (target > main->size) return kBad;
  return DddSeek(main, static_cast<DWORD>(target));
}

WORD DddTypeCount(DddFile* main, WORD type, WORD* count) {
  if (!count) return kBad;
  *count = 0;
  const WORD status = DddSeekTypeIndex(main, type, 0);
  return status == kOk ? DddReadWord(main, count) : status;
}

WORD DddLocateById(DddFile* main, DddFile* companion, WORD type, WORD id, DddFile** bodyFile, BYTE* selector) {
  if (!bodyFile || !selector) return kBad;
  *bodyFile = nullptr;
  *selector = 0;
  WORD count = 0;
  WORD status = DddTypeCount(main, type, &count);
  if (status != kOk) return status;
  for (WORD i = 0; i < count; ++i) {
    WORD entryId = 0;
    if ((status = DddSeekRelative(main, 1)) != kOk) return status;
    if ((status = DddReadWord(main, &entryId)) != kOk) return status;
    if (entryId == id) {
      if ((status = DddStepBack(main, 3)) != kOk) return status;
      return ClearLocation(ReadEntryAndSeekBody(main, companion, bodyFile, selector), bodyFile, selector);
    }
    if ((status = DddSeekRelative(main, 4)) != kOk) return status;
  }
  return kNotFound;
}

WORD DddLocateByPosition(DddFile* main, DddFile* companion, WORD type, WORD position, DddFile** bodyFile,
                         BYTE* selector) {
  if (!bodyFile || !selector) return kBad;
  *bodyFile = nullptr;
  *selector = 0;
  if (position == 0) return kBad;
  WORD count = 0;
  WORD status = DddTypeCount(main, type, &count);
  if (status != kOk) return status;
  if (count < position) return kNotFound;
  if ((status = DddSeekRelative(main, static_cast<LONG>(kIndexEntrySize) * (position - 1))) != kOk) return status;
  return ClearLocation(ReadEntryAndSeekBody(main, companion, bodyFile, selector), bodyFile, selector);
}

WORD DddLocateChoiceItem(DddFile* main, DddFile* companion, WORD type, WORD id, WORD item, DddFile** bodyFile,
                         BYTE* selector) {
  if (!bodyFile || !selector) return kBad;
  *bodyFile = nullptr;
  *selector = 0;
  if ((type != 3 && type != 4) || item == 0) return kBad;
  DddFile* listFile = nullptr;
  BYTE listSelector = 0;
  WORD status = DddLocateById(main, companion, type, id, &listFile, &listSelector);
  if (status != kOk) return status;
  WORD nameLength = 0;
  WORD count = 0;
  WORD value = 0;
  status = DddSeekRelative(listFile, 6);  // record length and number
  if (status == kOk) status = DddReadWord(listFile, &nameLength);
  // The name, then flags, default position, number and the item list's length.
  if (status == kOk) status = DddSeekRelative(listFile, static_cast<LONG>(nameLength) + 9);
  if (status == kOk) status = DddReadWord(listFile, &count);
  if (status != kOk) return status;
  if (count < item) return kNotFound;
  status = DddSeekRelative(listFile, 2 * static_cast<LONG>(item - 1));
  if (status == kOk) status = DddReadWord(listFile, &value);
  if (status != kOk) return status;
  return DddLocateById(main, companion, type == 3 ? 13 : 14, value, bodyFile, selector);
}
