// Owner drawing and the colour questions controls ask their parent as they paint.
#include <algorithm>

#include "platform/user/combo_box.h"
#include "platform/user/controls.h"
#include "platform/user/list_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

namespace qv::user::detail {
namespace {

constexpr DWORD kStaticTypeMask = 0x1F;
constexpr DWORD kStaticOwnerDraw = 0x0D;

HWND ParentOf(HWND control) {
  auto w = Find(control);
  if (!w) return nullptr;
  std::lock_guard lock(TableMutex());
  return w->parent;
}

RECT ClientOf(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

void DrawListItems(HWND control, HWND painted, UINT ctlType, bool combo) {
  auto w = Find(control);
  if (!w) return;
  struct Row {
    UINT id;
    UINT state;
    RECT rect;
    ULONG_PTR data;
  };
  std::vector<Row> rows;
  {
    std::lock_guard lock(TableMutex());
    int height = items::ItemHeight(*w);
    LONG width = std::max<LONG>(0, combo ? std::max<LONG>(w->combo.droppedWidth, w->rect.right - w->rect.left)
                                          : w->rect.right - w->rect.left);
    bool multiple = !combo && (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
    for (std::size_t i = 0; i < w->list.items.size(); ++i) {
      bool selected = multiple ? w->list.items[i].selected : static_cast<int>(i) == w->list.current;
      auto top = static_cast<LONG>(i) * height;
      rows.push_back(Row{static_cast<UINT>(i), selected ? ODS_SELECTED : 0u, RECT{0, top, width, top + height},
                         static_cast<ULONG_PTR>(w->list.items[i].data)});
    }
  }
  for (const Row& row : rows) {
    if (!IsWindow(control)) return;
    DrawOwnerItem(control, painted, ctlType, row.id, ODA_DRAWENTIRE, row.state, row.rect, row.data);
  }
}

}  // namespace

void DrawOwnerItem(HWND control, HWND painted, UINT ctlType, UINT itemID, UINT action, UINT state, RECT rcItem,
                   ULONG_PTR itemData) {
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
  draw.hDC = GetDC(painted);
  draw.rcItem = rcItem;
  draw.itemData = itemData;
  SendMessageW(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
  if (draw.hDC) ReleaseDC(painted, draw.hDC);
}

void AskColours(HWND control, HWND painted, UINT message) {
  HWND parent = ParentOf(control);
  if (!parent) return;
  HDC dc = GetDC(painted);
  SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  if (dc) ReleaseDC(painted, dc);
}

void PaintControl(HWND control) {
  auto w = Find(control);
  if (!w) return;
  ClassKind kind;
  DWORD style;
  bool focused = GetFocus() == control;
  bool pushed;
  int current;
  ULONG_PTR data = 0;
  {
    std::lock_guard lock(TableMutex());
    kind = w->kind;
    style = w->style;
    pushed = w->button.pushed;
    current = w->list.current;
    if (current >= 0 && static_cast<std::size_t>(current) < w->list.items.size())
      data = static_cast<ULONG_PTR>(w->list.items[static_cast<std::size_t>(current)].data);
  }
  UINT disabled = (style & WS_DISABLED) ? ODS_DISABLED : 0;
  switch (kind) {
    case ClassKind::kButton: {
      DWORD type = style & BS_TYPEMASK;
      if (type == BS_OWNERDRAW) {
        UINT state = (pushed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) | disabled;
        DrawOwnerItem(control, control, ODT_BUTTON, 0, ODA_DRAWENTIRE, state, ClientOf(control), 0);
      } else {
        bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
        AskColours(control, control, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
      }
      break;
    }
    case ClassKind::kStatic:
      if ((style & kStaticTypeMask) == kStaticOwnerDraw)
        DrawOwnerItem(control, control, ODT_STATIC, 0, ODA_DRAWENTIRE, disabled, ClientOf(control), 0);
      else AskColours(control, control, WM_CTLCOLORSTATIC);
      break;
    case ClassKind::kEdit:
      AskColours(control, control, (style & ES_READONLY) || disabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
      break;
    case ClassKind::kListBox:
      AskColours(control, control, WM_CTLCOLORLISTBOX);
      if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) DrawListItems(control, control, ODT_LISTBOX, false);
      break;
    case ClassKind::kComboBox:
      if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        RECT field{};
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        if (GetComboBoxInfo(control, &info)) field = info.rcItem;
        UINT state = ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0) | disabled;
        DrawOwnerItem(control, control, ODT_COMBOBOX, static_cast<UINT>(current), ODA_DRAWENTIRE, state, field, data);
      }
      break;
    default: break;
  }
}

void PaintDroppedList(HWND combo) {
  auto w = Find(combo);
  if (!w) return;
  HWND list;
  {
    std::lock_guard lock(TableMutex());
    if (!(w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) return;
    list = w->combo.list;
  }
  AskColours(combo, list, WM_CTLCOLORLISTBOX);
  DrawListItems(combo, list, ODT_COMBOBOX, true);
}

}  // namespace qv::user::detail
