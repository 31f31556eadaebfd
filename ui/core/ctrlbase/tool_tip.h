// CToolTip: the one tooltip window of a page, shared by its controls. Each control registers its
// window as a tool; the tooltip asks the page for the text with TTN_GETDISPINFOW, or the control
// hands a text itself.
//
// Tool records are zero-filled TOOLINFOW records whose size follows the system the plug-in runs on:
// Windows 2000 (OS class 1) takes the record without its last field, later systems the whole
// record. Window tools (TTF_IDISHWND | TTF_SUBCLASS) are named by their window, rectangle tools
// (TTF_SUBCLASS) by a number in the owner's client area; both belong to the owner window.
#pragma once

#include <string>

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

  // Initialises the common controls, then a topmost "tooltips_class32" popup (TTS_ALWAYSTIP |
  // TTS_NOPREFIX) owned by `owner`, of the plug-in's module; a non-zero `maxWidth` is its maximum tip
  // width. False when the window cannot be made (or one was made already).
  virtual bool Create(HWND owner, int maxWidth);
  // A rectangle tool with its text; true when added.
  virtual bool AddToolRect(UINT toolId, const RECT& rect, const std::u16string& text);
  // A window tool with its text; true when added.
  virtual bool AddToolText(HWND tool, const std::u16string& text);
  // A window tool whose text is asked for (LPSTR_TEXTCALLBACKW); false without a tooltip window or
  // tool, or when the tooltip refuses it.
  virtual bool AddToolCallback(HWND tool);
  // The text of a window tool, then the shown tip asked again (TTM_UPDATE).
  virtual void UpdateToolResource(HWND tool, const std::u16string& text);
  // The text of a rectangle tool.
  virtual void UpdateToolText(UINT toolId, const std::u16string& text);
  // The place of a rectangle tool.
  virtual void SetToolRect(UINT toolId, const RECT& rect);

  HWND Window() const { return window_; }
  // The size of the tool records, chosen by Create; 0 before.
  UINT RecordSize() const { return recordSize_; }

 private:
  HWND window_ = nullptr;
  HWND owner_ = nullptr;
  UINT recordSize_ = 0;
};

}  // namespace Qvpf
