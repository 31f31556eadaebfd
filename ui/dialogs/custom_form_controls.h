// The controls of the custom-form dialog (custom_form.h):
// - CListView_FormList: every form, shared ones marked with icon 20503; rebuilt only when the stores
//   differ from the rows last shown; a selected row shows its form in the dialog settings.
// - CEditBox_CustomFormName: a name that does not start with a blank or a backslash (message 96).
// - CSpinEditBox_Decimal_CustomForm: width and length; on the PostScript host before description
//   version 1.2 the range comes from "ParamCustomPageSize"; a typed number outside the range brings
//   message 86 with the nearer bound, which then stands in the field.
// - CCheckBox_AddCustomForm / CCheckBox_ShareCustomForm, CButton_SaveCustomForm /
//   CButton_DeleteCustomForm, CButton_CustomFormOK / CButton_CustomFormCancel.
// - CStaticText_FormSizeInfo, CStaticText_FormInfo (the allowed range), CBitmapCtrl_CustomFormPreview
//   (the sheet's outline, the control reshaped to the largest sheet's proportions).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/description/model/form_record.h"
#include "platform/gdi/draw_objects.h"
#include "platform/user/image_list.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/check_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_view.h"
#include "ui/controls/static_text.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/dialogs/custom_form.h"

namespace Qvpf {

class CListView_FormList : public CListView {
 public:
  CListView_FormList(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  ~CListView_FormList() override;

  // The window only: the rows are the stores' forms, not a setting's options.
  bool Initialize(CToolTip* toolTip) override;
  // Report style and the three columns (1/10, 5/10, 4/10 of the width), then the rows.
  LRESULT OnPageActivate(CMsgInfo* message) override;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  LRESULT OnItemChanged(CMsgInfo* message) override;

  const std::vector<FormRecord>& Rows() const { return rows_; }

 private:
  void Rebuild(const std::vector<FormRecord>& forms);
  void SelectKey();

  std::vector<FormRecord> rows_;
  HIMAGELIST images_ = nullptr;
  CForm* forms_;
  bool filling_ = false;
};

class CEditBox_CustomFormName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  // EN_CHANGE while typing enables Save; then the base.
  LRESULT OnCommand(CMsgInfo* message) override;
  // The base's copy, and an accepted text straight into "CustomFormName".
  LRESULT OnEditUpdate(CMsgInfo* message) override;
  bool IsValidText(const std::u16string& text) override;
  void ShowInputError() override;
};

class CSpinEditBox_Decimal_CustomForm : public CSpinEditBox_Decimal {
 public:
  CSpinEditBox_Decimal_CustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                                  int decimalPlaces, int scaleFactor);
  ~CSpinEditBox_Decimal_CustomForm() override;

  bool Initialize(CToolTip* toolTip) override;
  // A number out of range passes while "DisplayOversizedPaper" is "On".
  bool Validate() override;
  // The Alt+D check: the decimal base's validation, without the oversize exception.
  bool Revalidate() override { return CSpinEditBox_Decimal::Validate(); }
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  LRESULT OnCommand(CMsgInfo* message) override;
  LRESULT OnEditKillFocus(CMsgInfo* message) override;
  LRESULT OnSubclassMessage(CMsgInfo* message) override;
  // The fixed range when one was read, else the setting's.
  int GetMinValue() const override;
  int GetMaxValue() const override;

  CForm* GetForms() const { return forms_; }
  bool HasFixedRange() const { return fixedMaximum_ > 0; }

 private:
  void ReadFixedRange();
  // The typed text as a number in the unit shown, whatever the range; false when it is none.
  bool ParseUnbounded(std::u16string text, int& shown);

  std::unique_ptr<CCstHandler_Decimal_CustomForm> hook_;
  CForm* forms_;
  std::u16string lastText_;   // the text last seen, by a refresh or while typing
  std::u16string shownText_;  // the text the last full refresh put in the field
  int fixedMinimum_ = 0;
  int fixedMaximum_ = 0;
  bool unbounded_ = false;
};

class CCheckBox_AddCustomForm : public CCheckBox {
 public:
  CCheckBox_AddCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  ~CCheckBox_AddCustomForm() override;
  bool Initialize(CToolTip* toolTip) override;
  // The change through the store rules and their messages 99 and 100; a new form starts unnamed.
  LRESULT OnCommand(CMsgInfo* message) override;
  CForm* GetForms() const { return forms_; }

 private:
  std::unique_ptr<CCstHandler_AddCustomForm> hook_;
  CForm* forms_;
};

class CCheckBox_ShareCustomForm : public CCheckBox {
 public:
  CCheckBox_ShareCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  ~CCheckBox_ShareCustomForm() override;
  bool Initialize(CToolTip* toolTip) override;
  CForm* GetForms() const { return forms_; }

 private:
  std::unique_ptr<CCstHandler_ShareCustomForm> hook_;
  CForm* forms_;
};

class CButton_SaveCustomForm : public CButton {
 public:
  CButton_SaveCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         std::string targetLayout);
  LRESULT OnCommand(CMsgInfo* message) override;
  // Dimmed while "SaveCustomForm" is "Disable".
  int GetDisplayState() override;
  CForm* GetForms() const { return forms_; }

 private:
  // For a replacement on the document sheet of a non-PostScript printer: the margins of the form's
  // paper leave a printable area; message 51 otherwise.
  bool MarginsLeaveRoom(const FormRecord& form);
  // A new form's store below its maximum; message 100 otherwise.
  bool StoreHasRoom(const FormRecord& form);
  void FocusItem(const char* layoutName);

  CForm* forms_;
};

class CButton_DeleteCustomForm : public CButton {
 public:
  CButton_DeleteCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           std::string targetLayout);
  ~CButton_DeleteCustomForm() override;
  bool Initialize(CToolTip* toolTip) override;
  LRESULT OnCommand(CMsgInfo* message) override;
  CForm* GetForms() const { return forms_; }

 private:
  std::unique_ptr<CCstHandler_DeleteCustomForm> hook_;
  CForm* forms_;
};

// The dialog's own buttons keep their template's caption: the setting they are bound to is the
// rules' pulse, not a label.
class CButton_CustomFormClose : public CButton {
 public:
  using CButton::CButton;
  std::u16string GetDisplayText() override;

 private:
  std::u16string caption_;
  bool captionRead_ = false;
};

// Hidden on the device sheet, where the dialog only manages forms.
class CButton_CustomFormOK : public CButton_CustomFormClose {
 public:
  using CButton_CustomFormClose::CButton_CustomFormClose;
  int GetDisplayState() override;
};

// "Close" (4008) on the device sheet.
class CButton_CustomFormCancel : public CButton_CustomFormClose {
 public:
  using CButton_CustomFormClose::CButton_CustomFormClose;
  std::u16string GetDisplayText() override;
};

class CStaticText_FormSizeInfo : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
};

class CStaticText_FormInfo : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT OnPageActivate(CMsgInfo* message) override;
  // The text again when the unit changed.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // Template 20505 with the range in the unit (0 millimetres, 1 inches, 2 points).
  std::u16string RangeText(int unit);

 private:
  bool rangeRead_ = false;
  int minWidth_ = 0;
  int maxWidth_ = 0;
  int minLength_ = 0;
  int maxLength_ = 0;
  int unit_ = -1;
};

// The reshaping and the outline, in pixels; false when the maxima give no proportion.
bool FitPreviewToSheet(int clientWidth, int clientHeight, double maxWidth, double maxLength, SIZE& size);
bool PreviewOutline(int clientWidth, int clientHeight, double maxWidth, double maxLength, int width, int length,
                    RECT& outline);

class CBitmapCtrl_CustomFormPreview : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  LRESULT OnPageActivate(CMsgInfo* message) override;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  bool Paint() override;

 private:
  HBRUSH dialogBrush_ = nullptr;
  double maxWidth_ = 0;
  double maxLength_ = 0;
};

// Fills the maker tables with the dialog and its controls. Called by RegisterDialogClasses.
void RegisterCustomFormClasses();

}  // namespace Qvpf
