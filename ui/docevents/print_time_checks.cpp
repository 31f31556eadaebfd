#include "ui/docevents/print_time_checks.h"

#include <cstdlib>
#include <vector>

#include "framework/description/dxd/pre_config_info.h"
#include "framework/description/model/customize_info.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sysinfo.h"
#include "platform/base/utf.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/pages/job_type_inputs.h"
#include "ui/docevents/jobdata/login_name.h"

namespace Qvpf {
namespace {

constexpr int kAnswerOk = 1;

bool Read(CDeviceModelMgr& model, const char* feature, std::string& value) {
  return model.GetCurrentOption(feature, value) == S_OK;
}

// Whether the setting reads `expected`; an unreadable setting is not.
bool Is(CDeviceModelMgr& model, const char* feature, const char* expected) {
  std::string value;
  return Read(model, feature, value) && value == expected;
}

// The account settings come in a user and an administrator form.
bool IsAdministratorMode(CDeviceModelMgr& model) { return Is(model, "AccountMode", "Administrator"); }

const char* ByMode(bool administrator, const char* adminFeature, const char* userFeature) {
  return administrator ? adminFeature : userFeature;
}

// The job type kept when the printer has what it needs; "NormalPrint" otherwise.
std::string DemoteByHardware(CDeviceModelMgr& model, const std::string& jobType) {
  const bool hardDisk = Is(model, "HardDisk", "True");
  bool met = true;
  if (jobType == "SaveToMailBox")
    met = hardDisk;
  else if (jobType == "DelayedPrint" || jobType == "SamplePrint" || jobType == "SecurePrint")
    met = hardDisk || Is(model, "RamDisk", "True");
  else if (jobType == "Fax")
    met = Is(model, "FaxModule", "True") || Is(model, "FaxKit2", "True");
  return met ? jobType : "NormalPrint";
}

// The number a "MinDigitPasscode" option names (its options may carry a leading blank); 0 when it
// names none.
long MinimumDigits(const std::string& option) {
  const char* text = option.c_str();
  while (*text == ' ') ++text;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value > 0 ? value : 0;
}

}  // namespace

bool IsCapabilitySupported(CDeviceModelMgr& model, const std::string& name) {
  std::string text;
  return model.GetDeviceAttributeText("*" + name + ":", text) == S_OK && text == "True";
}

std::string ResolveJobType(CDeviceModelMgr& model, const CPreConfigInfo& preConfig, bool& locked) {
  locked = false;
  std::string jobType;
  if (preConfig.GetEnforcedValue("JobType", jobType) && !jobType.empty()) {
    locked = true;
    return jobType;
  }
  if (!Read(model, "JobType", jobType) || jobType.empty()) return "NormalPrint";
  if (CCustomizeInfo(&model).IsNotChangeFeature("JobType")) {
    locked = true;
    return jobType;
  }
  return DemoteByHardware(model, jobType);
}

bool ReadFaxJobFile(CDeviceModelMgr& model, CJobInfo& jobInfo) {
  std::u16string name;
  if (model.GetCurrentOptionW("FileNameOneTime", name) != S_OK || name.empty()) return false;
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  std::vector<char> text;
  bool read = false;
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 1 && size.QuadPart <= kFaxJobFileMaxBytes) {
    text.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    read = ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr) && got == text.size();
  }
  CloseHandle(file);
  // A file that was not wholly read stays for the application to look at.
  if (!read || !jobInfo.SetString(kJobInfoFaxLines, std::string_view(text.data(), text.size()))) return false;
  DeleteFileW(name.c_str());
  return true;
}

bool CheckSecurePrint(CDeviceModelMgr& model, CJobInfo& jobInfo, bool jobTypeLocked, IPrintTimeMessages& messages) {
  const std::string jobType = jobInfo.GetStringA(kJobInfoJobType);
  if (jobType != "SecurePrint" && jobType != "SamplePrint") return true;
  std::string userId;
  if (!Read(model, "SecurePrintUserID", userId)) return false;
  if (userId.empty()) {
    messages.Show(107);
    return false;
  }
  if (jobType != "SecurePrint") return true;
  std::u16string passcode;
  if (model.GetCurrentOptionW("SecurePrintPasscode", passcode) != S_OK) return false;
  CDataMgr settings;
  settings.SetModelMgr(&model);
  if (passcode.size() >= GetMinPasscodeDigits(&settings)) return true;
  if (jobTypeLocked) {
    messages.Show(79);
    return false;
  }
  // The user may print the job without its protection instead.
  if (messages.Show(78) != kAnswerOk) return false;
  return jobInfo.SetString(kJobInfoJobType, "NormalPrint");
}

INT CheckPrintSettings(CDeviceModelMgr& model, const std::string& jobType, bool jobTypeLocked,
                       IPrintTimeMessages& messages) {
  const bool administrator = IsAdministratorMode(model);
  if (jobType == "SaveToMailBox") {
    if (Is(model, "MailboxNumber", "0")) {
      messages.Show(108);
      return -1;
    }
    std::string name;
    if (Is(model, "RetrieveDocType", "Manual") && Read(model, "RetrieveDocName", name) && name.empty()) {
      messages.Show(109);
      return -1;
    }
  } else if (jobType == "Form" && jobTypeLocked) {
    std::string name;
    if (Read(model, "FormName", name) && name.empty()) {
      messages.Show(110);
      return -1;
    }
  }
  // With the popup on, the popup asks for what is missing.
  std::string popup;
  if (!Read(model, ByMode(administrator, "AccountPopup_Admin", "AccountPopup_User"), popup) || popup != "Off")
    return 1;

  std::string selection, accountingId, choice, owner;
  if (!Read(model, "AccountIDSelection", selection) || !Read(model, "SelectAccountingID", accountingId)) return 1;
  const bool entered = Read(model, ByMode(administrator, "SpecifyJobOwnerName_Admin", "SpecifyJobOwnerName_User"),
                            choice) &&
                       choice == "EnterName";
  const char* ownerFeature =
      entered ? ByMode(administrator, "JobOwnerName_Admin", "JobOwnerName_User") : "JobOwnerName_LoginName";
  const bool read = Read(model, ownerFeature, owner);
  // The login-name setting is only shown in the settings, never stored with them: a job's is empty,
  // and the owner is the login name the user-details box shows. A name the ANSI code page cannot
  // hold whole is no owner the device can take.
  if (read && owner.empty() && !entered) {
    if (const std::optional<std::u16string> login = DeviceLoginName(0)) owner = qv::Utf16ToUtf8(*login);
  }
  if (read && owner.empty() && selection != "BillingID" && accountingId != "AccountID" && accountingId != "None") {
    messages.Show(75);
    return -1;
  }

  if (selection == "UserID_AccountID") return 1;
  std::string billingId, minimum;
  std::u16string password;
  const char* passwordFeature = ByMode(administrator, "BillingIDPassword_Admin", "BillingIDPassword_User");
  if (!Read(model, ByMode(administrator, "BillingID_Admin", "BillingID_User"), billingId) || billingId.empty() ||
      model.GetCurrentOptionW(passwordFeature, password) != S_OK || !Read(model, "MinDigitPasscode", minimum) ||
      minimum == " 0")
    return 1;
  const long digits = MinimumDigits(minimum);
  if (static_cast<long>(password.size()) >= digits) return 1;
  messages.ShowTooShort(passwordFeature, digits);
  return -1;
}

}  // namespace Qvpf
