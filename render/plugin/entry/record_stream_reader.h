// CRecordStreamReader: walks a render data package, a stack object of the document information.
// A package is a start block {tag 0xFFFFFFFE, length L >= 12, format value >= 0x10000, two words,
// ...}, then from byte L + 8 tagged blocks {tag, size n, n bytes padded with zeros to a multiple of
// 4}, then an end block with tag 0xFFFFFFFF.
//
// The package comes from an application or a file, so Open checks its whole structure before a
// block is handed out: a start block or a block that runs past the end, or a missing end block,
// refuses the package, and nothing of it is applied.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

inline constexpr DWORD kPackageStartTag = 0xFFFFFFFE;
inline constexpr DWORD kPackageEndTag = 0xFFFFFFFF;
inline constexpr DWORD kPackageMinStartLength = 12;
inline constexpr DWORD kPackageMinFormat = 0x10000;
inline constexpr DWORD kPackageMinSize = 16;
inline constexpr std::size_t kPackageBlockHeaderSize = 8;

class CRecordStreamReader {
 public:
  // Frees an earlier copy; false for null data, fewer than 16 bytes, a bad start block or a broken
  // structure (see above).
  bool Open(DWORD size, const BYTE* data);
  // The next tagged block; false at the end block. `data` points into the reader's own copy.
  bool Next(DWORD* tag, DWORD* size, BYTE** data);
  void Close();
  bool HasMore() const { return hasMore_; }
  DWORD Format() const { return startWords_[0]; }

 private:
  // The offset after the block at `at`, or 0 when it runs past the end.
  std::size_t BlockEnd(std::size_t at) const;
  bool EndBlockAt(std::size_t at) const;

  std::vector<BYTE> copy_;
  std::size_t cursor_ = 0;
  DWORD startWords_[3] = {};
  bool hasMore_ = false;
};

}  // namespace Qvpf
