/*
 * Wraps one tooltip window and drives it with messages that carry a tool record. Create has to
 * succeed first: it sets the window, the owner and the record size that later records are built
 * from, and without a window the other calls do nothing. Adding a tool and changing it later build
 * the record through the same helper, so that both name the same tool.
 */
#include "ui/core/ctrlbase/tool_tip.h"

#include "framework/description/support/os_helpers.h"
#include "platform/user/messages.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"
#include "ui/core/data/ui_support.h"

namespace Qvpf {

namespace {

constexpr int kWindows2000 = 1;

// The zero-filled record of a tool of the owner: a window tool when `tool` is given, else the
// rectangle tool `toolId`.
TTTOOLINFOW Record(UINT size, HWND owner, HWND tool, UINT toolId) {
  // The tooltip identifies a tool by hwnd and uId together, so an update must use the same owner
  // and the same window or number as the call that added the tool.
  TTTOOLINFOW info{};
  info.cbSize = size;
  info.hwnd = owner;
  if (tool) {
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
  } else {
    // TTF_SUBCLASS lets the tooltip watch the mouse messages itself, so nobody has to relay them.
    info.uFlags = TTF_SUBCLASS;
    info.uId = toolId;
  }
  return info;
}

}  // namespace

CToolTip::~CToolTip() {
  // The popup is destroyed along with its owner window, so the handle can already be dead here.
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

bool CToolTip::Create(HWND owner, int maxWidth) {
  if (window_) return false;
  owner_ = owner;
  // Windows 2000's tooltips know the record without its last field only.
  recordSize_ = GetOsVersionClass() == kWindows2000 ? TTTOOLINFOW_V2_SIZE : sizeof(TTTOOLINFOW);
  // 8 is the size of the structure in bytes, two 32-bit fields. The call comes before
  // CreateWindowExW, which needs the tooltip class registered.
  const INITCOMMONCONTROLSEX init{8, 0xFF};
  InitCommonControlsEx(&init);
  window_ = CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                            GetUiPluginModule(), nullptr);
  if (!window_) return false;
  if (maxWidth != 0) SendMessageW(window_, TTM_SETMAXTIPWIDTH, 0, maxWidth);
  return true;
}

bool CToolTip::AddToolRect(UINT toolId, const RECT& rect, const std::u16string& text) {
  if (!window_) return false;
  TTTOOLINFOW info = Record(recordSize_, owner_, nullptr, toolId);
  info.rect = rect;
  // lpszText is not a const pointer, so it gets a writable copy. The copy lives until SendMessageW
  // has returned, that is, until the message is handled.
  std::u16string copy = text;
  info.lpszText = copy.data();
  return SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool CToolTip::AddToolText(HWND tool, const std::u16string& text) {
  if (!window_ || !tool) return false;
  TTTOOLINFOW info = Record(recordSize_, owner_, tool, 0);
  std::u16string copy = text;
  info.lpszText = copy.data();
  return SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool CToolTip::AddToolCallback(HWND tool) {
  if (!window_ || !tool) return false;
  TTTOOLINFOW info = Record(recordSize_, owner_, tool, 0);
  info.hinst = GetUiPluginModule();
  info.lpszText = LPSTR_TEXTCALLBACKW;
  return SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void CToolTip::UpdateToolResource(HWND tool, const std::u16string& text) {
  if (!window_ || !tool) return;
  TTTOOLINFOW info = Record(recordSize_, owner_, tool, 0);
  info.hinst = GetUiPluginModule();
  std::u16string copy = text;
  info.lpszText = copy.data();
  SendMessageW(window_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  SendMessageW(window_, TTM_UPDATE, 0, 0);
}

void CToolTip::UpdateToolText(UINT toolId, const std::u16string& text) {
  if (!window_) return;
  TTTOOLINFOW info = Record(recordSize_, owner_, nullptr, toolId);
  std::u16string copy = text;
  info.lpszText = copy.data();
  SendMessageW(window_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTip::SetToolRect(UINT toolId, const RECT& rect) {
  if (!window_) return;
  TTTOOLINFOW info = Record(recordSize_, owner_, nullptr, toolId);
  info.rect = rect;
  SendMessageW(window_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace Qvpf
