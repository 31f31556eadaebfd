#include "ui/controls/combo_box.h"

#include <algorithm>
#include <vector>

#include "framework/constraints/cst_message_creator.h"
#include "framework/description/support/os_helpers.h"
#include "framework/description/support/text_format.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/draw_state.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/user/combo_box.h"
#include "platform/user/comctl32.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/owner_draw_item.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr UINT kInformationIcon = 32516;
constexpr UINT kWarningIcon = 32515;
constexpr int kMinVisibleItems = 10;

using LoadIconWithScaleDownProc = HRESULT (*)(HINSTANCE, LPCWSTR, int, int, HICON*);


}  // namespace

CComboBox::~CComboBox() {
  if (warningIcon_) DestroyIcon(warningIcon_);
  if (informationIcon_) DestroyIcon(informationIcon_);
}

bool CComboBox::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  if (!CCtrlBase::Initialize(toolTip)) return false;
  SetToolTip(toolTip);
  return true;
}

bool CComboBox::IsCtrlWindow(HWND window) const {
  if (CCtrlBase::IsCtrlWindow(window)) return true;
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  return window && GetCtrlWindow() && GetComboBoxInfo(GetCtrlWindow(), &info) && info.hwndList == window;
}

LRESULT CComboBox::OnPageActivate(CMsgInfo* message) {
  SetItemHeights();
  return UpdateFromDspInfo(message);
}

LRESULT CComboBox::OnCommand(CMsgInfo* message) {
  if (!message) return 0;
  switch (HIWORD(static_cast<DWORD>(message->WParam()))) {
    case CBN_DROPDOWN: return OnDropDown(message);
    case CBN_CLOSEUP: return UpdateFromDspInfo(message);
    case CBN_SELENDOK: return ApplySelection(message);
    default: return 0;
  }
}

bool CComboBox::IsSettingOn(const char* setting) {
  std::string value;
  IDataMgr_UI* dataMgr = GetDataMgr();
  return dataMgr && dataMgr->GetValue(setting, value) == S_OK && value == "On";
}

bool CComboBox::IsToolTipEnabled() {
  return IsSettingOn("pfsst_UseComboBoxExtension") || IsSettingOn("pfsst_UseToolTip");
}

// ---- choosing

bool CComboBox::GetPick(unsigned& visible, unsigned& index) {
  CDspInfo* info = GetDspInfo();
  const LRESULT position = GetCtrlWindow() ? SendMessageW(GetCtrlWindow(), CB_GETCURSEL, 0, 0) : CB_ERR;
  if (!info || position < 0 || static_cast<unsigned>(position) >= info->CountVisible()) return false;
  visible = static_cast<unsigned>(position);
  index = info->VisibleToIndex(visible);
  return true;
}

LRESULT CComboBox::ApplySelection(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  unsigned visible = 0, index = 0;
  // No pick (or one the list does not hold) chooses nothing: reading it as position 0 would change
  // the setting behind the user's back.
  if (GetPick(visible, index)) {
    const unsigned before = info->GetCurrentIndex();
    CCstMessageCreator creator(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow());
    const bool changed = info->SelectIndex(&creator, visible);
    if (changed || index == before) RunAction(index);
  }
  if (message) message->PostUpdate();
  UpdateToolTip();
  return 1;
}

// ---- the list

void CComboBox::Refresh(UINT flags, bool valueChanged) {
  HWND box = GetCtrlWindow();
  CDspInfo* info = GetDspInfo();
  if (box && info && (flags & (kCtrlBindingChanged | kCtrlOptionStatesChanged))) {
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    int widest = 0;
    for (unsigned i = 0; i < info->GetCount(); ++i) {
      if (info->GetOptionState(i) == 7) continue;
      const std::u16string text = FormatText(info->GetOptionDisplayName(i));
      SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      widest = std::max(widest, MeasureText(text));
    }
    ComputeDroppedWidth(widest);
  }
  if (box && info) SendMessageW(box, CB_SETCURSEL, info->ListPositionOfCurrent(), 0);
  CCtrlBase::Refresh(flags, valueChanged);
  UpdateToolTip();
}

void CComboBox::ComputeDroppedWidth(int widestText) {
  if (!IsSettingOn("pfsst_UseComboBoxExtension")) return;
  HWND box = GetCtrlWindow();
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (!box || !GetComboBoxInfo(box, &info)) return;
  const int item = info.rcItem.right - info.rcItem.left;
  const bool ownerDrawn = (static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE)) & CBS_OWNERDRAWFIXED) != 0;
  const int icon = ownerDrawn ? GetSystemMetrics(SM_CXSMICON) + 4 : 0;
  if (item < widestText + icon) {
    wideTexts_ = 1;
    droppedWidth_ = icon + GetSystemMetrics(SM_CXVSCROLL) + widestText + 4;
  } else {
    wideTexts_ = 0;
    droppedWidth_ = item;
  }
}

LRESULT CComboBox::OnDropDown(CMsgInfo*) {
  if (HWND box = GetCtrlWindow()) SendMessageW(box, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(droppedWidth_), 0);
  return 1;
}

int CComboBox::MeasureText(const std::u16string& text) {
  HWND box = GetCtrlWindow();
  HDC dc = box ? GetDC(box) : nullptr;
  if (!dc) return 0;
  auto* font = reinterpret_cast<HFONT>(SendMessageW(GetDlgWindow(), WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT rect{};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
  if (old) SelectObject(dc, old);
  ReleaseDC(box, dc);
  return rect.right - rect.left;
}

// ---- the tooltip

void CComboBox::SetToolTip(CToolTip* toolTip) {
  toolTip_ = toolTip;
  if (toolTip_) toolTip_->AddToolCallback(GetCtrlWindow());
}

void CComboBox::UpdateToolTip() {
  if (!toolTip_) return;
  std::u16string text;
  if (!wideTexts_ && IsSettingOn("pfsst_UseToolTip")) text = StripAccelerator(FormatText(GetDisplayText()));
  else if (wideTexts_ && IsSettingOn("pfsst_UseComboBoxExtension")) GetCurrentOptionText(text);
  toolTip_->UpdateToolResource(GetCtrlWindow(), text);
}

void CComboBox::GetCurrentOptionText(std::u16string& text) {
  CDspInfo* info = GetDspInfo();
  text = info ? info->GetOptionDisplayName(info->GetCurrentIndex()) : std::u16string();
}

// ---- item heights

int CComboBox::GetFontItemHeight(HDC dc) {
  if (!dc) return 0;
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(dc, &metrics)) return 0;
  return MulDiv(metrics.tmHeight - 2, GetDeviceCaps(dc, LOGPIXELSY), 96);
}

int CComboBox::MeasuredItemHeight(bool ofFont) {
  HWND box = GetCtrlWindow();
  HDC dc = box ? GetDC(box) : nullptr;
  if (!dc) return 0;
  auto* font = reinterpret_cast<HFONT>(SendMessageW(GetDlgWindow(), WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  const int height = ofFont ? GetFontItemHeight(dc) : GetItemHeight(dc);
  if (old) SelectObject(dc, old);
  ReleaseDC(box, dc);
  return height;
}

void CComboBox::SetItemHeights() {
  HWND box = GetCtrlWindow();
  if (!box) return;
  if (static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE)) & CBS_OWNERDRAWFIXED) {
    const int height = MeasuredItemHeight();
    SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
    SendMessageW(box, CB_SETITEMHEIGHT, 0, height);
  }
  if (IsOsXpOrLater()) SendMessageW(box, CB_SETMINVISIBLE, kMinVisibleItems, 0);
}

// ---- drawing

bool CComboBox::OptionIndexOfItem(const DRAWITEMSTRUCT& item, unsigned& index) const {
  CDspInfo* info = GetDspInfo();
  const int position = static_cast<int>(item.itemID);
  if (!info || position < 0 || static_cast<unsigned>(position) >= info->CountVisible()) return false;
  index = info->VisibleToIndex(static_cast<unsigned>(position));
  return true;
}

LRESULT CComboBox::OnDrawItem(CMsgInfo* message) {
  auto* record = message ? reinterpret_cast<DRAWITEMSTRUCT*>(message->LParam()) : nullptr;
  if (!record || !record->hDC || !(record->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return 0;
  unsigned index = 0;
  if (!OptionIndexOfItem(*record, index)) return 0;
  DRAWITEMSTRUCT item = *record;
  if (GetDspInfo()->GetOptionState(index) == 6) item.itemState |= ODS_DISABLED;
  COLORREF oldText = 0, oldBack = 0;
  SetItemTextColour(item, oldText);
  FillItemBackground(item, oldBack);
  DrawItemIcons(item);
  DrawItemText(item);
  SetTextColor(item.hDC, oldText);
  SetBkColor(item.hDC, oldBack);
  return 1;
}

void CComboBox::SetItemTextColour(DRAWITEMSTRUCT& item, COLORREF& oldColour) { SetOwnerDrawTextColour(item, oldColour); }

void CComboBox::FillItemBackground(DRAWITEMSTRUCT& item, COLORREF& oldColour) { FillOwnerDrawBackground(item, oldColour); }

void CComboBox::DrawItemIcons(DRAWITEMSTRUCT& item) { DrawStateIcon(item); }

void CComboBox::DrawStateIcon(DRAWITEMSTRUCT& item) {
  unsigned index = 0;
  if (!OptionIndexOfItem(item, index)) return;
  const int state = GetDspInfo()->GetOptionState(index);
  int width = GetSystemMetrics(SM_CXSMICON), height = GetSystemMetrics(SM_CYSMICON);
  FitIconSize(width, height);
  HICON* slot = state == 2 || state == 3 ? &informationIcon_ : state == 4 ? &warningIcon_ : nullptr;
  if (!slot) return;
  if (!*slot) *slot = LoadStateIcon(slot == &informationIcon_ ? kInformationIcon : kWarningIcon, width, height);
  if (!*slot) return;
  DRAWITEMSTRUCT place = item;
  OffsetStateIcon(place);
  DrawIconEx(item.hDC, place.rcItem.left + 1, place.rcItem.top, *slot, width, height, 0, nullptr, DI_NORMAL);
}

void CComboBox::DrawItemText(DRAWITEMSTRUCT& item) {
  unsigned index = 0;
  if (!OptionIndexOfItem(item, index)) return;
  const std::u16string text = FormatText(GetDspInfo()->GetOptionDisplayName(index));
  const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
  RECT rect = item.rcItem;
  DRAWITEMSTRUCT placed = item;
  SetTextLeft(placed);
  rect.left = placed.rcItem.left;
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_VCENTER);
  SetBkMode(item.hDC, oldMode);
}

void CComboBox::SetTextLeft(DRAWITEMSTRUCT& item) { item.rcItem.left = GetSystemMetrics(SM_CXSMICON) + 4; }

void CComboBox::FitIconSize(int& width, int& height) {
  // The font's line, not the item: an iconic box's tall items keep small state icons.
  int limit = MeasuredItemHeight(true);
  if (IsOsVistaOrLater()) --limit;
  if (limit <= 0) return;
  width = std::min(width, limit);
  height = std::min(height, limit);
}

HICON CComboBox::LoadStateIcon(UINT iconId, int width, int height) {
  if (!IsOsVistaOrLater())
    return static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(iconId), IMAGE_ICON, width, height, LR_SHARED));
  HMODULE library = LoadLibraryW(qv::user::kCommonControlsModule);
  if (!library) return nullptr;
  HICON icon = nullptr;
  if (auto load = reinterpret_cast<LoadIconWithScaleDownProc>(GetProcAddress(library, "LoadIconWithScaleDown"))) {
    if (FAILED(load(nullptr, MAKEINTRESOURCEW(iconId), width, height, &icon))) icon = nullptr;
  }
  FreeLibrary(library);
  return icon;
}

// ---- the iconic combo box

void CIconicComboBox::Refresh(UINT flags, bool valueChanged) {
  CComboBox::Refresh(flags, valueChanged);
  if (HWND box = GetCtrlWindow()) RedrawWindow(box, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

void CIconicComboBox::DrawItemIcons(DRAWITEMSTRUCT& item) {
  DRAWITEMSTRUCT copy = item;
  DrawStateIcon(copy);
  DrawOptionIcon(item);
}

void CIconicComboBox::DrawOptionIcon(DRAWITEMSTRUCT& item) {
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  unsigned index = 0;
  if (!info || !dataMgr || info->GetCount() == 0 || !OptionIndexOfItem(item, index)) return;
  std::vector<std::string> values;
  UINT id = 0;
  if (dataMgr->GetOptionKeyword(GetFeatureName(), info->GetOptionName(index), "*Icon:", values) != S_OK ||
      values.size() != 2 || !ParseIconId(values[1], id))
    return;
  HICON icon = LoadLayoutIcon(dataMgr, id);
  if (!icon) return;
  OffsetOptionIcon(item);
  DrawIcon(item.hDC, item.rcItem.left, item.rcItem.top, icon);
  DestroyIcon(icon);
}

void CIconicComboBox::OffsetStateIcon(DRAWITEMSTRUCT& item) { item.rcItem.left += ScaleFrom96(6, item.hDC, LOGPIXELSY); }

void CIconicComboBox::OffsetOptionIcon(DRAWITEMSTRUCT& item) {
  item.rcItem.left += ScaleFrom96(16, item.hDC, LOGPIXELSX);
  item.rcItem.top += ScaleFrom96(1, item.hDC, LOGPIXELSY);
}

void CIconicComboBox::SetTextLeft(DRAWITEMSTRUCT& item) { item.rcItem.left = ScaleFrom96(20 + 27, item.hDC, LOGPIXELSX); }

int CIconicComboBox::GetItemHeight(HDC dc) { return ScaleFrom96(26, dc, LOGPIXELSY); }

}  // namespace Qvpf
