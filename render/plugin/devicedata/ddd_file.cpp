/*
 * Opens a .DDD file together with its .cdd companion and positions their cursors on global strings
 * and object bodies. The main file is opened first because the companion shares its string cache
 * and must match its format; closing runs the other way round. A lookup goes from the type
 * directory in the main file to the index of one type, then to the body in whichever file the
 * entry selects, and hands that file back with its cursor on the body. Lookups move the main
 * file's cursor and do not restore it.
 */
#include "render/plugin/devicedata/ddd_file.h"

#include <cstdint>
#include <cstring>

#include "platform/base/memory.h"
#include "render/plugin/devicedata/ddd_body_reader.h"
#include "render/plugin/devicedata/ddd_encoding.h"
#include "render/plugin/support/plugin_state.h"

using namespace ddd;

namespace {

std::size_t WideLength(LPCWSTR text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The zero-filled block supplies the terminator. Null means memory ran out.
LPWSTR NewWideCopy(const char16_t* text, std::size_t length) {
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(char16_t)));
  if (block && length) std::memcpy(block, text, length * sizeof(char16_t));
  return block;
}

// Only `a` is folded to upper case, so `b` must be given in upper case: "ddd" matches "DDD", but a
// lower-case letter in `b` matches nothing.
bool AsciiEqualsNoCase(const char16_t* a, std::size_t length, const char* b) {
  if (std::strlen(b) != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char16_t c = a[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != static_cast<unsigned char>(b[i])) return false;
  }
  return true;
}

// Expects the main cursor at the start of a 7-byte index entry: selector 1, id 2, body offset 4.
// The out-parameters are written only once the body position is known to be reachable.
WORD ReadEntryAndSeekBody(DddFile* main, DddFile* companion, DddFile** bodyFile, BYTE* selector) {
  BYTE entrySelector = 0;
  WORD id = 0;
  DWORD offset = 0;
  WORD status = DddReadByte(main, &entrySelector);
  if (status == kOk) status = DddReadWord(main, &id);
  if (status == kOk) status = DddReadDword(main, &offset);
  if (status != kOk) return status;
  // Every selector other than the main one means the companion, which may be null or closed; the
  // next test catches both.
  DddFile* file = entrySelector == kSelectorMain ? main : companion;
  if (!DddIsOpen(file)) return kBad;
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

WORD DddCheckHeader(DddFile* file) {
  if (!DddIsOpen(file)) return kBad;
  DddHeaderObject* header = nullptr;
  const WORD status = DddReadHeaderObject(file, &header);
  if (status != kOk) return status;
  // Version 5.2 build 300 packs to 0x0502012C. The build fills the low 16 bits, so packed versions
  // compare in order as plain numbers.
  file->version = static_cast<DWORD>(header->major) << 24 | static_cast<DWORD>(header->minor) << 16 | header->build;
  file->format = header->format;
  // Both fields are copied out by now; the header object is only needed for them.
  DddFreeObjectBody(&header->head);
  return kOk;
}

// The companion goes first, since DddUnmapFile refuses a main file whose companion is open. Null
// or unopened records are skipped, which lets a half-finished open use this too.
void DddClosePair(DddFile* main, DddFile* companion) {
  if (companion && companion->open) DddUnmapFile(companion);
  if (main && main->open) DddUnmapFile(main);
}

WORD DddOpenFilePair(LPCWSTR path, DddFile* main, DddFile* companion) {
  // The records are overwritten without freeing anything, so a pair that is still open must be
  // closed before its records are passed in again. On an early failure they read as closed.
  if (main) *main = DddFile{};
  if (companion) *companion = DddFile{};
  if (!path || !main || !companion) return kBad;
  const std::size_t length = WideLength(path);
  std::size_t dot = length;
  // Searches backwards for the last dot; `dot` stays at `length` when there is none, and that is
  // tested before the extension is looked at.
  for (std::size_t i = length; i > 0; --i) {
    if (path[i - 1] == u'.') {
      dot = i - 1;
      break;
    }
  }
  if (dot == length || !AsciiEqualsNoCase(path + dot + 1, length - dot - 1, "DDD")) return kBad;
  // The companion path needs `dot` + 4 characters and a terminator in 260 places, so 255 is the
  // highest position that passes.
  if (dot + 4 >= 260) return kBad;

  WORD status = DddMapFile(path, main, nullptr);
  if (status != kOk) return status;
  main->role = kRoleMain;
  // Leaves the main cursor just past the header, whatever reading the header did to it.
  if ((status = DddCheckHeader(main)) == kOk) status = DddSeek(main, kHeaderSize);
  if (status != kOk) {
    DddUnmapFile(main);
    return status;
  }

  char16_t companionPath[260] = {};
  // Everything before the dot is kept, so C:\x\lp.DDD leads to C:\x\lp.cdd. The array starts
  // zeroed, which terminates the path.
  std::memcpy(companionPath, path, dot * sizeof(char16_t));
  std::memcpy(companionPath + dot, u".cdd", 4 * sizeof(char16_t));
  status = DddMapFile(companionPath, companion, main);
  if (status == kOk) status = DddCheckHeader(companion);
  // A companion written for another format would be read with the wrong optional fields.
  if (status == kOk && companion->format != main->format) status = kBad;
  if (status == kOk) {
    // Ends up one past the last backslash, or 0 for a path without one. For C:\x\lp.cdd, `dot` is
    // 7 and `slash` 5, so the name has 7 + 4 - 5 = 6 characters.
    std::size_t slash = 0;
    for (std::size_t i = 0; i < dot + 4; ++i)
      if (companionPath[i] == u'\\') slash = i + 1;
    // Two separate copies, because unmapping a file frees its own name; one shared block would be
    // freed twice.
    main->companionName = NewWideCopy(companionPath + slash, dot + 4 - slash);
    companion->companionName = NewWideCopy(companionPath + slash, dot + 4 - slash);
    if (!main->companionName || !companion->companionName) status = kNoMemory;
  }
  if (status != kOk) {
    DddClosePair(main, companion);
    return status;
  }
  // Set only when both files are open and agree, so a failed open here does not replace the format
  // DddLastMainFormat reports.
  qvrender::State().dddFormat = main->format;
  return kOk;
}

DWORD DddLastMainFormat() { return qvrender::State().dddFormat; }

// ---- Positioning ----------------------------------------------------------------------------

WORD DddReadGlobalString(DddFile* file, WORD field, WORD index, DddString* out) {
  if (!out) return kBad;
  *out = DddString{};
  // A table size of 0 marks the fields made of counted strings; others have fixed-size elements
  // and cannot be walked by length. The range test must come first, as it guards the table access.
  if (field >= kGlobalEnd || kGlobalFields[field].size != 0) return kBad;
  DWORD end = 0;
  WORD count = 0;
  WORD status = DddSeekGlobalElements(file, field, &count, &end);
  if (status != kOk) return status;
  if (index >= count) return kBad;
  for (WORD i = 0; i < index; ++i) {
    WORD length = 0;
    if ((status = DddReadWord(file, &length)) != kOk) return status;
    if ((status = DddSeekRelative(file, length)) != kOk) return status;
  }
  // The text must lie inside the block: look at its length before resolving it.
  WORD length = 0;
  if ((status = DddReadWord(file, &length)) != kOk) return status;
  // The skips above are bounded by the image only, so this is where the string is held to the
  // global block. The 64-bit sum cannot wrap.
  if (file->cursor + std::uint64_t{length} > end) return kBad;
  // Goes back over the length word just inspected, because DddReadCountedString reads it again.
  if ((status = DddStepBack(file, 2)) != kOk) return status;
  return DddReadCountedString(file, out);
}

WORD DddSeekTypeIndex(DddFile* main, WORD type, DWORD extra) {
  if (!DddIsOpen(main) || main->role != kRoleMain) return kBad;
  const int position = TypePosition(type);
  if (position < 0) return kNotFound;
  WORD status = DddSeekDirectory(main);
  if (status != kOk) return status;
  // The 3 steps over the start of the directory entry to the dword holding the index offset. Sums
  // are 64-bit here and below, so a large stored offset fails the size test instead of wrapping to
  // a small one.
  const std::uint64_t entry =
      std::uint64_t{main->cursor} + std::uint64_t{kDirectoryEntrySize} * static_cast<unsigned>(position) + 3;
  if (entry > main->size) return kBad;
  DWORD indexOffset = 0;
  if ((status = DddSeek(main, static_cast<DWORD>(entry))) != kOk) return status;
  if ((status = DddReadDword(main, &indexOffset)) != kOk) return status;
  // With `extra` 0 this is the count word that DddTypeCount reads; the entries follow it.
  const std::uint64_t target = std::uint64_t{indexOffset} + kIndexHeadSize + extra;
  if (target > main->size) return kBad;
  return DddSeek(main, static_cast<DWORD>(target));
}

// On success the main cursor is left on the first index entry, and both locate functions start
// from there.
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
  // A linear search, so the ids need no order; with duplicates the first one wins. Each turn
  // passes selector 1, id 2 and offset 4.
  for (WORD i = 0; i < count; ++i) {
    WORD entryId = 0;
    if ((status = DddSeekRelative(main, 1)) != kOk) return status;
    if ((status = DddReadWord(main, &entryId)) != kOk) return status;
    if (entryId == id) {
      // Back over the id and selector to the start of the entry, where ReadEntryAndSeekBody
      // begins.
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
  // Positions start at 1, so position 3 skips two entries and position 1 none.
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
  // Finds the list object first; its body may be in either file, so the reads below go through
  // `listFile`.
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
  // Items are words counted from 1: item 4 skips 6 bytes.
  status = DddSeekRelative(listFile, 2 * static_cast<LONG>(item - 1));
  if (status == kOk) status = DddReadWord(listFile, &value);
  if (status != kOk) return status;
  // The item's value is an id, not a position, and is looked up among type 13 objects for a type 3
  // list and type 14 for type 4. This search moves the main cursor again, so the value had to be
  // read first. Not found can mean either an item past the count or an id without an object.
  return DddLocateById(main, companion, type == 3 ? 13 : 14, value, bodyFile, selector);
}
