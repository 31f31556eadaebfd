/*
 * Unpacks what a render data package says about the open document, and converts parts of the job
 * record to and from two fixed layouts. ProcessRenderDataPackage drives the unpacking: it walks
 * tagged blocks and passes each to a byte-block setter, the job information parser or the engine's
 * escape handler, or keeps it for a later replay. The parser, the account record routines and the
 * job string routines all work on the same job record. Numbers in these buffers are little-endian.
 */
#include "render/plugin/entry/document_info.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/description/model/device_job_helpers.h"
#include "platform/base/byte_order.h"
#include "render/engine/render_engine.h"
#include "render/plugin/entry/record_stream_reader.h"

namespace Qvpf {
namespace {

// Stores one record's bytes in the item of that id, as its kind reads them. A record larger than
// its item is dropped, a number's included: cutting it to its first bytes would store another value.
void StoreItem(CJobInfo& info, int item, const BYTE* data, std::size_t size) {
  switch (CJobInfo::KindOf(item)) {
    case JobInfoKind::kText: {
      // Without a NUL the whole record is the text. The bytes 'A', 'B', 0, 'C' store "AB".
      const std::size_t length = std::find(data, data + size, BYTE{0}) - data;
      info.SetString(item, std::string_view(reinterpret_cast<const char*>(data), length));
      break;
    }
    case JobInfoKind::kShort:
      // The size must match exactly, so a shorter record is dropped too; loading two bytes from a
      // one-byte record would read past it.
      if (size == 2) info.SetShort(item, static_cast<SHORT>(qv::LoadLE<WORD>(data)));
      break;
    case JobInfoKind::kLong:
      if (size == 4) info.SetLong(item, qv::LoadLE<DWORD>(data));
      break;
    case JobInfoKind::kBlock:
      info.SetBlock(item, data, size);
      break;
  }
}

// The text in [data, data + limit) up to its first NUL.
std::string_view BoundedText(const BYTE* data, std::size_t limit) {
  const std::size_t length = std::find(data, data + limit, BYTE{0}) - data;
  return std::string_view(reinterpret_cast<const char*>(data), length);
}

struct JobStringSlot {
  int item;
  std::size_t offset;
  std::size_t size;
};
// Offsets and sizes are in bytes and the slots follow each other without gaps: 522 + 522 = 1044, +
// 32 = 1076, + 514 = 1590, + 522 = 2112. A 522-byte slot holds 260 UTF-16 units and a terminator.
constexpr JobStringSlot kJobStringSlots[] = {
    {kJobInfoHostName, 0, 522}, {kJobInfoDocumentName, 522, 522}, {6, 1044, 32}, {kJobInfoUserName, 1076, 514},
    {4, 1590, 522}};
static_assert(1590 + 522 == kJobStringsBlockSize);

}  // namespace

BOOL DocumentInfoBase::SetByteBlock(JobByteBlock& block, DWORD size, const BYTE* data) {
  if (size == 0) return TRUE;
  if (!data) return FALSE;
  block.data.assign(data, data + size);
  return TRUE;
}

BOOL DocumentInfoBase::ApplySettingsBlock(CDeviceModelMgr* model, DWORD size, const BYTE* data) {
  // The outcome of applying the options is not looked at. The return value tells only whether the
  // bytes were kept, which happens without a model too.
  if (model && data && size) ApplyFeatureOptionBlock(model, size, data);
  return SetSettingsBlock(size, data);
}

BOOL DocumentInfoBase::ForwardUserInfoBlock(SURFOBJ*, DWORD, BYTE*) { return TRUE; }

BOOL DocumentInfoUni::ForwardUserInfoBlock(SURFOBJ* surface, DWORD size, BYTE* data) {
  return DrvEscapeImpl(surface, 0x5007, size, data, 0, nullptr) == 1 ? TRUE : FALSE;
}

LONG DocumentInfoBase::ProcessRenderDataPackage(CDeviceModelMgr* model, DWORD size, const BYTE* data,
                                                SURFOBJ* surface) {
  CRecordStreamReader reader;
  if (!reader.Open(size, data)) return -1;
  // Collects failures without stopping the walk, so blocks applied before or after a failing one
  // stay applied although the answer is -1.
  bool allHandled = true;
  DWORD tag = 0, n = 0;
  BYTE* block = nullptr;
  while (reader.Next(&tag, &n, &block)) {
    bool handled = true;
    switch (tag) {
      case 0x1002:
        handled = ReadJobInfoBlob(n, block);
        // A blob that fails to parse leaves the flag as it was, so a flag set by an earlier good
        // blob survives.
        if (handled) SetJobInfoReceived();
        break;
      case 0x2001: handled = ApplySettingsBlock(model, n, block); break;
      case 0x2003: handled = SetBlockA(n, block); break;
      case 0x2004: handled = ForwardUserInfoBlock(surface, n, block); break;
      case 0x2005: handled = SetBlockC(n, block); break;
      case 0x2006: handled = SetBlockD(n, block); break;
      case 0x2007:
        // A block shorter than its two values is passed over and does not count as a failure;
        // bytes after the first eight are ignored.
        if (n >= 8) SetBlock2007(qv::LoadLE<DWORD>(block), qv::LoadLE<DWORD>(block + 4));
        break;
      case 0x2008:
        // A later, larger block takes a larger buffer.
        replay_.assign(block, block + n);
        // The escape is only noted here, not sent. A second block of this tag replaces the bytes
        // of the first.
        replayCode_ = 0x5029;
        replayPending_ = true;
        break;
      // Here only -1 means failure, while escape 0x5007 in ForwardUserInfoBlock must answer
      // exactly 1.
      case 0x2009: handled = DrvEscapeImpl(surface, 0x5033, n, block, 0, nullptr) != static_cast<ULONG>(-1); break;
      default: break;  // 0x1001, 0x2002 and unknown tags are not for the renderer
    }
    allHandled = allHandled && handled;
  }
  return allHandled ? static_cast<LONG>(size) : -1;
}

BOOL DocumentInfoBase::ReadJobInfoBlob(DWORD size, const BYTE* blob) {
  if (!blob || size < kJobInfoBlobHeaderSize) return FALSE;
  if (qv::LoadLE<DWORD>(blob) != kJobInfoBlobSignature || qv::LoadLE<DWORD>(blob + 4) != kJobInfoBlobVersion) return FALSE;
  const DWORD count = qv::LoadLE<DWORD>(blob + 8);
  // Every record is checked against the blob's end before anything is stored.
  struct Record {
    int item;
    const BYTE* data;
    std::size_t size;
  };
  // The entries point into the blob, so it must stay in place until they are stored. No space is
  // reserved from the count: a huge count simply fails at the first header that is not there.
  std::vector<Record> records;
  std::size_t offset = kJobInfoBlobHeaderSize;
  for (DWORD i = 0; i < count; ++i) {
    // offset stays at or below size, so the unsigned subtraction cannot wrap. With size 40, the
    // first header needs 12 of the 24 bytes left after the blob header; a record of 12 bytes then
    // fits exactly and one of 13 fails.
    if (size - offset < kJobInfoRecordHeaderSize) return FALSE;
    const DWORD id = qv::LoadLE<DWORD>(blob + offset);
    const DWORD recordSize = qv::LoadLE<DWORD>(blob + offset + 8);
    offset += kJobInfoRecordHeaderSize;
    if (recordSize > size - offset) return FALSE;
    records.push_back({static_cast<int>(id), blob + offset, recordSize});
    offset += recordSize;
  }
  // Ids outside 1 to kJobInfoItemCount are skipped without failing the blob. Records are stored in
  // blob order, so repeated ids are applied one after the other.
  for (const Record& r : records)
    if (r.item >= 1 && r.item <= kJobInfoItemCount) StoreItem(jobInfo_, r.item, r.data, r.size);
  return TRUE;
}

BOOL DocumentInfoBase::StoreAccountRecord(DWORD size, const BYTE* record) {
  if (!record || size != kAccountRecordBytes) return FALSE;
  jobInfo_.SetShort(kJobInfoAccountPopupFlags, static_cast<SHORT>(qv::LoadLE<WORD>(record)));
  for (int i = 0; i < 6; ++i) {
    // Slot i starts at 2 + 65 * i: the sixth begins at 327 and ends before 392. The bytes from
    // there to 588 are not read.
    const BYTE* slot = record + kAccountTextsOffset + i * kAccountTextSlot;
    jobInfo_.SetString(kJobInfoPopupOwner + i, BoundedText(slot, kAccountTextSlot - 1));
  }
  jobInfo_.SetString(kJobInfoPopupAccountName,
                      BoundedText(record + kAccountNameOffset, kAccountRecordBytes - kAccountNameOffset));
  return TRUE;
}

bool DocumentInfoBase::ReadAccountRecord(DWORD size, BYTE* record) const {
  if (!record || size != kAccountRecordBytes || jobInfo_.GetValueSize(kJobInfoAccountPopupFlags) == 0) return false;
  // The zeros are also the terminators, because put copies the characters alone.
  std::memset(record, 0, kAccountRecordBytes);
  qv::StoreLE<WORD>(record, static_cast<WORD>(jobInfo_.GetShort(kJobInfoAccountPopupFlags)));
  // Each text keeps its NUL inside its slot, as the store bounded it.
  auto put = [&](int item, std::size_t offset, std::size_t slot) {
    const std::string_view text = jobInfo_.GetStringA(item);
    std::memcpy(record + offset, text.data(), std::min(text.size(), slot - 1));
  };
  for (int i = 0; i < 6; ++i) put(kJobInfoPopupOwner + i, kAccountTextsOffset + i * kAccountTextSlot, kAccountTextSlot);
  put(kJobInfoPopupAccountName, kAccountNameOffset, kAccountRecordBytes - kAccountNameOffset);
  return true;
}

void DocumentInfoBase::CopyJobStrings(BYTE* block) const {
  if (!block) return;
  for (const JobStringSlot& slot : kJobStringSlots) {
    std::u16string text;
    if (!jobInfo_.GetStringW(slot.item, text, slot.size)) continue;
    BYTE* out = block + slot.offset;
    std::memset(out, 0, slot.size);
    // Stops one unit short of the slot's end, so the cleared last unit remains as terminator: a
    // 32-byte slot takes at most 15 units.
    for (std::size_t i = 0; i < text.size() && (i + 1) * 2 < slot.size; ++i) qv::StoreLE<WORD>(out + 2 * i, text[i]);
  }
}

void DocumentInfoBase::StoreJobStrings(const BYTE* block) {
  if (!block) return;
  for (const JobStringSlot& slot : kJobStringSlots) {
    std::u16string text;
    for (std::size_t i = 0; (i + 1) * 2 < slot.size; ++i) {
      const char16_t unit = qv::LoadLE<char16_t>(block + slot.offset + 2 * i);
      if (!unit) break;
      text += unit;
    }
    // A slot that starts with a NUL is stored as an empty text, not skipped.
    jobInfo_.SetStringW(slot.item, text);
  }
}

}  // namespace Qvpf
