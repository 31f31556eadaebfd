// The command block of the settings exchange (escape 0x1200) and the id/value list it carries.
//
// DdmCommandBlock, the application's input buffer (little-endian, packed):
//   0 i32 result (written by the exchange; left as it was when the command is not recognised)
//   4 i16 command class, 6 i16 function id, 8 u32 flags
//  12 u32 class 1: the answer; classes 2 and 3: the size of the data area
//  16     the data area
// Nothing is read or written outside the bytes the application declared for the escape: a buffer
// shorter than the header is no command, and the data area ends where the buffer ends, whatever its
// size field says.
//
// DdmValueList: u16 count n, 2 bytes not used, u32 total size of the data area, n entries of 12
// bytes {u16 interface id, u16 kind, u32 value size, u32 value offset from the start of the data
// area}, then the values. Kinds: 1 a 32-bit value, 2 a byte block, 3 fifteen 32-bit values (60 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

inline constexpr int kDdmEscape = 0x1200;
inline constexpr std::size_t kDdmHeaderSize = 16;

// Result codes written into the block.
inline constexpr INT kDdmOk = 1;
inline constexpr INT kDdmBadFlags13 = -4;
inline constexpr INT kDdmAreaTooSmall = -5;
inline constexpr INT kDdmWrongDevmodeSize = -8;
inline constexpr INT kDdmFailed = -10;
inline constexpr INT kDdmBadFlags14 = -12;
inline constexpr INT kDdmNoPaperOption = -21;
inline constexpr INT kDdmNoWatermark = -22;
inline constexpr INT kDdmPrinterNotOpened = -26;
inline constexpr INT kDdmAdcFirstFailure = -27;  // configuration failures 1 to 8: -27 to -34
inline constexpr INT kDdmNoPufc = -35;

inline constexpr WORD kDdmValueNumber = 1;
inline constexpr WORD kDdmValueBytes = 2;
inline constexpr WORD kDdmValueStruct = 3;
inline constexpr DWORD kDdmStructSize = 60;
inline constexpr std::size_t kDdmListHeaderSize = 8;
inline constexpr std::size_t kDdmListEntrySize = 12;

class DdmCommandBlock {
 public:
  // `buffer` of `inputSize` bytes (the escape's cjInput); null or short: not a command.
  DdmCommandBlock(void* buffer, std::size_t inputSize);

  bool Valid() const { return bytes_ != nullptr; }
  WORD Class() const;
  WORD Id() const;
  DWORD Flags() const;
  // The size field of classes 2 and 3.
  DWORD DeclaredSize() const;
  // The data area: the declared size, cut where the buffer ends.
  std::span<BYTE> Data() const;
  // The declared size is what the buffer holds and equals `size`.
  bool DataSizeIs(std::size_t size) const;

  void SetResult(INT result);
  void SetAnswer(DWORD answer);

 private:
  BYTE* bytes_ = nullptr;
  std::size_t size_ = 0;
};

struct DdmValueEntry {
  WORD interfaceId = 0;
  WORD kind = 0;
  DWORD size = 0;
  DWORD offset = 0;
};

// A list as the application wrote it, checked before anything of it is used.
class DdmValueList {
 public:
  // False unless the area is 8 + 12n + the declared data size (at least 8), every entry lies wholly
  // inside the values, every kind-3 entry is 60 bytes and every kind-1 entry holds its four bytes.
  bool Parse(std::span<const BYTE> area);
  const std::vector<DdmValueEntry>& Entries() const { return entries_; }
  // The value bytes of an entry (inside the area, by Parse).
  std::span<const BYTE> ValueOf(const DdmValueEntry& entry) const;

 private:
  std::span<const BYTE> values_;
  std::vector<DdmValueEntry> entries_;
};

// Builds a list: entries are appended with their value bytes; the offsets run on by themselves.
class DdmValueListWriter {
 public:
  void Add(WORD interfaceId, WORD kind, std::span<const BYTE> value);
  // The whole list; its total-size field is the size of the data area it makes.
  std::vector<BYTE> Bytes() const;

 private:
  std::vector<DdmValueEntry> entries_;
  std::vector<BYTE> values_;
};

}  // namespace Qvpf
