/*
 * Decides from the model's current options whether a job needs the account popup, and separately
 * runs the outside accounting tool; neither function calls the other.
 */
#include "ui/docevents/jobdata/print_time_account.h"

#include <string>

#include "framework/description/model/device_model_mgr.h"
#include "ui/docevents/jobdata/coremain.h"

namespace Qvpf {
namespace {

// Only S_OK counts as read; another success code is a failure too.
bool Read(CDeviceModelMgr& model, const char* feature, std::string& value) {
  return model.GetCurrentOption(feature, value) == S_OK;
}

}  // namespace

bool IsAccountPopupNeeded(CDeviceModelMgr& model, std::string_view jobType) {
  std::string mode, popup, selection, accountingId;
  if (!Read(model, "AccountMode", mode)) return false;
  const bool administrator = mode == "Administrator";
  if (!Read(model, administrator ? "AccountPopup_Admin" : "AccountPopup_User", popup) ||
      !Read(model, "AccountIDSelection", selection) || !Read(model, "SelectAccountingID", accountingId))
    return false;
  if (popup != "On") return false;
  if (selection == "UserID_AccountID" && accountingId == "None") return false;
  // Stricter for fax: accounting id "None" rules the popup out under every selection, not just
  // "UserID_AccountID".
  if (jobType == "Fax" && (selection == "BillingID" || accountingId == "None")) return false;
  return true;
}

bool AskAccountTool(CDeviceModelMgr& model, HANDLE printer, HWND owner, AccountToolAnswerBuffer& answer,
                    bool& cancelled) {
  CAccountToolClient client(answer, true);
  CoreMainSettings library;
  // Failing to get the settings is not fatal: the tool still runs, without the printer library.
  if (CoreMainSettingsFor(model, printer, library)) client.UsePrinterLibrary(library);
  return RunAccountTool(client, owner, cancelled);
}

}  // namespace Qvpf
