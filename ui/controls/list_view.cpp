#include "ui/controls/list_view.h"

#include "platform/user/list_view.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {

UINT CListView::GetStateFlags() {
  UINT flags = 0;
  if (BindDspInfo()) flags |= kCtrlBindingChanged;
  if (CDspInfo* info = GetDspInfo(); info && info->UpdateFeatureState()) flags |= kCtrlFeatureStateChanged;
  return flags;
}

void CListView::SetReportStyle() {
  HWND view = GetCtrlWindow();
  if (!view) return;
  SetWindowLongPtrW(view, GWL_STYLE, GetWindowLongW(view, GWL_STYLE) | static_cast<LONG>(LVS_REPORT));
  const WPARAM styles = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT;
  SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, styles, static_cast<LPARAM>(styles));
}

void CListView::FinishRefill() {
  HWND view = GetCtrlWindow();
  if (!view) return;
  const bool hasRows = SendMessageW(view, LVM_GETITEMCOUNT, 0, 0) > 0;
  const LONG style = GetWindowLongW(view, GWL_STYLE);
  SetWindowLongPtrW(view, GWL_STYLE, hasRows ? (style | static_cast<LONG>(WS_TABSTOP)) : (style & ~static_cast<LONG>(WS_TABSTOP)));
  if (!hasRows || SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) >= 0) return;
  LVITEMW item{};
  item.stateMask = 0xF;
  item.state = LVIS_FOCUSED;
  SendMessageW(view, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
}

}  // namespace Qvpf
