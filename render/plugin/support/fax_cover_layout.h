// Direct-fax destinations and the text layout of the fax cover sheet: the copy of one destination
// out of the destination table the render state holds, and the step that turns the fax settings
// and that destination into positioned text items (the render engine measures and draws them).
//
// Destination table: a 1,442-byte header (the destination count as a 16-bit word at byte 16, a
// first text at byte 18 up to byte 100, a second text from byte 100 to the header's end, both
// UTF-16) followed by 740-byte entries:
//   +0 u16 destination type (1: a single destination), +2 name (UTF-16, 130 units), +262 fax
//   number (UTF-16, 130 units), +522 u16 prefix selector (1 or 2), the rest reserved.
// Every text is copied within its slot and terminated; an entry is read only when its index is
// below the count and its bytes lie inside the table.
#pragma once

#include <cstddef>

#include "platform/base/win_types.h"

inline constexpr DWORD kFaxTableHeaderSize = 1442;
inline constexpr DWORD kFaxTableCountOffset = 16;
inline constexpr DWORD kFaxTableText1Offset = 18;
inline constexpr DWORD kFaxTableText2Offset = 100;
inline constexpr DWORD kFaxEntrySize = 740;
inline constexpr DWORD kFaxEntryNameOffset = 2;
inline constexpr DWORD kFaxEntryNumberOffset = 262;
inline constexpr DWORD kFaxEntryPrefixOffset = 522;
inline constexpr DWORD kFaxNameUnits = 130;
inline constexpr DWORD kFaxNumberUnits = 130;
inline constexpr DWORD kFaxText1Units = (kFaxTableText2Offset - kFaxTableText1Offset) / 2;
inline constexpr DWORD kFaxText2Units = (kFaxTableHeaderSize - kFaxTableText2Offset) / 2;
static_assert(kFaxEntryNumberOffset == kFaxEntryNameOffset + 2 * kFaxNameUnits);
static_assert(kFaxEntryPrefixOffset == kFaxEntryNumberOffset + 2 * kFaxNumberUnits);

// The destination record the layout reads (built from one entry).
struct FaxDestinationRecord {
  BYTE entry[kFaxEntrySize];
  WORD trailingWord;  // the word after the entry, 0 when the table ends there
  WORD singleDestination;
  WORD prefixSelector;
  WCHAR name[kFaxNameUnits + 1];
  WCHAR number[kFaxNumberUnits + 1];
  WCHAR headerText1[kFaxText1Units + 1];
  WCHAR headerText2[kFaxText2Units + 1];
};

inline constexpr std::size_t kFaxSettingsTextUnits = 256;
// The fax settings the render engine hands over (in memory; texts terminated inside their arrays,
// or read to the array's end).
struct FaxSettingsRecord {
  WORD variant;         // 0: the first variant of every table
  WORD ownDestination;  // 1: the settings carry the destination themselves
  WORD choice1, choice2;
  WORD prefixSwitch;  // 1: the destination's number is preceded by its prefix text
  WCHAR mainText[kFaxSettingsTextUnits];
  WCHAR destinationText[kFaxSettingsTextUnits];
  WCHAR textA[kFaxSettingsTextUnits];
  WCHAR textB[kFaxSettingsTextUnits];
  WCHAR textC[kFaxSettingsTextUnits];
  WCHAR textD[kFaxSettingsTextUnits];
};

#pragma pack(push, 2)
struct AnnotationTextItem {
  SHORT x;       // tenths of a millimetre
  SHORT y;
  WORD size;     // tenths of a point
  WORD fontCode;
  WCHAR text[129];
};
#pragma pack(pop)
static_assert(sizeof(AnnotationTextItem) == 266);
inline constexpr DWORD kAnnotationItemLimit = 40;
inline constexpr DWORD kAnnotationBlockSize = kAnnotationItemLimit * sizeof(AnnotationTextItem);
static_assert(kAnnotationBlockSize == 10640);

// Entry n (0-based) and the word after it; FALSE for a missing table or output, n not below the
// count, or an entry outside the table's `size` bytes.
BOOL GetFaxDestinationRecord(const BYTE* table, DWORD size, DWORD n, BYTE* entry, WORD* trailingWord);
// The destination record of entry n with the header's two texts; FALSE as above.
BOOL CopyFaxDestinationRecord(const BYTE* table, DWORD size, DWORD n, FaxDestinationRecord* record);

// Lays out the four tables for one destination into a new zero-filled block of 40 items
// (GlobalAlloc, 10,640 bytes; the caller frees it); `count` receives the items made. The labels
// are the resource-string library's texts 1770 to 1789. `prefix2` and `prefix1` precede the
// destination's name for prefix selectors 2 and 1. FALSE only when the block cannot be allocated
// or an argument is missing.
BOOL BuildAnnotationTextLines(const FaxDestinationRecord* destination, const FaxSettingsRecord* settings,
                              LPCWSTR prefix2, LPCWSTR prefix1, AnnotationTextItem** block, DWORD* count);
