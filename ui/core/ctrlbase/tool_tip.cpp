#include "ui/core/ctrlbase/tool_tip.h"

#include "platform/user/messages.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"

namespace Qvpf {

CToolTip::~CToolTip() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

bool CToolTip::Create(HWND owner, int maxWidth) {
  if (window_) return false;
  window_ = CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr,
                            nullptr);
  if (!window_) return false;
  owner_ = owner;
  SendMessageW(window_, TTM_SETMAXTIPWIDTH, 0, maxWidth);
  return true;
}

bool CToolTip::AddTool(HWND tool) {
  if (!window_ || !tool) return false;
  TTTOOLINFOW info{};
  info.cbSize = sizeof info;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = owner_;
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  info.lpszText = LPSTR_TEXTCALLBACKW;
  return SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

}  // namespace Qvpf
