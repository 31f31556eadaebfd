/*
 * Turns a 16-bit description key into an object type and id, then fetches the matching object,
 * value, text or number from a main and companion data file. DddMapKey is the usual first step;
 * choice lists (types 3 and 4) lead on to value objects of types 13 and 14, which are found by
 * index position. Searches and summaries load objects, copy or hand on what is wanted and free the
 * rest, while the default value is read by walking the raw records with the file cursor. Status
 * codes carry failures upward, and the lookups clear their out-parameters before reading.
 */
#include "render/plugin/devicedata/ddd_typed_lookup.h"

#include <cstring>

#include "platform/base/memory.h"
#include "render/plugin/support/region_info.h"
#include "render/plugin/support/resource_string_library.h"

using namespace ddd;

namespace {

constexpr DWORD kLetterDefaultsBit = 1u << 22;  // global field 26: Letter-country defaults apply
constexpr WORD kLanguageJapanese = 1041;

bool IsChoiceType(WORD type) { return type == 3 || type == 4; }
// Every type but 3 gives 14, so the result means something only for a type that has passed
// IsChoiceType.
WORD ValueTypeOf(WORD listType) { return listType == 3 ? 13 : 14; }

// The bytes a value of this type must hold in memory; 0 when any length will do (text, type 9).
DWORD WidthOf(BYTE type) {
  switch (type) {
    case 2:
    case 3: return 2;
    case 1:
    case 4:
    case 5:
    case 7:
    case 10: return 4;
    case 8: return 1;
    default: return 0;
  }
}

// Callers may read or write WidthOf bytes only after this check. A type 3 value of 2 bytes fits
// and one of 4 does not; a text of 6 bytes fits and one of 5 does not, since it would end in half
// a character. Types with no fixed width pass with any non-empty data.
bool LengthFits(const DddValue& value) {
  if (value.length == 0 || !value.data) return false;
  const DWORD width = WidthOf(value.type);
  if (width) return value.length == width;
  if (value.type == kValueText) return value.length >= sizeof(char16_t) && value.length % sizeof(char16_t) == 0;
  return true;
}

// Whether `wanted` equals the value of a choice value object, compared by the stored value type:
// 16 bits for types 2 and 3, 32 bits for 1, 4, 5 and 10, a float for 7, one byte for 8, wide
// text for 6; type 9 matches on the first item only. The wanted value is read as the stored type
// says, whatever its own type; only a stored text refuses a wanted value that is not a text. A
// stored value or a wanted one too short for the stored type sets `status` to 1.
bool Matches(const DddValue& wanted, const DddValue& stored, bool firstItem, WORD* status) {
  // An empty stored value is a plain mismatch and leaves `status` alone, so SearchChoice goes on
  // to the next item.
  if (stored.length == 0) return false;
  // A non-empty value of the wrong size is damage, not a mismatch: the status set here makes
  // SearchChoice stop instead of trying later items.
  if (!LengthFits(stored)) {
    *status = kBad;
    return false;
  }
  if (stored.type == 9) return firstItem;
  if (stored.type == kValueText) {
    if (wanted.type != kValueText) return false;
    if (!LengthFits(wanted)) {
      *status = kBad;
      return false;
    }
    const auto* a = static_cast<const char16_t*>(wanted.data);
    const auto* b = static_cast<const char16_t*>(stored.data);
    const DWORD aChars = wanted.length / 2, bChars = stored.length / 2;
    // Texts may or may not include their terminator, so the end of the data and a zero character
    // count as the same end. "A4" stored in 4 bytes equals "A4" with a terminator in 6: the loop
    // stops at i = 2 and both sides then give 0. "A4" against "A4R" gives 0 against 'R' and fails.
    DWORD i = 0;
    while (i < aChars && i < bChars && a[i] == b[i] && a[i]) ++i;
    const char16_t ca = i < aChars ? a[i] : 0, cb = i < bChars ? b[i] : 0;
    return ca == cb;
  }
  const DWORD width = WidthOf(stored.type);
  if (width == 0) return false;  // a stored type without a comparison never matches
  // Only a wanted value that is too short is refused. A longer one is accepted, and just its first
  // `width` bytes take part in the comparison.
  if (!wanted.data || wanted.length < width) {
    *status = kBad;
    return false;
  }
  // Floats are compared as numbers, not as bytes: 0 and -0 match, and a NaN matches nothing. The
  // copies avoid relying on the alignment of either data pointer.
  if (stored.type == 7) {
    float x = 0, y = 0;
    std::memcpy(&x, wanted.data, 4);
    std::memcpy(&y, stored.data, 4);
    return x == y;
  }
  return std::memcmp(wanted.data, stored.data, width) == 0;
}

// Searches choice list (type, id) for the item whose value object holds `wanted`; the value
// objects are taken by index position equal to each item's value.
WORD SearchChoice(BOOL full, DddFile* main, DddFile* companion, WORD type, WORD id, const DddValue& wanted,
                  DddObject** out) {
  DddObject* list = nullptr;
  // Position 0 asks for the list itself; DddLookupByPosition passes a non-zero position to the
  // same function to get one of the list's values.
  WORD status = DddLoadObjectDirect(FALSE, main, companion, type, id, 0, &list);
  if (status != kOk) return status;
  // This refers into the loaded list, so the list may be freed only after the loop.
  const DddList& items = reinterpret_cast<const DddChoiceList*>(list)->items;
  // kNotFound doubles as the signal to keep looping. A match changes it to kOk and a damaged value
  // to an error, and either ends the loop; an empty list or one without a match leaves it as the
  // answer.
  status = kNotFound;
  for (WORD i = 0; i < items.count && status == kNotFound; ++i) {
    DddObject* value = nullptr;
    const WORD position = DddListElements<DddNumberElement>(items)[i].value;
    WORD loaded = DddLoadObject(full, main, companion, ValueTypeOf(type), position, &value);
    if (loaded != kOk) {
      // A value object that fails to load ends the search with its own status, even if a later
      // item could have matched.
      status = loaded;
      break;
    }
    WORD compareStatus = kOk;
    const bool same = Matches(wanted, reinterpret_cast<const DddChoiceValue*>(value)->value, i == 0, &compareStatus);
    if (compareStatus != kOk) status = compareStatus;
    else if (same) {
      *out = value;
      // Clearing the pointer passes the object to the caller, because the release below skips a
      // null one. Without this the caller would receive a freed object.
      value = nullptr;
      status = kOk;
    }
    if (value) DddFreeObject(&value, kDddOwnType);
  }
  DddFreeObject(&list, kDddOwnType);
  return status;
}

LPWSTR CopyText(LPCWSTR text, DWORD* bytes) {
  std::size_t length = 0;
  while (text[length]) ++length;
  // GPTR memory is zero-filled, so the extra character is already the terminator and only the text
  // itself is copied.
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(char16_t)));
  if (copy) std::memcpy(copy, text, length * sizeof(char16_t));
  if (bytes) *bytes = copy ? static_cast<DWORD>((length + 1) * sizeof(char16_t)) : 0;
  return copy;
}

// Skips a counted field: a 16-bit length and that many bytes.
WORD SkipCounted(DddFile* file) {
  WORD length = 0;
  WORD status = DddReadWord(file, &length);
  const BYTE* ignored = nullptr;
  // The read serves only to move the cursor past the bytes, and its pointer is dropped. A zero
  // length needs no read because the cursor already stands behind the field.
  if (status == kOk && length) status = DddReadInPlace(file, length, &ignored);
  return status;
}

// Reads the typed value of a choice key's default item straight from the files.
WORD ReadDefaultValue(DddFile* main, DddFile* companion, WORD type, WORD id, DddValue* value) {
  DddFile* file = nullptr;
  BYTE selector = 0;
  // DddLocateById chooses which of the two files holds the record and leaves that file's cursor at
  // it. The relative seeks below depend on that start, so no step may be dropped or reordered;
  // after a failure the remaining steps are skipped.
  WORD status = DddLocateById(main, companion, type, id, &file, &selector);
  WORD position = 0, count = 0, item = 0;
  // Record length and number, name, flag byte, default position, number, items' length, count.
  if (status == kOk) status = DddSeekRelative(file, 6);
  if (status == kOk) status = SkipCounted(file);
  if (status == kOk) status = DddSeekRelative(file, 1);
  if (status == kOk) status = DddReadWord(file, &position);
  if (status == kOk) status = DddSeekRelative(file, 2 + 4);
  if (status == kOk) status = DddReadWord(file, &count);
  if (status != kOk) return status;
  // Positions are 1-based. This check keeps the seek below from going backwards for 0 or past the
  // item array for a position above the count.
  if (position == 0 || position > count) return kBad;
  // Items are 16-bit words and the cursor stands at the first one. Position 3 skips 2 * 2 = 4
  // bytes and so reads the third word.
  if ((status = DddSeekRelative(file, 2 * (static_cast<LONG>(position) - 1))) != kOk) return status;
  if ((status = DddReadWord(file, &item)) != kOk) return status;
  // The value object: record, name, referenced type, id and number, both lists, then the value.
  if ((status = DddLocateById(main, companion, ValueTypeOf(type), item, &file, &selector)) != kOk) return status;
  if (status == kOk) status = DddSeekRelative(file, 6);
  if (status == kOk) status = SkipCounted(file);
  if (status == kOk) status = DddSeekRelative(file, 6);
  if (status == kOk) status = DddSkipList(file);
  if (status == kOk) status = DddSkipList(file);
  if (status == kOk) status = DddReadValue(file, value);
  return status;
}

// Writes `number` into an integer value block of its type's width; other types keep their value.
void SetNumber(void* block, BYTE type, DWORD number) {
  // Writing by width keeps the store inside the block, which DddGetDefaultValue has already
  // checked with LengthFits. For types of width 0 nothing is written.
  switch (WidthOf(type)) {
    case 1: *static_cast<BYTE*>(block) = static_cast<BYTE>(number); break;
    case 2: {
      const WORD word = static_cast<WORD>(number);
      std::memcpy(block, &word, 2);
      break;
    }
    case 4:
      if (type == 7) break;  // a float keeps its value
      std::memcpy(block, &number, 4);
      break;
    default: break;
  }
}

void ApplyOverrides(DddFile* main, WORD key, void* block, BYTE type) {
  if (key == 8 || key == 1824 || key == 327) {
    // The flag is tested first, so the user's region is looked up only when the device data asks
    // for these defaults. A global field that can't be read counts as 0 and leaves the value
    // unchanged.
    if ((DddGetIndexedValue(main, kGlobalFlags, 4, 0) & kLetterDefaultsBit) && GetPaperRegion(TRUE) == 1)
      SetNumber(block, type, key == 327 ? 3 : 1);
  } else if (key == 1804) {
    WORD code = 0;
    // Written in the value's own width; a text, float or opaque value keeps what it holds.
    if (GetResourceLanguageCode(&code) && code != kLanguageJapanese) SetNumber(block, type, 1);
  }
  // Keys 4356 and 4358: their overrides hang on capabilities the device attributes never serve.
}

WORD BuildSummary(DddFile* main, DddFile* companion, DddObject* object, DddValueSummary** out) {
  // The zero-filled block matters for cleanup: parts not yet set are null when a later step fails
  // and the summary is freed.
  auto* summary = static_cast<DddValueSummary*>(GlobalAlloc(GPTR, sizeof(DddValueSummary)));
  if (!summary) return kNoMemory;
  summary->head.type = kDddTypeSummary;
  summary->head.selector = kSelectorMain;
  auto* head = &summary->head;
  WORD status = kOk;
  if (LPCWSTR name = DddObjectName(object)) {
    summary->name.text = CopyText(name, &summary->name.length);
    if (!summary->name.text) status = kNoMemory;
  }
  const WORD type = object->type;
  if (status == kOk && (type == 5 || type == 6 || type == 10)) {
    // These objects have no typed value of their own, so their 2-byte record number is presented
    // as a value of type 3, whose width is also 2.
    summary->value.type = 3;
    summary->value.length = 2;
    summary->value.owned = TRUE;
    summary->value.data = GlobalAlloc(GPTR, 2);
    if (summary->value.data) std::memcpy(summary->value.data, &object->record, 2);
    else status = kNoMemory;
  } else if (status == kOk && (type == 13 || type == 14)) {
    const DddValue& value = reinterpret_cast<const DddChoiceValue*>(object)->value;
    summary->value.type = value.type;
    summary->value.owned = TRUE;
    // An empty value still reports its type, but its data stays null and its length 0.
    if (value.length && value.data) {
      summary->value.data = GlobalAlloc(GPTR, value.length);
      if (summary->value.data) {
        std::memcpy(summary->value.data, value.data, value.length);
        summary->value.length = value.length;
      } else {
        status = kNoMemory;
      }
    }
  }
  if (status == kOk && (IsChoiceType(type) || type == 13 || type == 14)) {
    // Extra data is optional, so kNotFound leaves the summary valid; any other failure discards
    // it.
    const WORD extra = DddLoadExtraData(main, companion, object, &summary->data);
    if (extra != kOk && extra != kNotFound) status = extra;
  }
  if (status != kOk) {
    DddFreeObject(&head, kDddTypeSummary);
    return status;
  }
  *out = summary;
  return kOk;
}

}  // namespace

void DddMapKey(WORD key, WORD callerId, WORD* type, WORD* id) {
  // The default is type 4 with the key as id, and the branches change only what differs. Keys 274
  // to 285 fold onto the first of their group of four: for 280, (280 - 274) / 4 * 4 = 4 gives id
  // 278. The test for 4129 and 4363 to 4365 must come before the 4097 to 4371 range, which would
  // otherwise claim them as type 3.
  WORD t = 4, i = key;
  if (key == 1 || key == 259) t = 1;
  else if (key >= 274 && key <= 285) i = static_cast<WORD>(274 + (key - 274) / 4 * 4);
  else if (key == 4129 || key == 4363 || key == 4364 || key == 4365) t = 4;
  else if (key >= 4097 && key <= 4371) t = 3;
  else if (key == 0x8001) t = 10, i = callerId;
  else if (key == 0x8002) t = 5, i = callerId;
  else if (key == 0x8003) t = 6, i = callerId;
  else if (key == 0x800B) t = 19, i = callerId;
  if (type) *type = t;
  if (id) *id = i;
}

WORD DddReadTypedValue(BOOL full, DddFile* main, DddFile* companion, WORD key, WORD id, const DddValue* match,
                       WORD* type, void** result) {
  if (type) *type = 0;
  if (result) *result = nullptr;
  if (!type || !result) return kBad;
  WORD objectType = 0, objectId = 0;
  DddMapKey(key, id, &objectType, &objectId);
  if (objectType == kDddTypeHeader) {
    DddHeaderObject* header = nullptr;
    WORD status = DddReadHeaderObject(main, &header);
    if (status != kOk) return status;
    // The copy has to be taken before the header's body is freed on the next line.
    LPWSTR copy = CopyText(header->secondName ? header->secondName : u"", nullptr);
    DddFreeObjectBody(&header->head);
    if (!copy) return kNoMemory;
    *type = kDddTypeHeader;
    *result = copy;
    return kOk;
  }
  DddObject* object = nullptr;
  WORD status = kOk;
  // `match` matters only for choice keys; for other types it is ignored and the object itself is
  // loaded.
  if (IsChoiceType(objectType) && match) {
    status = SearchChoice(full, main, companion, objectType, objectId, *match, &object);
    objectType = ValueTypeOf(objectType);
  } else {
    status = DddLoadObjectDirect(full, main, companion, objectType, objectId, 0, &object);
  }
  if (status != kOk) return status;
  *type = objectType;
  *result = object;
  return kOk;
}

WORD DddLookupByPosition(BOOL full, DddFile* main, DddFile* companion, WORD key, WORD id, WORD position, WORD* type,
                         DddObject** out) {
  if (type) *type = 0;
  if (out) *out = nullptr;
  if (!type || !out) return kBad;
  WORD objectType = 0, objectId = 0;
  DddMapKey(key, id, &objectType, &objectId);
  WORD status = kNotFound;
  if (IsChoiceType(objectType)) {
    // Position 0 would make DddLoadObjectDirect return the list, which must not be reported as
    // type 13 or 14.
    if (position == 0) return kBad;
    status = DddLoadObjectDirect(full, main, companion, objectType, objectId, position, out);
    objectType = ValueTypeOf(objectType);
  } else if (objectType == 5 || objectType == 6 || objectType == 10) {
    // For these types the position alone selects the object, so the mapped id plays no part.
    status = DddLoadObject(full, main, companion, objectType, position, out);
  }
  if (status == kOk) *type = objectType;
  return status;
}

WORD DddGetDefaultValue(DddFile* main, DddFile* companion, WORD key, void** value, BYTE* valueType, DWORD* length) {
  if (value) *value = nullptr;
  if (valueType) *valueType = 0;
  if (length) *length = 0;
  if (!value || !valueType) return kBad;
  WORD type = 0, id = 0;
  DddMapKey(key, 0, &type, &id);
  if (!IsChoiceType(type)) return kBad;
  // Only key 0 maps to id 0, and it is answered without touching the files.
  if (id == 0) return kNotFound;
  DddValue read{};
  WORD status = ReadDefaultValue(main, companion, type, id, &read);
  if (status != kOk) return status;
  // This must come before the overrides, which write the full width of the type into the block.
  if (!LengthFits(read)) {
    DddFreeValue(&read);
    return kBad;
  }
  void* block = read.data;
  // An owned buffer is passed to the caller as it is. Otherwise the data is copied, both so the
  // caller can free it and so an override does not write into memory the value merely points to.
  if (!read.owned) {
    block = GlobalAlloc(GPTR, read.length);
    if (!block) return kNoMemory;
    std::memcpy(block, read.data, read.length);
  }
  ApplyOverrides(main, key, block, read.type);
  *value = block;
  *valueType = read.type;
  if (length) *length = read.length;
  return kOk;
}

WORD DddGetValueSummary(DddFile* main, DddFile* companion, WORD key, WORD id, WORD position, DddValueSummary** out) {
  if (!out) return kBad;
  *out = nullptr;
  WORD objectType = 0, objectId = 0;
  DddMapKey(key, id, &objectType, &objectId);
  DddObject* object = nullptr;
  WORD type = 0;
  WORD status = kOk;
  // A position given for any other type is ignored, and the key's own object is summarised.
  if (position && (IsChoiceType(objectType) || objectType == 5 || objectType == 6 || objectType == 10)) {
    status = DddLookupByPosition(TRUE, main, companion, key, id, position, &type, &object);
  } else {
    void* result = nullptr;
    status = DddReadTypedValue(TRUE, main, companion, key, id, nullptr, &type, &result);
    // The result is a bare text here, not an object, so it is released with GlobalFree and must
    // not reach BuildSummary.
    if (status == kOk && type == kDddTypeHeader) {
      GlobalFree(result);
      return kBad;
    }
    object = static_cast<DddObject*>(result);
  }
  if (status != kOk) return status;
  status = BuildSummary(main, companion, object, out);
  // The summary holds copies of the name and value, so the source object is freed whether or not
  // building it succeeded.
  DddFreeObject(&object, kDddOwnType);
  return status;
}

DWORD DddGetIndexedValue(DddFile* file, WORD field, WORD elementSize, WORD index) {
  DWORD value = 0;
  // A failed read and a stored 0 look the same to the caller.
  return DddReadGlobalNumber(file, field, elementSize, index, &value) == kOk ? value : 0;
}

LPWSTR DddGetIndexedString(DddFile* file, WORD field, WORD index) {
  DddString text{};
  if (DddReadGlobalString(file, field, index, &text) != kOk) return nullptr;
  return text.text;
}

WORD LookupHbDllName(DddFile*, LPWSTR* name) {
  if (name) *name = nullptr;
  return kBad;
}
