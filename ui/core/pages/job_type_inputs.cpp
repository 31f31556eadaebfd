/*
 * Finds the first input that the current job type still lacks and sends the user to its field.
 * CheckJobTypeInputs reads the settings through the data manager, shows the message for the gap
 * and lets OpenJobTypeDialog pass a request to the context's dialog opener. The code here writes
 * no setting itself; changes come from the dialog it opens. The dialog's outcome is not looked at,
 * so the answer stays false even when the user fills the field in, and a caller must run the check
 * again to get true.
 */
#include "ui/core/pages/job_type_inputs.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "framework/constraints/cst_message_numbered.h"
#include "framework/constraints/data_mgr_interface.h"
#include "framework/description/dxd/pre_config_info.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/data/dialog_opener.h"

namespace Qvpf {

namespace {

// The status of the read is dropped, so callers cannot tell a failed read from a stored value;
// they test the text alone.
std::string Current(IDataMgr* dataMgr, const char* feature) {
  std::string value;
  dataMgr->GetValue(feature, value);
  return value;
}

// Whether the secure and sample print dialogs open through the job-type command, whose cancel with
// an empty user id sends the job back to normal printing: only for the device language that holds
// such jobs, and only while the customisation or the administrator made one of those job types the
// default the job still has.
bool UsesJobTypeCommand(IDataMgr_UI* dataMgr, CSystemUIInfo* context) {
  if (Current(dataMgr, "PDLKind") != "QNT") return false;
  CCustomizeInfo customize(dataMgr->GetModelMgr());
  // Either job type is enough, whichever of the two dialogs is about to open: a default of
  // "SamplePrint" also selects the job-type command for the secure print dialog.
  if (customize.IsDefaultAndCurrentOption("JobType", "SamplePrint") ||
      customize.IsDefaultAndCurrentOption("JobType", "SecurePrint"))
    return true;
  const CPreConfigInfo preConfig(context ? context->Printer() : nullptr);
  return preConfig.MatchesDefault("JobType", "SamplePrint", dataMgr) ||
         preConfig.MatchesDefault("JobType", "SecurePrint", dataMgr);
}

}  // namespace

unsigned GetMinPasscodeDigits(IDataMgr* dataMgr) {
  std::string value;
  if (!dataMgr || dataMgr->GetValue("MinDigitPasscode", value) != S_OK) return 0;
  // The text must match exactly: "4" gives 4, while "04" and "13" match nothing and give 0.
  for (unsigned digits = 1; digits <= 12; ++digits)
    if (value == std::to_string(digits)) return digits;
  return 0;
}

void OpenJobTypeDialog(IDataMgr_UI* dataMgr, CSystemUIInfo* context, HWND owner, const std::string& dialogName,
                       const std::string& focusName) {
  IDialogOpener* opener = context ? context->DialogOpener() : nullptr;
  if (!dataMgr || !opener) return;
  ActionDialog request{dialogName, owner, nullptr, {}, focusName, false};
  // A plain command's cancel only restores the settings. The background form dialog takes that way
  // too, so cancelling it from here leaves "JobType" at "Form".
  request.plainCommand = !((dialogName == "DLG_D002_SecurePrint" || dialogName == "DLG_D003_SamplePrint") &&
                           UsesJobTypeCommand(dataMgr, context));
  try {
    opener->OpenActionDialog(context, dataMgr, request);
  } catch (const std::invalid_argument&) {
    // A nested sheet naming a page the layout lacks: nothing opens.
  }
}

bool CheckJobTypeInputs(IDataMgr_UI* dataMgr, CSystemUIInfo* context, HWND* page) {
  if (!dataMgr) return true;
  const HWND owner = page ? *page : nullptr;
  const std::string jobType = Current(dataMgr, "JobType");
  const auto ask = [&](const std::string& dialog, const std::string& focus) {
    OpenJobTypeDialog(dataMgr, context, owner, dialog, focus);
    return false;
  };

  if (jobType == "SaveToMailBox") {
    LONG mailbox = 0;
    if (dataMgr->GetCurrentOptionValue("MailboxNumber", &mailbox) != S_OK) return false;
    if (mailbox == 0) {
      CCstMessage_42_forNullMailboxNumber(dataMgr, StringResourceLibrary(dataMgr), owner).ShowWithArgs("JobType", jobType);
      return ask("DLG_D005_SaveToMailbox", "EDT_D005_MailboxNumber");
    }
    // A document name is needed only for "Manual"; with other values of "RetrieveDocType" the
    // mailbox number is enough.
    if (Current(dataMgr, "RetrieveDocType") == "Manual" && Current(dataMgr, "RetrieveDocName").empty()) {
      CCstMessage_42_forNullDocName(dataMgr, StringResourceLibrary(dataMgr), owner).ShowWithArgs(12300, "RetrieveDocType");
      return ask("DLG_D005_SaveToMailbox", "EDT_D005_RetrieveDocName");
    }
    return true;
  }
  if (jobType == "SamplePrint" || jobType == "SecurePrint") {
    const bool secure = jobType == "SecurePrint";
    const std::string dialog = secure ? "DLG_D002_SecurePrint" : "DLG_D003_SamplePrint";
    const std::string prefix = secure ? "EDT_D002_" : "EDT_D003_";
    if (Current(dataMgr, "SecurePrintUserID").empty()) {
      CCstMessage_07_forNullUserID(dataMgr, StringResourceLibrary(dataMgr), owner).ShowWithArgs("JobType", jobType);
      return ask(dialog, prefix + "SecurePrintUserID");
    }
    // A sample print has no passcode.
    if (!secure) return true;
    const unsigned minimum = GetMinPasscodeDigits(dataMgr);
    // With a minimum of 4, "123" has size 3 and is asked for again. A minimum of 0 turns the test
    // off, since no size is below it, and an empty passcode then passes.
    if (Current(dataMgr, "SecurePrintPasscode").size() < minimum) {
      CCstMessage_55(dataMgr, StringResourceLibrary(dataMgr), owner).ShowWithArgs("SecurePrintPasscode", minimum);
      return ask(dialog, "EDT_D002_SecurePrintPasscode");
    }
    return true;
  }
  if (jobType == "Form") {
    if (Current(dataMgr, "FormName").empty()) {
      CCstMessage_41(dataMgr, StringResourceLibrary(dataMgr), owner, "FormName").Show();
      return ask("DLG_D047_CreateBackgroundForm", "EDT_D047_FormName");
    }
    return true;
  }
  return true;
}

}  // namespace Qvpf
