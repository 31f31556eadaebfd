// The fixed facts of the device-data file format (".ddd" main file and its ".cdd" companion) that
// both the reader and the pair writer need: status codes, offsets of the container, the global
// field table, the type order of the directory, element kinds and the format thresholds.
// Header-only (as render_result.h is) so that the pair writer does not link the plug-in's support
// library.
#pragma once

#include <array>
#include <cstdint>

#include "render/plugin/support/render_result.h"

namespace ddd {

// Status codes of every reader operation, named for the reader (render_result.h).
inline constexpr std::uint16_t kOk = kRenderOk;
inline constexpr std::uint16_t kBad = kRenderInvalidArgument;  // also unreadable data, missing file
inline constexpr std::uint16_t kNotFound = kRenderOutOfRange;  // no such type, id, position or element
inline constexpr std::uint16_t kNoMemory = kRenderNoMemory;    // also: all scratch buffers taken
inline constexpr std::uint16_t kBadVersion = kRenderUnsupportedVersion;  // version word out of range
inline constexpr std::uint16_t kNotServed = kRenderNotFound;             // attribute not served

// Container layout, identical for the main file and the companion.
inline constexpr std::uint32_t kHeaderSize = 160;
inline constexpr std::uint32_t kFirstNameOffset = 0;
inline constexpr std::uint32_t kNameSize = 64;
inline constexpr std::uint32_t kVersionOffset = 64;
inline constexpr std::uint32_t kVersionSize = 24;
inline constexpr std::uint32_t kFormatOffset = 92;  // four bytes of seven bits, most significant first
inline constexpr std::uint32_t kSecondNameOffset = 96;
inline constexpr std::uint32_t kGlobalLengthOffset = 224;  // dword D, then D bytes of global fields
inline constexpr std::uint32_t kDirectoryGap = 6;          // directory length dword and count word
inline constexpr std::uint32_t kDirectoryEntrySize = 7;    // 3 bytes unread, dword index offset
inline constexpr std::uint32_t kIndexEntrySize = 7;        // byte selector, word id, dword offset
inline constexpr std::uint32_t kIndexHeadSize = 4;         // unread bytes before the entry count
static_assert(kFormatOffset + 4 == kSecondNameOffset && kSecondNameOffset + kNameSize == kHeaderSize);
static_assert(kVersionOffset + kVersionSize + 4 == kFormatOffset);

// Selector of an index entry whose body lies in the main file; any other value means the companion.
inline constexpr std::uint8_t kSelectorMain = 2;
// Role of a main file.
inline constexpr std::uint16_t kRoleMain = 2;

// Format thresholds: optional body fields present in format N or later.
inline constexpr std::uint32_t kFormat512 = 512;
inline constexpr std::uint32_t kFormat1024 = 1024;
inline constexpr std::uint32_t kFormat1280 = 1280;
inline constexpr std::uint32_t kFormat8192 = 8192;

// The directory holds one entry per object type in this order.
inline constexpr std::array<std::uint16_t, 23> kTypeOrder = {3,  4,  5,  6,  17, 7,  8,  9,  10, 11, 12, 13,
                                                             14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25};

// Directory position of a type, or -1 for a type that has no directory entry.
constexpr int TypePosition(std::uint16_t type) {
  for (std::size_t i = 0; i < kTypeOrder.size(); ++i)
    if (kTypeOrder[i] == type) return static_cast<int>(i);
  return -1;
}

// Global fields: ids 0 to 41 in ascending order; 0 in count or size means the file stores it (a
// 16-bit count before the elements; a 16-bit byte length before each element). Field 0 is the
// block length dword itself; id 42 ends the table.
struct GlobalField {
  std::uint16_t count;
  std::uint16_t size;
};
inline constexpr std::uint16_t kGlobalEnd = 42;
inline constexpr std::array<GlobalField, kGlobalEnd> kGlobalFields = {{
    {1, 4},                                  // 0: block length
    {1, 2}, {1, 4}, {0, 2}, {1, 2}, {1, 1},  // 1-5
    {1, 4}, {1, 1}, {1, 4}, {1, 4}, {1, 2},  // 6-10 (7: device byte)
    {1, 4}, {1, 4}, {1, 0}, {0, 1}, {1, 4},  // 11-15
    {1, 2}, {1, 0}, {1, 0}, {1, 0}, {1, 0},  // 16-20
    {1, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 2},  // 21-25
    {1, 4}, {0, 2}, {0, 0}, {1, 0}, {1, 0},  // 26-30 (26: flag word, 27: font records, 28: texts)
    {1, 0}, {1, 0}, {1, 0}, {0, 2}, {0, 0},  // 31-35 (35: string-library names)
    {0, 0}, {1, 0}, {1, 0}, {0, 4}, {1, 2},  // 36-40
    {1, 2},                                  // 41
}};
inline constexpr std::uint16_t kGlobalFlags = 26;
inline constexpr std::uint16_t kGlobalStringLibraries = 35;

// Kinds of list elements (and in-memory codes of the element structures).
inline constexpr std::uint16_t kKindNumber = 515;
inline constexpr std::uint16_t kKindSetting = 517;
inline constexpr std::uint16_t kKindTripleNumber = 518;
inline constexpr std::uint16_t kKindText = 520;
inline constexpr std::uint16_t kKindFlaggedSetting = 521;
inline constexpr std::uint16_t kKindTriple = 526;
inline constexpr std::uint16_t kKindValue = 527;

// Value types of typed values that the reader treats specially.
inline constexpr std::uint8_t kValueBool = 1;
inline constexpr std::uint8_t kValueText = 6;
inline constexpr std::uint8_t kValueDword = 10;

// Bytes of a string-resource reference at the end of a counted string: word library, word id, 0.
inline constexpr std::uint32_t kReferenceSize = 5;

}  // namespace ddd
