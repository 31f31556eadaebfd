/*
 * Copies a package, checks its chain of blocks up to the end tag in Open, and only then lets Next
 * hand out blocks. BlockEnd does the stepping for both, so Next moves only over offsets that Open
 * has already walked. Pointers from Next die with the copy at the next Open or Close.
 */
#include "render/plugin/entry/record_stream_reader.h"

#include <algorithm>

#include "platform/base/byte_order.h"

namespace Qvpf {

std::size_t CRecordStreamReader::BlockEnd(std::size_t at) const {
  const std::size_t size = copy_.size();
  if (size - at < kPackageBlockHeaderSize) return 0;
  const std::size_t n = qv::LoadLE<DWORD>(copy_.data() + at + 4);
  if (n > size - at - kPackageBlockHeaderSize) return 0;
  // The padding of the last block before the end block may be missing; the next header must fit.
  const std::size_t padded = (n + 3) / 4 * 4;
  // With n = 5 the data takes 8 bytes and the block 16. The min keeps the offset within the copy,
  // so that size - at cannot wrap in a later call.
  return at + kPackageBlockHeaderSize + std::min(padded, size - at - kPackageBlockHeaderSize);
}

bool CRecordStreamReader::EndBlockAt(std::size_t at) const {
  return copy_.size() - at >= 4 && qv::LoadLE<DWORD>(copy_.data() + at) == kPackageEndTag;
}

bool CRecordStreamReader::Open(DWORD size, const BYTE* data) {
  Close();
  if (!data || size < kPackageMinSize) return false;
  copy_.assign(data, data + size);
  const BYTE* p = copy_.data();
  const DWORD length = qv::LoadLE<DWORD>(p + 4);
  // Length is at least 12 and size at least length + 8, so the 20 bytes read for the start words
  // are there.
  if (qv::LoadLE<DWORD>(p) != kPackageStartTag || length < kPackageMinStartLength ||
      qv::LoadLE<DWORD>(p + 8) < kPackageMinFormat || length > size - 8) {
    Close();
    return false;
  }
  for (int i = 0; i < 3; ++i) startWords_[i] = qv::LoadLE<DWORD>(p + 8 + 4 * i);
  cursor_ = static_cast<std::size_t>(length) + 8;
  // Every block must lie inside the package and the end block must follow them.
  std::size_t at = cursor_;
  while (!EndBlockAt(at)) {
    at = BlockEnd(at);
    if (at == 0) {
      Close();
      return false;
    }
  }
  hasMore_ = !EndBlockAt(cursor_);
  return true;
}

bool CRecordStreamReader::Next(DWORD* tag, DWORD* size, BYTE** data) {
  if (!hasMore_ || !tag || !size || !data) return false;
  *tag = qv::LoadLE<DWORD>(copy_.data() + cursor_);
  *size = qv::LoadLE<DWORD>(copy_.data() + cursor_ + 4);
  *data = copy_.data() + cursor_ + kPackageBlockHeaderSize;
  cursor_ = BlockEnd(cursor_);
  hasMore_ = !EndBlockAt(cursor_);
  return true;
}

void CRecordStreamReader::Close() {
  copy_.clear();
  copy_.shrink_to_fit();
  cursor_ = 0;
  startWords_[0] = startWords_[1] = startWords_[2] = 0;
  hasMore_ = false;
}

}  // namespace Qvpf
