#include "ui/docevents/header_footer_stamp.h"

#include <cstdint>
#include <vector>

#include "framework/description/model/device_model_mgr_interface.h"
#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/printer_dc.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sysinfo.h"
#include "platform/spooler/jobs.h"

namespace Qvpf {
namespace {

constexpr std::size_t kUserNameLimit = 63;
constexpr std::size_t kUserIdLimit = 31;
constexpr std::size_t kDocumentNameLimit = 260;

struct ItemSettings {
  const char* toPrint;
  const char* position;
};
constexpr ItemSettings kItems[HeaderFooterRecord::kItemCount] = {
    {"HFUserNameToPrint", "HFUserNamePosition"},     {"HFUserIDToPrint", "HFUserIDPosition"},
    {"HFDocNameToPrint", "HFDocNamePosition"},       {"HFPageNumberToPrint", "HFPageNumberPosition"},
    {"HFDateToPrint", "HFDatePosition"},             {"HFTimeToPrint", "HFTimePosition"}};

std::u16string ComputerName() {
  std::u16string name(MAX_COMPUTERNAME_LENGTH + 1, u'\0');
  DWORD size = static_cast<DWORD>(name.size());
  if (!GetComputerNameW(name.data(), &size)) return u"UnkownHost";
  name.resize(size);
  return name;
}

// A 32-bit answer of an escape without input; nullopt when the escape does not answer above 0.
std::optional<std::uint32_t> AskDword(HDC dc, int code) {
  BYTE out[4] = {};
  if (ExtEscape(dc, code, 0, nullptr, sizeof out, reinterpret_cast<LPSTR>(out)) <= 0) return std::nullopt;
  return qv::LoadLE<std::uint32_t>(out);
}

std::u16string Wide(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

CHeaderFooterStamp::CHeaderFooterStamp(IDeviceModelMgr* model, const DEVMODEW* devmode, HANDLE printer)
    : model_(model), devmode_(devmode), printer_(printer) {}

void CHeaderFooterStamp::SetDocumentName(std::u16string_view name) {
  documentName_ = name.substr(0, kDocumentNameLimit);
}

std::string CHeaderFooterStamp::Option(const char* feature) {
  std::string option;
  if (!model_ || FAILED(model_->GetCurrentOption(feature, option))) return {};
  return option;
}

bool CHeaderFooterStamp::IsOn(const char* feature) { return Option(feature) == "On"; }

std::int16_t CHeaderFooterStamp::PositionOf(const char* feature) {
  return static_cast<std::int16_t>(HeaderFooterCode(Option(feature)).value_or(-1));
}

bool CHeaderFooterStamp::HasJobAccounting() {
  std::string text;
  return model_ && SUCCEEDED(model_->GetDeviceAttributeText("*CapSupport_JBA:", text)) && text == "True";
}

std::optional<std::string> CHeaderFooterStamp::SelectedOwnerName() {
  const bool admin = Option("AccountMode") == "Administrator";
  if (IsOn(admin ? "AccountPopup_Admin" : "AccountPopup_User")) return "JobOwnerName_Popup";
  if (Option(admin ? "SpecifyJobOwnerName_Admin" : "SpecifyJobOwnerName_User") == "EnterName")
    return admin ? "JobOwnerName_Admin" : "JobOwnerName_User";
  return std::nullopt;
}

int CHeaderFooterStamp::MakeStartRecord() {
  HeaderFooterRecord record;
  int result = 1;
  bool active = false;
  std::optional<std::optional<std::u16string>> login;
  auto loginName = [&login]() -> const std::optional<std::u16string>& {
    if (!login) login = GetLoginUserName();
    return *login;
  };
  if (IsOn("HFUserNameToPrint")) {
    record.userName = ToAnsiAndBack(loginName().value_or(u""), kUserNameLimit);
    active = true;
  }
  if (IsOn("HFUserIDToPrint")) {
    std::u16string id;
    if (HasJobAccounting()) {
      const std::optional<std::string> selected = SelectedOwnerName();
      std::u16string owner;
      if (selected && model_ && FAILED(model_->GetCurrentOptionW(*selected, owner))) owner.clear();
      if (!owner.empty()) id = owner;
      else if (loginName()) id = *loginName();
      else if (!selected) result = -1;
    } else {
      id = loginName().value_or(u"") + u"\\" + ComputerName();
    }
    record.userId = ToAnsiAndBack(id, kUserIdLimit);
    active = true;
  }
  if (IsOn("HFDocNameToPrint") && !documentName_.empty()) {
    record.documentName = documentName_;
    active = true;
  }
  if (IsOn("HFPageNumberToPrint")) active = true;
  const bool date = IsOn("HFDateToPrint");
  const bool time = IsOn("HFTimeToPrint");
  if (date || time) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    if (date) record.date = FormatRecordDate(now);
    if (time) record.time = FormatRecordTime(now);
    active = true;
  }
  record.active = active ? 1 : 0;
  record_ = std::move(record);
  return result;
}

bool CHeaderFooterStamp::MakePageRecord(HDC dc, HeaderFooterRecord& out) {
  if (record_.active) {
    HeaderFooterRecord record = record_;
    for (std::size_t i = 0; i < HeaderFooterRecord::kItemCount; ++i)
      record.positions[i] = IsOn(kItems[i].toPrint) ? PositionOf(kItems[i].position) : -1;
    if (record.positions[HeaderFooterRecord::kPageNumber] != -1) {
      if (const auto number = AskDword(dc, kEscapePageNumber)) record.pageNumber = static_cast<std::uint16_t>(*number);
      else record.positions[HeaderFooterRecord::kPageNumber] = -1;
    }
    out = std::move(record);
    return true;
  }

  const std::optional<std::uint32_t> jobId = AskDword(dc, kEscapeJobId);
  if (!jobId || *jobId == 0) return false;
  DWORD needed = 0;
  if (GetJobW(printer_, *jobId, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return false;
  // Whole 64-bit words keep the structure's pointers aligned.
  std::vector<std::uint64_t> block((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
  if (!GetJobW(printer_, *jobId, 1, reinterpret_cast<LPBYTE>(block.data()), needed, &needed)) return false;
  const JOB_INFO_1W& job = *reinterpret_cast<const JOB_INFO_1W*>(block.data());

  HeaderFooterRecord record;
  record.positions.fill(-1);
  auto place = [&](HeaderFooterRecord::Item item) {
    if (!IsOn(kItems[item].toPrint)) return false;
    record.positions[item] = PositionOf(kItems[item].position);
    return true;
  };
  if (place(HeaderFooterRecord::kUserName)) record.userName = ToAnsiAndBack(Wide(job.pUserName), kUserNameLimit);
  if (place(HeaderFooterRecord::kUserId)) {
    std::u16string id;
    std::u16string owner;
    if (HasJobAccounting()) {
      if (const std::optional<std::string> selected = SelectedOwnerName()) {
        if (model_) model_->GetCurrentOptionW(*selected, owner);
        id = owner;
      } else {
        id = Wide(job.pUserName);
      }
    } else {
      const std::optional<int> account = HeaderFooterCode(Option("AccountMode"));
      const bool admin = account == 0;
      const std::optional<int> mode =
          HeaderFooterCode(Option(admin ? "SpecifyJobOwnerName_Admin" : "SpecifyJobOwnerName_User"));
      if (mode == 7 && model_ && SUCCEEDED(model_->GetCurrentOptionW(admin ? "JobOwnerName_Admin" : "JobOwnerName_User", owner)))
        id = owner;
      else
        id = Wide(job.pUserName) + u"\\" + Wide(job.pMachineName);
    }
    record.userId = ToAnsiAndBack(id, kUserIdLimit);
  }
  if (place(HeaderFooterRecord::kDocumentName))
    record.documentName = Wide(job.pDocument).substr(0, kDocumentNameLimit);
  if (IsOn(kItems[HeaderFooterRecord::kPageNumber].toPrint)) {
    if (const auto number = AskDword(dc, kEscapePageNumber)) {
      record.pageNumber = static_cast<std::uint16_t>(*number);
      record.positions[HeaderFooterRecord::kPageNumber] = PositionOf(kItems[HeaderFooterRecord::kPageNumber].position);
    }
  }
  const bool date = place(HeaderFooterRecord::kDate);
  const bool time = place(HeaderFooterRecord::kTime);
  if (date || time) {
    FILETIME utc{};
    FILETIME local{};
    SYSTEMTIME submitted{};
    if (SystemTimeToFileTime(&job.Submitted, &utc) && FileTimeToLocalFileTime(&utc, &local) &&
        FileTimeToSystemTime(&local, &submitted)) {
      if (date) record.date = FormatRecordDate(submitted);
      if (time) record.time = FormatRecordTime(submitted);
    }
  }
  for (std::int16_t position : record.positions)
    if (position != -1) record.active = 1;
  out = std::move(record);
  return true;
}

}  // namespace Qvpf
