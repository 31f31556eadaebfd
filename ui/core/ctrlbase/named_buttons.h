// The named buttons with something of their own (the objects they work on). The other names are rows
// of the maker table (named_controls.cpp), each making its family with the arguments the row gives;
// what a click does comes with the buttons' behaviour.
#pragma once

#include <memory>
#include <string>

#include "ui/core/ctrlbase/button.h"
#include "ui/docevents/jobdata/krw_handler.h"

namespace Qvpf {

class CForm;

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

// Owns the security-marking handler over the sheet's printer and device model. Hidden unless the
// handler is enabled; a click opens the handler's settings and refreshes the page when it took them.
class CButton_OpenSigmarkSettings : public CButton {
 public:
  CButton_OpenSigmarkSettings(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                              std::string targetLayout);

  LRESULT OnCommand(CMsgInfo* message) override;
  int GetDisplayState() override;

  CKrwHandler* GetKrwHandler() const { return krw_.get(); }

 private:
  std::unique_ptr<CKrwHandler> krw_;
};

// The saved-settings editor's buttons, over its control context (not owned): one class that each of
// their names' rows makes.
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

}  // namespace Qvpf
