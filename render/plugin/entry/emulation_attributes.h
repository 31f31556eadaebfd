// The attribute directory of DEVMODE emulation: for each numbered attribute the render engine asks
// about while it emulates a DEVMODE for an application, the value a field should hold, whether a
// value an application supplies is acceptable, and how a field is shown.
//
// The directory shares the device attributes' id table (the same 13 ranges); some of its entries
// carry a description: a fixed value or a handler, and a mode mask whose bit 0 says the value is
// produced here. Every other known attribute takes the default of its device-data key, and the
// pre-configuration's preset, when it has one, replaces whatever value was found.
//
// Value types: 1, 4, 10 signed 32-bit; 5 unsigned 32-bit; 2 signed and 3 unsigned 16-bit; 8 a byte;
// 6 a wide text (the value is its address); 9 the 92-byte paper record. Texts and paper records
// handed out are new global blocks that FreeEmulationValue releases.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"

struct DeviceDataRecord;

inline constexpr WORD kEmulationModeProduce = 1;
inline constexpr WORD kEmulationModeCheck = 2;
inline constexpr WORD kEmulationModeDisplayKind = 4;
inline constexpr WORD kEmulationModeDisplayText = 8;
inline constexpr WORD kEmulationModeCheckApplication = 16;

// A value: its type, the number or a block's address, and its size in bytes.
struct EmulationValue {
  WORD type = 0;
  std::uintptr_t value = 0;
  DWORD size = 0;
};

// What the display modes fill: the kind and count of the choices (mode 4), and for mode 8 the text
// of `item` (a shared buffer the next display call overwrites) with the item's value.
struct EmulationDisplay {
  WORD kind = 0;
  WORD count = 0;
  WORD item = 0;
  LPCWSTR text = nullptr;
};

// What a handler works on: the device data, the display record, the device name the caller
// supplies (attribute 1) and the value produced or to be checked.
struct EmulationValueRecord {
  DeviceDataRecord* data = nullptr;
  EmulationDisplay* display = nullptr;
  LPCWSTR deviceName = nullptr;
  EmulationValue value;
};

// Whether the directory knows the attribute; `described` tells whether it has a description.
bool FindEmulationAttribute(WORD id, bool* described = nullptr);
// Ids with a description, in directory order.
int EmulationDescriptionCount();

// 1 with the value; 2 when the device data holds none; -1 for an attribute the directory does not
// know or whose value cannot be read.
int GetEmulationValue(DeviceDataRecord* data, WORD id, EmulationValue* value, LPCWSTR deviceName = nullptr);
// Releases a text or paper record handed out by GetEmulationValue; numbers need nothing.
void FreeEmulationValue(WORD id, EmulationValue* value);
// Calls the attribute's handler in one mode: for a check, true (1) when the record's value is
// acceptable, else 0; -1 when the attribute has no handler for that mode or its value cannot be
// made.
int CallEmulationHandler(WORD id, WORD mode, EmulationValueRecord* record);

// 0 equal, 1 the first greater, -1 the first smaller; 2 for a type without comparison or a missing
// text.
int CompareEmulationValues(WORD type, std::uintptr_t a, std::uintptr_t b);
// Stores the value in the type's width (a text as its address); false for other types.
bool StoreEmulationValue(WORD type, void* out, std::uintptr_t value);

// The DEVMODE fields the emulation fills (attribute 6) on a system of that version code (257, 258,
// 513 or 514; any other has none) with that device byte (global field 7 of the device data).
bool EmulationFieldsMask(WORD versionCode, int deviceByte, DWORD* mask);

// The paper record of type 9.
inline constexpr DWORD kEmulationPaperRecordSize = 92;
