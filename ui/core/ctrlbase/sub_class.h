// Window subclassing: how messages sent to a control's own window (mouse, focus, paint) reach an
// object of the plug-in.
//
// - CSubClassBase finds its object through the window property "QvpfSubClassInfo": Attach installs
//   SubClassWndProc, which hands every message to the object's WindowProc and detaches the object
//   after WM_DESTROY.
// - ControlSubclassProc and BitmapSubclassProc find the control through the window's GWLP_USERDATA.
//   The control installs them itself, keeps the procedure it replaced, and gets each message as a
//   CMsgInfo addressed to its dialog window: push buttons and edit boxes through
//   CSubclassedControl::WindowProc, bitmap controls through CSubclassedBitmap::BitmapWindowProc.
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

namespace Qvpf {

class CMsgInfo;

inline constexpr const char16_t* kSubClassProperty = u"QvpfSubClassInfo";

class CSubClassBase {
 public:
  CSubClassBase() = default;
  CSubClassBase(const CSubClassBase&) = delete;
  CSubClassBase& operator=(const CSubClassBase&) = delete;
  // Does not detach: the window must have been destroyed or detached before.
  virtual ~CSubClassBase() = default;

  // Every message of the attached window; the base passes it on (CallPrevWndProc).
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Makes this object the window's: the property names it and SubClassWndProc runs the window. An
  // object attached to a window that already runs SubClassWndProc takes over the previous procedure
  // of the object it replaces. False for a null window.
  bool Attach(HWND window);
  // Puts the previous procedure back (when one is kept) and removes the property. False when not
  // attached.
  bool Detach();

  HWND GetWindow() const { return window_; }
  WNDPROC GetPreviousProc() const { return previousProc_; }

 protected:
  // The previous procedure's answer, DefWindowProcW's when there is none.
  LRESULT CallPrevWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  HWND window_ = nullptr;
  WNDPROC previousProc_ = nullptr;
};

// The subclass of the summary boxes: their right-click menus do not open.
class CSubClass_Summary : public CSubClassBase {
 public:
  // Swallows WM_CONTEXTMENU, WM_RBUTTONDOWN and WM_RBUTTONUP (answers 1); passes on the others.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The page subclass of the advanced tree tabs (dsp_tree_tab.h): the plain one passes every message
// on.
class CTreeTabSubClass : public CSubClassBase {
 public:
  virtual bool HandlesPageMessages() { return false; }
};

LRESULT SubClassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A control that takes its window over through GWLP_USERDATA (which holds the CCtrlBase).
class CSubclassedControl {
 public:
  virtual ~CSubclassedControl() = default;
  virtual LRESULT WindowProc(CMsgInfo* message) = 0;
};

class CSubclassedBitmap {
 public:
  virtual ~CSubclassedBitmap() = default;
  virtual LRESULT BitmapWindowProc(CMsgInfo* message) = 0;
};

// The procedures such controls install. A window whose user data holds no such control gets
// DefWindowProcW.
LRESULT ControlSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT BitmapSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace Qvpf
