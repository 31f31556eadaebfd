// CFaxSendInfo: the driver's own copy of the send information that the fax library returns with a
// started fax job (destinations, cover-sheet data), taken before the library frees its strings.
//
// The library's record, 40 bytes, little-endian:
//   0   int32   number (the cover sheet reads it)
//   4   3 bytes flags 1 to 3
//   7   byte    reserved
//   8   uint32  the list: UTF-16 texts, each ending in NUL, closed by an empty text
//   12  uint32  texts 1 to 7, NUL-terminated UTF-16, 4 bytes apart (12, 16, ..., 36)
// Each pointer field of the library's record holds a token of the platform's handle table (0 for
// null). The copy keeps the same head, and there each pointer field holds the offset of the copied
// string from the buffer's start (0 for null; strings follow the head, so a real offset is never
// 0): the copy can move and holds no token to release.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/outside/qvfax/qvfax.h"

namespace Qvpf {

// The longest string, or list with its terminators, taken from the library, in UTF-16 units (the
// start calls' text buffer). A guard, not a bound: the token table keeps no sizes, so nothing tells
// how far the library's memory reaches. A string whose terminator is not found within it is refused
// rather than read on, but a short string left without one is read past its end up to this limit.
inline constexpr std::size_t kFaxSendInfoMaxUnits = qv::outside::kFaxTextBufferUnits;

class CFaxSendInfo {
 public:
  CFaxSendInfo() = default;
  CFaxSendInfo(const CFaxSendInfo&) = delete;
  CFaxSendInfo& operator=(const CFaxSendInfo&) = delete;

  // Frees any earlier copy, then copies `record` and its strings into one buffer and answers its
  // size: 40, plus for the list the bytes of its texts with their terminators and 2 for the closing
  // empty text, plus (length + 1) x 2 for each text; a null field adds nothing. 0, and no copy, for
  // a null record, a token that does not resolve, or a string or list not terminated in reach.
  DWORD Copy(const BYTE* record);
  // The copy's size in bytes; 0 without a copy.
  DWORD GetSize() const { return static_cast<DWORD>(buffer_.size()); }

  // Each answers false, leaving the output alone, when the holder has no copy.
  bool GetNumber(INT& number) const;
  bool GetFlag1(BYTE& flag) const { return GetFlag(0, flag); }
  bool GetFlag2(BYTE& flag) const { return GetFlag(1, flag); }
  bool GetFlag3(BYTE& flag) const { return GetFlag(2, flag); }
  // The list's texts in order up to the first empty one; `names` is cleared first. A list the
  // library left null gives none.
  bool GetList(std::vector<std::u16string>& names) const;
  // A text the library left null reads as empty.
  bool GetText1(std::u16string& text) const { return GetText(0, text); }
  bool GetText2(std::u16string& text) const { return GetText(1, text); }
  bool GetText3(std::u16string& text) const { return GetText(2, text); }
  bool GetText4(std::u16string& text) const { return GetText(3, text); }
  bool GetText5(std::u16string& text) const { return GetText(4, text); }
  bool GetText6(std::u16string& text) const { return GetText(5, text); }
  bool GetText7(std::u16string& text) const { return GetText(6, text); }

 private:
  bool GetFlag(std::size_t index, BYTE& flag) const;
  bool GetText(std::size_t index, std::u16string& text) const;
  // The text at `offset` of the copy, read only within the buffer.
  bool ReadString(std::size_t offset, std::u16string& text) const;
  std::size_t FieldOffset(std::size_t field) const;

  std::vector<BYTE> buffer_;  // empty: no copy
};

}  // namespace Qvpf
