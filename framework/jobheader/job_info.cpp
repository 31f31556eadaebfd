#include "framework/jobheader/job_info.h"

#include <cstring>

#include "platform/base/byte_order.h"
#include "platform/kernel/codepage.h"

namespace Qvpf {
namespace {

struct ItemShape {
  JobInfoKind kind;
  std::size_t capacity;
};

// Texts are narrow; a capacity in bytes leaves room for a double-byte text of the item's length in
// characters (document name 260, user name 256).
ItemShape ShapeOf(int item) {
  switch (item) {
    case kJobInfoDocumentName: return {JobInfoKind::kText, 520};
    case kJobInfoUserName: return {JobInfoKind::kText, 512};
    case kJobInfoHostName: return {JobInfoKind::kText, 512};
    case kJobInfoPagesPerSheet: return {JobInfoKind::kShort, 2};
    case kJobInfoMonitorJobId: return {JobInfoKind::kText, 256};
    case kJobInfoHostAddress: return {JobInfoKind::kText, 512};
    case kJobInfoAccountBlock: return {JobInfoKind::kBytes, AccountBlock::kSize};
    case kJobInfoJobType: return {JobInfoKind::kText, 64};
    case kJobInfoSecureUserId:
    case kJobInfoSecurePasscode: return {JobInfoKind::kText, 256};
    case kJobInfoMailAddress: return {JobInfoKind::kText, 512};
    case kJobInfoFaxLines: return {JobInfoKind::kText, 16384};
    case kJobInfoOutputMethod: return {JobInfoKind::kText, 81};
    case kJobInfoAccountPopupFlags: return {JobInfoKind::kDword, 4};
    case kJobInfoPopupOwner:
    case kJobInfoPopupOwnerPassword:
    case kJobInfoPopupAccountId:
    case kJobInfoPopupAccountPassword:
    case kJobInfoPopupDepartmentId:
    case kJobInfoPopupUserName:
    case kJobInfoPopupAccountName: return {JobInfoKind::kText, 512};
    default: break;
  }
  if (item < 1 || item > kJobInfoItemCount) return {JobInfoKind::kBytes, 0};
  return {JobInfoKind::kBytes, 1024};
}

}  // namespace

bool AccountBlock::Parse(const BYTE* data, std::size_t size) {
  *this = AccountBlock{};
  if (!data || size != kSize) return false;
  flags = qv::LoadLE<DWORD>(data);
  for (std::size_t set = 0; set < 2; ++set) {
    std::size_t at = set == 0 ? kFirstSet : kSecondSet;
    for (std::size_t field = 0; field < kSlotUnits.size(); ++field) {
      std::u16string& text = sets[set][field];
      for (std::size_t unit = 0; unit < kSlotUnits[field]; ++unit) {
        const char16_t c = qv::LoadLE<std::uint16_t>(data + at + 2 * unit);
        if (c == 0) break;
        text.push_back(c);
      }
      at += 2 * kSlotUnits[field];
    }
  }
  return true;
}

std::vector<BYTE> AccountBlock::Serialize() const {
  std::vector<BYTE> out(kSize, 0);
  qv::StoreLE<DWORD>(out.data(), flags);
  for (std::size_t set = 0; set < 2; ++set) {
    std::size_t at = set == 0 ? kFirstSet : kSecondSet;
    for (std::size_t field = 0; field < kSlotUnits.size(); ++field) {
      const std::u16string& text = sets[set][field];
      for (std::size_t unit = 0; unit < kSlotUnits[field] && unit < text.size(); ++unit)
        qv::StoreLE<std::uint16_t>(out.data() + at + 2 * unit, text[unit]);
      at += 2 * kSlotUnits[field];
    }
  }
  return out;
}

CJobInfo::CJobInfo() = default;
CJobInfo::~CJobInfo() = default;

JobInfoKind CJobInfo::KindOf(int item) { return ShapeOf(item).kind; }
std::size_t CJobInfo::CapacityOf(int item) { return ShapeOf(item).capacity; }

bool CJobInfo::SetBytes(int item, const void* data, std::size_t size) {
  const ItemShape shape = ShapeOf(item);
  if (shape.kind != JobInfoKind::kBytes || shape.capacity == 0 || size > shape.capacity || (!data && size))
    return false;
  Item& slot = items_[static_cast<std::size_t>(item - 1)];
  const auto* bytes = static_cast<const BYTE*>(data);
  slot.data.assign(bytes, bytes + size);
  slot.present = true;
  return true;
}

bool CJobInfo::SetShort(int item, SHORT value) {
  if (ShapeOf(item).kind != JobInfoKind::kShort) return false;
  Item& slot = items_[static_cast<std::size_t>(item - 1)];
  slot.data.assign(2, 0);
  qv::StoreLE<std::uint16_t>(slot.data.data(), static_cast<std::uint16_t>(value));
  slot.present = true;
  return true;
}

bool CJobInfo::SetDword(int item, DWORD value) {
  if (ShapeOf(item).kind != JobInfoKind::kDword) return false;
  Item& slot = items_[static_cast<std::size_t>(item - 1)];
  slot.data.assign(4, 0);
  qv::StoreLE<DWORD>(slot.data.data(), value);
  slot.present = true;
  return true;
}

bool CJobInfo::SetStringA(int item, std::string_view text) {
  const ItemShape shape = ShapeOf(item);
  if (shape.kind != JobInfoKind::kText) return false;
  text = text.substr(0, text.find('\0'));
  if (text.size() > shape.capacity) return false;
  Item& slot = items_[static_cast<std::size_t>(item - 1)];
  slot.data.assign(text.begin(), text.end());
  slot.data.push_back(0);
  slot.present = true;
  return true;
}

const CJobInfo::Item* CJobInfo::Present(int item, JobInfoKind kind) const {
  if (item < 1 || item > kJobInfoItemCount || ShapeOf(item).kind != kind) return nullptr;
  const Item& slot = items_[static_cast<std::size_t>(item - 1)];
  return slot.present ? &slot : nullptr;
}

const char* CJobInfo::GetStringA(int item) const {
  const Item* slot = Present(item, JobInfoKind::kText);
  return slot ? reinterpret_cast<const char*>(slot->data.data()) : "";
}

bool CJobInfo::GetStringW(int item, std::u16string& text, std::size_t bufferBytes) const {
  const Item* slot = Present(item, JobInfoKind::kText);
  if (!slot || bufferBytes < 2 * slot->data.size()) return false;
  const std::size_t length = slot->data.size() - 1;
  if (length == 0) {
    text.clear();
    return true;
  }
  auto wide = qv::MultiByteToWide(CP_ACP, std::string_view(reinterpret_cast<const char*>(slot->data.data()), length));
  if (!wide) return false;
  text = std::move(*wide);
  return true;
}

SHORT CJobInfo::GetShort(int item) const {
  const Item* slot = Present(item, JobInfoKind::kShort);
  return slot ? static_cast<SHORT>(qv::LoadLE<std::uint16_t>(slot->data.data())) : SHORT{0};
}

DWORD CJobInfo::GetDword(int item) const {
  const Item* slot = Present(item, JobInfoKind::kDword);
  return slot ? qv::LoadLE<DWORD>(slot->data.data()) : DWORD{0};
}

bool CJobInfo::GetBytes(int item, void* buffer, std::size_t bufferBytes) const {
  const Item* slot = Present(item, JobInfoKind::kBytes);
  if (!slot || !buffer || bufferBytes < slot->data.size()) return false;
  if (!slot->data.empty()) std::memcpy(buffer, slot->data.data(), slot->data.size());
  return true;
}

DWORD CJobInfo::GetValueSize(int item) const {
  if (item < 1 || item > kJobInfoItemCount) return 0;
  const Item& slot = items_[static_cast<std::size_t>(item - 1)];
  if (!slot.present) return 0;
  return static_cast<DWORD>(slot.data.size());
}

bool CJobInfo::GetAccountStringW(int item, std::u16string& text, std::size_t bufferBytes) const {
  if (item < kJobInfoPopupOwner || item > kJobInfoPopupAccountName) return false;
  const DWORD popupFlags = GetDword(kJobInfoAccountPopupFlags);
  if ((popupFlags & (1u << (item - kJobInfoPopupOwner))) == 0) return false;
  if (item <= kJobInfoPopupDepartmentId && static_cast<LONG>(GetAccountBlock().flags) < 0) return false;
  return GetStringW(item, text, bufferBytes);
}

AccountBlock CJobInfo::GetAccountBlock() const {
  AccountBlock block;
  if (const Item* slot = Present(kJobInfoAccountBlock, JobInfoKind::kBytes))
    block.Parse(slot->data.data(), slot->data.size());
  return block;
}

}  // namespace Qvpf
