/*
 * Connects the controls of two device dialogs to the settings behind IDataMgr_UI, which are the
 * state the controls share. Handlers change a setting there and then repaint, reload or post an
 * update, and drawing reads the setting back, so the list's texts are not cached in the control. A
 * query to the device goes through a CADCInfomationControl built for that single call. Most
 * overrides wrap their base class, and whether the base runs before or after the added work
 * matters in each of them.
 */
#include "ui/controls/adc_controls.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/cst_message_creator.h"
#include "framework/description/support/text_format.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/text_model.h"
#include "platform/spooler/printers.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/list_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/adc_info_control.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/ui_command.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr WORD kComboSelectionChanged = 1;  // CBN_SELCHANGE

// Accepts a null manager, so ResetToDefault can call it before making its own null check.
void ClearNetworkAddress(IDataMgr_UI* dataMgr) {
  if (dataMgr) dataMgr->SetValue("NetworkAddress", "");
}

// The address returned by the request is dropped here; callers see the outcome through the
// settings it writes with `dataMgr`.
void QueryDevice(HWND owner, IDataMgr_UI* dataMgr) {
  auto request = std::make_unique<CADCInfomationControl>(owner, dataMgr);
  std::string address;
  request->GetPrinterInfo(address);
}

// The reset of the installable-options dialog: besides its own controls' features, every feature
// its list names. Those are the installable options the dialog is about; the list's own feature
// (a choice of rows) is not a setting the device sheet keeps, so the layout alone resets none of them.
class CUICmd_Default_InstallableOptions : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  // The base collection runs first and keeps its order; row features are appended only when not
  // yet present, so none is listed twice. If the rows cannot be enumerated, the base list stands
  // alone.
  void CollectFeatures(FeatureList& list) override {
    CUICmd_Default::CollectFeatures(list);
    if (!dataMgr_) return;
    std::vector<std::string> rows;
    if (dataMgr_->EnumOptions("InstallableOptionList", rows, 0) != S_OK) return;
    FeatureList named(rows.begin(), rows.end());
    // Filtered as a separate list, so these two calls cannot remove a feature the base class has
    // already collected.
    FilterByFeatureType(named);
    KeepStoredFeatures(named);
    for (const auto& feature : named)
      if (std::find(list.begin(), list.end(), feature) == list.end()) list.push_back(feature);
  }
};

// Skips a null window, so a control without a title can pass its handle unchecked.
void ShowItem(HWND window, bool shown, bool enabled) {
  if (!window) return;
  ShowWindow(window, shown ? SW_SHOW : SW_HIDE);
  EnableWindow(window, enabled ? TRUE : FALSE);
}

}  // namespace

// ---- CListBox_OptionList

BOOL CListBox_OptionList::ShowByCurrentState() {
  // State 6 is tested before availability, so such a control stays visible but greyed even when
  // its feature is unavailable. State 7 or an unavailable feature hides it. The title follows the
  // list, so no label is left standing alone.
  const int state = GetDspState();
  bool shown = true, enabled = true;
  if (state == 6) {
    enabled = false;
  } else if (state == 7 || !IsFeatureAvailable()) {
    shown = false;
    enabled = false;
  }
  ShowItem(GetCtrlWindow(), shown, enabled);
  ShowItem(GetTitleWindow(), shown, enabled);
  return TRUE;
}

LRESULT CListBox_OptionList::OnCommand(CMsgInfo* message) {
  if (message && HIWORD(static_cast<DWORD>(message->WParam())) == LBN_DBLCLK) return OnItemDoubleClick(message);
  return CListBox::OnCommand(message);
}

// The selected row's option name is itself a feature name. A temporary CDspInfo is loaded for that
// feature to find its current option, and the search for the next one starts from there. The
// result is 1 on every path, so a caller cannot tell a step from a refusal.
LRESULT CListBox_OptionList::OnItemDoubleClick(CMsgInfo* message) {
  CSystemUIInfo* context = GetContext();
  CDspInfo* list = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!context || !context->Permission() || !list || !dataMgr || !GetCtrlWindow()) return 1;
  // LB_GETCURSEL gives -1 when nothing is selected. The position counts visible rows only and must
  // go through VisibleToIndex before it is used as an option index.
  const LRESULT position = SendMessageW(GetCtrlWindow(), LB_GETCURSEL, 0, 0);
  if (position < 0 || static_cast<unsigned>(position) >= list->CountVisible()) return 1;
  const std::string feature = list->GetOptionName(list->VisibleToIndex(static_cast<unsigned>(position)));
  std::unique_ptr<CDspInfo> row(CreateDspInfo(dataMgr, feature, nullptr));
  if (!row) return 1;
  row->Update(feature);
  row->LoadValue();
  const unsigned count = row->GetCount();
  if (row->GetState() != 0 || count == 0) return 1;
  const unsigned current = row->GetCurrentIndex();
  // Walks the other options in a circle and leaves out the current one: with 4 options and current
  // index 2 it looks at 3, 0, 1. With a single option the loop does not run.
  for (unsigned step = 1; step < count; ++step) {
    const unsigned index = (current + step) % count;
    const int state = row->GetOptionState(index);
    if (state < 0 || state > 3) continue;
    CCstMessageCreator creator(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow());
    if (dataMgr->ChangeOption(feature, row->GetOptionName(index), row->GetCstHandler(), &creator)) {
      if (message) message->PostUpdate();
      InvalidateRect(GetCtrlWindow(), nullptr, TRUE);
      ClearNetworkAddress(dataMgr);
    }
    // One double click makes one attempt: the loop ends at the first selectable option even if
    // ChangeOption turned it down. Only an accepted change posts the update, repaints and clears
    // the address.
    break;
  }
  return 1;
}

std::u16string CListBox_OptionList::LeftText(unsigned position) {
  CDspInfo* list = GetDspInfo();
  if (!list || position >= list->CountVisible()) return {};
  return StripAccelerator(list->GetOptionDisplayName(list->VisibleToIndex(position)));
}

// Needs two lookups, the feature's current option and then that option's display name; if either
// fails the column stays blank. Reading at paint time means that invalidating the list is enough
// to show a new value.
std::u16string CListBox_OptionList::RightText(unsigned position) {
  CDspInfo* list = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!list || !dataMgr || position >= list->CountVisible()) return {};
  const std::string feature = list->GetOptionName(list->VisibleToIndex(position));
  std::string current;
  std::u16string name;
  if (dataMgr->GetValue(feature, current) != S_OK || !dataMgr->GetOptionDisplayName(feature, current, name)) return {};
  return name;
}

void CListBox_OptionList::DrawItemText(DRAWITEMSTRUCT& item) {
  // Windows sends itemID as -1 for an empty owner-drawn list; the cast makes that recognisable as
  // negative.
  if (static_cast<int>(item.itemID) < 0) return;
  const unsigned position = item.itemID;
  const std::u16string left = LeftText(position), right = RightText(position);
  const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
  // Splits the row into two columns with a one-pixel inset: a row from 0 to 200 gives 1 to 100 on
  // the left and 101 to 200 on the right.
  const LONG half = (item.rcItem.right - item.rcItem.left) / 2;
  constexpr UINT kFormat = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
  RECT leftRect{item.rcItem.left + 1, item.rcItem.top, item.rcItem.left + half, item.rcItem.bottom};
  RECT rightRect{item.rcItem.left + half + 1, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
  DrawTextW(item.hDC, left.c_str(), -1, &leftRect, kFormat);
  DrawTextW(item.hDC, right.c_str(), -1, &rightRect, kFormat);
  SetBkMode(item.hDC, oldMode);
}

void CListBox_OptionList::Refresh(UINT flags, bool valueChanged) {
  CListBox::Refresh(flags, valueChanged);
  HWND list = GetCtrlWindow();
  if (!list) return;
  InvalidateRect(list, nullptr, TRUE);
  if (flags == 0 && !valueChanged) return;
  const DWORD count = GetListBoxInfo(list);
  // Measured once and kept. If the metrics cannot be read the height stays 0 and the next full
  // refresh tries again. A tmHeight of 16 gives 13 at 96 dpi and 26 at 192 dpi.
  if (itemHeight_ == 0) {
    if (HDC dc = GetDC(list)) {
      TEXTMETRICW metrics{};
      if (GetTextMetricsW(dc, &metrics))
        itemHeight_ = MulDiv(metrics.tmHeight - 3, GetDeviceCaps(dc, LOGPIXELSY), 96);
      ReleaseDC(list, dc);
    }
  }
  // Guards the division below. A client height of 100 with rows of 13 fits 7, so 7 rows show no
  // bar and 8 rows do.
  if (itemHeight_ > 0) {
    RECT client{};
    GetClientRect(list, &client);
    const LONG fit = (client.bottom - client.top) / itemHeight_;
    ShowScrollBar(list, SB_VERT, fit < static_cast<LONG>(count) ? TRUE : FALSE);
  }
  // Showing or hiding the bar changes the client width and so the column split, hence the second
  // repaint.
  InvalidateRect(list, nullptr, TRUE);
}

// ---- CStaticText_ProductName

LRESULT CStaticText_ProductName::UpdateFromDspInfo(CMsgInfo*) {
  HANDLE printer = GetContext() ? GetContext()->Printer() : nullptr;
  if (GetStateFlags() != 0 && printer) {
    DWORD needed = 0;
    // This call only asks for the size and is expected to fail, so its result is ignored; `needed`
    // stays 0 if the printer cannot be read.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed >= sizeof(PRINTER_INFO_2W) && GetPrinterW(printer, 2, buffer.data(), needed, &needed)) {
      // The strings in this structure point into `buffer`, so they must be used while it is alive.
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
      if (GetCtrlWindow()) SetWindowTextW(GetCtrlWindow(), info->pDriverName ? info->pDriverName : u"");
      CCtrlBase::SetBoldCaption();
    }
  }
  ShowByCurrentState();
  return 1;
}

// ---- CComboBox_SettingsToChange

LRESULT CComboBox_SettingsToChange::OnCommand(CMsgInfo* message) {
  if (message && HIWORD(static_cast<DWORD>(message->WParam())) == kComboSelectionChanged)
    ClearNetworkAddress(GetDataMgr());
  return CComboBox::OnCommand(message);
}

void CComboBox_SettingsToChange::Refresh(UINT flags, bool valueChanged) {
  CComboBox::Refresh(flags, valueChanged);
  UpdateText();
}

// ---- CButton_DefaultOptions

int CButton_DefaultOptions::ResetToDefault() {
  // The order matters: feature defaults first, then the creep sizes, and the opening rules last,
  // so that their solutions override a default they conflict with. The return value is that of the
  // first step alone.
  IDataMgr_UI* dataMgr = GetDataMgr();
  ClearNetworkAddress(dataMgr);
  if (!dataMgr) return CButton::ResetToDefault();
  CSystemUIInfo* context = GetContext();
  const int result =
      CUICmd_Default_InstallableOptions(dataMgr, context ? context->SheetKind() : 0, GetTargetLayout()).Execute();
  for (const char* feature : {"NormalPaperCreepSize", "ThickPaperCreepSize"}) {
    std::vector<std::string> values;
    if (dataMgr->GetFeatureKeyword(feature, "DefaultOption", values) == S_OK && !values.empty())
      dataMgr->SetValue(feature, values.front());
  }
  CFinalSolutionsInfo solutions;
  if (dataMgr->ResolveAndCheckLocks("AllProp", "OPEN", solutions) == S_OK)
    for (const CstSettingRecord* entry : solutions.GetEntries())
      if (entry) dataMgr->SetValue(entry->feature, entry->option);
  return result;
}

// ---- The bidirectional-communication dialog

bool CRadioButtons_Option::IsOptionChecked(const std::string& layoutItem) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string library;
  UINT id = 0;
  try {
    if (!dataMgr || !dataMgr->GetResource(layoutItem, "Resource", library, id)) return false;
  } catch (const std::invalid_argument&) {
    return false;  // a layout item the description does not have
  }
  // Reads the live button, not the stored setting.
  return IsDlgButtonChecked(GetDlgWindow(), static_cast<int>(id)) == BST_CHECKED;
}

void CRadioButtons_Option::QueryPrinterInformation() { QueryDevice(GetDlgWindow(), GetDataMgr()); }

// The request runs before LoadValue, so the reload picks up what the device query stored. The base
// class handles the click last, whether or not a query was made.
LRESULT CRadioButtons_BiDirectionalCommunication::OnCommand(CMsgInfo* message) {
  if (message && message->GetCtrlID() == kBidiOnItem && IsOptionChecked("RBN_D038_BiDirectionalCommunication_On")) {
    QueryPrinterInformation();
    if (CDspInfo* info = GetDspInfo()) info->LoadValue();
    UpdateState();
  }
  CRadioButtons::OnCommand(message);
  return 1;
}

// Cleared before the base class activates the page, so the old text is already gone when the box
// is set up.
LRESULT CEdit_ADCResult::OnPageActivate(CMsgInfo* message) {
  if (IDataMgr_UI* dataMgr = GetDataMgr()) dataMgr->SetValue("ADCResult", "");
  return CEditBox::OnPageActivate(message);
}

LRESULT CButton_GetprinterInfomation::OnCommand(CMsgInfo* message) {
  QueryDevice(GetDlgWindow(), GetDataMgr());
  // The result box shows the outcome the request wrote.
  if (message) message->PostUpdate();
  return CButton::OnCommand(message);
}

}  // namespace Qvpf
