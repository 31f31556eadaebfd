#include "ui/core/ctrlbase/button.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/base/utf.h"
#include "platform/kernel/resources.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/menu_creator.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/ctrlbase/html_help_async.h"
#include "ui/core/ctrlbase/menu_entry.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/ctrlbase/ui_command.h"

namespace Qvpf {

namespace {

constexpr int kMenuType = 24;
constexpr UINT kSummaryIcon = 3045;
constexpr WORD kGroupIconType = 14;

void PostUpdate(CMsgInfo* message) {
  if (message) message->PostUpdate();
}

}  // namespace

CButton::~CButton() {
  HWND window = GetButtonWindow();
  if (!previousProc_ || !window || !IsWindow(window)) return;
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
  if (GetWindowLongPtrW(window, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)))
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

bool CButton::IsResetOrCancelButton() const {
  const std::string& feature = GetFeatureName();
  return feature == "Defaults" || feature == "Cancel" || feature == "DefaultAll";
}

// ---- the click

LRESULT CButton::OnCommand(CMsgInfo* message) {
  HWND button = GetButtonWindow();
  if (GetFeatureName() == "Help") {
    OnHelpButton();
    if (button) SetFocus(button);
    return 0;
  }
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::vector<std::string> action;
  if (!dataMgr || dataMgr->GetFeatureKeyword(GetFeatureName(), "*Action:", action) != S_OK || action.empty()) return 1;
  const std::string& verb = action.front();
  try {
    if (verb == "OpenMenu" && action.size() >= 2) {
      OpenMenu(action[1]);
    } else if (verb == "OpenDialog" && action.size() >= 2) {
      OpenActionDialog(action[1]);
    } else if (verb == "Default") {
      if (button) SetFocus(button);
      ResetToDefault();
      PostUpdate(message);
      return 1;
    } else if (verb == "DefaultAll") {
      ResetAllToDefault();
    }
  } catch (const std::invalid_argument&) {
    // A layout name the interpreter does not know (a menu or dialog of the action, or a layout the
    // page reset reads): the click does nothing.
    return 1;
  }
  if (button) SetFocus(button);
  PostUpdate(message);
  return 1;
}

void CButton::OpenMenu(const std::string& menuLayout) {
  std::unique_ptr<CMenuEntry> entry =
      CMenuCreator(GetContext(), GetDataMgr()).CreateMenu(GetDlgWindow(), kMenuType, menuLayout, 1);
  // A hidden menu, or one with nothing to list, does not show.
  auto* menu = dynamic_cast<CMenu*>(entry.get());
  if (menu && !menu->GetChildren().empty()) menu->TrackBelow(MenuAnchor());
}

int CButton::OpenActionDialog(const std::string& dialogLayout) {
  CSystemUIInfo* context = GetContext();
  IDialogOpener* opener = context ? context->DialogOpener() : nullptr;
  if (!opener) return 0;
  return opener->OpenActionDialog(context, GetDataMgr(),
                                  {dialogLayout, GetDlgWindow(), GetCtrlWindow(), GetFeatureName(), {}});
}

int CButton::ResetToDefault() {
  CSystemUIInfo* context = GetContext();
  return CUICmd_Default(GetDataMgr(), context ? context->SheetKind() : 0, targetLayout_).Execute();
}

int CButton::ResetFuncToDefault() {
  CSystemUIInfo* context = GetContext();
  return CUICmd_Default_FuncID1646(GetDataMgr(), context ? context->SheetKind() : 0, targetLayout_).Execute();
}

int CButton::ResetAllToDefault() {
  CSystemUIInfo* context = GetContext();
  return CUICmd_DefaultAll(GetDataMgr(), context ? context->SheetKind() : 0).Execute();
}

void CButton::OnHelpButton() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return;
  std::string pressed;
  dataMgr->GetValue("IsHelpHotKeyDown", pressed);
  if (pressed == "True") {
    dataMgr->SetValue("IsHelpHotKeyDown", "False");
    if (HWND button = GetButtonWindow()) SetFocus(button);
    return;
  }
  // The page's topic, not the button's own.
  std::string topic;
  try {
    topic = dataMgr->GetLayoutAttrID("*HelpTopic:", targetLayout_);
  } catch (const std::invalid_argument&) {
    return;
  }
  std::u16string file;
  if (topic.empty() || !GetContext() || !GetContext()->GetHelpFile(file)) return;
  ShowHtmlHelpAsync(GetDesktopWindow(), file + u"::" + qv::Utf8ToUtf16(topic), 0, 0);
}

// ---- texts and state

void CButton::Refresh(UINT flags, bool) {
  if (flags & kCtrlBindingChanged) UpdateText();
  UpdateState();
  Subclass();
}

std::u16string CButton::GetDisplayText() {
  SetTextID(0);
  if (HasOpenAction() && GetFeatureName() != "OpenVersions") SetTextID(4);
  return CCtrlBase::GetDisplayText();
}

std::u16string CButton_DOT::GetDisplayText() {
  SetTextID(4);
  return CCtrlBase::GetDisplayText();
}

int CButton::GetDataTypeState(int state) {
  const std::string& feature = GetFeatureName();
  if (feature == "OK" || feature == "Cancel" || feature == "Help" || HasOpenAction()) return state;
  return CCtrlBase::GetDataTypeState(state);
}

// ---- the taken-over window

void CButton::Subclass() {
  HWND window = GetButtonWindow();
  if (previousProc_ || !window) return;
  // The user data first: ControlSubclassProc needs it for the first message.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)));
  previousProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlSubclassProc)));
}

LRESULT CButton::WindowProc(CMsgInfo* message) {
  HWND window = GetButtonWindow();
  IDataMgr_UI* dataMgr = GetDataMgr();
  switch (message->Message()) {
    case WM_LBUTTONDOWN:
      if (dataMgr && IsResetOrCancelButton()) dataMgr->SetValue("IsDefultCancelBtnDown", "True");
      break;
    case WM_LBUTTONUP: {
      if (dataMgr && IsResetOrCancelButton()) dataMgr->SetValue("IsDefultCancelBtnDown", "False");
      const POINT at{GET_X_LPARAM(message->LParam()), GET_Y_LPARAM(message->LParam())};
      RECT client{};
      if (pendingCommandId_ != 0 && GetClientRect(window, &client) && !PtInRect(&client, at)) {
        const WPARAM command = (static_cast<WPARAM>(kDeferredEditNotification) << 16) | (pendingCommandId_ & 0xFFFF);
        PostMessageW(GetDlgWindow(), WM_COMMAND, command, 0);
        pendingCommandId_ = 0;
      }
      break;
    }
    case kMsgDeferCommand: pendingCommandId_ = static_cast<UINT>(message->LParam()); return 1;
    default: break;
  }
  if (!previousProc_) return DefWindowProcW(window, message->Message(), message->WParam(), message->LParam());
  return CallWindowProcW(previousProc_, window, message->Message(), message->WParam(), message->LParam());
}

// ---- the summary button

LRESULT CButtonSummary::OnPageActivate(CMsgInfo* message) {
  if (IDataMgr_UI* dataMgr = GetDataMgr()) {
    std::u16string library;
    HMODULE module = nullptr;
    if (SUCCEEDED(dataMgr->GetResourceDllName(u"Layout", library)))
      module = dataMgr->LoadResourceDll(library, kSummaryIcon, MAKEINTRESOURCEW(kGroupIconType));
    HANDLE icon = module ? LoadImageW(module, MAKEINTRESOURCEW(kSummaryIcon), IMAGE_ICON, 0, 0, LR_SHARED) : nullptr;
    if (icon && GetButtonWindow())
      SendMessageW(GetButtonWindow(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  }
  return UpdateFromDspInfo(message);
}

HWND CButtonSummary::MenuAnchor() const {
  if (UINT id = LayoutResourceID(GetDataMgr(), summaryLayout_, "Resource"))
    if (HWND item = GetDlgItem(GetDlgWindow(), static_cast<int>(id))) return item;
  return GetButtonWindow();
}

}  // namespace Qvpf
