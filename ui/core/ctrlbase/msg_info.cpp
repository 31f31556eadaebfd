/*
 * Works out from a raw window message which control it concerns, by id or by window, and asks the
 * receiving window for follow-up work. The message number decides how wParam and lParam are read,
 * so a pointer is taken from lParam only for messages that carry one there.
 */
#include "ui/core/ctrlbase/msg_info.h"

#include "platform/user/messages.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"

namespace Qvpf {

UINT CMsgInfo::GetCtrlID() const {
  switch (message_) {
    case WM_COMMAND: return LOWORD(static_cast<DWORD>(wParam_));
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam_);
      return header ? static_cast<UINT>(header->idFrom) : 0;
    }
    case WM_DRAWITEM: return static_cast<UINT>(wParam_);
    default: return 0;
  }
}

HWND CMsgInfo::GetCtrlWindow() const {
  switch (message_) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam_);
      // Tools are added by window, so the tool's id is its window.
      if (header && header->code == TTN_GETDISPINFOW) return reinterpret_cast<HWND>(header->idFrom);
      return nullptr;
    }
    case WM_HELP: {
      const auto* help = reinterpret_cast<const HELPINFO*>(lParam_);
      return help ? reinterpret_cast<HWND>(help->hItemHandle) : nullptr;
    }
    case WM_CONTEXTMENU: return ContextMenuWindow();
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC: return reinterpret_cast<HWND>(lParam_);
    default: return nullptr;
  }
}

HWND CMsgInfo::ContextMenuWindow() const {
  // The casts to SHORT keep the sign: 0xFFF6 is -10, not 65526.
  const auto packed = static_cast<DWORD>(lParam_);
  POINT point{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))};
  ScreenToClient(window_, &point);
  HWND child = ChildWindowFromPointEx(window_, point, CWP_SKIPINVISIBLE);
  auto clicked = reinterpret_cast<HWND>(wParam_);
  // A clicked window other than the page wins over what lies at the point. When the page itself
  // was clicked, the child under the point is taken, and the page if the point is outside it.
  if (clicked != window_ && child != clicked) return clicked;
  if (!child) return clicked;
  return child;
}

void CMsgInfo::PostUpdate() {
  if (updatePosted_ || !window_) return;
  // Posted, not sent, so the refresh runs after the current message has been handled.
  PostMessageW(window_, kMsgRefreshControls, 0, 0);
  updatePosted_ = true;
}

void CMsgInfo::SendHotKeyRequest() const { SendMessageW(window_, kMsgStoreHotKeys, 0, 0); }

}  // namespace Qvpf
