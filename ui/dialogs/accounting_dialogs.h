// The dialogs that identify a user or protect a job, with the boxes, lists, buttons and constraint
// hooks only they use:
// - CDlgAccounting ("DLG_D001_Accounting"): job owner name and password, account id, billing id
//   and password, accounting system, account mode.
// - CDlgSecurePrint / CDlgSamplePrint ("DLG_D002_SecurePrint" / "DLG_D003_SamplePrint"): the user
//   id (and the secure print's passcode) a held job is released with.
// - CDlgEnterUserDetails ("DLG_D030_EnterUserDetails"): the identity asked for at print time: a job
//   owner name, or a billing id with its passcode.
//
// Ids, names and passcodes are the user's own data: they are stored in their features as typed and
// only their form and length are checked. Texts the device shows are measured in bytes of the
// device's code page ("*CodePage:" of the feature set); passcodes are counted in characters, at least
// GetMinPasscodeDigits of them.
//
// A refusal shows its numbered message, puts the focus on the offending box and keeps the dialog;
// a dialog item the layout does not name ("Resource" missing) skips the check that needs it.
#pragma once

#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

// ---- edit boxes

// A user id: a refused text brings message 24 on a multifunction device ("pfsst_DeviceType" "MF"),
// else message 05 with the box's caption.
class CEditBoxMBCS_UserID : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  void ShowInputError() override;
};

// The job owner's name: never blank only. Typing keeps the display info's text to what the device
// can take: converted to its code page and cut to the maximum length in bytes.
class CEditBox_JobOwnerName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  bool IsValidText(const std::u16string& text) override;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
};

// Bound to "JobOwnerName_LoginName" (the layout's switch picks it) it shows the login name read-only
// and always validates; bound to another feature it is the writable box above.
class CEditBox_JobOwnerName_Init : public CEditBox_JobOwnerName {
 public:
  using CEditBox_JobOwnerName::CEditBox_JobOwnerName;
  bool Validate() override;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  void UpdateText() override;

  // The current user's name in the ANSI code page, cut to `maxBytes` bytes (0: no cut) without
  // splitting a double-byte character; resource string 13076 when it cannot be read or converted.
  static std::u16string LoginName(IDataMgr_UI* dataMgr, unsigned maxBytes);

 private:
  bool ShowsLoginName() const;
};

// Masks its text with '*' when the account mode's "HideJobOwnerName_" says "True"; typing also
// decides whether the user-details dialog's OK button is enabled.
class CEditBox_JobOwnerName_Popup : public CEditBox_JobOwnerName {
 public:
  using CEditBox_JobOwnerName::CEditBox_JobOwnerName;
  LRESULT OnPageActivate(CMsgInfo* message) override;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
};

// Empty, or within "*MinLength:".."*MaxLength:" characters.
class CEditBox_JobOwnerNamePassword : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  bool IsValidText(const std::u16string& text) override;
};

// Never blank only; its password box and caption are enabled exactly while it holds text.
class CEditBox_BillingID : public CEditBoxMBCS_UserID {
 public:
  using CEditBoxMBCS_UserID::CEditBoxMBCS_UserID;
  bool IsValidText(const std::u16string& text) override;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
};

class CEditBox_BillingID_Popup : public CEditBox_BillingID {
 public:
  using CEditBox_BillingID::CEditBox_BillingID;
  LRESULT OnPageActivate(CMsgInfo* message) override;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
};

// A normal, enabled box needs at least GetMinPasscodeDigits characters (message 55). It and its
// caption stay disabled whenever they are shown while the billing id beside it is empty, not only
// while that id is typed: a passcode without a billing id means nothing, and an enabled empty box
// would refuse every OK of a dialog that asks for the job owner instead.
class CEditBox_BillingIDPassword : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  bool Validate() override;
  void UpdateState() override;
};

// Masks its text when the account mode's "HideAccountID_" says "True".
class CEditBox_AccountID_Popup : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  LRESULT OnPageActivate(CMsgInfo* message) override;
};

// Within "*MaxLength:" bytes of the device's code page (typing is cut to it), empty or at least
// "*MinLength:" characters, never blank only. Emptied, it empties "SecurePrintPasscode" and disables
// the passcode box and its caption.
class CEditBox_SecurePrintUserID : public CEditBoxMBCS_UserID {
 public:
  using CEditBoxMBCS_UserID::CEditBoxMBCS_UserID;
  bool IsValidText(const std::u16string& text) override;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
};

// Typing is cut to "*MaxLength:" bytes; a normal, enabled box needs a valid text of at least
// GetMinPasscodeDigits characters (message 55).
class CEditBox_SecurePrintPasscode : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  bool Validate() override;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
  void ShowInputError() override;
};

// Typing is cut to "*MaxLength:" bytes of the device's code page.
class CEditBoxMBCS_DocName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
};

// ---- constraint hooks, lists and buttons

// Changing how the job owner is given is made without asking and always empties the account mode's
// job owner password.
class CCstHandler_SpecifyJobOwnerName_ComboBox : public CCstHandler_Override {
 public:
  CCstHandler_SpecifyJobOwnerName_ComboBox(ICstHandler* inner, IDataMgr_UI* dataMgr)
      : CCstHandler_Override(inner), dataMgr_(dataMgr) {}
  bool WhyConstrained(int a, int b, const std::string& feature, const std::string& option, CWhyCstInfo& why) override;
  bool ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

 private:
  IDataMgr_UI* dataMgr_;
};

// Without the accounting tool the option "UseTool" is hidden.
class CCstHandler_AccountingSystem : public CCstHandler_Override {
 public:
  CCstHandler_AccountingSystem(ICstHandler* inner, IDataMgr_UI* dataMgr, bool toolAvailable)
      : CCstHandler_Override(inner), dataMgr_(dataMgr), toolAvailable_(toolAvailable) {}
  bool GetOptionsInfo(int a, int b, const std::string& feature, CCstOptionsInfo& info) override;
  bool IsToolAvailable() const { return toolAvailable_; }

 private:
  IDataMgr_UI* dataMgr_;
  bool toolAvailable_;
};

// The OK button of the user-details dialog is disabled (8) while the field the chosen identity
// needs reads empty.
class CCstHandler_EnterUserDetailsOk : public CCstHandler_Override {
 public:
  CCstHandler_EnterUserDetailsOk(ICstHandler* inner, IDataMgr_UI* dataMgr)
      : CCstHandler_Override(inner), dataMgr_(dataMgr) {}
  int GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr_UI* dataMgr_;
};

class CComboBox_SpecifyJobOwnerName : public CComboBox {
 public:
  using CComboBox::CComboBox;
  // The display info goes before the hook it asks.
  ~CComboBox_SpecifyJobOwnerName() override;
  bool Initialize(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_SpecifyJobOwnerName_ComboBox> hook_;
};

// Under the "QV" feature set the accounting tool is looked for (the sheet waits up to 60 seconds);
// elsewhere, or without the tool, "UseTool" becomes "None".
class CComboBox_AccountingSystem : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_AccountingSystem() override;
  bool Initialize(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_AccountingSystem> hook_;
};

// A user without the right to change the sheet, in user mode, keeps the button and resets only the
// user-mode account settings with it; everyone else has the plain button.
class CButton_DefaultAccounting : public CButton {
 public:
  using CButton::CButton;
  int GetDataTypeState(int state) override;
  int ResetToDefault() override;

 private:
  bool IsRestrictedUser();
};

class CButton_EnterUserDetailsOk : public CButton {
 public:
  using CButton::CButton;
  ~CButton_EnterUserDetailsOk() override;
  bool Initialize(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_EnterUserDetailsOk> hook_;
};

// ---- dialogs

class CDlgAccounting : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  LRESULT OnOK(CMsgInfo* message) override;
};

// The secure and sample print dialogs: OK needs a user id on a QNT device; Cancel with the user id
// the dialog opened with empty sends the job back to normal printing, which message 16 tells (the
// secure print dialog before its controls are let go, the sample print dialog after).
class CDlgUserIdJob : public CDspDlg {
 public:
  CDlgUserIdJob(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify,
                const char* jobType, bool messageFirst)
      : CDspDlg(context, dataMgr, std::move(layoutName), mayModify), jobType_(jobType), messageFirst_(messageFirst) {}

  // Not initialised (0) when "SecurePrintUserID" cannot be read.
  LRESULT OnInitDialog(CMsgInfo* message) override;
  LRESULT OnOK(CMsgInfo* message) override;
  LRESULT OnCancel(CMsgInfo* message) override;

  const std::u16string& GetOpeningUserID() const { return openingUserId_; }

 private:
  bool ShouldTellNormalPrint();
  void TellNormalPrint();

  const char* jobType_;
  bool messageFirst_;
  std::u16string openingUserId_;
};

class CDlgSecurePrint : public CDlgUserIdJob {
 public:
  CDlgSecurePrint(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
      : CDlgUserIdJob(context, dataMgr, std::move(layoutName), mayModify, "SecurePrint", true) {}
};

class CDlgSamplePrint : public CDlgUserIdJob {
 public:
  CDlgSamplePrint(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
      : CDlgUserIdJob(context, dataMgr, std::move(layoutName), mayModify, "SamplePrint", false) {}
};

// Opens at the one-value defaults when the account mode's "DisplayPreviousAccountSettings_" is
// "False", asking for the identity "AccountIDSelection" and "SelectAccountingID" choose.
class CDlgEnterUserDetails : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  LRESULT OnInitDialog(CMsgInfo* message) override;
  LRESULT OnOK(CMsgInfo* message) override;
};

// Fills the control and display maker tables with the classes above. Called by RegisterDialogClasses.
void RegisterAccountingClasses();

}  // namespace Qvpf
