/*
 * Turns one keyboard message into settings in the data manager, a help call or a focus move, and
 * returns 1 when the message is consumed. The delete variant tests Alt+D first and passes
 * everything else to the base handler. Revalidation runs the control's own check, so it is called
 * just on the paths that need its answer.
 */
#include "ui/controls/hot_key_event.h"

#include <string>

#include "framework/description/support/locale_text_helpers.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

bool IsDigitOrCapital(WPARAM key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }

}  // namespace

bool CHotKeyEvent::IsAltKeyDown(WPARAM key) const {
  return message_ && message_->Message() == WM_SYSKEYDOWN && message_->WParam() == key;
}

void CHotKeyEvent::SetSetting(const char* feature, const char* value) {
  if (dataMgr_) dataMgr_->SetValue(feature, value);
}

bool CHotKeyEvent::Revalidate() { return control_ && control_->Revalidate(); }

LRESULT CHotKeyEvent::Handle() {
  if (!message_) return 0;
  const UINT msg = message_->Message();
  const WPARAM key = message_->WParam();
  if (msg == WM_KEYDOWN && key == VK_F1) {
    SetSetting("IsHelpHotKeyDown", "True");
    if (Revalidate()) control_->OnHelp(message_);
    return 1;
  }
  if (msg == WM_SYSKEYUP) {
    if (key != 'D') return 0;
    SetSetting("IsDefultCancelBtnDown", "False");
    return 1;
  }
  if (msg != WM_SYSKEYDOWN || !IsDigitOrCapital(key)) return 0;
  if (key == 'D') {
    SetSetting("IsDefultCancelBtnDown", "True");
    return 1;
  }
  if (key == 'H') {
    if (!Revalidate()) SetSetting("IsHelpHotKeyDown", "True");
    return 1;
  }
  // SendMessageW returns after the dialog has handled the message, so the dialog can store its
  // table before it is read below; a posted message would come too late.
  if (dialog_) SendMessageW(dialog_, kMsgStoreHotKeys, 0, 0);
  std::string table;
  const bool mnemonic = dataMgr_ && dataMgr_->GetValue("HotKeyTable", table) == S_OK &&
                        ContainsAcceleratorCode(table, static_cast<WORD>(key));
  if (mnemonic && !Revalidate() && target_) SetFocus(target_);
  return 1;
}

LRESULT CHotKeyEvent_DeleteAction::Handle() {
  // When validation fails the base handler is not reached, so "IsDefultCancelBtnDown" keeps its
  // value for this key press.
  if (IsAltKeyDown('D') && !Revalidate()) {
    if (target_) SetFocus(target_);
    return 1;
  }
  return CHotKeyEvent::Handle();
}

}  // namespace Qvpf
