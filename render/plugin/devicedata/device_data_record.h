// render/plugin/devicedata: the device-data pair reader, from the byte cursor (ddd_cursor.h) up to
// the objects, the lookups by description key and this per-printer record that the engine opens.
//
// The open device data of one printer for the render engine: the ".ddd"/".cdd" pair named among the
// driver's dependent files, with the pre-configuration and the DEVMODE-emulation table of the
// driver's ".cfg" file beside the plug-in; the printer-data blocks the engine reads; and the font
// substitution table, from printer data or built from the device data's fonts. Memory handed out
// is zero-filled global memory the caller frees with GlobalFree.
#pragma once

#include "platform/base/win_types.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/support/render_pre_config.h"

namespace Qvpf {
struct DmeTableHead;
}
struct DddObject;

struct DeviceDataRecord {
  DddFile main;
  DddFile companion;
  RenderPreConfig* preConfig;     // none when the ".cfg" file has nothing for the model
  Qvpf::DmeTableHead* dmeTable;   // none when the ".cfg" file has no emulation table
  void* paperList;                // attached later by the render engine
};

// The first dependent file of the printer's driver whose text from its last '.' is ".ddd" in any
// case, as a new copy of the path as listed; null when none.
LPWSTR FindDeviceDataFileName(HANDLE printer);
// Opens the printer's pair and reads the ".cfg" (the plug-in folder joined with the companion's
// file name, extension "cfg") for the model named by the main file's second header name; the
// pre-configuration and the table may be absent. Null when no pair can be opened. The caller holds
// the device-data open lock.
DeviceDataRecord* DddOpenDeviceData(HANDLE printer);
// Closes both files and frees the record and what it holds. True unless closing reported status 1;
// null is false.
BOOL DddCloseDeviceData(DeviceDataRecord* record);

// A reader status as the render engine's 16-bit out-parameters report it: 0 stays 0, 2 stays 2, 4
// becomes 3, any other failure 1.
WORD MapDeviceDataStatus(WORD readerStatus);
// The main file's second header name (the model's section name) as a new copy; null with the
// mapped status on failure.
LPWSTR GetDeviceDataHeaderName(DeviceDataRecord* record, WORD* status);
// Global field 7 of the main file as a byte, or -1.
int GetDeviceDataDeviceByte(DeviceDataRecord* record);

// A loaded object of the device data in the flat form the render engine copies it in, the same
// parts as the value summary: `data` receives a new copy of the object's name (an empty text for a
// nameless one); `extra` and `count` its value and that value's type: types 3 and 4 (choice lists)
// none and 0; types 5, 6 and 10 (features and papers) a new 2-byte block holding the record number
// and 3; types 13 and 14 (choice values) a new copy of the typed value's bytes (none when it has no
// bytes) and its value type. Any other type or a missing argument: 1; no memory: 4. On failure
// every output is null or 0 and nothing stays allocated.
WORD CopyDeviceDataObject(const DddObject* object, void** data, void** extra, WORD* count);

// The printer-data blocks, each a 32-bit size value and a data value.
inline constexpr DWORD kFontSubTableBlock = 0;
inline constexpr DWORD kSysTTFontListBlock = 1;
inline constexpr DWORD kPrinterDataBlock = 2;
inline constexpr DWORD kUserSettingInfoBlock = 3;
inline constexpr DWORD kPaperMarginArrayBlock = 4;
// Block `index` (0 to 4). Its size value must be present and non-zero. Without a buffer `size`
// receives the stored size. With one, `*size` is the buffer's size and must hold the stored size;
// the data value is read with the buffer's size, so a data value larger than either fails and
// never overruns. The out size is the stored size, or 0 on any failure.
BOOL ReadPrinterDataBlock(HANDLE printer, DWORD index, BYTE* buffer, DWORD* size);

// The largest "FontSubTable" read back: room for thousands of fonts, each a full face name and a
// device font's name; a larger size value is taken as broken.
inline constexpr DWORD kMaxFontSubTableBytes = 1u << 20;
// The printer's font substitution table: the "FontSubTable" block when "FontSubTableSize" is not
// 0, at most kMaxFontSubTableBytes, and the block reads as that size says, else a table of
// (device-font text, device-font name) pairs built from the device data's device fonts, each text
// terminated and the whole ended by an empty text. `size` (optional) receives its bytes. Null when
// neither gives a table.
LPBYTE GetFontSubstitutionTable(HANDLE printer, DWORD* size);
