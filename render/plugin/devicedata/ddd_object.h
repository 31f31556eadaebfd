// Typed objects of an open device-data pair: loading by index position or id, freeing by type code,
// the accessors the render engine reads fields through, and the in-memory data blocks (type 522)
// and value summaries (type 523) that the typed lookups hand out.
//
// Objects point into the files they were read from (texts and lists are their own blocks, other
// data lies in the file image), so every object is freed before its pair is closed. Data blocks and
// summaries are independent copies. Every operation answers a status of ddd_format.h and leaves its
// out-parameters null or zero on failure.
#pragma once

#include "platform/base/win_types.h"
#include "render/plugin/devicedata/ddd_body_reader.h"
#include "render/plugin/devicedata/ddd_file.h"

// In-memory type codes of objects that no file body holds.
inline constexpr WORD kDddTypeHeader = 1;
inline constexpr WORD kDddTypeDataBlock = 522;
inline constexpr WORD kDddTypeSummary = 523;
// The free codes that take the object's own type: -1, or the same code passed as a 16-bit word.
inline constexpr int kDddOwnType = -1;
inline constexpr int kDddOwnTypeWord = 0xFFFF;

// Type 522: a copy of a data object's bytes.
struct DddDataBlock {
  DddObject head;
  DWORD size;
  BYTE* bytes;  // own block, null when size is 0
};

// Type 523: an object's name and value copied out. The value is always owned (a copy); its type
// is 0 when the object has no value. `data` is a copy of the referenced type-18 object of a choice
// list or value, or null.
struct DddValueSummary {
  DddObject head;
  DddString name;
  DddValue value;
  DddDataBlock* data;
};

// ---- Loading and freeing -------------------------------------------------------------------

// The object at 1-based `position` of the type's index (2 past the count, 1 for position 0).
// Feature objects (types 5, 6) copy in the two blocks of their size object; paper objects (type
// 10) those of size objects A, B, C and, from format 512 on, D (0 = none). A size object that does
// not exist fails the load with 2. `full` also reads the parts kept only in full loads.
WORD DddLoadObject(BOOL full, DddFile* main, DddFile* companion, WORD type, WORD position, DddObject** out);
// The object with index id `id`. With `item` n > 0 the type must be 3 or 4 and the object loaded is
// the type-13 or type-14 object named by item n of that choice list.
WORD DddLoadObjectDirect(BOOL full, DddFile* main, DddFile* companion, WORD type, WORD id, WORD item, DddObject** out);
// The object a choice value (type 13 or 14) names by its referenced type and id, with that type.
WORD DddLoadChoiceTarget(BOOL full, DddFile* main, DddFile* companion, const DddObject* choiceValue, WORD* type,
                         DddObject** out);

// Frees `*object` with the free routine of `typeCode` (kDddOwnType or kDddOwnTypeWord: the
// object's own type) and clears `*object` in every case. A served code that differs from the
// object's type frees nothing and answers 1 (the caller still holds the object through another
// pointer); so does a null reference or object. Codes served: 1 to 25, 517, 522, 523. A code
// without a routine releases the object as its own type would, everything it holds included, and
// answers 0; an object of a type without a routine releases its bare block.
WORD DddFreeObject(DddObject** object, int typeCode);

// A new copy of a data block.
WORD DddCopyDataBlock(const DddDataBlock* block, DddDataBlock** out);
// For a choice list or value (types 3, 4, 13, 14): a copy of the type-18 object it references as a
// new data block; 2 when it references none (or the object does not exist).
WORD DddLoadExtraData(DddFile* main, DddFile* companion, const DddObject* choice, DddDataBlock** out);

// ---- Accessors (a missing argument or a wrong type gives 1 or a null result) -----------------

// The name of types 3 to 6, 10, 11, 13 and 14; null for others or without a name.
LPCWSTR DddObjectName(const DddObject* object);
// Entry n (1-based) of a feature's option-entry list; 2 for n above the count.
WORD DddOptionRecordOffset(const DddObject* feature, WORD n, const DddNumberElement** entry);
// The value of entry n (1-based) of a feature's option-value list; 2 for n above the count.
WORD DddOptionValueByIndex(const DddObject* feature, WORD n, WORD* value);
// The data word of a type-5 feature.
WORD DddFeatureDataWord(const DddObject* feature, WORD* value);
// The setting byte of a type-5 or type-6 feature; 1 when the main file opened last has format 511
// or less, whatever the object's own file says.
WORD DddFeatureDataByte(const DddObject* feature, BYTE* value);
// The size object's two blocks copied into a feature (types 5, 6); null for other objects.
const SHORT* DddFeatureSizeBlock(const DddObject* feature, WORD block);
// Blocks of a paper object, each two signed 16-bit values in tenths of a millimetre; null for an
// object that is not a paper.
const SHORT* DddPaperMinSize(const DddObject* paper);
const SHORT* DddPaperMaxSize(const DddObject* paper);
const SHORT* DddPaperImageableMin(const DddObject* paper);
const SHORT* DddPaperImageableMax(const DddObject* paper);
WORD DddPaperMargins(const DddObject* paper, const SHORT** first, const SHORT** second);
// The stored 16-bit flag word as it is (0xFFFF marks a paper without one); 0 for another type.
WORD DddPaperFlags(const DddObject* paper);
// The format-512 byte and both D blocks; 1 when the main file opened last has format 511 or less.
WORD DddPaperExtendedInfo(const DddObject* paper, BYTE* byte, const SHORT** first, const SHORT** second);
// Text n (1-based) of a device font's first string list; 2 for n above the count.
WORD DddDeviceFontName(const DddObject* font, WORD n, LPCWSTR* name);
// Size and bytes of a device font's data (read by full loads only; 0 and null otherwise).
DWORD DddFontListSize(const DddObject* font);
const BYTE* DddFontListData(const DddObject* font);
