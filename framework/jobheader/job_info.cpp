#include "framework/jobheader/job_info.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/byte_order.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/sysinfo.h"

namespace Qvpf {
namespace {

struct FieldShape {
  JobInfoKind kind;
  std::uint32_t capacity;
};

constexpr JobInfoKind kS = JobInfoKind::kShort;
constexpr JobInfoKind kL = JobInfoKind::kLong;
constexpr JobInfoKind kB = JobInfoKind::kBlock;
constexpr JobInfoKind kT = JobInfoKind::kText;

// Fields 1 to 33 in number order; the data area holds them at the running sum of the capacities.
constexpr std::array<FieldShape, kJobInfoItemCount> kShapes = {{
    {kL, 4},   {kT, 261}, {kT, 257}, {kT, 258}, {kT, 16},    {kT, 41}, {kT, 261}, {kS, 2},  {kS, 2},
    {kT, 129}, {kT, 82},  {kT, 64},  {kT, 64},  {kT, 64},    {kT, 64}, {kB, 536}, {kT, 64}, {kT, 64},
    {kT, 64},  {kT, 64},  {kT, 129}, {kT, 25712}, {kT, 32},  {kT, 32}, {kT, 82},  {kS, 2},  {kT, 65},
    {kT, 65},  {kT, 65},  {kT, 65},  {kT, 65},  {kT, 261},   {kT, 261},
}};
static_assert(AccountBlock::kSize == 536);

constexpr std::uint32_t DataAreaSize() {
  std::uint32_t total = 0;
  for (const FieldShape& shape : kShapes) total += shape.capacity;
  return total;
}

bool InRange(int item) { return item >= 1 && item <= kJobInfoItemCount; }

FieldShape ShapeOf(int item) { return InRange(item) ? kShapes[static_cast<std::size_t>(item - 1)] : FieldShape{kB, 0}; }

// The system's name through a call of GetUserNameW's shape, or empty.
std::u16string SystemName(BOOL (*call)(LPWSTR, LPDWORD)) {
  std::u16string name(UNLEN + 1, u'\0');
  DWORD size = static_cast<DWORD>(name.size());
  if (!call(name.data(), &size)) return {};
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  return name;
}

bool OptionIs(CDeviceModelMgr* model, const std::string& feature, std::string_view wanted) {
  std::string value;
  return model->GetCurrentOption(feature, value) == S_OK && value == wanted;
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

CJobInfo::CJobInfo() { Reset(); }
CJobInfo::~CJobInfo() = default;

JobInfoKind CJobInfo::KindOf(int item) { return ShapeOf(item).kind; }
std::size_t CJobInfo::CapacityOf(int item) { return ShapeOf(item).capacity; }

void CJobInfo::Reset() {
  data_.assign(DataAreaSize(), 0);
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    fields_[i] = Field{false, offset};
    offset += kShapes[i].capacity;
  }
  const BYTE zeros[AccountBlock::kSize] = {};
  SetBlock(kJobInfoAccountBlock, zeros, sizeof zeros);
  SetString(kJobInfoUserName, "UnknownUser");
  SetString(kJobInfoHostName, "UnknownHost");
  if (const std::u16string user = SystemName(GetUserNameW); !user.empty()) SetStringW(kJobInfoUserName, user);
  if (const std::u16string host = SystemName(GetComputerNameW); !host.empty()) SetStringW(kJobInfoHostName, host);
}

bool CJobInfo::Store(int item, JobInfoKind kind, const void* data, std::size_t size) {
  const FieldShape shape = ShapeOf(item);
  if (shape.capacity == 0 || shape.kind != kind || size > shape.capacity || (!data && size)) return false;
  Field& field = fields_[static_cast<std::size_t>(item - 1)];
  BYTE* at = data_.data() + field.offset;
  std::memset(at, 0, shape.capacity);
  if (size) std::memcpy(at, data, size);
  field.present = true;
  return true;
}

bool CJobInfo::SetShort(int item, SHORT value) {
  BYTE bytes[2];
  qv::StoreLE<std::uint16_t>(bytes, static_cast<std::uint16_t>(value));
  return Store(item, JobInfoKind::kShort, bytes, sizeof bytes);
}

bool CJobInfo::SetLong(int item, DWORD value) {
  BYTE bytes[4];
  qv::StoreLE<DWORD>(bytes, value);
  return Store(item, JobInfoKind::kLong, bytes, sizeof bytes);
}

bool CJobInfo::SetBlock(int item, const void* data, std::size_t size) {
  return Store(item, JobInfoKind::kBlock, data, size);
}

bool CJobInfo::SetString(int item, std::string_view text) {
  text = text.substr(0, text.find('\0'));
  // The NUL must fit too; Store zero-fills behind the text.
  if (text.size() + 1 > ShapeOf(item).capacity) return false;
  return Store(item, JobInfoKind::kText, text.data(), text.size());
}

bool CJobInfo::SetStringW(int item, std::u16string_view text) {
  if (KindOf(item) != JobInfoKind::kText) return false;
  text = text.substr(0, text.find(u'\0'));
  const std::optional<std::string> ansi = qv::WideToMultiByte(GetACP(), text);
  return ansi && SetString(item, *ansi);
}

const BYTE* CJobInfo::Present(int item, JobInfoKind kind) const {
  if (!InRange(item) || KindOf(item) != kind) return nullptr;
  const Field& field = fields_[static_cast<std::size_t>(item - 1)];
  return field.present ? data_.data() + field.offset : nullptr;
}

const char* CJobInfo::GetStringA(int item) const {
  const BYTE* at = Present(item, JobInfoKind::kText);
  return at ? reinterpret_cast<const char*>(at) : "";
}

bool CJobInfo::GetStringW(int item, std::u16string& text, std::size_t bufferBytes) const {
  const BYTE* at = Present(item, JobInfoKind::kText);
  if (!at || bufferBytes < 2 * static_cast<std::size_t>(GetValueSize(item))) return false;
  const std::string_view stored(reinterpret_cast<const char*>(at));
  if (stored.empty()) {
    text.clear();
    return true;
  }
  auto wide = qv::MultiByteToWide(CP_ACP, stored);
  if (!wide) return false;
  text = std::move(*wide);
  return true;
}

SHORT CJobInfo::GetShort(int item) const {
  const BYTE* at = Present(item, JobInfoKind::kShort);
  return at ? static_cast<SHORT>(qv::LoadLE<std::uint16_t>(at)) : SHORT{0};
}

DWORD CJobInfo::GetLong(int item) const {
  const BYTE* at = Present(item, JobInfoKind::kLong);
  return at ? qv::LoadLE<DWORD>(at) : DWORD{0};
}

bool CJobInfo::GetBlock(int item, void* buffer, std::size_t bufferBytes) const {
  const BYTE* at = Present(item, JobInfoKind::kBlock);
  const std::size_t capacity = CapacityOf(item);
  if (!at || !buffer || bufferBytes < capacity) return false;
  std::memcpy(buffer, at, capacity);
  return true;
}

DWORD CJobInfo::GetValueSize(int item) const {
  if (!InRange(item) || !fields_[static_cast<std::size_t>(item - 1)].present) return 0;
  const FieldShape shape = ShapeOf(item);
  if (shape.kind != JobInfoKind::kText) return shape.capacity;
  const BYTE* at = data_.data() + fields_[static_cast<std::size_t>(item - 1)].offset;
  return static_cast<DWORD>(std::find(at, at + shape.capacity - 1, BYTE{0}) - at + 1);
}

bool CJobInfo::GetAccountStringW(int item, std::u16string& text, std::size_t bufferBytes) const {
  if (item < kJobInfoPopupOwner || item > kJobInfoPopupAccountName) return false;
  const auto popupFlags = static_cast<std::uint16_t>(GetShort(kJobInfoAccountPopupFlags));
  if (popupFlags == 0) return false;
  const unsigned bit = 1u << (item - kJobInfoPopupOwner);
  if (item <= kJobInfoPopupDepartmentId) {
    // The tool's account answer replaces what the pop-ups asked for.
    if ((popupFlags & bit) == 0 || (GetAccountBlock().flags & kAccountFlagFromTool) != 0) return false;
  } else if ((popupFlags & bit) == 0) {
    return false;
  }
  return GetStringW(item, text, bufferBytes);
}

AccountBlock CJobInfo::GetAccountBlock() const {
  AccountBlock block;
  if (const BYTE* at = Present(kJobInfoAccountBlock, JobInfoKind::kBlock)) block.Parse(at, AccountBlock::kSize);
  return block;
}

bool CJobInfo::SetAccountBlock(const AccountBlock& block) {
  const std::vector<BYTE> bytes = block.Serialize();
  return SetBlock(kJobInfoAccountBlock, bytes.data(), bytes.size());
}

DWORD CJobInfo::GetPackageSize() const {
  DWORD total = kJobInfoHeaderBytes;
  for (int item = 1; item <= kJobInfoItemCount; ++item)
    if (const DWORD size = GetValueSize(item)) total += kJobInfoEntryHeaderBytes + size;
  return total;
}

DWORD CJobInfo::Serialise(BYTE* buffer, std::size_t size) const {
  const DWORD total = GetPackageSize();
  if (!buffer || size < total) return 0;
  DWORD count = 0;
  std::size_t at = kJobInfoHeaderBytes;
  for (int item = 1; item <= kJobInfoItemCount; ++item) {
    const DWORD valueSize = GetValueSize(item);
    if (valueSize == 0) continue;
    qv::StoreLE<DWORD>(buffer + at, static_cast<DWORD>(item));
    qv::StoreLE<DWORD>(buffer + at + 4, static_cast<DWORD>(KindOf(item)));
    qv::StoreLE<DWORD>(buffer + at + 8, valueSize);
    std::memcpy(buffer + at + 12, data_.data() + fields_[static_cast<std::size_t>(item - 1)].offset, valueSize);
    at += kJobInfoEntryHeaderBytes + valueSize;
    ++count;
  }
  qv::StoreLE<DWORD>(buffer, kJobInfoSignature);
  qv::StoreLE<DWORD>(buffer + 4, kJobInfoVersion);
  qv::StoreLE<DWORD>(buffer + 8, count);
  qv::StoreLE<DWORD>(buffer + 12, total - static_cast<DWORD>(kJobInfoHeaderBytes));
  return total;
}

std::vector<BYTE> CJobInfo::Serialise() const {
  std::vector<BYTE> out(GetPackageSize());
  Serialise(out.data(), out.size());
  return out;
}

SHORT PagesPerSheetOf(CDeviceModelMgr* model) {
  static const std::map<std::string, SHORT, std::less<>> kPages = {{"None", 1}, {"2Up", 2}, {"4Up", 4},
                                                                   {"6Up", 6},  {"8Up", 8}, {"9Up", 9},
                                                                   {"16Up", 16}, {"32Up", 32}};
  if (!model) return 1;
  std::string value;
  SHORT pages = 1;
  if (model->GetCurrentOption("MultipleUp", value) == S_OK)
    if (auto found = kPages.find(value); found != kPages.end()) pages = found->second;
  // A booklet counts two pages a sheet unless the device counts them itself.
  std::string own;
  if (OptionIs(model, "PageLayout", "Booklet") && !(model->GetCurrentOption("pfsst_Set_N_toNlpp", own) == S_OK && own != "Off"))
    pages = static_cast<SHORT>(pages * 2);
  return pages;
}

bool CJobInfo::SetJobTypeFields(int /*caller*/) {
  if (!model_) return false;
  // The model keeps its texts in UTF-8; these fields hold the ANSI code page, so they go through the wide form.
  std::u16string value;
  if (GetStringA(kJobInfoJobType)[0] == '\0')
    SetStringW(kJobInfoJobType, model_->GetCurrentOptionW("JobType", value) == S_OK ? value : u"NormalPrint");
  if (model_->GetCurrentOptionW("SecurePrintUserID", value) == S_OK) SetStringW(kJobInfoSecureUserId, value);
  if (model_->GetCurrentOptionW("SecurePrintPasscode", value) == S_OK) SetStringW(kJobInfoSecurePasscode, value);
  if (OptionIs(model_, "MailNotify", "On") && model_->GetCurrentOptionW("EMailAddress", value) == S_OK)
    SetStringW(kJobInfoMailAddress, value);
  return true;
}

}  // namespace Qvpf
