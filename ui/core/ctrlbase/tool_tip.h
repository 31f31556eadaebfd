// CToolTip: the one tooltip window of a page, shared by its controls. Each control registers its
// window as a tool; the tooltip asks the page for the text with TTN_GETDISPINFOW.
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

namespace Qvpf {

class CToolTip {
 public:
  CToolTip() = default;
  CToolTip(const CToolTip&) = delete;
  CToolTip& operator=(const CToolTip&) = delete;
  // Destroys the tooltip window when there is one.
  virtual ~CToolTip();

  // A topmost "tooltips_class32" popup (TTS_ALWAYSTIP | TTS_NOPREFIX) owned by `owner`, with the
  // maximum tip width; false when the window cannot be made (or one was made already).
  virtual bool Create(HWND owner, int maxWidth);
  // Registers `tool` (TTF_IDISHWND | TTF_SUBCLASS, text by callback); false without a tooltip
  // window or tool, or when the tooltip refuses it.
  virtual bool AddTool(HWND tool);

  HWND Window() const { return window_; }

 private:
  HWND window_ = nullptr;
  HWND owner_ = nullptr;
};

}  // namespace Qvpf
