#include "ui/controls/owner_draw_item.h"

#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/shapes.h"
#include "platform/user/window_paint.h"

namespace Qvpf {

void SetOwnerDrawTextColour(const DRAWITEMSTRUCT& item, COLORREF& oldColour) {
  if (item.itemState & ODS_DISABLED) oldColour = SetTextColor(item.hDC, GetSysColor(COLOR_GRAYTEXT));
  else if (item.itemState & ODS_SELECTED) oldColour = SetTextColor(item.hDC, GetSysColor(COLOR_HIGHLIGHTTEXT));
  else oldColour = GetTextColor(item.hDC);
}

void FillOwnerDrawBackground(const DRAWITEMSTRUCT& item, COLORREF& oldColour) {
  COLORREF colour = GetBkColor(item.hDC);
  if (item.itemState & ODS_SELECTED)
    colour = GetSysColor((item.itemState & ODS_DISABLED) ? COLOR_BTNFACE : COLOR_HIGHLIGHT);
  oldColour = SetBkColor(item.hDC, colour);
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;
  FillRect(item.hDC, &item.rcItem, brush);
  DeleteObject(brush);
}

}  // namespace Qvpf
