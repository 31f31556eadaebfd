#include "framework/jobheader/jcl_attr_job_identity.h"

#include <cstdio>
#include <vector>

#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/scrambler.h"
#include "framework/jobheader/check_input_string.h"
#include "framework/jobheader/check_string_code.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/codepage.h"

namespace Qvpf {
namespace {

// A buffer that holds any text the item can store, as UTF-16.
std::size_t WideBufferFor(int item) { return 2 * CJobInfo::CapacityOf(item); }

std::string Format(const char* format, int a, int b, int c) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, a, b, c);
  return buffer;
}

constexpr char16_t kUnknownUserW[] = u"UnknownUser";

}  // namespace

// --- shared reads ---------------------------------------------------------------------------

bool CJclAttrJobIdentityBase::IsAccountingOn() {
  std::string system;
  return CurrentOption("AccountingSystem", system) && system != "None";
}

bool CJclAttrJobIdentityBase::IsBlockAccountSelection() {
  const std::string selection = CurrentOptionOrEmpty("AccountIDSelection");
  return CurrentOptionOrEmpty("AccountingSystem") != "UseTool" && (selection == "BillingID" || selection == "UseAll");
}

std::string CJclAttrJobIdentityBase::InfoFeatureForDocumentName() {
  return CurrentOptionOrEmpty("pfsst_DeviceType") == "Printer" ? "MFPJLInfo_Ponly" : "PJLInfo";
}

bool CJclAttrJobIdentityBase::ReadMaxLength(const std::string& infoFeature, const char* code, std::uint16_t key) {
  std::vector<std::string> values;
  if (!manager_ || manager_->GetOptionAttributeValues(infoFeature, code, "*MaxLength:", values) != S_OK ||
      values.empty())
    return false;
  unsigned long number = 0;
  for (char c : values.front()) {
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<unsigned long>(c - '0');
    if (number > 0xFFFF) number = 0xFFFF;  // the rule holds 16 bits
  }
  return SetRuleMaxLength(key, static_cast<std::uint16_t>(number));
}

bool CJclAttrJobIdentityBase::PopupText(int item, std::u16string& text) {
  return jobInfo_ && jobInfo_->GetAccountStringW(item, text, WideBufferFor(item));
}

bool CJclAttrJobIdentityBase::ConvertsToDeviceCodePage(const std::u16string& text) {
  if (text.empty()) return true;
  const UINT codePage = GetDeviceCodePage(manager_);
  const int length = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  const int needed =
      WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr, &usedDefault);
  return needed > 0 && !usedDefault;
}

AccountBlock CJclAttrJobIdentityBase::Account() { return jobInfo_ ? jobInfo_->GetAccountBlock() : AccountBlock{}; }

// --- COMMENT DATE/TIME and DNAME --------------------------------------------------------------

void CJclAttrCOMMENT::Make(std::string& output) {
  if (pdlKind_ != kPdlPcl) return;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  AppendLine(output, "@PJL COMMENT DATE=" + Format("%02d/%02d/%04d", now.wMonth, now.wDay, now.wYear));
  AppendLine(output, "@PJL COMMENT TIME=" + Format("%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond));
}

void CJclAttrDNAME::Make(std::string& output) {
  if (pdlKind_ != kPdlPcl || !jobInfo_) return;
  std::string name = jobInfo_->GetStringA(kJobInfoDocumentName);
  // A line break anywhere in the name keeps it out, also one that the cut would drop; the record is
  // then left whole, so that the name makers that follow see the break and refuse the name too.
  if (!IsSafeJclValue(name)) return;
  const std::size_t before = name.size();
  const bool passes = CheckRuleA(kRuleCommentName, name);
  if (name.size() != before) jobInfo_->SetString(kJobInfoDocumentName, name);
  if (!passes || !CCheckStringCode(manager_, "PJLInfo", "ACNA").CheckStringA(name)) return;
  AppendLine(output, "@PJL COMMENT DNAME=" + name);
}

// --- user and job names -------------------------------------------------------------------------

void CJclAttrLUNA::Make(std::string& output) {
  if (GetJobType() == kJobForm) return;
  std::u16string popup;
  if (PopupText(kJobInfoPopupUserName, popup)) {
    AppendJobAttrW(output, "LUNA", popup);
    return;
  }
  if (!jobInfo_) return;
  const std::string user = jobInfo_->GetStringA(kJobInfoUserName);
  if (user.empty()) return;
  DWORD blank = 0;
  IsBlankString(user, &blank);
  AppendJobAttr(output, "LUNA", blank ? "UnknownUser" : user);
}

void CJclAttrHOLD::Make(std::string& output) {
  switch (GetJobType()) {
    case kJobSamplePrint: AppendSet(output, "HOLD", "PROOF", false); break;
    case kJobSecurePrint: {
      AppendSet(output, "HOLD", "STORE", false);
      const std::string passcode = jobInfo_ ? jobInfo_->GetStringA(kJobInfoSecurePasscode) : "";
      if (!passcode.empty()) {
        AppendSet(output, "HOLDTYPE", "PRIVATE", false);
        AppendSet(output, "HOLDENCRYPTKEY", ScrambleSettingValue(passcode), true);
      }
      break;
    }
    case kJobDelayedPrint: {
      LONG value = 0;
      if (!manager_ || manager_->GetCurrentOptionValue("DelayedPrintTime", &value) != S_OK) break;
      SYSTEMTIME now{};
      GetLocalTime(&now);
      const auto at = GetNextTimeOfDay(now, static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF));
      if (!at) break;
      char text[64];
      std::snprintf(text, sizeof(text), "%4d:%02d:%02d:%02d:%02d", at->wYear, at->wMonth, at->wDay, at->wHour,
                    at->wMinute);
      AppendJobAttr(output, "PRTM", text);
      break;
    }
    case kJobSaveToMailBox: {
      AppendSet(output, "HOLD", "BOXSTORE", false);
      const std::string password = CurrentOptionOrEmpty("MailboxPassword");
      if (!password.empty()) {
        AppendSet(output, "HOLDTYPE", "PRIVATE", false);
        AppendSet(output, "BOXENCRYPTKEY", ScrambleSettingValue(password), true);
      }
      const std::string number = CurrentOptionOrEmpty("MailboxNumber");
      if (!number.empty()) AppendSet(output, "BOXNUMBER", number, false);
      break;
    }
    default: break;
  }
}

void CJclAttrUSERNAME::Make(std::string& output) {
  const JobType type = GetJobType();
  if ((type != kJobSecurePrint && type != kJobSamplePrint) || !jobInfo_) return;
  const std::string user = jobInfo_->GetStringA(kJobInfoSecureUserId);
  if (!user.empty()) AppendSet(output, "USERNAME", user, true);
}

void CJclAttrJOBNAME::Make(std::string& output) {
  const JobType type = GetJobType();
  if (type != kJobSecurePrint && type != kJobSamplePrint && type != kJobDelayedPrint && type != kJobSaveToMailBox)
    return;
  if (CurrentOptionOrEmpty("RetrieveDocType") == "Manual") {
    std::u16string name;
    if (!manager_ || manager_->GetCurrentOptionW("RetrieveDocName", name) != S_OK) return;
    if (!name.empty() && CCheckStringCode(manager_, "PJLInfo", "JOBNAME").CheckString(name, false))
      AppendSetW(output, "JOBNAME", name, true);
    return;
  }
  const std::string info = InfoFeatureForDocumentName();
  if (!ReadMaxLength(info, "JOBNAME", kRuleJobName) || !jobInfo_) return;
  std::u16string name;
  if (!jobInfo_->GetStringW(kJobInfoDocumentName, name, WideBufferFor(kJobInfoDocumentName))) name.clear();
  // A line break anywhere in the name keeps it out, also one that the cut would drop.
  if (name.find_first_of(u"\r\n\x1b") != std::u16string::npos) return;
  if (!ConvertsToDeviceCodePage(name) || !CheckRuleW(kRuleJobName, name)) name.clear();
  if (CurrentOptionOrEmpty("pfsst_FeatureSet") == "QV" &&
      !CCheckStringCode(manager_, info, "JOBNAME").CheckString(name, false))
    return;
  if (!name.empty()) AppendSetW(output, "JOBNAME", name, true);
}

// --- job id -------------------------------------------------------------------------------------

void CJclAttrJCID::Make(std::string& output) {
  if (FromMonitorId(output)) return;
  FromJobIdOption(output);
}

bool CJclAttrJCID::FromMonitorId(std::string& output) {
  std::string tool;
  if (!CurrentOption("UseTallyglass", tool) || tool == "Off" || !jobInfo_) return false;
  const std::string id = jobInfo_->GetStringA(kJobInfoMonitorJobId);
  if (id.empty()) return false;
  FormatClientId(output, id);
  return true;
}

bool CJclAttrJCID::FromJobIdOption(std::string& output) {
  std::string id;
  if (!CurrentOption("JobID", id) || id.empty()) return false;
  FormatClientId(output, id);
  return true;
}

void CJclAttrJCID::FormatClientId(std::string& output, const std::string& value) {
  if (!value.empty()) AppendJobAttr(output, "JCID", value);
}

// --- account ------------------------------------------------------------------------------------

void CJclAttrJOEP::Make(std::string& output) {
  if (!IsAccountingOn()) return;
  std::u16string popup;
  if (PopupText(kJobInfoPopupOwnerPassword, popup)) {
    AppendJobAttrW(output, "JOEP", popup);
    return;
  }
  if (CurrentOptionOrEmpty("AccountIDSelection") == "BillingID") {
    AppendJobAttr(output, "JOEP", "");
    return;
  }
  AppendJobAttrW(output, "JOEP", Account().Selected(AccountBlock::kOwnerPassword));
}

void CJclAttrDAID::Make(std::string& output) {
  if (GetJobType() == kJobForm || !IsAccountingOn()) return;
  std::u16string popup;
  if (PopupText(kJobInfoPopupDepartmentId, popup)) {
    AppendJobAttrW(output, "DAID", popup);
    return;
  }
  if (CurrentOptionOrEmpty("AccountIDSelection") == "BillingID") {
    AppendJobAttr(output, "DAID", "");
    return;
  }
  AppendJobAttrW(output, "DAID", Account().Selected(AccountBlock::kAccountId));
}

void CJclAttrACID::Make(std::string& output) {
  const JobType type = GetJobType();
  if (!IsAccountingOn() || !IsBlockAccountSelection() || type == kJobFax || type == kJobForm) return;
  const AccountBlock block = Account();
  const std::u16string& accountId = block.Selected(AccountBlock::kBillingId);
  std::u16string popup;
  if (PopupText(kJobInfoPopupAccountId, popup)) AppendJobAttrW(output, "ACID", popup);
  else if (!accountId.empty()) AppendJobAttrW(output, "ACID", accountId);
  if (PopupText(kJobInfoPopupAccountPassword, popup)) AppendJobAttrW(output, "ACEP", popup);
  else if (!accountId.empty()) AppendJobAttrW(output, "ACEP", block.Selected(AccountBlock::kBillingPassword));
}

void CJclAttrACNA::Make(std::string& output) {
  if (GetJobType() == kJobForm) return;
  std::u16string popup;
  if (PopupText(kJobInfoPopupAccountName, popup)) {
    AppendJobAttrW(output, "ACNA", popup);
    return;
  }
  const std::string info = InfoFeatureForDocumentName();
  if (!ReadMaxLength(info, "ACNA", kRuleAcnaName) || !jobInfo_) return;
  std::u16string name;
  if (!jobInfo_->GetStringW(kJobInfoDocumentName, name, WideBufferFor(kJobInfoDocumentName))) return;
  if (!ConvertsToDeviceCodePage(name) || name.find_first_of(u"\r\n") != std::u16string::npos ||
      !CheckRuleW(kRuleAcnaName, name))
    return;
  if (CurrentOptionOrEmpty("pfsst_FeatureSet") == "QV" &&
      !CCheckStringCode(manager_, info, "ACNA").CheckString(name, false))
    return;
  AppendJobAttrW(output, "ACNA", name);
}

void CJclAttrBANR::Make(std::string& output) {
  switch (GetJobType()) {
    case kJobSecurePrint:
    case kJobDelayedPrint:
    case kJobSaveToMailBox: AppendJobAttr(output, "BANR", "OFF"); return;
    case kJobFax:
    case kJobForm: return;
    default: break;
  }
  const std::string banner = CurrentOptionOrEmpty("BannerSheet");
  if (banner == "Printer") AppendJobAttr(output, "BANR", "DEVICE");
  else if (banner == "StartPage") AppendJobAttr(output, "BANR", "START");
  else if (banner == "None") AppendJobAttr(output, "BANR", "OFF");
}

void CJclAttrJCRQ::Make(std::string& output) {
  if (!jobInfo_) return;
  const std::string address = jobInfo_->GetStringA(kJobInfoMailAddress);
  if (!address.empty()) AppendJobAttr(output, "JCRQ", address);
}

void CJclAttrHostAddress::Make(std::string& output) {
  if (jobInfo_) AppendJobAttrRaw(output, jobInfo_->GetStringA(kJobInfoHostAddress));
}

// --- fax ----------------------------------------------------------------------------------------

void CJclAttrFARE::Make(std::string& output) {
  if (GetJobType() != kJobFax) return;
  const std::string resolution = CurrentOptionOrEmpty("FaxResolution");
  const struct {
    const char* option;
    const char* dpi;
    const char* fare;
  } kResolutions[] = {{"Standard", "200", "NORMAL"},
                      {"Fine", "200", "FINE"},
                      {"Superfine400dpi", "400", "SUPERFINE"},
                      {"Superfine600dpi", "600", "ULTRAFINE"}};
  for (const auto& row : kResolutions) {
    if (resolution != row.option) continue;
    AppendSet(output, "RESOLUTION", row.dpi, false);
    AppendJobAttr(output, "FARE", row.fare);
  }
  const std::string report = CurrentOptionOrEmpty("FaxPrintReport");
  if (report == "Always") AppendJobAttr(output, "TRRE", "ON");
  else if (report == "OnError") AppendJobAttr(output, "TRRE", "ONERROR");
  else if (report == "NoReport") AppendJobAttr(output, "TRRE", "OFF");
  const std::string marker = CurrentOptionOrEmpty("FaxSendMarker");
  if (marker == "On") AppendJobAttr(output, "TXHE", "ON");
  else if (marker == "Off") AppendJobAttr(output, "TXHE", "OFF");
  if (!jobInfo_) return;
  // Ready-made lines of the fax transmission: each piece a line feed closes; the rest is dropped.
  const std::string lines = jobInfo_->GetStringA(kJobInfoFaxLines);
  // A piece holding a carriage return or an escape byte would start another command or leave PJL,
  // so it is not sent; the other pieces go out. Lines closed by CR LF keep their CR: right before
  // the line feed it only ends the line.
  std::size_t start = 0;
  for (std::size_t feed = lines.find('\n'); feed != std::string::npos; feed = lines.find('\n', start)) {
    const std::string piece = lines.substr(start, feed - start);
    const bool closedByCrLf = !piece.empty() && piece.back() == '\r';
    if (IsSafeJclValue(closedByCrLf ? piece.substr(0, piece.size() - 1) : piece)) AppendLine(output, piece);
    start = feed + 1;
  }
}

// --- owner and host -----------------------------------------------------------------------------

void CJclAttrJOAU::Make(std::string& output) {
  if (!IsAccountingOn()) return;
  std::u16string popup;
  if (PopupText(kJobInfoPopupOwner, popup)) {
    AppendJobAttrW(output, "JOAU", popup);
    return;
  }
  const AccountBlock block = Account();
  const bool fromBlock = block.UsesSecondAccountSet() || static_cast<LONG>(block.flags) < 0 || (block.flags & 0x1);
  std::u16string owner;
  if (block.UsesSecondAccountSet()) owner = block.sets[1][AccountBlock::kOwner];
  else if (fromBlock) owner = block.sets[0][AccountBlock::kOwner];
  else if (!jobInfo_ || !jobInfo_->GetStringW(kJobInfoUserName, owner, WideBufferFor(kJobInfoUserName))) owner.clear();

  const bool maximumRead = ReadMaxLength("PJLInfo", "JOAU", kRuleJobOwner);
  const bool billing = CurrentOptionOrEmpty("AccountIDSelection") == "BillingID";
  if (fromBlock && !maximumRead) return;
  const bool passes = CheckRuleW(kRuleJobOwner, owner);
  if (!fromBlock) {
    if (passes && owner != kUnknownUserW) AppendJobAttrW(output, "JOAU", billing ? kUnknownUserW : owner);
    return;
  }
  if (passes && !billing && CCheckStringCode(manager_, "PJLInfo", "JOAU").CheckString(owner, false))
    AppendJobAttrW(output, "JOAU", owner);
  else AppendJobAttrW(output, "JOAU", kUnknownUserW);
}

void CJclAttrCNAM::Make(std::string& output) {
  if (!ReadMaxLength("PJLInfo", "CNAM", kRuleHostName)) return;
  std::string host = jobInfo_ ? jobInfo_->GetStringA(kJobInfoHostName) : "";
  const bool passes = CheckRuleA(kRuleHostName, host) && IsSafeJclValue(host) &&
                      CCheckStringCode(manager_, "PJLInfo", "CNAM").CheckStringA(host);
  AppendJobAttr(output, "CNAM", passes ? host : "UnknownHost");
}

void CJclAttrMDOC::Make(std::string& output) {
  const JobType type = GetJobType();
  if (type == kJobFax || type == kJobForm) return;
  std::string number;
  if (CurrentOption("NumberInSequence", number)) AppendJobAttr(output, "MDOC", number);
}

}  // namespace Qvpf
