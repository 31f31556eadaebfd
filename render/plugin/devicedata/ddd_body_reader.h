// The in-memory objects of the device-data files and the readers of their bodies. Every object is
// one zero-filled global block that starts with DddObject; texts, lists and arrays it holds are
// blocks of its own, raw data points into the file image (so objects are freed before the pair is
// closed). A body reader is called with the file's cursor at the body (its record length); optional
// fields follow the format number of the file read.
#pragma once

#include "platform/base/win_types.h"
#include "render/plugin/devicedata/ddd_encoding.h"
#include "render/plugin/devicedata/ddd_cursor.h"

struct DddObject {
  WORD record;  // the body's record number
  WORD type;
  WORD selector;  // the index entry's file selector (ddd::kSelectorMain: main file)
  DddFile* file;
};

// Type 1: the header of a file.
struct DddHeaderObject {
  DddObject head;
  LPWSTR firstName;
  LPWSTR secondName;
  LPWSTR companionName;  // the companion's file name without folder, when the pair is open
  BYTE major;
  BYTE minor;
  WORD build;
  DWORD format;
};

// Types 3 and 4.
struct DddChoiceList {
  DddObject head;
  DddString name;
  BYTE flags;
  WORD defaultPosition;  // 1-based into items
  WORD number;
  DddList items;         // 515: ids of type-13 (list type 3) or type-14 (list type 4) objects
  DddList second;        // 515
  DddList third;         // 515
  WORD dataId;           // type-18 object, 0 = none
  DddString secondText;  // format 1024 or later
};

// Types 5 and 6.
struct DddFeature {
  DddObject head;
  DddString name;
  WORD sizeId;  // type-17 object
  WORD dataWord;
  DddList optionEntries;   // 515
  DddList optionValues;    // 515
  BYTE settingByte;        // format 512 or later
  DddString secondText;    // format 1024 or later
  SHORT sizeBlocks[2][2];  // copied from the size object when loaded as an object (ddd_object.h)
};

// Types 7 and 8.
struct DddSettingGroup {
  DddObject head;
  DddSettingElement setting;
  WORD word;
  DddString text;
  DddList flaggedSettings;  // 521
  DddList settings;         // 517
};

// Type 9.
struct DddSettingSet {
  DddObject head;
  DddList flaggedSettings;  // 521
  DddTripleElement triple;  // 518
};

// Type 10.
struct DddPaper {
  DddObject head;
  DddString name;
  BYTE byte;
  WORD sizeA;  // type-17 ids: A minimum/maximum size, C imageable area, B margins, D extended
  WORD sizeC;
  WORD sizeB;
  WORD flags;
  WORD word;
  BYTE extendedByte;  // format 512 or later
  WORD sizeD;         // format 512 or later, 0 = none
  WORD lateWord;      // format 1280 or later
  // Copied from the size objects when loaded as an object (ddd_object.h): A minimum and maximum
  // size, B the margins, C the imageable-area limits, D the extended blocks (zero without D).
  SHORT blocksA[2][2];
  SHORT blocksB[2][2];
  SHORT blocksC[2][2];
  SHORT blocksD[2][2];
};

// Type 11.
struct DddDeviceFont {
  DddObject head;
  DddString name;
  DddString secondText;
  WORD nameCount;
  DddString* names;  // the fonts this device font stands for
  WORD otherCount;
  DddString* others;
  DWORD fontDataSize;  // full loads only
  const BYTE* fontData;
  WORD word;
  WORD valueCount;  // format 1024 or later
  DddValue* values;
};

// Type 12.
struct DddImage {
  DddObject head;
  BYTE kind;  // 1 or 2
  WORD first;
  WORD second;
  DWORD imageSize;  // full loads only: the bytes after the 14 skipped
  const BYTE* imageData;
};

// Types 13 and 14.
struct DddChoiceValue {
  DddObject head;
  DddString name;
  WORD targetType;
  WORD targetId;
  WORD number;     // full loads only
  DddList first;   // 515, full loads only
  DddList second;  // 515, full loads only
  DddValue value;
  WORD dataId;  // type-18 object, 0 = none
};

// Type 15.
struct DddTextPair {
  DddObject head;
  WORD word;
  DddList flaggedSettings;  // 521
  DddString first;
  DddString second;
  WORD lateWord;  // format 1280 or later
};

// Type 16.
struct DddDataSet {
  DddObject head;
  DddList flaggedSettings;  // 521
  BYTE first;
  BYTE second;
  WORD dataSize;
  const BYTE* data;
};

// Type 17: two blocks of two signed 16-bit values.
struct DddSizeObject {
  DddObject head;
  SHORT blocks[2][2];
};

// Type 18.
struct DddDataObject {
  DddObject head;
  WORD size;
  const BYTE* data;
};

// Type 19 (format 512 or later).
struct DddNamedByte {
  DddObject head;
  DddString name;
  BYTE value;
  DddString secondText;  // format 1024 or later
};

// Type 20.
struct DddRowTable {
  DddObject head;
  WORD word;
  BYTE byte;
  WORD rowSize;
  WORD rowCount;
  const BYTE* rows;  // rowCount x rowSize bytes
};

// Types 21 and 24.
struct DddKeyedValue {
  WORD key;
  DddValue value;
};
struct DddKeyedValues {
  DddObject head;
  DddString name;
  WORD count;
  DddKeyedValue* entries;
};

// Type 22.
struct DddValueGroup {
  DddObject head;
  WORD first;
  WORD second;
  BYTE kind;
  WORD width;  // held as 4 when kind is 1
  BYTE byte;
  WORD third;
  WORD fourth;
  DddList texts;   // 520
  DddList values;  // 527
};

// Type 23.
struct DddSettingPairs {
  DddObject head;
  DddList flaggedSettings;  // 521
  DddList triples;          // 526
};

// Type 25 (format 8192 or later).
struct DddNamePair {
  DddObject head;
  DddString name;
  DddString secondText;
};

// Reads the 160-byte header of an open file into a new type-1 object (with the file's companion
// name when it has one). 1 or 8 as DddCheckHeader.
WORD DddReadHeaderObject(DddFile* file, DddHeaderObject** out);

// Reads the body of `type` (3 to 25) at the cursor of `file` into a new object that records the
// type, the file and `selector`. `full` also reads the parts kept only in full loads (the middle of
// types 13 and 14, font data of type 11, image data of type 12). 1 for another type, for type 19
// below format 512 or type 25 below format 8192, or for a body that does not fit the image; 4 when
// memory runs out. Nothing stays allocated on failure.
WORD DddReadObjectBody(DddFile* file, WORD type, BOOL full, BYTE selector, DddObject** out);

// Frees an object read by DddReadHeaderObject or DddReadObjectBody with everything it holds.
void DddFreeObjectBody(DddObject* object);

template <class Body>
const Body* DddBodyAs(const DddObject* object) {
  return reinterpret_cast<const Body*>(object);
}
