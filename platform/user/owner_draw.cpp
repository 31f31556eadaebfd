// Owner drawing and the colour questions controls ask their parent as they paint.
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

namespace qv::user::detail {
namespace {

// Null when the control is gone or has no parent. The parent is read under the table lock, which
// is released before the caller sends anything.
HWND ParentOf(HWND control) {
  auto w = Find(control);
  if (!w) return nullptr;
  std::lock_guard lock(TableMutex());
  return w->parent;
}

}  // namespace

// Sends WM_DRAWITEM to the parent and counts it in `drawn` first. A null `dc` is obtained from
// `painted` and released afterwards; a caller's own DC is left to the caller.
void DrawOwnerItem(HWND control, HWND painted, UINT ctlType, UINT itemID, UINT action, UINT state, RECT rcItem,
                   ULONG_PTR itemData, HDC dc) {
  auto w = Find(control);
  HWND parent = ParentOf(control);
  if (!w || !parent) return;
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ctlType;
  {
    std::lock_guard lock(TableMutex());
    draw.CtlID = static_cast<UINT>(w->id);
    ++w->drawn;
  }
  draw.itemID = itemID;
  draw.itemAction = action;
  draw.itemState = state;
  draw.hwndItem = control;
  draw.hDC = dc ? dc : GetDC(painted);
  draw.rcItem = rcItem;
  draw.itemData = itemData;
  SendMessageW(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
  if (!dc && draw.hDC) ReleaseDC(painted, draw.hDC);
}

// The parent's answer is passed on as the brush; null without a parent or a DC.
HBRUSH AskColours(HWND control, HDC dc, UINT message) {
  HWND parent = ParentOf(control);
  if (!parent || !dc) return nullptr;
  return reinterpret_cast<HBRUSH>(
      SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
}

}  // namespace qv::user::detail
