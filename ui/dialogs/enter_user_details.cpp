/*
 * Builds and runs the user details dialog, saves the settings for the printer after a confirmation
 * when the process may write them, and shows message 76 for every other result.
 */
#include "ui/dialogs/enter_user_details.h"

#include <exception>
#include <memory>

#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/support/os_helpers.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_creator.h"
#include "ui/core/pages/dsp_dlg.h"
#include "ui/core/pages/open_dlg_command.h"

namespace Qvpf {
namespace {

constexpr char kUserDetailsDialog[] = "DLG_D030_EnterUserDetails";
constexpr int kStoreKindPrinter = 4;

}  // namespace

int ShowEnterUserDetails(IDataMgr_UI* dataMgr, HANDLE printer, HWND owner) {
  CPrintingUIInfo context(printer);
  std::unique_ptr<CDspDlg> dialog;
  try {
    dialog = CDspCreator().CreateDlg(&context, dataMgr, true, kUserDetailsDialog);
  } catch (const std::exception&) {
    dialog.reset();
  }
  // Zero differs from kUserDetailsTaken, so a dialog that could not be created, by exception or by
  // a null result, ends like a refusal: message 76, then kUserDetailsCancelled.
  int answer = 0;
  if (dialog) {
    dialog->SetOwnerWindow(owner);
    answer = CUICmd_OpenDlg(dialog.get(), dataMgr).Execute();
  }
  if (answer == kUserDetailsTaken) {
    // The browser's protected mode may not write the printer's settings: the job still gets them.
    if (!IsIEProtectedModeProcess()) dataMgr->SaveSettings(printer, kStoreKindPrinter);
    return kUserDetailsTaken;
  }
  CCstMessage_76(dataMgr, StringResourceLibrary(dataMgr), owner).Show();
  return kUserDetailsCancelled;
}

}  // namespace Qvpf
