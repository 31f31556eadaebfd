// Lookups of the device data by description key: a 16-bit key names an object type and id (the
// key table below), choice lists give their default or n-th value or are searched for a value,
// value summaries copy an object's name, value and data out, and numbered global fields are read
// by element. Everything handed out is an independent copy the caller frees: objects and summaries
// with DddFreeObject, texts and value blocks with GlobalFree.
//
// Key table:
//   1, 259                          type 1 (the header; its second name is the value), id = key
//   274-277, 278-281, 282-285       type 4, id 274, 278, 282
//   4129, 4363, 4364, 4365          type 4, id = key
//   other keys from 4097 to 4371    type 3, id = key
//   0x8001, 0x8002, 0x8003, 0x800B types 10, 5, 6, 19, id from the caller
//   any other key                   type 4, id = key
#pragma once

#include "platform/base/win_types.h"
#include "render/plugin/devicedata/ddd_object.h"

// The object type and id of a key; `callerId` serves the keys whose id comes from the caller.
void DddMapKey(WORD key, WORD callerId, WORD* type, WORD* id);

// Key 1 or 259: a new copy of the header's second name (LPWSTR, GlobalFree) with type 1. A choice
// key (type 3 or 4) with `match`: the choice value whose typed value equals it (type 13 or 14).
// Otherwise the object of the key's type and id. `result` is the text or the object.
WORD DddReadTypedValue(BOOL full, DddFile* main, DddFile* companion, WORD key, WORD id, const DddValue* match,
                       WORD* type, void** result);

// A choice key: the choice value at 1-based `position` of its list (type 13 or 14); types 5, 6 and
// 10: the object at that index position; other types: 2.
WORD DddLookupByPosition(BOOL full, DddFile* main, DddFile* companion, WORD key, WORD id, WORD position, WORD* type,
                         DddObject** out);

// The typed value of a choice key's default item in a new block (GlobalFree) with its value type
// and, when asked, its length in bytes. A default position of 0 or above the item count, a value
// whose stored length does not fit its type, or no value: 1. Then the overrides: keys 8 and 1824
// read 1 and key 327 reads 3 when global field 26 has bit 22 and the user is in a Letter country
// (GetPaperRegion(1) = 1), and key 1804 reads 1 when the resource-string library's language code
// is readable and not 1041, each written in the value's own width. Text, float and opaque values
// keep what they hold. Keys 4356 and 4358 never take an override.
WORD DddGetDefaultValue(DddFile* main, DddFile* companion, WORD key, void** value, BYTE* valueType,
                        DWORD* length = nullptr);

// A new value summary (type 523) of the object the key names: by position for choice keys and
// types 5, 6 and 10 when `position` is non-zero, else through DddReadTypedValue (full loads). A
// missing extra-data object is no failure; key 1 or 259 (a text, no object) gives 1.
WORD DddGetValueSummary(DddFile* main, DddFile* companion, WORD key, WORD id, WORD position, DddValueSummary** out);

// Element `index` of global field `field` as a number of `elementSize` bytes (an index past the
// count reads element 0); 0 on any failure.
DWORD DddGetIndexedValue(DddFile* file, WORD field, WORD elementSize, WORD index);
// Element `index` of a text field as a new wide text (GlobalFree), or null.
LPWSTR DddGetIndexedString(DddFile* file, WORD field, WORD index);

// No library-name entry is served: always 1, with `name` cleared.
WORD LookupHbDllName(DddFile* main, LPWSTR* name);
