/*
 * Runs dialogs so that cancelling puts the settings back, apart from what must follow from the
 * cancel itself. CDspDialogOpener makes the dialog, prepares it, picks a command by the request
 * and runs it at once; the dialog is destroyed when the opener returns, so the command's raw
 * pointer must not outlive that call. The commands share Run, which takes the backup, opens the
 * dialog and, after IDCANCEL, restores before calling OnCancelled. The variants therefore read the
 * settings from before the dialog, and what they write is kept.
 */
#include "ui/core/pages/open_dlg_command.h"

#include <initializer_list>
#include <memory>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/description/support/text_format.h"
#include "platform/user/message_box.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_base.h"
#include "ui/core/pages/dsp_creator.h"
#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

namespace {

void Trace(const char16_t* line) { FormatTraceText(line); }

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* candidate : names)
    if (name == candidate) return true;
  return false;
}

}  // namespace

int CUICmd_OpenDlg::Execute() {
  Trace(u"UICommand:CUICmd_OpenDialog::Execute entry.");
  return Run(true);
}

int CUICmd_OpenDlg::Run(bool traces) {
  if (!m_pDlg) return 0;
  backup_.Execute();
  const int result = static_cast<int>(m_pDlg->Open());
  // Any end code other than IDCANCEL keeps the dialog's changes.
  if (result == IDCANCEL) {
    if (traces) Trace(u"UICommand:m_pDlg->Open() returned IDCANCEL.");
    backup_.Restore();
    // Must follow the restore, which would otherwise overwrite what a variant sets here.
    OnCancelled();
  } else if (traces) {
    Trace(u"UICommand:m_pDlg->Open() returned IDOK.");
  }
  backup_.Discard();
  return result;
}

void CUICmd_OpenDlg_JobType::OnCancelled() {
  const char* key = nullptr;
  if (layoutName_ == "DLG_D047_CreateBackgroundForm") key = "FormName";
  else if (layoutName_ == "DLG_D002_SecurePrint" || layoutName_ == "DLG_D003_SamplePrint") key = "SecurePrintUserID";
  if (!key || !dataMgr_) return;
  // This reads the restored value: a user id typed into the cancelled dialog no longer counts, so
  // if it was empty before, the job type goes back to normal printing.
  std::u16string value;
  // A key input that cannot be read counts as empty: a job that needs it cannot go as it is.
  if (dataMgr_->GetCurrentOptionW(key, value) != S_OK || value.empty()) dataMgr_->SetValue("JobType", "NormalPrint");
}

void CUICmd_OpenDlg_CustomPaperSize::OnCancelled() {
  if (!dataMgr_) return;
  std::string value;
  // The sizes chosen again here are those the restore put back, not the ones picked in the
  // cancelled dialog. Each is skipped when it cannot be read; the flag between them is switched
  // either way.
  if (dataMgr_->GetValue("PaperSize", value) == S_OK)
    dataMgr_->ChangeOption("PaperSize", value, dataMgr_->GetCstHandler(), owner_);
  dataMgr_->ChangeOption("IsCustomDlgReadyToClose", "True", dataMgr_->GetCstHandler(), owner_);
  // Reset directly, without ChangeOption, so the flag does not stay "True" beyond the call above.
  dataMgr_->SetValue("IsCustomDlgReadyToClose", "False");
  value.clear();
  if (dataMgr_->GetValue("OutputPaperSize", value) == S_OK)
    dataMgr_->ChangeOption("OutputPaperSize", value, dataMgr_->GetCstHandler(), owner_);
}

namespace {

// Without an address the switch that needs one goes off with everything its rules move along.
// An address that cannot be read counts as none: nothing could be sent or opened.
void SwitchOffWithoutAddress(IDataMgr_UI* dataMgr, const char* addressFeature, const char* switchFeature) {
  if (!dataMgr) return;
  std::u16string address;
  if (dataMgr->GetCurrentOptionW(addressFeature, address) == S_OK && !address.empty()) return;
  CFinalSolutionsInfo solutions;
  // All or nothing: when the rules or a lock refuse "Off", no setting is written and the switch
  // stays as it is.
  if (dataMgr->ResolveAndCheckLocks(switchFeature, "Off", solutions) != S_OK) return;
  // The switch itself is written only as one of these entries.
  for (const auto* entry : solutions.GetEntries()) dataMgr->SetValue(entry->feature, entry->option);
}

}  // namespace

void CUICmd_OpenDlg_EmailJobConfirmation::OnCancelled() { SwitchOffWithoutAddress(dataMgr_, "EMailAddress", "MailNotify"); }

void CUICmd_OpenDlg_SpecifyURL::OnCancelled() { SwitchOffWithoutAddress(dataMgr_, "SpecifyURL", "LaunchWebBrowser"); }

// The base keeps the sheet as a plain dialog; sheet_ keeps its own type, which SetStartPage needs.
CUICmd_OpenPropSheet::CUICmd_OpenPropSheet(CDspPropSheet* sheet, IDataMgr_UI* dataMgr, std::string feature)
    : CUICmd_OpenDlg(sheet, dataMgr), sheet_(sheet), feature_(std::move(feature)) {}

int CUICmd_OpenPropSheet::Execute() {
  Trace(u"UICommand:CUICmd_OpenPropSheet::Execute entry.");
  if (!sheet_) return 0;
  std::vector<std::string> action;
  // Must come before Run, which opens the sheet. An action without exactly three values sets no
  // start page, and the sheet still opens.
  if (dataMgr_ && dataMgr_->GetFeatureKeyword(feature_, "*Action:", action) == S_OK && action.size() == 3)
    sheet_->SetStartPage(action[2]);
  return Run(true);
}

int CDspDialogOpener::OpenActionDialog(CSystemUIInfo* context, IDataMgr_UI* dataMgr, const ActionDialog& request) {
  std::unique_ptr<CDspDlg> dialog =
      CDspCreator().CreateDlg(context, dataMgr, context && context->Permission(), request.layout);
  if (!dialog) return 0;
  dialog->SetOwnerWindow(request.owner);
  if (!request.focusItem.empty()) dialog->SetFocusItem(request.focusItem);
  const std::string& name = request.layout;
  // Tested before the choices below, so a plain request also ignores its start-page feature.
  if (request.plainCommand) return CUICmd_OpenDlg(dialog.get(), dataMgr).Execute();
  std::vector<std::string> action;
  // If the action does not fit or the dialog is not a sheet, the choice by name below still opens
  // it.
  if (!request.startPageFeature.empty() && dataMgr &&
      dataMgr->GetFeatureKeyword(request.startPageFeature, "*Action:", action) == S_OK && action.size() == 3 &&
      action[0] == "OpenDialog") {
    if (auto* sheet = dynamic_cast<CDspPropSheet*>(dialog.get()))
      return CUICmd_OpenPropSheet(sheet, dataMgr, request.startPageFeature).Execute();
  }
  if (IsOneOf(name, {"DLG_D002_SecurePrint", "DLG_D003_SamplePrint", "DLG_D047_CreateBackgroundForm"}))
    return CUICmd_OpenDlg_JobType(dialog.get(), dataMgr, name).Execute();
  // The variant's owner is the request's control, not the dialog's owner window.
  if (IsOneOf(name, {"DLG_D052_CustomForm", "DLG_D007_AdvancedPaperSelection"}))
    return CUICmd_OpenDlg_CustomPaperSize(dialog.get(), dataMgr, request.control).Execute();
  if (name == "DLG_D027_EMailJobConfirmation")
    return CUICmd_OpenDlg_EmailJobConfirmation(dialog.get(), dataMgr).Execute();
  if (name == "DLG_D075_EnterURL") return CUICmd_OpenDlg_SpecifyURL(dialog.get(), dataMgr).Execute();
  return CUICmd_OpenDlg(dialog.get(), dataMgr).Execute();
}

IDialogOpener& PagesDialogOpener() {
  static CDspDialogOpener opener;
  return opener;
}

}  // namespace Qvpf
