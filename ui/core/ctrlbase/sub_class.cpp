/*
 * Turns window messages into virtual calls on an object, by two separate roads. On the first,
 * Attach stores the object in a window property and swaps the window procedure, and
 * SubClassWndProc looks the object up again for each message. On the second, the window's user
 * data holds a CCtrlBase, which is cast to the interface that takes the message. On both, a window
 * without a fitting object falls back to DefWindowProcW.
 */
#include "ui/core/ctrlbase/sub_class.h"

#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/msg_info.h"

namespace Qvpf {

namespace {

CSubClassBase* AttachedObject(HWND window) { return static_cast<CSubClassBase*>(GetPropW(window, kSubClassProperty)); }

CCtrlBase* UserDataControl(HWND window) {
  return reinterpret_cast<CCtrlBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace

LRESULT CSubClassBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallPrevWndProc(window, message, wParam, lParam);
}

LRESULT CSubClassBase::CallPrevWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (previousProc_) return CallWindowProcW(previousProc_, window, message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

bool CSubClassBase::Attach(HWND window) {
  if (!window) return false;
  CSubClassBase* replaced = AttachedObject(window);
  window_ = window;
  // Set before the procedure is swapped, so that SubClassWndProc finds the object from its first
  // message on.
  SetPropW(window, kSubClassProperty, this);
  const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  // Keeping SubClassWndProc as its own predecessor would make CallPrevWndProc call back into it
  // without end. Attaching the same object twice takes neither branch and leaves previousProc_ as
  // it was.
  if (current != &SubClassWndProc) {
    previousProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubClassWndProc)));
  } else if (replaced && replaced != this) {
    // The window already runs SubClassWndProc: the procedure before it is the one the replaced
    // object kept, and without it the window's own class procedure would never run again.
    previousProc_ = replaced->previousProc_;
  }
  return true;
}

bool CSubClassBase::Detach() {
  if (!window_) return false;
  if (previousProc_) SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
  RemovePropW(window_, kSubClassProperty);
  return true;
}

LRESULT CSubClass_Summary::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Stopped as well as the button messages, because the keyboard raises it too (Shift+F10).
    case WM_CONTEXTMENU:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return 1;
    default: return CallPrevWndProc(window, message, wParam, lParam);
  }
}

LRESULT SubClassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CSubClassBase* object = AttachedObject(window);
  if (!object) return DefWindowProcW(window, message, wParam, lParam);
  const LRESULT result = object->WindowProc(window, message, wParam, lParam);
  // The object must outlive its own handling of WM_DESTROY, since it is still used here.
  if (message == WM_DESTROY) object->Detach();
  return result;
}

LRESULT ControlSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CCtrlBase* control = UserDataControl(window);
  // A null control gives a null target, so one test covers both.
  auto* target = dynamic_cast<CSubclassedControl*>(control);
  if (!target) return DefWindowProcW(window, message, wParam, lParam);
  CMsgInfo info(message, wParam, lParam, control->GetDlgWindow());
  return target->WindowProc(&info);
}

LRESULT BitmapSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CCtrlBase* control = UserDataControl(window);
  auto* target = dynamic_cast<CSubclassedBitmap*>(control);
  if (!target) return DefWindowProcW(window, message, wParam, lParam);
  CMsgInfo info(message, wParam, lParam, control->GetDlgWindow());
  return target->BitmapWindowProc(&info);
}

}  // namespace Qvpf
