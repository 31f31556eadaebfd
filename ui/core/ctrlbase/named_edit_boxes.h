// The edit and spin boxes the control factory makes by name, with what their constructors set up.
// Editing, checking and showing their values come with the controls themselves; until then they
// behave as their family.
#pragma once

#include <memory>
#include <string>

#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/edit_box.h"
#include "ui/core/ctrlbase/sub_class.h"

namespace Qvpf {

class CForm;

// Multi-byte text. Its working text starts empty.
class CEditBoxMBCS : public CEditBox {
 public:
  using CEditBox::CEditBox;

 protected:
  std::u16string workText_;
};

class CEditBox_Pages : public CEditBox {
 public:
  using CEditBox::CEditBox;
};

// The read-only box that sums up settings beside a summary button, with the window subclass that
// keeps its right-click menu shut (not attached until the box takes its window over).
class CEditBox_Summary : public CEditBox {
 public:
  using CEditBox::CEditBox;

  CSubClass_Summary& GetSubClass() { return subClass_; }

 private:
  CSubClass_Summary subClass_;
};

class CEdit_ADCResult : public CEditBox {
 public:
  using CEditBox::CEditBox;
};

class CEditBox_AppZoomValue : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;
};

class CEditBox_ApplicationZoom : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;
};

class CEditBox_MailBoxNumber : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;
};

class CEditBox_SheetsPerSubsets : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;
};

class CEditBoxMBCS_DocName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
};

class CEditBoxMBCS_UserID : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
};

class CEditBox_CommentSave : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
};

class CEditBox_CustomFormName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
};

class CEditBox_FormFolder : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
};

class CEditBox_JobOwnerName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
};

class CEditBox_WmName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
};

// The saved-settings editor's boxes, over its control context (not owned).
class CEditBox_SettingName : public CEditBoxMBCS {
 public:
  CEditBox_SettingName(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       void* controlContext)
      : CEditBoxMBCS(context, dataMgr, parent, std::move(layoutName)), controlContext_(controlContext) {}

  void* GetControlContext() const { return controlContext_; }

 private:
  void* controlContext_;
};

class CEditBox_CommentEdit : public CEditBoxMBCS {
 public:
  CEditBox_CommentEdit(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       void* controlContext)
      : CEditBoxMBCS(context, dataMgr, parent, std::move(layoutName)), controlContext_(controlContext) {}

  void* GetControlContext() const { return controlContext_; }

 private:
  void* controlContext_;
};

class CEditBox_BillingID : public CEditBoxMBCS_UserID {
 public:
  using CEditBoxMBCS_UserID::CEditBoxMBCS_UserID;
};

class CEditBox_SecurePrintUserID : public CEditBoxMBCS_UserID {
 public:
  using CEditBoxMBCS_UserID::CEditBoxMBCS_UserID;
};

class CEditBox_BillingID_Popup : public CEditBox_BillingID {
 public:
  using CEditBox_BillingID::CEditBox_BillingID;
};

// The job owner's name as the accounting dialog first shows it; its own text starts empty.
class CEditBox_JobOwnerName_Init : public CEditBox_JobOwnerName {
 public:
  using CEditBox_JobOwnerName::CEditBox_JobOwnerName;

 private:
  std::u16string initialName_;
};

class CEditBox_JobOwnerName_Popup : public CEditBox_JobOwnerName {
 public:
  using CEditBox_JobOwnerName::CEditBox_JobOwnerName;
};

class CEditBox_AccountID_Popup : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
};

class CEditBox_BillingIDPassword : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
};

class CEditBox_EmailAddress : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
};

class CEditBox_FormName : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
};

class CEditBox_FormOverlayName : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
};

class CEditBox_JobOwnerNamePassword : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
};

class CEditBox_SecurePrintPasscode : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
};

class CEditBox_URL : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
};

class CEditBox_SeparatorLocations : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
};

class CEditBox_FinishingSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;
};

// The print-position shift shown with one decimal (the control adds one for inches).
class CEditBox_ImageShiftSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;

  int GetDecimalPlaces() const { return decimalPlaces_; }

 private:
  int decimalPlaces_ = 1;
};

// The paper summary also shows the tray: it owns a second display info, for "InputBin", made at
// construction (not bound until it is refreshed).
class CEditBox_PaperSummary : public CEditBox_Summary {
 public:
  CEditBox_PaperSummary(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);

  CDspInfo* GetInputBinDspInfo() const { return inputBin_.get(); }

 private:
  std::unique_ptr<CDspInfo> inputBin_;
};

class CEditBox_SPPaperSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;
};

class CEditBox_WatermarkSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;
};

class CSpinEditBox_Copies : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;
};

class CSpinEditBox_Density : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;
};

class CSpinEditBox_SheetsPerSubsets : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;
};

// Whole numbers, stored in tenths, following the unit setting.
class CSpinEditBox_CenterMarginWidth : public CSpinEditBox_Decimal {
 public:
  CSpinEditBox_CenterMarginWidth(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CSpinEditBox_Decimal(context, dataMgr, parent, std::move(layoutName), 0, 10, true) {}
};

// The decimal spin boxes that take their digits and factor from the maker and always follow the
// unit setting.
class CSpinEditBox_CreepMarginSize : public CSpinEditBox_Decimal {
 public:
  CSpinEditBox_CreepMarginSize(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                               int decimalPlaces, int scaleFactor)
      : CSpinEditBox_Decimal(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor, true) {}
};

class CSpinEditBox_TabMarginShiftValue : public CSpinEditBox_Decimal {
 public:
  CSpinEditBox_TabMarginShiftValue(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                                   int decimalPlaces, int scaleFactor)
      : CSpinEditBox_Decimal(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor, true) {}
};

class CSpinEditBox_TrimWidth : public CSpinEditBox_Decimal {
 public:
  CSpinEditBox_TrimWidth(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         int decimalPlaces, int scaleFactor)
      : CSpinEditBox_Decimal(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor, true) {}
};

// A custom form's width or length, beside the process-wide forms object (shared, never deleted here).
class CSpinEditBox_Decimal_CustomForm : public CSpinEditBox_Decimal {
 public:
  CSpinEditBox_Decimal_CustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                                  int decimalPlaces, int scaleFactor);

  CForm* GetForms() const { return forms_; }

 private:
  CForm* forms_;
};

// One margin of the print-margins dialog, with the orientation its side belongs to.
class CSpinEditBox_PrintMargins : public CSpinEditBox_Decimal {
 public:
  CSpinEditBox_PrintMargins(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                            int decimalPlaces, int scaleFactor)
      : CSpinEditBox_Decimal(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor, true) {}

  // "Portrait" for the left and right margins, "Landscape" for the top and bottom ones.
  const std::string& GetOrientation() const { return orientation_; }

 protected:
  CSpinEditBox_PrintMargins(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                            int decimalPlaces, int scaleFactor, std::string orientation)
      : CSpinEditBox_PrintMargins(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor) {
    orientation_ = std::move(orientation);
  }

 private:
  std::string orientation_;
};

class CSpinEditBox_MarginLeft : public CSpinEditBox_PrintMargins {
 public:
  CSpinEditBox_MarginLeft(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                          int decimalPlaces, int scaleFactor)
      : CSpinEditBox_PrintMargins(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor,
                                  "Portrait") {}
};

class CSpinEditBox_MarginRight : public CSpinEditBox_PrintMargins {
 public:
  CSpinEditBox_MarginRight(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           int decimalPlaces, int scaleFactor)
      : CSpinEditBox_PrintMargins(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor,
                                  "Portrait") {}
};

class CSpinEditBox_MarginTop : public CSpinEditBox_PrintMargins {
 public:
  CSpinEditBox_MarginTop(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         int decimalPlaces, int scaleFactor)
      : CSpinEditBox_PrintMargins(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor,
                                  "Landscape") {}
};

class CSpinEditBox_MarginBottom : public CSpinEditBox_PrintMargins {
 public:
  CSpinEditBox_MarginBottom(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                            int decimalPlaces, int scaleFactor)
      : CSpinEditBox_PrintMargins(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor,
                                  "Landscape") {}
};

}  // namespace Qvpf
