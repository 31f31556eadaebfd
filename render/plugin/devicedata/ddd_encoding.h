// The encodings shared by the global fields and the object bodies of the device-data files:
// counted strings (bit-inverted ANSI text, or a reference into a string-resource library), typed
// values and lists of fixed element kinds, with the scratch buffers of the string-library cache.
// Everything read is held in zero-filled global blocks (GlobalAlloc) or points into the file image.
//
// Data left in the file image (typed values other than types 1, 6 and 10, row tables, font and
// image data, data objects) sits at whatever byte offset the file gives it, so it may be unaligned:
// callers copy it out with memcpy and never read it through a WORD*, DWORD* or float*.
#pragma once

#include "platform/base/win_types.h"
#include "render/plugin/devicedata/ddd_cursor.h"

// A resolved counted string: a new wide text with its length in bytes including the terminator;
// no text (0, null) for a stored length of 0.
struct DddString {
  DWORD length;
  LPWSTR text;
};

// A typed value. Types 1 and 10 are held in an owned 4-byte block (length 4); type 6 as an owned
// resolved wide text (length in bytes with its terminator); every other type points at its `length`
// bytes in the file image. A stored length of 0 gives no value (length 0, no data).
struct DddValue {
  BYTE type;
  DWORD length;
  void* data;
  BOOL owned;
};

// List elements. Each starts with its kind code and the file it was read from.
struct DddElementHead {
  WORD kind;
  DddFile* file;
};
struct DddNumberElement {  // 515
  DddElementHead head;
  WORD value;
};
struct DddSettingElement {  // 517
  DddElementHead head;
  WORD id;
  BYTE kind;
  WORD word;
  DddValue value;
};
struct DddFlaggedSettingElement {  // 521
  DddSettingElement setting;
  BYTE flag;
};
struct DddTripleElement {  // 518 and 526
  DddElementHead head;
  WORD values[3];
};
struct DddTextElement {  // 520
  DddElementHead head;
  DddString text;
};
// 527: a text value is an owned wide text in `text`; any other value (at most four bytes) is held
// in `bytes`, with `type` and `length` as stored (types 1 and 10 hold their 32-bit value, length 4).
struct DddValueElement {
  DddElementHead head;
  BYTE type;
  DWORD length;
  DddString text;
  BYTE bytes[4];
};

// A list: element count and one global block of `count` elements of the kind's structure.
struct DddList {
  WORD kind;
  WORD count;
  void* elements;
};

template <class Element>
const Element* DddListElements(const DddList& list) {
  return static_cast<const Element*>(list.elements);
}

// ---- Scratch buffers ------------------------------------------------------------------------

// A scratch buffer of at least max(size, 1024) bytes: the first free one, replaced when smaller
// than the request. 4 when all four are taken; 1 for a file without cache.
WORD DddTakeScratch(DddFile* file, DWORD size, BYTE** buffer);
// Releases the buffer with this address; 1 for an address the cache did not hand out.
WORD DddReleaseScratch(DddFile* file, const BYTE* buffer);
// How many scratch buffers are taken (for checks after a read).
DWORD DddScratchInUse(const DddFile* file);

// ---- Counted strings ------------------------------------------------------------------------

// A counted string at the cursor: a 16-bit byte length, then that many bytes.
WORD DddReadCountedString(DddFile* file, DddString* out);
// `length` bytes at the cursor resolved as counted-string data. With the resource switch on, bytes
// that end in a zero byte after a non-zero library number and a non-zero string id (n > 5) are a
// reference: library 1 is the default library (global 35 element 0 in the plug-in's folder, loaded
// once per pair; failing to load it turns the switch off for good), library k > 1 is global 35
// element k-1 loaded for this one string. Anything else, or a library that cannot be loaded, is
// bit-inverted ANSI text.
WORD DddResolveString(DddFile* file, DWORD length, DddString* out);
void DddFreeString(DddString* string);

// ---- Typed values and lists -----------------------------------------------------------------

// A typed value at the cursor: byte type, word length, then the value (type 1 consumes exactly one
// byte and type 10 four, whatever the length says).
WORD DddReadValue(DddFile* file, DddValue* out);
void DddFreeValue(DddValue* value);

// Element readers of each kind (the head is set).
WORD DddReadNumberElement(DddFile* file, DddNumberElement* out);
WORD DddReadSettingElement(DddFile* file, DddSettingElement* out);
WORD DddReadFlaggedSettingElement(DddFile* file, DddFlaggedSettingElement* out);
WORD DddReadTripleElement(DddFile* file, WORD kind, DddTripleElement* out);
WORD DddReadTextElement(DddFile* file, DddTextElement* out);
WORD DddReadValueElement(DddFile* file, DddValueElement* out);

// A list of `kind` at the cursor: dword length (skipped), word count, elements. A count of 0 gives
// no block. On failure nothing stays allocated.
WORD DddReadList(DddFile* file, WORD kind, DddList* out);
// Steps over a list by its length prefix.
WORD DddSkipList(DddFile* file);
void DddFreeList(DddList* list);
