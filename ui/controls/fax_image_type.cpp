/*
 * Provides a button that opens the fax phonebook before its usual command, and an owner-drawn list
 * that shows an icon beside each image type. Both drawing methods first turn the list item into an
 * option index and draw nothing if that fails. Positions and sizes are given for 96 dpi and scaled
 * to the device.
 */
#include "ui/controls/fax_image_type.h"

#include <new>
#include <vector>

#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/resources.h"
#include "platform/user/list_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/owner_draw_item.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

CButton_FaxExeTool::CButton_FaxExeTool(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                       std::string layoutName, std::string targetLayout, int textId)
    : CButton_DOT(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), textId),
      proxy_(new (std::nothrow) CDFaxHandlerProxy(context, dataMgr)) {}

CButton_FaxExeTool::~CButton_FaxExeTool() = default;

LRESULT CButton_FaxExeTool::OnCommand(CMsgInfo* message) {
  if (proxy_) proxy_->ShowPhonebook(GetDlgWindow());
  return CButton_DOT::OnCommand(message);
}

UINT CListBox_ImageType::IconIdOf(unsigned index) {
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::vector<std::string> values;
  UINT id = 0;
  // The order of the tests matters: the second value is read only after the lookup succeeded and
  // returned at least two. Any failure leads to the default icon.
  if (info && dataMgr && info->GetCount() != 0 && index < info->GetCount() &&
      dataMgr->GetOptionKeyword(GetFeatureName(), info->GetOptionName(index), "*Icon:", values) == S_OK &&
      values.size() >= 2 && ParseIconId(values[1], id))
    return id;
  return kDefaultImageTypeIcon;
}

void CListBox_ImageType::DrawItemIcon(DRAWITEMSTRUCT& item) {
  unsigned index = 0;
  if (!item.hDC || !OptionIndexOfItem(item, index)) return;
  HICON icon = LoadLayoutIcon(GetDataMgr(), IconIdOf(index));
  if (!icon) return;
  // At 96 dpi the icon covers 18 to 54 across, so the text starting at 57 leaves a gap of 3.
  DrawIconEx(item.hDC, ScaleFrom96(18, item.hDC, LOGPIXELSX), item.rcItem.top, icon, ScaleFrom96(36, item.hDC, LOGPIXELSX),
             ScaleFrom96(36, item.hDC, LOGPIXELSY), 0, nullptr, DI_NORMAL);
  // The loaded icon is owned here and freed after each drawing, or every repaint would leak one.
  DestroyIcon(icon);
}

void CListBox_ImageType::DrawItemText(DRAWITEMSTRUCT& item) {
  unsigned index = 0;
  if (!item.hDC || !OptionIndexOfItem(item, index)) return;
  const std::u16string text = ItemText(index);
  const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
  RECT rect = item.rcItem;
  rect.left = ScaleFrom96(57, item.hDC, LOGPIXELSX);
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_VCENTER);
  SetBkMode(item.hDC, oldMode);
}

void CListBox_ImageType::SetItemHeights(HDC dc) {
  HWND list = GetCtrlWindow();
  if (!list) return;
  // At 96 dpi, 38 leaves 2 pixels beyond the 36 of the icon.
  const int height = ScaleFrom96(38, dc, LOGPIXELSY);
  SendMessageW(list, LB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
  SendMessageW(list, LB_SETITEMHEIGHT, 0, height);
}

}  // namespace Qvpf
