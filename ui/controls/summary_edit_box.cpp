#include "ui/controls/summary_edit_box.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/draw_objects.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/menu_creator.h"
#include "ui/core/ctrlbase/msg_info.h"

namespace Qvpf {

namespace {

// The summary boxes passing the focus on at the moment. A box that gets the focus from one of them
// passes it further but never back to one of them, so two boxes left as the only tab stops cannot
// hand it to each other for ever.
std::vector<HWND>& BoxesPassingFocus() {
  thread_local std::vector<HWND> boxes;
  return boxes;
}

bool IsPassingFocus(HWND box) {
  const auto& boxes = BoxesPassingFocus();
  return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
}

}  // namespace

CEditBox_Summary::~CEditBox_Summary() {
  // The edit box's own procedure comes back first; ~CEditBox then puts the window's class one back.
  HWND window = subClass_.GetWindow();
  if (window && IsWindow(window) && GetPropW(window, kSubClassProperty) == &subClass_) subClass_.Detach();
}

LRESULT CEditBox_Summary::OnPageActivate(CMsgInfo* message) {
  const LRESULT result = CEditBox::OnPageActivate(message);
  if (!subClass_.GetWindow() && GetPreviousWindowProc()) subClass_.Attach(GetCtrlWindow());
  return result;
}

LRESULT CEditBox_Summary::OnCommand(CMsgInfo* message) {
  if (!message || HIWORD(message->WParam()) != EN_SETFOCUS) return CEditBox::OnCommand(message);
  HWND box = GetCtrlWindow();
  if (IsPassingFocus(box)) return 1;
  // Only the box the user reached opens its menu, not those the focus merely passed through.
  const bool passedOn = !BoxesPassingFocus().empty();
  HWND next = GetNextDlgTabItem(GetDlgWindow(), box, FALSE);
  if (next && next != box && !IsPassingFocus(next)) {
    BoxesPassingFocus().push_back(box);
    struct Done {
      ~Done() { BoxesPassingFocus().pop_back(); }
    } done;
    SetFocus(next);
  }
  if (!passedOn && OpenSummaryMenu(GetSummaryMenuName())) message->PostUpdate();
  return 1;
}

LRESULT CEditBox_Summary::OnCtlColorStatic(CMsgInfo* message) {
  auto dc = message ? reinterpret_cast<HDC>(message->WParam()) : nullptr;
  if (dc) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  }
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

bool CEditBox_Summary::OpenSummaryMenu(const std::string& name) {
  if (name.empty()) return false;
  std::unique_ptr<CMenuEntry> entry;
  try {
    entry = CMenuCreator(GetContext(), GetDataMgr()).CreateMenu(GetDlgWindow(), kLayoutTypeMenu, name, 1);
  } catch (const std::invalid_argument&) {
    return false;  // a menu the layout does not have opens nothing
  }
  auto* menu = dynamic_cast<CMenu*>(entry.get());
  // A hidden menu, or one with nothing to list, does not show.
  if (!menu || menu->GetChildren().empty()) return false;
  menu->TrackBelow(GetCtrlWindow());
  return true;
}

}  // namespace Qvpf
