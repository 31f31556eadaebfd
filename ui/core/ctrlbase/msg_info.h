// CMsgInfo: one window message with the page or dialog window that received it. It tells which
// control the message is about and posts the page's refresh request at most once per message.
//
// WPARAM and LPARAM keep their full width: WM_NOTIFY and WM_HELP carry pointers in LPARAM.
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

namespace Qvpf {

// Private messages of the pages and dialogs.
inline constexpr UINT kMsgRefreshControls = WM_APP + 1;  // refresh every control after a change
inline constexpr UINT kMsgShowQueued = WM_APP + 2;       // run the queued objects, then the job-type check
inline constexpr UINT kMsgStoreHotKeys = WM_APP + 4;     // store the page's hot-key table

class CMsgInfo {
 public:
  CMsgInfo(UINT message, WPARAM wParam, LPARAM lParam, HWND window)
      : message_(message), wParam_(wParam), lParam_(lParam), window_(window) {}
  CMsgInfo(const CMsgInfo&) = delete;
  CMsgInfo& operator=(const CMsgInfo&) = delete;
  virtual ~CMsgInfo() = default;

  UINT Message() const { return message_; }
  WPARAM WParam() const { return wParam_; }
  LPARAM LParam() const { return lParam_; }
  HWND Window() const { return window_; }

  // The dialog item id the message is about: WM_COMMAND the low word of wParam, WM_NOTIFY the
  // NMHDR's idFrom (0 without one), WM_DRAWITEM wParam, any other 0.
  UINT GetCtrlID() const;
  // The window the message is about: the tool window of TTN_GETDISPINFOW, the item of WM_HELP, the
  // right-clicked child of WM_CONTEXTMENU, lParam of WM_COMMAND, WM_HSCROLL, WM_VSCROLL and
  // WM_CTLCOLORSTATIC; null for any other message.
  HWND GetCtrlWindow() const;
  // Posts WM_APP+1 to the receiving window once for this message; later calls do nothing.
  void PostUpdate();
  // Sends WM_APP+4 to the receiving window.
  void SendHotKeyRequest() const;

 private:
  HWND ContextMenuWindow() const;

  UINT message_;
  WPARAM wParam_;
  LPARAM lParam_;
  HWND window_;
  bool updatePosted_ = false;
};

}  // namespace Qvpf
