// The hot keys of a taken-over edit window, made on the stack for one message of it. They become
// settings that the page's buttons read, and keep the focus in a field whose input is not valid:
// - F1 (WM_KEYDOWN): "IsHelpHotKeyDown" "True"; the control's help when it validates again.
// - Alt+D down / up: "IsDefultCancelBtnDown" "True" / "False".
// - Alt+H: when the control does not validate again, "IsHelpHotKeyDown" "True".
// - Alt+another letter or digit: the dialog is sent WM_APP+4 (it stores its "HotKeyTable"); when the
//   key is a mnemonic of that table and the control does not validate again, the focus goes back.
// Alt with any other key, and every other message, is not handled (0).
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

namespace Qvpf {

class CCtrlBase;
class CMsgInfo;
class IDataMgr_UI;

class CHotKeyEvent {
 public:
  CHotKeyEvent(CMsgInfo* message, IDataMgr_UI* dataMgr, CCtrlBase* control, HWND target, HWND dialog)
      : message_(message), dataMgr_(dataMgr), control_(control), target_(target), dialog_(dialog) {}
  CHotKeyEvent(const CHotKeyEvent&) = delete;
  CHotKeyEvent& operator=(const CHotKeyEvent&) = delete;
  virtual ~CHotKeyEvent() = default;

  // Non-zero when the message was a hot key and is consumed.
  virtual LRESULT Handle();

 protected:
  // The message is WM_SYSKEYDOWN of `key`.
  bool IsAltKeyDown(WPARAM key) const;
  void SetSetting(const char* feature, const char* value);
  // The control validates again (false without a control).
  bool Revalidate();

  CMsgInfo* message_;
  IDataMgr_UI* dataMgr_;
  CCtrlBase* control_;
  HWND target_;
  HWND dialog_;
};

// Alt+D keeps the focus in a field whose input is not valid; everything else as CHotKeyEvent.
class CHotKeyEvent_DeleteAction : public CHotKeyEvent {
 public:
  using CHotKeyEvent::CHotKeyEvent;
  LRESULT Handle() override;
};

}  // namespace Qvpf
