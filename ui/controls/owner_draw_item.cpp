/*
 * Helpers for drawing one list entry: colours and background by its state, scaling from 96 dpi,
 * and its icon. The two colour functions leave their new colour selected in the context and hand
 * back the old one, which the caller needs to restore it.
 */
#include "ui/controls/owner_draw_item.h"

#include <algorithm>

#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/shapes.h"
#include "platform/kernel/resources.h"
#include "platform/user/window_paint.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

void SetOwnerDrawTextColour(const DRAWITEMSTRUCT& item, COLORREF& oldColour) {
  // Disabled is tested first, so an entry both disabled and selected gets grey text.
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
  // The old colour is already stored by now, so the caller can restore it even when nothing was
  // filled.
  if (!brush) return;
  FillRect(item.hDC, &item.rcItem, brush);
  DeleteObject(brush);
}

int ScaleFrom96(int pixels, HDC dc, int axis) {
  // At 144 dpi 16 becomes 24; at 120 dpi 5 becomes 6, from 6.25.
  const int dpi = dc ? GetDeviceCaps(dc, axis) : 96;
  return pixels * (dpi > 0 ? dpi : 96) / 96;
}

bool ParseIconId(const std::string& text, UINT& id) {
  // Checking length and digits first keeps stoul from throwing.
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  id = static_cast<UINT>(std::stoul(text));
  return id != 0 && id <= 0xFFFF;
}

HICON LoadLayoutIcon(IDataMgr_UI* dataMgr, UINT id) {
  constexpr WORD kGroupIconType = 14;
  std::u16string library;
  if (!dataMgr || FAILED(dataMgr->GetResourceDllName(u"Layout", library))) return nullptr;
  HMODULE module = dataMgr->LoadResourceDll(library, id, MAKEINTRESOURCEW(kGroupIconType));
  if (!module) return nullptr;
  return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
}

}  // namespace Qvpf
