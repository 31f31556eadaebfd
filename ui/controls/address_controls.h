// The address entry dialogs' controls: the e-mail address of a job confirmation and the address of
// a web page. OK is greyed while the text is empty, both as the user types (the box enables the
// dialog's OK item) and through the constraint level of the button's feature (the button's
// wrapper dims it while the stored address is empty or unreadable).
//
// The e-mail box lets the focus go to item 3604 (the dialog's Cancel) without checking its text,
// and a check asked again by a hot key puts the focus there instead.
#pragma once

#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/wrapped_ctrl.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

// The dialog item that may take the focus from the e-mail box unchecked: the dialog's Cancel.
inline constexpr int kEmailCancelItem = kLibraryCancelItem;

// Dimmed (8) while the wide value of `feature` is empty.
class CCstHandler_AddressOk : public CCstHandler_Override {
 public:
  CCstHandler_AddressOk(ICstHandler* inner, IDataMgr_UI* dataMgr, const char* feature)
      : CCstHandler_Override(inner), dataMgr_(dataMgr), feature_(feature) {}

  int GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr_UI* dataMgr_;
  const char* feature_;
};

class CCstHandler_EmailAddressOk : public CCstHandler_AddressOk {
 public:
  CCstHandler_EmailAddressOk(ICstHandler* inner, IDataMgr_UI* dataMgr)
      : CCstHandler_AddressOk(inner, dataMgr, "EMailAddress") {}
};

class CCstHandler_URLOk : public CCstHandler_AddressOk {
 public:
  CCstHandler_URLOk(ICstHandler* inner, IDataMgr_UI* dataMgr) : CCstHandler_AddressOk(inner, dataMgr, "SpecifyURL") {}
};

// A box that enables its dialog's OK item (the "Resource" of `okLayout`) exactly while it holds text.
class CEditBox_Address : public CEditBoxSBCS {
 public:
  CEditBox_Address(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                   const char* okLayout)
      : CEditBoxSBCS(context, dataMgr, parent, std::move(layoutName)), okLayout_(okLayout) {}

  LRESULT OnEditUpdate(CMsgInfo* message) override;

 private:
  const char* okLayout_;
};

class CEditBox_EmailAddress : public CEditBox_Address {
 public:
  CEditBox_EmailAddress(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CEditBox_Address(context, dataMgr, parent, std::move(layoutName), "BTN_D027_OK") {}

  // The focus to item 3604; true.
  bool Revalidate() override;
  // True while the focus is on item 3604, else as every edit box answers.
  bool IsCancelFocus() override;
};

class CEditBox_URL : public CEditBox_Address {
 public:
  CEditBox_URL(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CEditBox_Address(context, dataMgr, parent, std::move(layoutName), "BTN_D075_OK") {}
};

class CButton_EmailAddressOk : public CHandlerBoundCtrl<CButton, CCstHandler_EmailAddressOk> {
 public:
  using CHandlerBoundCtrl::CHandlerBoundCtrl;
};

class CButton_URLOk : public CHandlerBoundCtrl<CButton, CCstHandler_URLOk> {
 public:
  using CHandlerBoundCtrl::CHandlerBoundCtrl;
};

}  // namespace Qvpf
