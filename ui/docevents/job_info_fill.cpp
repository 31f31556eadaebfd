/*
 * Gathers what is known of a print job into a CJobInfo record: printer, spooler job, this process,
 * network address and the settings of the bound model. FillFromJob runs the steps in a fixed
 * order, in which later steps overwrite fields set by earlier ones, and a step that fails does not
 * stop the rest. FillOutputDestination is called separately and chooses its text by the job type
 * already in the record, so that type must be set first. Both give up at once when the record has
 * no bound model.
 */
#include "ui/docevents/job_info_fill.h"

#include <span>
#include <string_view>

#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/dm_lite_access.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/driver_info.h"
#include "framework/description/support/local_host_address.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/base/devmode.h"
#include "platform/kernel/codepage.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printers.h"

namespace Qvpf {
namespace {

// String 26100 of the description's string library: " No. ".
constexpr UINT kMailboxNumberText = 26100;
// The document name may take 260 bytes and its NUL.
constexpr std::size_t kDocumentNameBytes = 260;

// Spooler strings may be null pointers, from which a std::u16string must not be constructed; null
// becomes an empty text.
std::u16string Wide(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// Only S_OK counts as an answer, so another success code is treated like a setting that is
// missing.
bool Option(CDeviceModelMgr* model, const std::string& feature, std::string& value) {
  return model->GetCurrentOption(feature, value) == S_OK;
}

// A setting that cannot be read equals nothing, so callers fall to their other branch: an
// unreadable "Sigmark" gives IPv6 and an unreadable "AccountMode" gives "_Admin".
bool OptionIs(CDeviceModelMgr* model, const std::string& feature, std::string_view wanted) {
  std::string value;
  return Option(model, feature, value) && value == wanted;
}

// Display name of the current option of a feature.
bool CurrentOptionDisplayName(CDeviceModelMgr* model, const std::string& feature, std::u16string& name) {
  std::string option;
  return Option(model, feature, option) && model->GetOptionDisplayName(feature, option, name);
}

bool LoadDescriptionString(CDeviceModelMgr* model, UINT id, std::u16string& text) {
  CDeviceDescription_PlugIn* description = model->GetDescription();
  if (!description) return false;
  CResourceHandler resources(description->GetFolder());
  return resources.LoadString(description, id, text);
}

// "OutputMethod" of the printer's per-user default DEVMODE -> field 25.
void SetUserDefaultOutputMethod(CJobInfo& record, CDeviceModelMgr* model, HANDLE printer) {
  // Level 9 is the per-user default. Its DEVMODE lies inside this buffer, so `info` must outlive
  // `access` below.
  CPrinterInfoBuffer info(printer, 9);
  if (!info.Load()) return;
  DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_9W*>(info.Buffer())->pDevMode;
  if (!devmode) return;
  const std::size_t length = qv::DeclaredDevmodeLength(devmode);
  if (length == 0) return;
  // The search for the Unidrv private part is confined to the length the DEVMODE declares, so it
  // cannot run past the structure.
  const std::span<BYTE> part =
      GetPrivateDevmodeBlock(std::span<BYTE>(reinterpret_cast<BYTE*>(devmode), length), kCoreDriverKindUnidrv);
  if (part.empty()) return;
  // The option is read through this second access because the bound model answers for the job's
  // settings, not for the user's default ones.
  CDMLiteAccess access(printer, model->GetDescription(), devmode, part.data(), nullptr);
  std::string method;
  if (access.CollectCacheFeatures() && access.GetCurrentOption("OutputMethod", method) == S_OK)
    record.SetString(kJobInfoOutputMethod, method);
}

// Step 4: the host's address text, IPv4 with the security marking on.
void FillHostAddress(CJobInfo& record, CDeviceModelMgr* model) {
  std::string address;
  WORD error = 0;
  const bool found = OptionIs(model, "Sigmark", "On") ? GetLocalIpv4Address(&address, &error)
                                                      : GetLocalIpv6Address(&address, &error);
  if (found) record.SetString(kJobInfoHostIpAddress, address);
}

// Step 6: the account block and fields 12, 13 from the settings of the account mode. The tool's
// mark set before the fill stays.
void FillAccount(CJobInfo& record, CDeviceModelMgr* model) {
  // The suffix completes the setting names below, as in "JobOwnerName_User"; each mode other than
  // "User" reads the "_Admin" set.
  const std::string mode = OptionIs(model, "AccountMode", "User") ? "_User" : "_Admin";
  // The block is built anew, so enter-name and popup flags of an earlier fill do not survive; only
  // the tool's mark is carried over.
  AccountBlock block;
  block.flags = record.GetAccountBlock().flags & kAccountFlagFromTool;
  if (OptionIs(model, "SpecifyJobOwnerName" + mode, "EnterName")) block.flags |= kAccountFlagEnterName;
  if (OptionIs(model, "AccountPopup" + mode, "On")) block.flags |= kAccountFlagPopup;
  // The order is the slot index in both sets of the account block. Moving a name moves its value
  // to another slot, and the loop's bound of 5 must follow the length of this list.
  static const char* const kSlots[] = {"JobOwnerName", "AccountID", "JobOwnerNamePassword", "BillingID",
                                       "BillingIDPassword"};
  for (std::size_t slot = 0; slot < 5; ++slot) {
    std::u16string value;
    if (model->GetCurrentOptionW(kSlots[slot] + mode, value) == S_OK) block.sets[0][slot] = value;
    value.clear();
    // Set 0 holds the values of the current mode, set 1 the popup's. The popup names carry no
    // mode, so "AccountID_Popup" serves both User and Admin.
    if (model->GetCurrentOptionW(std::string(kSlots[slot]) + "_Popup", value) == S_OK) block.sets[1][slot] = value;
  }
  record.SetAccountBlock(block);
  std::u16string value;
  // Owner name and password go into fields 12 and 13 as well as into the block, from the same
  // settings, so the two places agree.
  if (model->GetCurrentOptionW("JobOwnerName" + mode, value) == S_OK) record.SetStringW(kJobInfoJobOwnerName, value);
  value.clear();
  if (model->GetCurrentOptionW("JobOwnerNamePassword" + mode, value) == S_OK)
    record.SetStringW(kJobInfoJobOwnerPassword, value);
}

}  // namespace

bool FillOutputDestination(CJobInfo& record, HANDLE printer) {
  CDeviceModelMgr* model = record.BoundModel();
  if (!model) return false;
  const std::string jobType = record.GetStringA(kJobInfoJobType);
  std::u16string destination;
  std::string value;
  // The text is joined from up to three parts, and a part that cannot be read is left out: a
  // feature named "Mailbox" with box 12 gives "Mailbox No. 12".
  if (jobType == "SaveToMailBox") {
    std::u16string name;
    if (model->GetFeatureDisplayName("MailboxNumber", name)) destination = StripAccelerator(name);
    std::u16string number;
    if (LoadDescriptionString(model, kMailboxNumberText, number)) destination += number;
    std::u16string box;
    if (model->GetCurrentOptionW("MailboxNumber", box) == S_OK) destination += box;
  } else if (jobType == "Form") {
    if (model->GetCurrentOptionW("FormName", destination) != S_OK) destination.clear();
  } else if (GetCoreDriverKindFlag() == kCoreDriverKindPScript) {
    if (!CurrentOptionDisplayName(model, "OutputMethod", destination)) destination.clear();
  } else {
    // This fills field 25 only; the destination itself still comes from the bound model's
    // "OutputBin".
    if (OptionIs(model, "MailboxTray", "True")) SetUserDefaultOutputMethod(record, model, printer);
    if (!CurrentOptionDisplayName(model, "OutputBin", destination)) destination.clear();
  }
  // A destination that could not be read is passed on as an empty text, and the result is whether
  // the record accepted it.
  return record.SetStringW(kJobInfoOutputDestination, destination);
}

bool FillFromSpoolerJob(CJobInfo& record, HANDLE printer, DWORD jobId) {
  // The strings of JOB_INFO_2W point into this buffer, so they are copied while `job` is alive.
  CJobInfoBuffer job(printer, jobId, 2);
  if (!job.Load()) return false;
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(job.Buffer());
  std::u16string document = Wide(info->pDocument);
  // Cut at a character boundary, so that a double-byte name keeps its first 260 bytes rather than
  // failing the field.
  TruncateToByteLength(document, GetACP(), kDocumentNameBytes);
  record.SetStringW(kJobInfoDocumentName, document);
  record.SetStringW(kJobInfoUserName, Wide(info->pUserName));
  std::u16string machine = Wide(info->pMachineName);
  // The spooler may give the machine as a UNC name: "\\PC7" is stored as "PC7", and a plain "PC7"
  // stays as it is.
  if (machine.starts_with(u"\\\\")) machine.erase(0, 2);
  record.SetStringW(kJobInfoHostName, machine);
  // True means that the spooler gave the job; whether the record took each field is not reported.
  return true;
}

bool FillFromJob(CJobInfo& record, HANDLE printer, DWORD jobId) {
  CDeviceModelMgr* model = record.BoundModel();
  if (!model) return false;
  // The results of these two are ignored on purpose: without a spooler job the user and host names
  // still come from the process below, and only the document name stays as it was.
  FillFromPrinter(record, printer);
  FillFromSpoolerJob(record, printer, jobId);
  // This process's user and machine win over the spooler's: the job header names who printed.
  std::u16string name;
  GetUserNameOrUnknown(name);
  record.SetStringW(kJobInfoUserName, name);
  GetComputerNameOrUnknown(name);
  record.SetStringW(kJobInfoHostName, name);
  FillHostAddress(record, model);
  record.SetShort(kJobInfoPagesPerSheet, PagesPerSheetOf(model));
  FillAccount(record, model);
  // This sets the job type that FillOutputDestination later reads from field 17.
  record.SetJobTypeFields(1);
  record.SetJobOwnerStrings();
  return true;
}

}  // namespace Qvpf
