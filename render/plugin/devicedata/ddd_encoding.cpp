/*
 * Decodes what lies at a file's cursor into strings, typed values and element lists. Lists call
 * the element readers, these call the value and string readers, and strings end in ResolveAt,
 * which copies the bytes to a scratch buffer and either decodes them or loads a referenced
 * resource string. Each reader starts where the previous one stopped, so calls must follow the
 * stored order. The scratch buffers, the resource switch and the default library sit in the cache
 * that a main file and its companion share, so a change made through one file shows in the other.
 */
#include "render/plugin/devicedata/ddd_encoding.h"

#include <algorithm>
#include <cstring>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "render/plugin/support/plugin_environment.h"

using namespace ddd;

namespace {

// Smaller requests are rounded up to this, so short strings keep reusing one block instead of
// replacing it.
constexpr DWORD kMinScratch = 1024;
// Longer string resources are cut to this many characters; the buffer in LoadReference adds one
// for the terminator.
constexpr int kMaxLoadedChars = 512;
constexpr std::size_t kMaxPathChars = 260;

// The file that owns the cache and the global fields naming the string libraries.
DddFile* Owner(DddFile* file) { return file->parent ? file->parent : file; }

// The block is zero-filled and one character longer than the text, so the terminator needs no
// write. The length counts it: 3 characters give 8 bytes. With no characters the result is still
// an allocated empty text of length 2, unlike a stored length of 0, which gives a null text.
WORD NewText(const char16_t* text, std::size_t chars, DddString* out) {
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (chars + 1) * sizeof(char16_t)));
  if (!block) return kNoMemory;
  if (chars) std::memcpy(block, text, chars * sizeof(char16_t));
  out->text = block;
  out->length = static_cast<DWORD>((chars + 1) * sizeof(char16_t));
  return kOk;
}

// Bit-inverted bytes as ANSI text.
WORD DecodeInverted(BYTE* bytes, DWORD length, DddString* out) {
  // The inversion is done in place on the scratch copy, not on the image, so the same string can
  // be read again later.
  for (DWORD i = 0; i < length; ++i) bytes[i] = static_cast<BYTE>(~bytes[i]);
  const UINT page = CheckCodePage(CP_ACP);
  const auto* narrow = reinterpret_cast<LPCSTR>(bytes);
  // With an explicit length the conversion does not stop at a zero byte and adds no terminator. A
  // zero among the decoded bytes is therefore kept and counted, and the block gets one more
  // character for the terminator.
  const int chars = MultiByteToWideChar(page, 0, narrow, static_cast<int>(length), nullptr, 0);
  if (chars <= 0) return kBad;
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(chars) + 1) * sizeof(char16_t)));
  if (!block) return kNoMemory;
  // The block does not belong to the result yet, so a failed conversion has to free it here.
  if (MultiByteToWideChar(page, 0, narrow, static_cast<int>(length), block, chars) != chars) {
    GlobalFree(block);
    return kBad;
  }
  out->text = block;
  out->length = static_cast<DWORD>((chars + 1) * sizeof(char16_t));
  return kOk;
}

// Declared early because ResolveAt and LoadStringLibrary reach each other: a reference needs a
// library, and the library's name is itself a stored string.
WORD ResolveAt(DddFile* file, DWORD length, bool allowReference, DddString* out);

// Loads global 35 element `element` from the plug-in folder. The library name is read as plain
// text: a name that was itself a reference could only lead back here. The owner's cursor is kept.
HMODULE LoadStringLibrary(DddFile* owner, WORD element) {
  // When the string being read lies in the owner itself, this cursor already stands on the item
  // after it. Without the restore at the end, the caller would go on reading among the library
  // names.
  const DWORD cursor = owner->cursor;
  HMODULE library = nullptr;
  WORD count = 0;
  if (DddSeekGlobal(owner, kGlobalStringLibraries) == kOk && DddReadWord(owner, &count) == kOk && element < count) {
    bool ok = true;
    // The names have varying lengths, so they are walked one by one. For element 2 behind names of
    // 5 and 7 bytes the loop passes (2 + 5) + (2 + 7) = 16 bytes.
    for (WORD i = 0; i < element && ok; ++i) {
      WORD skip = 0;
      ok = DddReadWord(owner, &skip) == kOk && DddSeekRelative(owner, skip) == kOk;
    }
    WORD nameLength = 0;
    DddString name{};
    // An empty name must be refused here: ResolveAt would succeed with a null text and length 0,
    // and the character count below would wrap.
    if (ok && DddReadWord(owner, &nameLength) == kOk && nameLength > 0 &&
        ResolveAt(owner, nameLength, false, &name) == kOk) {
      char16_t path[kMaxPathChars] = {};
      if (GetPluginFolder(path, sizeof(path))) {
        std::size_t folder = 0;
        while (path[folder]) ++folder;
        // The length is in bytes and includes the terminator, so 10 bytes mean 4 characters. The
        // scan that follows stops earlier if the stored name carried its own zero.
        const std::size_t nameChars = name.length / sizeof(char16_t) - 1;
        std::size_t nameEnd = 0;
        while (nameEnd < nameChars && name.text[nameEnd]) ++nameEnd;
        // Strictly below the limit, to leave room for the terminator: a folder of 200 characters
        // takes a name of 59, but not one of 60.
        if (folder + nameEnd < kMaxPathChars) {
          std::memcpy(path + folder, name.text, nameEnd * sizeof(char16_t));
          path[folder + nameEnd] = u'\0';
          // Only string resources are wanted, so the library is mapped without running its entry
          // point or loading its imports.
          library = LoadLibraryExW(path, nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
        }
      }
      DddFreeString(&name);
    }
  }
  owner->cursor = cursor;
  return library;
}

// The referenced string, or false when its library cannot be had.
bool LoadReference(DddFile* file, WORD library, WORD id, DddString* out, WORD* status) {
  // References in a companion are looked up in the main file's library list, since the owner is
  // the parent when there is one.
  DddFile* owner = Owner(file);
  DddStringCache* cache = file->cache;
  HMODULE module = nullptr;
  if (library == 1) {
    if (!cache->defaultLibrary) {
      cache->defaultLibrary = LoadStringLibrary(owner, 0);
      if (!cache->defaultLibrary) {
        // The switch is in the shared cache, so later strings of both files skip the reference
        // test and do not retry the load.
        cache->resourceSwitch = FALSE;
        return false;
      }
    }
    module = cache->defaultLibrary;
  } else {
    // Library numbers start at 1 and elements at 0, so library 3 is element 2. ResolveAt has ruled
    // out 0. A failure here affects this one string and leaves the switch on.
    module = LoadStringLibrary(owner, static_cast<WORD>(library - 1));
    if (!module) return false;
  }
  char16_t text[kMaxLoadedChars + 1] = {};
  // An id the library lacks gives 0 characters. That becomes an empty text and counts as resolved;
  // it does not fall back to decoding the bytes.
  const int chars = LoadStringW(module, id, text, kMaxLoadedChars + 1);
  // The text is already copied out, so a library loaded for one string can go. The default one
  // stays loaded in the cache.
  if (library != 1) FreeLibrary(module);
  *status = NewText(text, static_cast<std::size_t>(std::max(chars, 0)), out);
  // True even if NewText ran out of memory: the status carries that error, and the caller must not
  // overwrite it by decoding the bytes as text.
  return true;
}

// Takes a scratch buffer, reads the bytes, tries them as a reference if allowed, and otherwise
// decodes them. Once the read succeeds the cursor stands after the `length` bytes, whatever
// happens to the text.
WORD ResolveAt(DddFile* file, DWORD length, bool allowReference, DddString* out) {
  *out = DddString{};
  if (!DddIsOpen(file) || !file->cache) return kBad;
  if (length == 0) return kOk;
  // Checked before the scratch buffer is taken, so a length the file cannot hold never causes a
  // large allocation.
  if (length > file->size - file->cursor) return kBad;
  BYTE* bytes = nullptr;
  WORD status = DddTakeScratch(file, length, &bytes);
  if (status != kOk) return status;
  status = DddReadBytes(file, bytes, length);
  if (status == kOk) {
    bool done = false;
    // The last five bytes are a little-endian library word, an id word and a zero. A tail of 02 00
    // 10 00 00 means library 2, string 16. The length test also keeps the offsets below from going
    // under the start of the buffer.
    if (allowReference && file->cache->resourceSwitch && length > kReferenceSize && bytes[length - 1] == 0) {
      const WORD library = qv::LoadLE<WORD>(bytes + length - 5);
      const WORD id = qv::LoadLE<WORD>(bytes + length - 3);
      if (library != 0 && id != 0) done = LoadReference(file, library, id, out, &status);
    }
    // The bytes are still intact for this fallback: their buffer stays marked as taken during
    // LoadReference, so reading the library name uses a different one.
    if (!done) status = DecodeInverted(bytes, length, out);
  }
  // Runs on success and failure alike; a buffer left taken would be lost to both files, and there
  // are only four.
  DddReleaseScratch(file, bytes);
  return status;
}

// Bytes per element in memory, used as the stride of a list block. The 0 for an unknown kind is
// what makes DddReadList refuse it.
DWORD ElementSize(WORD kind) {
  switch (kind) {
    case kKindNumber: return sizeof(DddNumberElement);
    case kKindSetting: return sizeof(DddSettingElement);
    case kKindTripleNumber:
    case kKindTriple: return sizeof(DddTripleElement);
    case kKindText: return sizeof(DddTextElement);
    case kKindFlaggedSetting: return sizeof(DddFlaggedSettingElement);
    case kKindValue: return sizeof(DddValueElement);
    default: return 0;
  }
}

// The fewest bytes an element of the kind takes in the file.
DWORD StoredMinimum(WORD kind) {
  // Each sum assumes empty strings and values. A setting is id 2 + kind 1 + word 2 + value type 1
  // + value length 2 = 8, and the flag makes it 9. A figure above the true minimum would reject
  // valid lists.
  switch (kind) {
    case kKindNumber: return 2;
    case kKindSetting: return 8;
    case kKindTripleNumber:
    case kKindTriple: return 6;
    case kKindText: return 2;
    case kKindFlaggedSetting: return 9;
    case kKindValue: return 3;
    default: return 0;
  }
}

// Frees what an element owns, not the element, which is part of the list block. A zero-filled
// element is fine, because the free functions skip null pointers.
void FreeElement(WORD kind, void* element) {
  switch (kind) {
    case kKindSetting: DddFreeValue(&static_cast<DddSettingElement*>(element)->value); break;
    case kKindFlaggedSetting: DddFreeValue(&static_cast<DddFlaggedSettingElement*>(element)->setting.value); break;
    case kKindText: DddFreeString(&static_cast<DddTextElement*>(element)->text); break;
    case kKindValue: DddFreeString(&static_cast<DddValueElement*>(element)->text); break;
    default: break;
  }
}

// A new kind needs a case here and in ElementSize and StoredMinimum, and in FreeElement too if it
// owns memory.
WORD ReadElement(DddFile* file, WORD kind, void* element) {
  switch (kind) {
    case kKindNumber: return DddReadNumberElement(file, static_cast<DddNumberElement*>(element));
    case kKindSetting: return DddReadSettingElement(file, static_cast<DddSettingElement*>(element));
    case kKindTripleNumber:
    case kKindTriple: return DddReadTripleElement(file, kind, static_cast<DddTripleElement*>(element));
    case kKindText: return DddReadTextElement(file, static_cast<DddTextElement*>(element));
    case kKindFlaggedSetting:
      return DddReadFlaggedSettingElement(file, static_cast<DddFlaggedSettingElement*>(element));
    case kKindValue: return DddReadValueElement(file, static_cast<DddValueElement*>(element));
    default: return kBad;
  }
}

}  // namespace

// ---- Scratch buffers ------------------------------------------------------------------------

WORD DddTakeScratch(DddFile* file, DWORD size, BYTE** buffer) {
  if (!buffer) return kBad;
  *buffer = nullptr;
  if (!file || !file->cache) return kBad;
  const DWORD wanted = std::max(size, kMinScratch);
  // The first free slot is taken even if a later one is already large enough.
  for (DddScratch& scratch : file->cache->scratch) {
    if (scratch.inUse) continue;
    if (scratch.size < wanted) {
      if (scratch.data) GlobalFree(scratch.data);
      scratch.data = static_cast<BYTE*>(GlobalAlloc(GPTR, wanted));
      // After a failed allocation the slot is recorded as empty, so a later call allocates again
      // instead of using the freed block. Reused buffers are not cleared and still hold earlier
      // bytes.
      scratch.size = scratch.data ? wanted : 0;
      if (!scratch.data) return kNoMemory;
    }
    scratch.inUse = TRUE;
    *buffer = scratch.data;
    return kOk;
  }
  return kNoMemory;
}

// Only marks the slot free; the block is kept for the next request. A second release of the same
// buffer finds no taken slot and gives 1.
WORD DddReleaseScratch(DddFile* file, const BYTE* buffer) {
  if (!file || !file->cache || !buffer) return kBad;
  for (DddScratch& scratch : file->cache->scratch) {
    if (scratch.inUse && scratch.data == buffer) {
      scratch.inUse = FALSE;
      return kOk;
    }
  }
  return kBad;
}

// Main file and companion give the same number, because they share the slots.
DWORD DddScratchInUse(const DddFile* file) {
  if (!file || !file->cache) return 0;
  DWORD used = 0;
  for (const DddScratch& scratch : file->cache->scratch) used += scratch.inUse ? 1 : 0;
  return used;
}

// ---- Counted strings ------------------------------------------------------------------------

WORD DddResolveString(DddFile* file, DWORD length, DddString* out) {
  if (!out) return kBad;
  return ResolveAt(file, length, true, out);
}

WORD DddReadCountedString(DddFile* file, DddString* out) {
  if (!out) return kBad;
  *out = DddString{};
  WORD length = 0;
  const WORD status = DddReadWord(file, &length);
  return status == kOk ? DddResolveString(file, length, out) : status;
}

// The record is cleared as well, so a second call does nothing.
void DddFreeString(DddString* string) {
  if (!string) return;
  if (string->text) GlobalFree(string->text);
  *string = DddString{};
}

// ---- Typed values and lists -----------------------------------------------------------------

WORD DddReadValue(DddFile* file, DddValue* out) {
  if (!out) return kBad;
  *out = DddValue{};
  BYTE type = 0;
  WORD length = 0;
  WORD status = DddReadByte(file, &type);
  if (status == kOk) status = DddReadWord(file, &length);
  if (status != kOk) return status;
  out->type = type;
  // An empty value consumes nothing after its length, for types 1 and 10 too. The type is already
  // set, so the caller can still tell what was empty.
  if (length == 0) return kOk;
  // The value is widened to 32 bits: a type 1 byte of 7 becomes 1, and type 10 bytes 10 27 00 00
  // become 10000.
  if (type == kValueBool || type == kValueDword) {
    BYTE bytes[4] = {};
    if ((status = DddReadBytes(file, bytes, type == kValueBool ? 1 : 4)) != kOk) return status;
    auto* block = static_cast<DWORD*>(GlobalAlloc(GPTR, sizeof(DWORD)));
    if (!block) return kNoMemory;
    *block = type == kValueBool ? (bytes[0] ? 1u : 0u) : qv::LoadLE<DWORD>(bytes);
    out->data = block;
    out->length = sizeof(DWORD);
    out->owned = TRUE;
    return kOk;
  }
  if (type == kValueText) {
    DddString text{};
    if ((status = DddResolveString(file, length, &text)) != kOk) return status;
    // The text block passes to the value here, so the local string must not be freed.
    out->data = text.text;
    out->length = text.length;
    out->owned = TRUE;
    return kOk;
  }
  const BYTE* data = nullptr;
  if ((status = DddReadInPlace(file, length, &data)) != kOk) return status;
  // The value only borrows these bytes: `owned` stays FALSE, DddFreeValue leaves them alone, and
  // they are valid only while the file is mapped.
  out->data = const_cast<BYTE*>(data);
  out->length = length;
  return kOk;
}

void DddFreeValue(DddValue* value) {
  if (!value) return;
  if (value->owned && value->data) GlobalFree(value->data);
  *value = DddValue{};
}

WORD DddReadNumberElement(DddFile* file, DddNumberElement* out) {
  if (!out) return kBad;
  *out = DddNumberElement{{kKindNumber, file}, 0};
  return DddReadWord(file, &out->value);
}

// The value is read last and holds no memory when its read fails, so a failed setting needs no
// cleanup.
WORD DddReadSettingElement(DddFile* file, DddSettingElement* out) {
  if (!out) return kBad;
  *out = DddSettingElement{};
  out->head = {kKindSetting, file};
  WORD status = DddReadWord(file, &out->id);
  if (status == kOk) status = DddReadByte(file, &out->kind);
  if (status == kOk) status = DddReadWord(file, &out->word);
  if (status == kOk) status = DddReadValue(file, &out->value);
  return status;
}

WORD DddReadFlaggedSettingElement(DddFile* file, DddFlaggedSettingElement* out) {
  if (!out) return kBad;
  *out = DddFlaggedSettingElement{};
  WORD status = DddReadSettingElement(file, &out->setting);
  // Must come after the setting reader, which clears the part it fills and stamps it with its own
  // kind.
  out->setting.head.kind = kKindFlaggedSetting;
  if (status == kOk) status = DddReadByte(file, &out->flag);
  // The flag follows the value in the file, so a failure there can leave a value already
  // allocated.
  if (status != kOk) DddFreeValue(&out->setting.value);
  return status;
}

WORD DddReadTripleElement(DddFile* file, WORD kind, DddTripleElement* out) {
  if (!out) return kBad;
  *out = DddTripleElement{{kind, file}, {}};
  WORD status = kOk;
  // After the first failed read the remaining values stay 0.
  for (WORD& value : out->values)
    if (status == kOk) status = DddReadWord(file, &value);
  return status;
}

WORD DddReadTextElement(DddFile* file, DddTextElement* out) {
  if (!out) return kBad;
  *out = DddTextElement{{kKindText, file}, {}};
  return DddReadCountedString(file, &out->text);
}

WORD DddReadValueElement(DddFile* file, DddValueElement* out) {
  if (!out) return kBad;
  *out = DddValueElement{};
  out->head = {kKindValue, file};
  DddValue value{};
  const WORD status = DddReadValue(file, &value);
  if (status != kOk) return status;
  out->type = value.type;
  out->length = value.length;
  if (value.type == kValueText) {
    // The text block moves to the element, so the local value is not freed on this path.
    out->text = DddString{value.length, static_cast<LPWSTR>(value.data)};
    return kOk;
  }
  // Any other value lives inside the element, so it must fit there.
  if (value.length > sizeof(out->bytes)) {
    DddFreeValue(&value);
    return kBad;
  }
  if (value.length) std::memcpy(out->bytes, value.data, value.length);
  // Releases the 4-byte block of types 1 and 10 once it is copied; for bytes in the image it frees
  // nothing.
  DddFreeValue(&value);
  return kOk;
}

WORD DddReadList(DddFile* file, WORD kind, DddList* out) {
  if (!out) return kBad;
  *out = DddList{kind, 0, nullptr};
  const DWORD elementSize = ElementSize(kind);
  if (elementSize == 0) return kBad;
  DWORD length = 0;
  WORD count = 0;
  WORD status = DddReadDword(file, &length);
  if (status == kOk) status = DddReadWord(file, &count);
  if (status != kOk) return status;
  if (count == 0) return kOk;
  // A count the rest of the file cannot hold is malformed; refuse it before allocating.
  if (static_cast<std::uint64_t>(count) * StoredMinimum(kind) > file->size - file->cursor) return kBad;
  auto* elements = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * elementSize));
  if (!elements) return kNoMemory;
  // The list is filled in before its elements are read, so that DddFreeList can undo a partial
  // read. If element 2 of 5 fails, elements 3 and 4 are still zero and are skipped.
  out->elements = elements;
  out->count = count;
  for (WORD i = 0; i < count; ++i) {
    if ((status = ReadElement(file, kind, elements + static_cast<std::size_t>(i) * elementSize)) != kOk) {
      DddFreeList(out);
      return status;
    }
  }
  return kOk;
}

// The length counts the bytes after itself, including the count word: two triples give 2 + 2 * 6 =
// 14.
WORD DddSkipList(DddFile* file) {
  DWORD length = 0;
  WORD status = DddReadDword(file, &length);
  if (status != kOk) return status;
  // Compared with the bytes left instead of added to the cursor, because a huge length could wrap
  // the sum.
  if (!DddIsOpen(file) || length > file->size - file->cursor) return kBad;
  file->cursor += length;
  return kOk;
}

// The kind decides both the stride and what each element frees, so it must still be the one the
// list was read with. It is kept after the call.
void DddFreeList(DddList* list) {
  if (!list) return;
  if (list->elements) {
    const DWORD elementSize = ElementSize(list->kind);
    auto* elements = static_cast<BYTE*>(list->elements);
    for (WORD i = 0; i < list->count; ++i)
      FreeElement(list->kind, elements + static_cast<std::size_t>(i) * elementSize);
    GlobalFree(list->elements);
  }
  *list = DddList{list->kind, 0, nullptr};
}
