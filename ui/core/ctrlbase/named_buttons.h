// The buttons the control factory makes by name, with what their constructors set up. What a click
// does comes with the buttons' behaviour; until then they behave as their bases. The watermark
// buttons' process-wide watermark list comes with that list.
#pragma once

#include <memory>
#include <string>

#include "ui/core/ctrlbase/button.h"
#include "ui/docevents/jobdata/krw_handler.h"

namespace Qvpf {

class CForm;

// The buttons that take their target layout and show no suffix string.
class CButton_AddSPPages : public CButton {
 public:
  CButton_AddSPPages(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                     std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_BrowseForm : public CButton {
 public:
  CButton_BrowseForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                     std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_BrowseProFile : public CButton {
 public:
  CButton_BrowseProFile(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_CustomFormOK : public CButton {
 public:
  CButton_CustomFormOK(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_DefaultAccounting : public CButton {
 public:
  CButton_DefaultAccounting(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                            std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_DefaultColor : public CButton {
 public:
  CButton_DefaultColor(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_DefaultLayoutWatermark : public CButton {
 public:
  CButton_DefaultLayoutWatermark(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                                 std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_DefaultOptions : public CButton {
 public:
  CButton_DefaultOptions(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_DefaultPaperOutput : public CButton {
 public:
  CButton_DefaultPaperOutput(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                             std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_DefaultProFile : public CButton {
 public:
  CButton_DefaultProFile(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_DefaultSPPaper : public CButton {
 public:
  CButton_DefaultSPPaper(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_DefaultT014 : public CButton {
 public:
  CButton_DefaultT014(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                      std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_DefaultWatermark : public CButton {
 public:
  CButton_DefaultWatermark(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_DelWM : public CButton {
 public:
  CButton_DelWM(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_EditWM : public CButton {
 public:
  CButton_EditWM(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                 std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_EmailAddressOk : public CButton {
 public:
  CButton_EmailAddressOk(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_EnterUserDetailsOk : public CButton {
 public:
  CButton_EnterUserDetailsOk(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                             std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_ExecuteWebSite : public CButton {
 public:
  CButton_ExecuteWebSite(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_FavoriteOk_PS : public CButton {
 public:
  CButton_FavoriteOk_PS(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_GetprinterInfomation : public CButton {
 public:
  CButton_GetprinterInfomation(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                               std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_NewWM : public CButton {
 public:
  CButton_NewWM(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_OpenBookletFinishing : public CButton {
 public:
  CButton_OpenBookletFinishing(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                               std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_OpenEditSetting : public CButton {
 public:
  CButton_OpenEditSetting(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                          std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_OpenLoadSetting : public CButton {
 public:
  CButton_OpenLoadSetting(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                          std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_OpenRegisterForm : public CButton {
 public:
  CButton_OpenRegisterForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_OpenSaveSetting : public CButton {
 public:
  CButton_OpenSaveSetting(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                          std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_OpenSelectBitmap : public CButton {
 public:
  CButton_OpenSelectBitmap(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_OpenStampColor : public CButton {
 public:
  CButton_OpenStampColor(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_SP_AddCovers : public CButton {
 public:
  CButton_SP_AddCovers(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_SP_AddExceptions : public CButton {
 public:
  CButton_SP_AddExceptions(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_SP_AddInserts : public CButton {
 public:
  CButton_SP_AddInserts(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_SP_Delete : public CButton {
 public:
  CButton_SP_Delete(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                    std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_SP_DeleteAll : public CButton {
 public:
  CButton_SP_DeleteAll(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_SP_Help : public CButton {
 public:
  CButton_SP_Help(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                  std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_SP_Undo : public CButton {
 public:
  CButton_SP_Undo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                  std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_URLOk : public CButton {
 public:
  CButton_URLOk(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_FaxExeTool : public CButton {
 public:
  CButton_FaxExeTool(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                     std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_OpenStampFont : public CButton {
 public:
  CButton_OpenStampFont(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_PrinterStatus : public CButton {
 public:
  CButton_PrinterStatus(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_CustomFormCancel : public CButton {
 public:
  CButton_CustomFormCancel(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}

 private:
  std::u16string formName_;
};

// The custom-form buttons, beside the process-wide forms object (shared, never deleted here).
class CButton_SaveCustomForm : public CButton {
 public:
  CButton_SaveCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         std::string targetLayout);

  CForm* GetForms() const { return forms_; }

 private:
  CForm* forms_;
};

class CButton_DeleteCustomForm : public CButton {
 public:
  CButton_DeleteCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           std::string targetLayout);

  CForm* GetForms() const { return forms_; }

 private:
  CForm* forms_;
};

// Owns the security-marking handler over the sheet's printer and device model.
class CButton_OpenSigmarkSettings : public CButton {
 public:
  CButton_OpenSigmarkSettings(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                              std::string targetLayout);

  CKrwHandler* GetKrwHandler() const { return krw_.get(); }

 private:
  std::unique_ptr<CKrwHandler> krw_;
};

// The saved-settings editor's buttons, over its control context (not owned): one base, and a class
// per name for the factory.
class CButton_FavoriteBase : public CButton {
 public:
  CButton_FavoriteBase(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       std::string targetLayout, void* controlContext)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0),
        controlContext_(controlContext) {}

  void* GetControlContext() const { return controlContext_; }

 private:
  void* controlContext_;
};

class CButton_FavoriteUp : public CButton_FavoriteBase {
 public:
  using CButton_FavoriteBase::CButton_FavoriteBase;
};

class CButton_FavoriteDown : public CButton_FavoriteBase {
 public:
  using CButton_FavoriteBase::CButton_FavoriteBase;
};

class CButton_FavoriteDelete : public CButton_FavoriteBase {
 public:
  using CButton_FavoriteBase::CButton_FavoriteBase;
};

class CButton_FavoriteFileRead : public CButton_FavoriteBase {
 public:
  using CButton_FavoriteBase::CButton_FavoriteBase;
};

class CButton_OpenFavoriteFileSave : public CButton_FavoriteBase {
 public:
  using CButton_FavoriteBase::CButton_FavoriteBase;
};

// The delete button of the saved-settings dialogs, over the two objects of the dialog's control
// context (neither owned).
class CButton_DeleteSetting : public CButton {
 public:
  CButton_DeleteSetting(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        std::string targetLayout, void* firstObject, void* secondObject)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0),
        firstObject_(firstObject),
        secondObject_(secondObject) {}

  void* GetFirstContextObject() const { return firstObject_; }
  void* GetSecondContextObject() const { return secondObject_; }

 private:
  void* firstObject_;
  void* secondObject_;
};

// Moves the selected special-pages entry: direction 0 for the increase-order button, 1 for the
// decrease-order one.
class CButton_SP_Move : public CButton {
 public:
  CButton_SP_Move(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                  std::string targetLayout, int direction)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0), direction_(direction) {}

  int GetDirection() const { return direction_; }

 private:
  int direction_;
};

// The print-position defaults button: the suffix string is the maker's.
class CButton_PrintPosition_Default : public CButton {
 public:
  using CButton::CButton;
};

// The buttons over the one that always shows the suffix string 4; they pass no suffix of their own.
class CButton_JobType : public CButton_DOT {
 public:
  CButton_JobType(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                  std::string targetLayout)
      : CButton_DOT(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CButton_SP_Edit : public CButton_DOT {
 public:
  CButton_SP_Edit(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                  std::string targetLayout)
      : CButton_DOT(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

// The paper-selection summary buttons, without a suffix string.
class CButton_SelectPaper : public CButtonSummary {
 public:
  CButton_SelectPaper(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                      std::string targetLayout, std::string summaryLayout)
      : CButtonSummary(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout),
                       std::move(summaryLayout), 0) {}
};

class CButton_SPSelectPaper : public CButtonSummary {
 public:
  CButton_SPSelectPaper(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        std::string targetLayout, std::string summaryLayout)
      : CButtonSummary(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout),
                       std::move(summaryLayout), 0) {}
};

}  // namespace Qvpf
