// The dialog commands: CUICmd_OpenDlg opens a dialog inside a backup of every setting: Cancel puts
// back everything the dialog changed, OK keeps it. Its variants add what a cancelled dialog must undo
// beyond that (a job type without its key input, the custom paper size passing the constraint road
// again, mail notification without an address). CUICmd_OpenPropSheet does the same for a nested
// sheet, opened on the page the button's "*Action:" names.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/ctrlbase/ui_command.h"

namespace Qvpf {

class CDspDlg;
class CDspPropSheet;
class IDataMgr_UI;

class CUICmd_OpenDlg : public CUICommand {
 public:
  // `dialog` is not owned; the opener deletes it after Execute.
  CUICmd_OpenDlg(CDspDlg* dialog, IDataMgr_UI* dataMgr) : m_pDlg(dialog), backup_(dataMgr), dataMgr_(dataMgr) {}
  // The dialog's end code; 0 without a dialog (and no backup).
  int Execute() override;

 protected:
  // The backup, the dialog's run, the restore after IDCANCEL followed by OnCancelled; the end code.
  int Run(bool traces);
  // What a cancelled dialog undoes beyond the restore.
  virtual void OnCancelled() {}

  CDspDlg* m_pDlg;
  CUICmd_SettingsBackup backup_;
  IDataMgr_UI* dataMgr_;
};

class CUICmd_OpenDlg_JobType : public CUICmd_OpenDlg {
 public:
  CUICmd_OpenDlg_JobType(CDspDlg* dialog, IDataMgr_UI* dataMgr, std::string layoutName)
      : CUICmd_OpenDlg(dialog, dataMgr), layoutName_(std::move(layoutName)) {}
  int Execute() override { return Run(false); }

 protected:
  // "JobType" back to "NormalPrint" when the dialog's key input ("FormName" of the background
  // form, "SecurePrintUserID" of secure and sample print) is empty.
  void OnCancelled() override;

 private:
  std::string layoutName_;
};

class CUICmd_OpenDlg_CustomPaperSize : public CUICmd_OpenDlg {
 public:
  CUICmd_OpenDlg_CustomPaperSize(CDspDlg* dialog, IDataMgr_UI* dataMgr, HWND owner)
      : CUICmd_OpenDlg(dialog, dataMgr), owner_(owner) {}
  int Execute() override { return Run(false); }

 protected:
  // "PaperSize" through the constraint road again, "IsCustomDlgReadyToClose" "True" through it and
  // back to "False", then "OutputPaperSize" through it again.
  void OnCancelled() override;

 private:
  HWND owner_;
};

class CUICmd_OpenDlg_EmailJobConfirmation : public CUICmd_OpenDlg {
 public:
  using CUICmd_OpenDlg::CUICmd_OpenDlg;
  int Execute() override { return Run(false); }

 protected:
  // Without an "EMailAddress", the solutions of ("MailNotify", "Off").
  void OnCancelled() override;
};

class CUICmd_OpenDlg_SpecifyURL : public CUICmd_OpenDlg {
 public:
  using CUICmd_OpenDlg::CUICmd_OpenDlg;
  int Execute() override { return Run(false); }

 protected:
  // Without a "SpecifyURL", the solutions of ("LaunchWebBrowser", "Off").
  void OnCancelled() override;
};

class CUICmd_OpenPropSheet : public CUICmd_OpenDlg {
 public:
  CUICmd_OpenPropSheet(CDspPropSheet* sheet, IDataMgr_UI* dataMgr, std::string feature);
  // As CUICmd_OpenDlg, starting on the page that the third "*Action:" value of the feature names.
  int Execute() override;

 private:
  CDspPropSheet* sheet_;
  std::string feature_;
};

// The pages' dialog opener: the one place that makes an action's dialog and picks the command that
// runs it, by the dialog's layout name (a nested sheet on the page its feature's action names).
class CDspDialogOpener : public IDialogOpener {
 public:
  int OpenActionDialog(CSystemUIInfo* context, IDataMgr_UI* dataMgr, const ActionDialog& request) override;
};

}  // namespace Qvpf
