#include "ui/controls/list_box.h"

#include "framework/constraints/cst_message_creator.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/resources.h"
#include "platform/user/list_box.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/owner_draw_item.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr UINT kWarningIcon = 32515;  // IDI_WARNING

}  // namespace

LRESULT CListBox::OnCommand(CMsgInfo* message) {
  if (!message || HIWORD(static_cast<DWORD>(message->WParam())) != LBN_SELCHANGE) return 0;
  return ApplySelection(message);
}

LRESULT CListBox::ApplySelection(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  const LRESULT position = GetCtrlWindow() ? SendMessageW(GetCtrlWindow(), LB_GETCURSEL, 0, 0) : LB_ERR;
  if (info && position >= 0 && static_cast<unsigned>(position) < info->CountVisible()) {
    CCstMessageCreator creator(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow());
    info->SelectIndex(&creator, static_cast<unsigned>(position));
  }
  if (message) message->PostUpdate();
  return 1;
}

void CListBox::UpdateState() {
  CDspInfo* info = GetDspInfo();
  if (HWND list = GetCtrlWindow(); list && info) {
    SendMessageW(list, LB_SETCURSEL, info->ListPositionOfCurrent(), 0);
  }
  ShowByCurrentState();
}

void CListBox::Refresh(UINT flags, bool valueChanged) {
  if (flags & kCtrlBindingChanged) UpdateText();
  HWND list = GetCtrlWindow();
  CDspInfo* info = GetDspInfo();
  if (list && info && (flags & (kCtrlBindingChanged | kCtrlOptionStatesChanged))) {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (unsigned i = 0; i < info->GetCount(); ++i) {
      if (info->GetOptionState(i) == 7) continue;
      const std::u16string text = ItemText(i);
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE)) & LBS_OWNERDRAWFIXED) {
      if (HDC dc = GetDC(list)) {
        SetItemHeights(dc);
        ReleaseDC(list, dc);
      }
    }
  }
  if (flags != 0 || valueChanged) UpdateState();
}

void CListBox::SetItemHeights(HDC dc) {
  HWND list = GetCtrlWindow();
  TEXTMETRICW metrics{};
  if (!list || !dc || !GetTextMetricsW(dc, &metrics)) return;
  const int height = MulDiv(metrics.tmHeight - 3, GetDeviceCaps(dc, LOGPIXELSY), 96);
  SendMessageW(list, LB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
  SendMessageW(list, LB_SETITEMHEIGHT, 0, height);
}

bool CListBox::OptionIndexOfItem(const DRAWITEMSTRUCT& item, unsigned& index) const {
  CDspInfo* info = GetDspInfo();
  const int position = static_cast<int>(item.itemID);
  if (!info || position < 0 || static_cast<unsigned>(position) >= info->CountVisible()) return false;
  index = info->VisibleToIndex(static_cast<unsigned>(position));
  return true;
}

LRESULT CListBox::OnDrawItem(CMsgInfo* message) {
  auto* record = message ? reinterpret_cast<DRAWITEMSTRUCT*>(message->LParam()) : nullptr;
  if (!record || !record->hDC || !(record->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return 0;
  unsigned index = 0;
  if (!OptionIndexOfItem(*record, index)) return 0;
  DRAWITEMSTRUCT item = *record;
  COLORREF oldText = 0, oldBack = 0;
  SetItemTextColour(item, oldText);
  FillItemBackground(item, oldBack);
  DrawItemIcon(item);
  DrawItemText(item);
  SetTextColor(item.hDC, oldText);
  SetBkColor(item.hDC, oldBack);
  return 1;
}

void CListBox::SetItemTextColour(DRAWITEMSTRUCT& item, COLORREF& oldColour) { SetOwnerDrawTextColour(item, oldColour); }

void CListBox::FillItemBackground(DRAWITEMSTRUCT& item, COLORREF& oldColour) { FillOwnerDrawBackground(item, oldColour); }

void CListBox::DrawItemIcon(DRAWITEMSTRUCT& item) {
  unsigned index = 0;
  if (!OptionIndexOfItem(item, index) || GetDspInfo()->GetOptionState(index) != 4) return;
  const int width = GetSystemMetrics(SM_CXSMICON), height = GetSystemMetrics(SM_CYSMICON);
  if (!warningIcon_)
    warningIcon_ = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(kWarningIcon), IMAGE_ICON, width, height, LR_SHARED));
  if (!warningIcon_) return;
  DrawIconEx(item.hDC, item.rcItem.left + 1, item.rcItem.top, warningIcon_, width, height, 0, nullptr, DI_NORMAL);
}

std::u16string CListBox::ItemText(unsigned index) { return FormatText(GetDspInfo()->GetOptionDisplayName(index)); }

void CListBox::DrawItemText(DRAWITEMSTRUCT& item) {
  unsigned index = 0;
  if (!OptionIndexOfItem(item, index)) return;
  const std::u16string text = ItemText(index);
  const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
  RECT rect = item.rcItem;
  rect.left = GetSystemMetrics(SM_CXSMICON) + 1;
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_VCENTER);
  SetBkMode(item.hDC, oldMode);
}

}  // namespace Qvpf
