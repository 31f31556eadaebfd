/*
 * Reads and writes the command block in place, and checks and builds the id/value lists its data
 * area carries. The accessors load from the application's bytes on each call, so SetAnswer, which
 * stores over the size field at offset 12, also changes what DeclaredSize and Data give
 * afterwards. A list is read through Parse first and ValueOf after it; the writer collects entries
 * and values apart and joins them in Bytes.
 */
#include "ui/docevents/ddm_command_block.h"

#include "platform/base/byte_order.h"

namespace Qvpf {

DdmCommandBlock::DdmCommandBlock(void* buffer, std::size_t inputSize) {
  // bytes_ stays null here, and the other members do not check for that: ask Valid before calling
  // them.
  if (!buffer || inputSize < kDdmHeaderSize) return;
  bytes_ = static_cast<BYTE*>(buffer);
  size_ = inputSize;
}

WORD DdmCommandBlock::Class() const { return qv::LoadLE<WORD>(bytes_ + 4); }
WORD DdmCommandBlock::Id() const { return qv::LoadLE<WORD>(bytes_ + 6); }
DWORD DdmCommandBlock::Flags() const { return qv::LoadLE<DWORD>(bytes_ + 8); }
DWORD DdmCommandBlock::DeclaredSize() const { return qv::LoadLE<DWORD>(bytes_ + 12); }

std::span<BYTE> DdmCommandBlock::Data() const {
  // The constructor lets only 16 bytes or more through, so this cannot wrap. A 20-byte buffer that
  // declares 100 gives a span of 4.
  const std::size_t room = size_ - kDdmHeaderSize;
  return {bytes_ + kDdmHeaderSize, std::min<std::size_t>(DeclaredSize(), room)};
}

bool DdmCommandBlock::DataSizeIs(std::size_t size) const {
  return DeclaredSize() == size && Data().size() == size;
}

void DdmCommandBlock::SetResult(INT result) { qv::StoreLE<INT>(bytes_, result); }
void DdmCommandBlock::SetAnswer(DWORD answer) { qv::StoreLE<DWORD>(bytes_ + 12, answer); }

bool DdmValueList::Parse(std::span<const BYTE> area) {
  entries_.clear();
  values_ = {};
  if (area.size() < kDdmListHeaderSize) return false;
  const std::size_t count = qv::LoadLE<WORD>(area.data());
  const std::size_t valuesSize = qv::LoadLE<DWORD>(area.data() + 4);
  const std::size_t valuesStart = kDdmListHeaderSize + kDdmListEntrySize * count;
  // Two entries put the values at 8 + 24 = 32, so a 40-byte area must declare 8; the first test
  // keeps the subtraction from wrapping.
  if (valuesStart > area.size() || area.size() - valuesStart != valuesSize) return false;
  values_ = area.subspan(valuesStart);
  std::vector<DdmValueEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const BYTE* at = area.data() + kDdmListHeaderSize + kDdmListEntrySize * i;
    DdmValueEntry entry{qv::LoadLE<WORD>(at), qv::LoadLE<WORD>(at + 2), qv::LoadLE<DWORD>(at + 4),
                        qv::LoadLE<DWORD>(at + 8)};
    // Checked as 64-bit numbers: an offset near the top of the range must not wrap back inside.
    if (static_cast<std::uint64_t>(entry.offset) + entry.size > values_.size()) return false;
    if (entry.kind == kDdmValueStruct && entry.size != kDdmStructSize) return false;
    if (entry.kind == kDdmValueNumber && entry.size < sizeof(std::uint32_t)) return false;
    entries.push_back(entry);
  }
  // Set only after the last check, so a refused list has no entries to use.
  entries_ = std::move(entries);
  return true;
}

std::span<const BYTE> DdmValueList::ValueOf(const DdmValueEntry& entry) const {
  return values_.subspan(entry.offset, entry.size);
}

void DdmValueListWriter::Add(WORD interfaceId, WORD kind, std::span<const BYTE> value) {
  // The offset is the length before the insert: values of 4 and then 6 bytes get offsets 0 and 4.
  entries_.push_back({interfaceId, kind, static_cast<DWORD>(value.size()), static_cast<DWORD>(values_.size())});
  values_.insert(values_.end(), value.begin(), value.end());
}

std::vector<BYTE> DdmValueListWriter::Bytes() const {
  std::vector<BYTE> bytes(kDdmListHeaderSize + kDdmListEntrySize * entries_.size(), 0);
  qv::StoreLE<WORD>(bytes.data(), static_cast<WORD>(entries_.size()));
  qv::StoreLE<DWORD>(bytes.data() + 4, static_cast<DWORD>(values_.size()));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    BYTE* at = bytes.data() + kDdmListHeaderSize + kDdmListEntrySize * i;
    qv::StoreLE<WORD>(at, entries_[i].interfaceId);
    qv::StoreLE<WORD>(at + 2, entries_[i].kind);
    qv::StoreLE<DWORD>(at + 4, entries_[i].size);
    qv::StoreLE<DWORD>(at + 8, entries_[i].offset);
  }
  bytes.insert(bytes.end(), values_.begin(), values_.end());
  return bytes;
}

}  // namespace Qvpf
