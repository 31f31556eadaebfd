// The named buttons with something of their own (the objects they work on). The other names are rows
// of the maker table (named_controls.cpp), each making its family with the arguments the row gives;
// what a click does comes with the buttons' behaviour.
#pragma once

#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "framework/settings/stores/favorite_reg_info.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/docevents/jobdata/krw_handler.h"

namespace Qvpf {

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

class CFavoriteUIInfo;

// The delete button's hook: the rules' answer, but disabled (8) while "SettingName" is none of the
// saved names, so that only a saved setting can be deleted.
class CCstHandler_DeleteSetting : public CCstHandler_Override {
 public:
  CCstHandler_DeleteSetting(ICstHandler* inner, CFavoriteRegInfo* names, IDataMgr_UI* dataMgr)
      : CCstHandler_Override(inner), names_(names), dataMgr_(dataMgr) {}

  int GetFeatureState(const std::string& feature) override;

 private:
  CFavoriteRegInfo* names_;
  IDataMgr_UI* dataMgr_;
};

// The delete button of the saved-settings dialogs, over the two objects of the dialog's control
// context (neither owned): the names and the limits. A click asks (message 36), deletes the saved
// setting "SettingName", marks the list for refilling and refreshes the dialog.
class CButton_DeleteSetting : public CButton {
 public:
  CButton_DeleteSetting(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        std::string targetLayout, void* firstObject, void* secondObject)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0),
        firstObject_(firstObject),
        secondObject_(secondObject) {}

  // Binds the display info through its own hook; hidden (state 7) and false when the feature is not
  // available.
  bool Initialize(CToolTip* toolTip) override;
  LRESULT OnCommand(CMsgInfo* message) override;

  void* GetFirstContextObject() const { return firstObject_; }
  void* GetSecondContextObject() const { return secondObject_; }
  CCstHandler_DeleteSetting* GetDeleteHandler() const { return handler_.get(); }

 private:
  CFavoriteRegInfo* Names() const { return static_cast<CFavoriteRegInfo*>(firstObject_); }
  CFavoriteUIInfo* Limits() const { return static_cast<CFavoriteUIInfo*>(secondObject_); }

  void* firstObject_;
  void* secondObject_;
  std::unique_ptr<CCstHandler_DeleteSetting> handler_;
};

// The save button: disabled at every activation, until a name is typed.
class CButton_FavoriteOk_PS : public CButton {
 public:
  using CButton::CButton;

  LRESULT OnPageActivate(CMsgInfo* message) override;
};

}  // namespace Qvpf
