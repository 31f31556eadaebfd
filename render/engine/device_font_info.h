// The render engine's reading of device-font records (the font data of type-11 device-data
// objects, laid out in render/plugin/devicedata/ddd_font_record.h), the device-font list of a
// record and its face entries.
//
// Every read of a record is bounded by the record's size: a read outside it gives 0 and marks the
// font damaged (`valid` false); a damaged font is never offered to GDI.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "render/engine/render_pdev.h"

struct DeviceFontInfo {
  const BYTE* record = nullptr;
  DWORD size = 0;
  bool valid = false;
  const char* faceName = nullptr;         // inside the record, terminated there
  const char* alternativeName = nullptr;  // inside the record, terminated there
  DWORD namesOffset = 0;
  DWORD symbolSet = 0xFFFF;  // 0xFFFF: no text, or one that is not hexadecimal
  WORD descent = 0;
  WORD ascent = 0;
  bool fixedPitch = false;
  WORD style = 0;
  BYTE firstChar = 0;
  BYTE lastChar = 0;
  DWORD directOffset = 0;
  DWORD mappingOffset = 0;
  DWORD rangeOffset = 0, rangeCount = 0;
  DWORD blockOffset = 0, blockCount = 0;
  DWORD pairOffset = 0, pairCount = 0;
};

// Bounded little-endian reads of a record: 0 and `*damaged` set outside [0, size).
WORD FontRecordWord(const BYTE* record, DWORD size, DWORD offset, bool* damaged);
DWORD FontRecordDword(const BYTE* record, DWORD size, DWORD offset, bool* damaged);
// A NUL-terminated text that starts at `offset` and ends inside the record; null (and damaged)
// otherwise.
const char* FontRecordText(const BYTE* record, DWORD size, DWORD offset, bool* damaged);

// Fills `info` from the record; FALSE (with `valid` false) when a field or table lies outside it.
BOOL InitDeviceFontInfo(const BYTE* record, DeviceFontInfo* info, DWORD size);
// The glyph of a character: the direct table inside the character range, else the mapping tables
// (pairs, ranges, blocks); -1 when there is none.
LONG MapCharToGlyph(const DeviceFontInfo* info, DWORD character);
// The length of (x, y), rounded up.
LONG IntHypotCeil(LONG x, LONG y);

// ---- the device-font list of a record (device-data objects of type 11 from index 1) -----------

// The font objects of the font index that can be loaded; one that cannot is passed over. 0 with a
// zero count for none.
WORD CountDeviceFonts(RenderPdev* record, DWORD* count);
// A new global copy (GlobalAlloc) of the font data of object `index`; FreeFontData frees it.
// 2 when there is no such object, 1 when it carries no font data. `number` (when given) receives the
// font's own number, its record number, which the printer knows it by; its place among the font
// objects need not be the same.
WORD LoadDeviceFontData(RenderPdev* record, WORD index, BYTE** data, DWORD* size, WORD* number = nullptr);
// The index (from 1) of the font object whose number is `number`, walking every object of the font
// index and passing over one that cannot be loaded; 0 when none has it.
WORD FindDeviceFontByNumber(RenderPdev* record, WORD number);
void FreeFontData(BYTE* data);
// False when the font's alternative name equals `lastName` (the last seen, at most 80 bytes, which
// it then becomes); else false without a name list or when `recordName` is in it; true otherwise.
bool IsFontNameNew(const std::vector<std::u16string>* nameList, const DeviceFontInfo& font, LPCWSTR recordName,
                   std::string& lastName);
// Every font index (1-based) into `all`, the ones IsFontNameNew accepts against `installed` into
// `usable`; both ended by a 0 entry. Damaged fonts are in neither.
WORD ListDeviceFontIds(RenderPdev* record, const std::vector<std::u16string>* installed, std::vector<WORD>* usable,
                       std::vector<WORD>* all);

// One entry per font: its face name, the bytes GDI needs without the face block, and the record
// values copied for the text output.
struct FontFaceEntry {
  WCHAR faceName[33];
  BYTE pitchAndFamily;
  BYTE charSet;
  WORD widthValue;
  BYTE flags;
  BYTE lastChar;
  BYTE styleLow;
};
// A new entry on the record's heap from a font's data; null when the heap refuses.
FontFaceEntry* CreateFontFaceEntry(RenderPdev* record, const DeviceFontInfo& font);
