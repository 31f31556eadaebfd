/*
 * Gives the controls of the custom-form dialog their behaviour: the list, name, sizes, check
 * boxes, buttons, texts and preview. They work mainly through shared settings: a handler writes
 * them and posts an update, and the controls refresh from them. Selecting a row loads that form,
 * typing enables Save, Save stores the form and makes it the selected one, and Delete removes it
 * and clears the settings. Four classes put a hook of their own in front of the data manager's
 * rules and must drop their display info before the hook goes. The table at the end registers the
 * classes by name.
 */
#include "ui/dialogs/custom_form_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "framework/constraints/cst_message_creator.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/length_units.h"
#include "framework/settings/devmode/form.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/shapes.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_items.h"
#include "platform/user/list_view.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/hot_key_event.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/margins.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_makers.h"
#include "ui/dialogs/text_inserts.h"

namespace Qvpf {

namespace {

constexpr UINT kNameHeading = 20487;
constexpr UINT kSizeHeading = 20488;
constexpr UINT kSharedFormIcon = 20503;
constexpr UINT kRangeTemplate = 20505;
constexpr UINT kNumberTemplate = 50128;
// Indexed by the unit number that UnitOf returns, so the order here must match it: metric, inches,
// points.
constexpr UINT kUnitWords[] = {13093, 20506, 35235};
constexpr UINT kCloseText = 4008;
constexpr WORD kGroupIconType = 14;
constexpr int kShareIconSize = 13;
constexpr std::size_t kRangeTextLength = 256;

bool Read(IDataMgr_UI* dataMgr, const std::string& feature, std::string& value) {
  return dataMgr && dataMgr->GetValue(feature, value) == S_OK;
}

bool Is(IDataMgr_UI* dataMgr, const std::string& feature, const char* option) {
  std::string value;
  return Read(dataMgr, feature, value) && value == option;
}

CForm* FormsOf(IDataMgr_UI* dataMgr) { return CForm::GetInstance(dataMgr ? dataMgr->GetModelMgr() : nullptr); }

std::u16string ResourceText(IDataMgr_UI* dataMgr, UINT id) {
  std::u16string text;
  if (!dataMgr || !dataMgr->GetResourceString(id, text)) text.clear();
  return text;
}

// Goes from the layout name to the resource number to the window. A name without a number, or a
// missing dialog, gives null, which callers have to test.
HWND DialogItem(IDataMgr_UI* dataMgr, HWND dialog, const char* layoutName) {
  const UINT id = LayoutResourceID(dataMgr, layoutName, "Resource");
  return id != 0 && dialog ? GetDlgItem(dialog, static_cast<int>(id)) : nullptr;
}

// "Enable" the Save button once the user starts changing the form.
void EnableSave(IDataMgr_UI* dataMgr, CMsgInfo* message) {
  // Acts only on the step from "Disable" to "Enable", so further keystrokes do not post an update
  // each.
  if (!Is(dataMgr, "SaveCustomForm", "Disable")) return;
  dataMgr->SetValue("SaveCustomForm", "Enable");
  if (message) message->PostUpdate();
}

// The decimal keyword of a feature; false when missing or not a number.
bool FeatureNumber(IDataMgr_UI* dataMgr, const char* feature, const char* keyword, double& value) {
  std::vector<std::string> values;
  // Only the first value of the keyword counts.
  if (!dataMgr || dataMgr->GetFeatureKeyword(feature, keyword, values) != S_OK || values.empty()) return false;
  char* end = nullptr;
  value = std::strtod(values[0].c_str(), &end);
  // An unmoved end pointer means that no number was found. Text after a number is accepted, while
  // "inf", "nan" and overflowing values are rejected.
  return end != values[0].c_str() && std::isfinite(value);
}

// The PostScript host before description version 1.2 takes the range from the PPD's custom page.
bool UsesCustomPageParameters(IDataMgr_UI* dataMgr) {
  if (!Is(dataMgr, "PDLKind", "PS")) return false;
  std::string text;
  // A description without a version entry is treated as an old one.
  if (dataMgr->GetGlobalKeyword("*DXDSpecVersion:", text) != S_OK) return true;
  char* end = nullptr;
  const double version = std::strtod(text.c_str(), &end);
  // The small tolerance lets a parsed 1.2 count as 1.2 whatever its binary rounding: 1.2 gives
  // false here and 1.1 gives true. Text that is no number counts as old too.
  return end == text.c_str() || !(1.2 - version < 0.0005);
}

// Parameter `index` (0 width, 1 height) of "ParamCustomPageSize" in tenths of a millimetre: the
// minimum rounded up, the maximum down; false for a block shorter than two parameters.
bool CustomPageParameter(IDataMgr_UI* dataMgr, int index, int& minimum, int& maximum) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (dataMgr->GetOptionAttribute("PageSize", "CustomPageSize", "ParamCustomPageSize", &type, &data, &size) != S_OK ||
      !data || size < 24)
    return false;
  // Each parameter is a block of three 32-bit integers, 12 bytes, and the last two are its minimum
  // and maximum. Copying them out avoids relying on the alignment of the byte buffer.
  std::int32_t block[3] = {};
  std::memcpy(block, data + index * 12, sizeof(block));
  // No sheet is narrower than a tenth of a millimetre, whatever minimum the block gives.
  minimum = block[1] <= 0 ? 1 : static_cast<int>((static_cast<std::int64_t>(block[1]) + 99) / 100);
  maximum = static_cast<int>(block[2] / 100);
  // Rounding can turn a very narrow range inside out, and such a range is rejected as well.
  return maximum > 0 && minimum <= maximum;
}

}  // namespace

// ---- the list

CListView_FormList::CListView_FormList(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                       std::string layoutName)
    : CListView(context, dataMgr, parent, std::move(layoutName)), forms_(FormsOf(dataMgr)) {}

CListView_FormList::~CListView_FormList() {
  if (images_) ImageList_Destroy(images_);
}

// The list hangs on no single setting of its own here: it is available as soon as its window
// exists.
bool CListView_FormList::Initialize(CToolTip*) { return GetCtrlWindow() != nullptr; }

LRESULT CListView_FormList::OnPageActivate(CMsgInfo* message) {
  HWND view = GetCtrlWindow();
  if (!view) return 0;
  SetReportStyle();
  RECT client{};
  GetClientRect(view, &client);
  const int width = client.right - client.left;
  // The columns share the client width as 1 : 5 : 4, so 300 pixels become 30, 150 and 120. The
  // first has no heading because it holds the share icon.
  const std::pair<UINT, int> columns[] = {{0, width / 10}, {kNameHeading, width * 5 / 10}, {kSizeHeading, width * 4 / 10}};
  int index = 0;
  for (const auto& [heading, cx] : columns) {
    // The title is a local string because the column structure takes a writable pointer, which
    // must stay valid until the message returns.
    std::u16string title = heading ? ResourceText(GetDataMgr(), heading) : std::u16string();
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.cx = cx;
    column.pszText = title.data();
    SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&column));
  }
  return UpdateFromDspInfo(message);
}

LRESULT CListView_FormList::UpdateFromDspInfo(CMsgInfo*) {
  std::vector<FormRecord> forms;
  if (forms_) forms_->EnumForms(forms, kEnumLocalForms | kEnumCommonForms, false);
  // Filling and selecting make the list send change notifications at once. The flag keeps
  // OnItemChanged from treating them as the user's choice and overwriting the settings.
  filling_ = true;
  // Rows are rebuilt only when the stores' content differs from what is shown; otherwise just the
  // selection is brought up to date.
  if (forms != rows_) Rebuild(forms);
  SelectKey();
  FinishRefill();
  filling_ = false;
  return 1;
}

void CListView_FormList::Rebuild(const std::vector<FormRecord>& forms) {
  HWND view = GetCtrlWindow();
  // The rows are remembered even without a window.
  rows_ = forms;
  if (!view) return;
  SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
  if (images_) {
    // The view lets go of the old image list before it is destroyed, so that it does not hold a
    // dead handle.
    SendMessageW(view, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
    ImageList_Destroy(images_);
  }
  images_ = ImageList_Create(kShareIconSize, kShareIconSize, ILC_COLOR32 | ILC_MASK, 1, 0);
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string library;
  if (images_ && dataMgr && SUCCEEDED(dataMgr->GetResourceDllName(u"Layout", library))) {
    if (HMODULE module = dataMgr->LoadResourceDll(library, kSharedFormIcon, MAKEINTRESOURCEW(kGroupIconType))) {
      auto icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kSharedFormIcon), IMAGE_ICON, kShareIconSize,
                                                kShareIconSize, LR_DEFAULTCOLOR));
      if (icon) {
        // Appended to an empty list, the icon gets index 0, which the rows of shared forms refer
        // to. The image list keeps its own copy, so the icon is destroyed right after.
        ImageList_ReplaceIcon(images_, -1, icon);
        DestroyIcon(icon);
      }
    }
  }
  if (images_) SendMessageW(view, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = static_cast<int>(i);
    // Index 1 lies beyond the single image, so local forms show no icon.
    item.iImage = rows_[i].FormType == kFormTypeCommon ? 0 : 1;
    std::u16string empty;
    item.pszText = empty.data();
    // OnItemChanged uses a row's number as its index into rows_, so the view must keep the rows in
    // this order; sorting in the view would select the wrong form.
    const auto row = static_cast<int>(SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) continue;
    // Column 0 was inserted with empty text; the loop fills name and size into columns 1 and 2,
    // hence the index shifted by one.
    std::u16string texts[] = {rows_[i].FormName, FormSizeColumn(rows_[i].DisplayText)};
    for (int column = 1; column <= 2; ++column) {
      LVITEMW cell{};
      cell.iSubItem = column;
      cell.pszText = texts[column - 1].data();
      SendMessageW(view, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    }
  }
}

void CListView_FormList::SelectKey() {
  HWND view = GetCtrlWindow();
  std::string key;
  // With "None" or an unreadable key this method changes nothing in the view.
  if (!view || !Read(GetDataMgr(), "CustomFormListView", key) || key == "None") return;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].OptionName != key) continue;
    LVITEMW item{};
    // Only the selected and focused bits are touched; the mask leaves the item's other states
    // alone.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(view, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
    return;
  }
}

LRESULT CListView_FormList::OnItemChanged(CMsgInfo* message) {
  const auto* change = message ? reinterpret_cast<const NMLISTVIEW*>(message->LParam()) : nullptr;
  IDataMgr_UI* dataMgr = GetDataMgr();
  HWND view = GetCtrlWindow();
  // The exclusive-or lets through only notifications in which the selected bit really flipped; a
  // mere move of the focus is ignored.
  if (filling_ || !change || !dataMgr || !view || !(change->uChanged & LVIF_STATE) ||
      ((change->uNewState ^ change->uOldState) & LVIS_SELECTED) == 0)
    return 0;
  // The view is asked what is selected now, because the notification may be about the row that has
  // just lost the selection.
  const auto selected = static_cast<int>(SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (selected >= 0 && static_cast<std::size_t>(selected) < rows_.size()) {
    // The old key is let go first, so the new form's name and sizes are written while no form is
    // selected. ShowCustomForm sets the new key after them.
    dataMgr->SetValue("CustomFormListView", "None");
    ShowCustomForm(dataMgr, rows_[static_cast<std::size_t>(selected)]);
  } else {
    // A deselection the dialog made itself (a new form) has already let go of the key: clearing
    // then would turn sharing back on over the answer the new-form box just got (message 99).
    if (Is(dataMgr, "CustomFormListView", "None")) return 0;
    ClearCustomForm(dataMgr);
  }
  message->PostUpdate();
  return 1;
}

// ---- the name

LRESULT CEditBox_CustomFormName::OnCommand(CMsgInfo* message) {
  // A change counts as typing only while the field has the focus, so text set by a refresh from
  // elsewhere does not enable Save.
  if (message && HIWORD(message->WParam()) == EN_CHANGE && GetCtrlWindow() && GetFocus() == GetCtrlWindow())
    EnableSave(GetDataMgr(), message);
  return CEditBoxMBCS::OnCommand(message);
}

LRESULT CEditBox_CustomFormName::OnEditUpdate(CMsgInfo* message) {
  const LRESULT result = CEditBoxMBCS::OnEditUpdate(message);
  std::u16string text, stored;
  GetEditText(text);
  IDataMgr_UI* dataMgr = GetDataMgr();
  // An invalid name stays in the field only and the setting keeps the last valid one. An unchanged
  // name is not written again.
  if (dataMgr && IsValidText(text) && (dataMgr->GetCurrentOptionW("CustomFormName", stored) != S_OK || stored != text))
    dataMgr->SetCurrentOptionW("CustomFormName", text);
  return result;
}

// On top of the base class's test, a name must not be empty or start with a blank or a backslash;
// both characters are accepted further on.
bool CEditBox_CustomFormName::IsValidText(const std::u16string& text) {
  return CEditBoxMBCS::IsValidText(text) && !text.empty() && text[0] != u' ' && text[0] != u'\\';
}

void CEditBox_CustomFormName::ShowInputError() {
  CCstMessage_96 message(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow());
  message.ShowWithArgs("CustomFormName");
}

// ---- the sizes

namespace {
// Set while a size field shows its range message: the focus change the message box makes must not
// run the check again.
bool g_sizeMessageShowing = false;
}  // namespace

CSpinEditBox_Decimal_CustomForm::CSpinEditBox_Decimal_CustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr,
                                                                 HWND parent, std::string layoutName, int decimalPlaces,
                                                                 int scaleFactor)
    : CSpinEditBox_Decimal(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor, true),
      forms_(FormsOf(dataMgr)) {}

// The display info was created with a raw pointer to hook_. Members are destroyed before the base
// class, so the info is dropped here while the hook still exists.
CSpinEditBox_Decimal_CustomForm::~CSpinEditBox_Decimal_CustomForm() { SetDspInfo(nullptr); }

// Runs once: later calls find the display info and return. The base class initialises first, then
// an info is installed whose rules go through this field's own hook, which wraps the data
// manager's handler.
bool CSpinEditBox_Decimal_CustomForm::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool available = CSpinEditBox_Decimal::Initialize(toolTip);
  IDataMgr_UI* dataMgr = GetDataMgr();
  hook_ = std::make_unique<CCstHandler_Decimal_CustomForm>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr,
                                                           forms_);
  // The hook must be created before this call and outlive the info, which is why the control owns
  // it.
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), hook_.get())));
  if (available) ReadFixedRange();
  return available;
}

void CSpinEditBox_Decimal_CustomForm::ReadFixedRange() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || !UsesCustomPageParameters(dataMgr)) return;
  int minimum = 0, maximum = 0;
  // The length field uses parameter 1 and the width field parameter 0. If the block is unusable,
  // the fixed range stays unset and the base class's bounds apply.
  if (!CustomPageParameter(dataMgr, GetFeatureName() == "CustomFormLength" ? 1 : 0, minimum, maximum)) return;
  fixedMinimum_ = minimum;
  fixedMaximum_ = maximum;
}

int CSpinEditBox_Decimal_CustomForm::GetMinValue() const {
  // While ParseUnbounded runs, the limits are opened to about two million either way, so that the
  // base class's check fails only on text that is no number.
  if (unbounded_) return INT32_MIN / 1000;
  // A missing or non-positive "*MinValue:" must not let a zero or negative size into the stores,
  // which keep sizes unsigned.
  return std::max(1, HasFixedRange() ? fixedMinimum_ : CSpinEditBox_Decimal::GetMinValue());
}

int CSpinEditBox_Decimal_CustomForm::GetMaxValue() const {
  if (unbounded_) return INT32_MAX / 1000;
  return HasFixedRange() ? fixedMaximum_ : CSpinEditBox_Decimal::GetMaxValue();
}

// Tells a number outside the range from text that is no number at all. The flag is on just for the
// one check and must be off before returning, since GetMinValue and GetMaxValue depend on it.
bool CSpinEditBox_Decimal_CustomForm::ParseUnbounded(std::u16string text, int& shown) {
  unbounded_ = true;
  const bool invalid = IsInvalidNumber(text);
  unbounded_ = false;
  if (invalid) return false;
  // The parsed number itself: the accepted-value path would clamp it into the range.
  shown = GetEditValue();
  return true;
}

bool CSpinEditBox_Decimal_CustomForm::Validate() {
  CDspInfo* info = GetDspInfo();
  std::u16string text;
  GetEditText(text);
  int shown = 0;
  // The order matters: a number in range goes straight to the base class, and the wide parse is
  // tried only when oversized paper is allowed.
  if (info && IsInvalidNumber(text) && Is(GetDataMgr(), "DisplayOversizedPaper", "On") && ParseUnbounded(text, shown)) {
    int maximum = 0, minimum = 0;
    // The maximum is the first argument here.
    GetRange(maximum, minimum);
    // Only larger paper passes: a size below the range, zero or negative, is no sheet at all.
    if (shown > maximum) {
      // The number goes into the display info directly, in model units, past the range check. With
      // a maximum of 3200, a shown 3500 is stored, while a number below the minimum falls through
      // to the base class.
      info->SetNumber(ToModel(shown));
      info->StoreValue();
      return true;
    }
  }
  return CSpinEditBox_Decimal::Validate();
}

LRESULT CSpinEditBox_Decimal_CustomForm::UpdateFromDspInfo(CMsgInfo* message) {
  std::u16string text;
  GetEditText(text);
  // Typing goes on undisturbed: a refresh while the field has the focus and a text other than the
  // one the last refresh showed only notes the text.
  if (GetCtrlWindow() && GetFocus() == GetCtrlWindow() && text != shownText_) {
    lastText_ = text;
    return 0;
  }
  const LRESULT result = CSpinEditBox_Decimal::UpdateFromDspInfo(message);
  // The text is read back after the refresh, because the base class formats the number. Both
  // copies then match the field, so OnCommand does not take the refresh for typing.
  GetEditText(shownText_);
  lastText_ = shownText_;
  return result;
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnCommand(CMsgInfo* message) {
  if (message && HIWORD(message->WParam()) == EN_CHANGE && GetCtrlWindow() && GetFocus() == GetCtrlWindow()) {
    std::u16string text;
    GetEditText(text);
    // Notifications that bring no different text are ignored, so Save is enabled only by a real
    // change since the last noted text.
    if (text != lastText_) {
      lastText_ = text;
      EnableSave(GetDataMgr(), message);
    }
  }
  return CSpinEditBox_Decimal::OnCommand(message);
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnEditKillFocus(CMsgInfo* message) {
  // Showing the message box takes the focus away and leads back here; the outer call is still
  // dealing with the field.
  if (g_sizeMessageShowing) return 1;
  std::u16string typed;
  GetEditText(typed);
  std::u16string checked = typed;
  // The check works on a copy so that the message further down can quote exactly what was typed.
  if (!IsInvalidNumber(checked) || !ShouldCheckOnKillFocus(message))
    return CSpinEditBox_Decimal::OnEditKillFocus(message);
  RestoreModelNumber();
  IDataMgr_UI* dataMgr = GetDataMgr();
  int shown = 0;
  g_sizeMessageShowing = true;
  // From here the input is known to be invalid. A number outside the range is replaced by the
  // nearest bound, a number inside it gets the general input error, and text that is no number is
  // handled below.
  if (ParseUnbounded(typed, shown)) {
    // Number and range both in the unit shown.
    int maximum = 0, minimum = 0;
    GetRange(maximum, minimum);
    const bool inRange = shown >= minimum && shown <= maximum;
    if (!inRange) {
      // With a range of 900 to 3200, a typed 500 is replaced by 900 and 3500 by 3200.
      const int bound = shown < minimum ? minimum : maximum;
      std::u16string boundText;
      FormatNumber(bound, boundText);
      CCstMessage_86 range(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow());
      range.ShowWithArgs(GetFeatureName(), typed, boundText);
      SetEditText(boundText);
      FocusBack();
      // The field now holds a corrected size that has not been saved, so Save is made available.
      if (dataMgr) dataMgr->SetValue("SaveCustomForm", "Enable");
    } else {
      ShowInputError();
      FocusBack();
    }
    // Cleared before the base class runs, so that a later loss of focus is checked again.
    g_sizeMessageShowing = false;
    return CSpinEditBox_Decimal::OnEditKillFocus(message);
  }
  // The undo buffer is emptied so that undo cannot bring the rejected text back.
  if (HWND window = GetCtrlWindow()) SendMessageW(window, EM_EMPTYUNDOBUFFER, 0, 0);
  ShowInputError();
  FocusBack();
  g_sizeMessageShowing = false;
  // The base class is left out here: there is no number it could take over.
  return 1;
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnSubclassMessage(CMsgInfo* message) {
  // The hot-key handler sees each message first, and what it handles does not reach the edit
  // field.
  CHotKeyEvent_DeleteAction hotKey(message, GetDataMgr(), this, GetCtrlWindow(), GetDlgWindow());
  if (hotKey.Handle()) return 0;
  return CSpinEditBox_Decimal::OnSubclassMessage(message);
}

// ---- the check boxes

CCheckBox_AddCustomForm::CCheckBox_AddCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                 std::string layoutName)
    : CCheckBox(context, dataMgr, parent, std::move(layoutName), 0), forms_(FormsOf(dataMgr)) {}

// Drops the display info while hook_, to which it holds a raw pointer, still exists.
CCheckBox_AddCustomForm::~CCheckBox_AddCustomForm() { SetDspInfo(nullptr); }

// Installs the hook that weighs the store limits; OnCommand passes the same hook along when the
// box is clicked.
bool CCheckBox_AddCustomForm::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool available = CCheckBox::Initialize(toolTip);
  IDataMgr_UI* dataMgr = GetDataMgr();
  hook_ = std::make_unique<CCstHandler_AddCustomForm>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr, forms_);
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), hook_.get())));
  return available;
}

LRESULT CCheckBox_AddCustomForm::OnCommand(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  HWND button = GetButtonWindow();
  if (!dataMgr || !button) return 0;
  const bool checked = SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
  CCstMessageCreator_AddCustomForm creator(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow());
  // The change runs through the hook, which may refuse it or turn sharing off, and the creator
  // supplies the messages for that.
  dataMgr->ChangeOption(GetFeatureName(), checked ? "On" : "Off", hook_.get(), &creator);
  // The setting decides, not the check mark: after a refusal it is still "Off" and the selected
  // form is left alone.
  if (Is(dataMgr, GetFeatureName(), "On")) {
    std::u16string name;
    if (!dataMgr->GetResourceString(kDefaultFormNameId, name)) name.clear();
    dataMgr->SetCurrentOptionW("CustomFormName", name);
    // The key must be "None" before the list is deselected below. OnItemChanged then sees the
    // deselection as the dialog's own and does not call ClearCustomForm, which would turn sharing
    // on again.
    dataMgr->SetValue("CustomFormListView", "None");
    if (HWND list = DialogItem(dataMgr, GetDlgWindow(), "LST_D052_CustomFormListView")) {
      LVITEMW item{};
      item.stateMask = LVIS_SELECTED;
      item.state = 0;
      // Item -1 addresses all rows at once; a zero state under the selected mask deselects them.
      SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    }
  }
  // Posted after a refusal too, so that the box goes back to what the setting says.
  if (message) message->PostUpdate();
  return 1;
}

CCheckBox_ShareCustomForm::CCheckBox_ShareCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                     std::string layoutName)
    : CCheckBox(context, dataMgr, parent, std::move(layoutName), 0), forms_(FormsOf(dataMgr)) {}

// As in the other hooked controls, the info has to go before the hook it points to.
CCheckBox_ShareCustomForm::~CCheckBox_ShareCustomForm() { SetDspInfo(nullptr); }

// Only the state hook is added; a click on this box is left to the base class.
bool CCheckBox_ShareCustomForm::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool available = CCheckBox::Initialize(toolTip);
  IDataMgr_UI* dataMgr = GetDataMgr();
  hook_ = std::make_unique<CCstHandler_ShareCustomForm>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr, forms_);
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), hook_.get())));
  return available;
}

// ---- Save

CButton_SaveCustomForm::CButton_SaveCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                               std::string layoutName, std::string targetLayout)
    : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0), forms_(FormsOf(dataMgr)) {}

int CButton_SaveCustomForm::GetDisplayState() {
  const int state = CButton::GetDisplayState();
  // States below 6 are raised to 6 while there is nothing to save; a stricter state from the base
  // class, such as 7, is kept.
  return state < 6 && Is(GetDataMgr(), "SaveCustomForm", "Disable") ? 6 : state;
}

void CButton_SaveCustomForm::FocusItem(const char* layoutName) {
  if (HWND item = DialogItem(GetDataMgr(), GetDlgWindow(), layoutName)) SetFocus(item);
}

// Checks a new size against the margins set for the paper of the same name, or against the general
// margins if no entry matches. On failure it shows the message, puts the focus on the offending
// field and returns false.
bool CButton_SaveCustomForm::MarginsLeaveRoom(const FormRecord& form) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  // PostScript, the device sheet and a missing context pass without a check.
  if (Is(dataMgr, "PDLKind", "PS") || !GetContext() || GetContext()->SheetKind() != 1) return true;
  CMargins margins(dataMgr);
  int entry = kGeneralMarginsEntry;
  for (int candidate = kFirstMarginsEntry; candidate <= kLastNumberedMarginsEntry; ++candidate) {
    const std::string paper = margins.GetEntryPaperSize(candidate);
    std::u16string display;
    if (paper.empty() || paper == "NotDefined" || !dataMgr->GetOptionDisplayName("PaperSize", paper, display))
      continue;
    // The paper's name without its size: cut before the blank in front of the last "(".
    if (const std::size_t open = display.rfind(u'('); open != std::u16string::npos && open > 0 &&
                                                      display[open - 1] == u' ')
      display.erase(open - 1);
    if (display == form.FormName) {
      entry = candidate;
      break;
    }
  }
  MarginsEdges edges;
  margins.GetEntryMargins(entry, edges);
  const char* field = nullptr;
  // Margins are compared in tenths of a millimetre, so the form's micrometres are divided by 100.
  // Margins that use up the whole width count as no room: 50 + 50 fails on a width of 100. The sum
  // is 64 bits wide so that large margins cannot overflow.
  if (static_cast<long long>(edges.left) + edges.right >= form.Width / 100)
    field = "SPN_D052_CustomFormWidth";
  else if (static_cast<long long>(edges.top) + edges.bottom >= form.Length / 100)
    field = "SPN_D052_CustomFormLength";
  if (!field) return true;
  CCstMessage_51 message(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow());
  message.Show();
  FocusItem(field);
  return false;
}

// Asked only for a form that does not exist yet, since overwriting one adds nothing to the count.
// Only the store the form goes to is weighed.
bool CButton_SaveCustomForm::StoreHasRoom(const FormRecord& form) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  const CustomFormLimits limits = ReadCustomFormLimits(dataMgr, forms_);
  // A form past the maximum (none at all when the maximum is missing) would be written where no list
  // ever shows it.
  if (form.FormType == kFormTypeCommon ? !limits.SharedFull() : !limits.LocalFull()) return true;
  CCstMessage_100 full(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow());
  full.ShowSolutions(GetFeatureName(), "", {});
  return false;
}

LRESULT CButton_SaveCustomForm::OnCommand(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  HWND dialog = GetDlgWindow();
  if (!dataMgr || !forms_) return 0;
  // After a swap nothing is stored; the update below shows the exchanged sizes and the user has to
  // press Save again.
  if (!SwapShorterLength(dataMgr, dialog)) {
    FormRecord form = BuildCustomForm(dataMgr);
    // The name is looked up only in the store the form is meant for, so a form of the same name in
    // the other store does not count as existing.
    const int kind = form.FormType == kFormTypeCommon ? kFormKindCommon : kFormKindLocal;
    const std::u16string library = StringResourceLibrary(dataMgr);
    DWORD flags = 0;
    bool stored = false;
    if (forms_->Exists(form.FormName, kind, &flags)) {
      // The stored flags replace the user flag BuildCustomForm set, so the permission test judges
      // the form that is really there.
      form.Flags = flags;
      if (forms_->IsChangeable(form, forms_->TestDatabaseAccess())) {
        CCstMessage_97 question(dataMgr, library, dialog);
        // The margins are checked only after the user has agreed to overwrite, and a failed check
        // leaves the stored form as it was.
        if (question.ShowWithArgs(4075, 4076, form.FormName) == IDYES && MarginsLeaveRoom(form))
          stored = forms_->SetForm(form);
      } else {
        CCstMessage_98 refused(dataMgr, library, dialog);
        refused.ShowWithArgs(form.FormName);
        FocusItem("EDT_D052_CustomFormName");
      }
    } else if (StoreHasRoom(form)) {
      stored = forms_->AddForm(form);
    }
    // The form is read back because the one built from the settings has no key, and the list
    // selection needs OptionName.
    if (stored && forms_->FindByFormName(form.FormName, kind, form)) {
      // The paper list takes the new form in before the key is shown anywhere.
      std::vector<std::string> papers;
      dataMgr->EnumOptions("PaperSize", papers, 0);
      // The new form exists now, so the dialog leaves the adding state before the form becomes the
      // selected one.
      if (Is(dataMgr, "AddCustomForm", "On")) dataMgr->SetValue("AddCustomForm", "Off");
      dataMgr->SetValue("CustomFormListView", form.OptionName);
      dataMgr->SetValue("SaveCustomForm", "Disable");
    }
  }
  // Reached on success, refusal and swap alike, so the controls show the settings as they ended
  // up.
  if (message) message->PostUpdate();
  return 1;
}

// ---- Delete

CButton_DeleteCustomForm::CButton_DeleteCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                   std::string layoutName, std::string targetLayout)
    : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0), forms_(FormsOf(dataMgr)) {}

// Releases the display info before hook_ is destroyed, since it points to the hook.
CButton_DeleteCustomForm::~CButton_DeleteCustomForm() { SetDspInfo(nullptr); }

bool CButton_DeleteCustomForm::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool available = CButton::Initialize(toolTip);
  IDataMgr_UI* dataMgr = GetDataMgr();
  // This hook dims the button for forms that may not be deleted, and OnCommand hands it on when
  // the rules are run.
  hook_ = std::make_unique<CCstHandler_DeleteCustomForm>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr, forms_);
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), hook_.get())));
  return available;
}

LRESULT CButton_DeleteCustomForm::OnCommand(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  FormRecord form;
  // A successful lookup also guarantees that forms_ is not null for the calls below.
  if (!dataMgr || !FindSelectedForm(dataMgr, forms_, form)) return 1;
  HWND dialog = GetDlgWindow();
  CCstMessage_97 question(dataMgr, StringResourceLibrary(dataMgr), dialog);
  if (question.ShowWithArgs(4083, 4084, form.FormName) == IDYES) {
    // The description's rules see the deletion as a change of the button's own setting.
    CCstMessageCreator creator(dataMgr, StringResourceLibrary(dataMgr), dialog);
    // The rules run before the form is removed, so they can still find it in the stores.
    dataMgr->ChangeOption(GetFeatureName(), "", hook_.get(), &creator);
    forms_->DeleteForm(form);
    // The settings still describe the deleted form and hold its key; this puts them back to no
    // selection.
    ClearCustomForm(dataMgr);
    std::vector<FormRecord> left;
    forms_->EnumForms(left, kEnumLocalForms | kEnumCommonForms, false);
    // With no form left there is nothing more to delete, so the focus moves on to the next tab
    // stop.
    if (left.empty() && dialog)
      if (HWND next = GetNextDlgTabItem(dialog, GetButtonWindow(), FALSE)) SetFocus(next);
  }
  if (message) message->PostUpdate();
  return 1;
}

// ---- OK and Cancel

std::u16string CButton_CustomFormClose::GetDisplayText() {
  // The caption is taken from the window on the first call and kept; later calls return that text
  // even if the button shows another by then. At most 63 characters fit beside the terminator.
  if (!captionRead_) {
    WCHAR buffer[64] = {};
    if (HWND button = GetButtonWindow()) GetWindowTextW(button, buffer, 64);
    caption_ = buffer;
    captionRead_ = true;
  }
  return caption_;
}

int CButton_CustomFormOK::GetDisplayState() {
  // A missing context is treated like the document sheet here, so the button then keeps its normal
  // state.
  if (GetContext() && GetContext()->SheetKind() != 1) return 7;
  return CButton_CustomFormClose::GetDisplayState();
}

std::u16string CButton_CustomFormCancel::GetDisplayText() {
  if (GetContext() && GetContext()->SheetKind() != 1) {
    std::u16string close = ResourceText(GetDataMgr(), kCloseText);
    // If the text resource is missing, the button falls back to the caption it was laid out with.
    if (!close.empty()) return close;
  }
  return CButton_CustomFormClose::GetDisplayText();
}

// ---- the texts

LRESULT CStaticText_FormSizeInfo::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  std::u16string text;
  IDataMgr_UI* dataMgr = GetDataMgr();
  // An unreadable setting empties the text, so the size of an earlier form does not linger.
  if (!dataMgr || dataMgr->GetCurrentOptionW("CustomFormSizeInfo", text) != S_OK) text.clear();
  if (HWND item = GetTextWindow()) SetWindowTextW(item, text.c_str());
  ShowByCurrentState();
  return 1;
}

namespace {

// "*MinValue:"/"*MaxValue:" of a size setting in tenths of a millimetre.
bool SettingRange(IDataMgr_UI* dataMgr, const char* feature, int& minimum, int& maximum) {
  double low = 0, high = 0;
  // Both bounds must be present and in order. The upper limit is tested because the casts below
  // would be undefined for a larger number; fractions are cut off.
  if (!FeatureNumber(dataMgr, feature, "*MinValue:", low) || !FeatureNumber(dataMgr, feature, "*MaxValue:", high) ||
      low < 0 || high <= 0 || low > high || high > INT32_MAX)
    return false;
  minimum = static_cast<int>(low);
  maximum = static_cast<int>(high);
  return true;
}

// Any other word, and an empty one, counts as metric.
int UnitOf(const std::string& units) { return units == "Inches" ? 1 : units == "Point" ? 2 : 0; }

std::u16string Digits(long long value, int width) {
  std::string text = std::to_string(value);
  // Leading zeros matter for the part after the separator: 5 at width 2 becomes "05".
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return std::u16string(text.begin(), text.end());
}

// A bound of the range text in the unit, through the number template and the user's separator.
std::u16string RangeNumber(IDataMgr_UI* dataMgr, int tenths, int unit) {
  // Points are shown as whole numbers, without the template or a separator.
  if (unit == 2) return Digits(TenthMmToPoints(tenths), 1);
  // The number is split by whole and rest: 2105 tenths give "210" and "5", and 805 hundredths of
  // an inch give "8" and "05".
  const long long shown = unit == 1 ? TenthMmToHundredthInch(tenths) : tenths;
  const int divisor = unit == 1 ? 100 : 10;
  std::u16string pattern = ResourceText(dataMgr, kNumberTemplate);
  if (pattern.empty()) pattern = u"%1.%2";
  std::u16string separator;
  if (!dataMgr || dataMgr->GetCurrentOptionW("DecimalComma", separator) != S_OK || separator.empty()) separator = u".";
  // Replaces the first dot of the template, before the digits go in, so that only the separator
  // itself can be hit.
  if (const std::size_t dot = pattern.find(u'.'); dot != std::u16string::npos) pattern.replace(dot, 1, separator);
  return InsertNumberedTexts(pattern, {Digits(shown / divisor, 1), Digits(shown % divisor, unit == 1 ? 2 : 1)}, 64);
}

}  // namespace

LRESULT CStaticText_FormInfo::OnPageActivate(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  // Cleared first: unless both ranges are read, no text is built from old bounds and the control
  // keeps the text it has.
  rangeRead_ = false;
  if (dataMgr) {
    if (UsesCustomPageParameters(dataMgr))
      rangeRead_ = CustomPageParameter(dataMgr, 0, minWidth_, maxWidth_) &&
                   CustomPageParameter(dataMgr, 1, minLength_, maxLength_);
    else
      rangeRead_ = SettingRange(dataMgr, "CustomFormWidth", minWidth_, maxWidth_) &&
                   SettingRange(dataMgr, "CustomFormLength", minLength_, maxLength_);
    std::vector<std::string> defaults;
    // The first text uses the default unit, with all but inches taken as metric. The call at the
    // end then switches to the unit currently set, if it differs.
    unit_ = dataMgr->GetFeatureKeyword("Units", "*DefaultOption:", defaults) == S_OK && !defaults.empty() &&
                    defaults[0] == "Inches"
                ? 1
                : 0;
    if (rangeRead_) SetCachedText(RangeText(unit_));
    if (HWND item = GetTextWindow(); item && rangeRead_) SetWindowTextW(item, GetCachedText().c_str());
  }
  return UpdateFromDspInfo(message);
}

LRESULT CStaticText_FormInfo::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  std::string units;
  Read(GetDataMgr(), "Units", units);
  const int unit = UnitOf(units);
  // The text is rebuilt only when the unit changed, as the bounds stay the same while the page is
  // active.
  if (rangeRead_ && unit != unit_) {
    unit_ = unit;
    SetCachedText(RangeText(unit));
    if (HWND item = GetTextWindow()) SetWindowTextW(item, GetCachedText().c_str());
  }
  ShowByCurrentState();
  return 1;
}

std::u16string CStaticText_FormInfo::RangeText(int unit) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  const std::u16string pattern = ResourceText(dataMgr, kRangeTemplate);
  const std::u16string word = ResourceText(dataMgr, kUnitWords[unit >= 0 && unit <= 2 ? unit : 0]);
  // The order of the inserts is fixed by the template: width bounds, unit, length bounds, unit.
  return InsertNumberedTexts(pattern,
                             {RangeNumber(dataMgr, minWidth_, unit), RangeNumber(dataMgr, maxWidth_, unit), word,
                              RangeNumber(dataMgr, minLength_, unit), RangeNumber(dataMgr, maxLength_, unit), word},
                             kRangeTextLength);
}

// ---- the preview

namespace {

// One direction of the search: which edge moves, and whether it moves inwards or outwards.
struct EdgeSearch {
  bool moveRight;  // else the bottom edge moves
  int step;        // -1 or +1
};

// One search for the client size whose proportion comes nearest c : d (length : width in whole
// millimetres); false when it reaches the sheet's own size in pixels or leaves the plane.
bool SearchEdge(int right, int bottom, int c, int d, const EdgeSearch& search, SIZE& found) {
  long long previous = 0;
  bool hasPrevious = false;
  // An accepted search must have come closer than this. A search that starts in the wrong
  // direction sees its error grow at the first step, while the previous error is still large, and
  // is turned down.
  const int limit = search.moveRight ? d : c;
  for (;;) {
    if (right == d || bottom == c || right <= 0 || bottom <= 0) return false;
    // The error is zero when right : bottom equals d : c. The products are 64 bits wide because
    // they can exceed an int.
    const long long error = std::llabs(static_cast<long long>(c) * right - static_cast<long long>(d) * bottom);
    if (hasPrevious && error > previous) {
      if (previous >= limit) return false;
      // The size taken is the one where the error first grows, one step past the smallest error.
      // For a 210 x 297 mm sheet in a 200 x 200 client, moving the right edge inwards gives errors
      // of 174 at 142, 123 at 141 and 420 at 140, so 140 x 200 is returned.
      found = SIZE{right, bottom};
      return true;
    }
    previous = error;
    hasPrevious = true;
    (search.moveRight ? right : bottom) += search.step;
    // A search that ran far beyond the control has no useful answer.
    if (std::abs(right) > 100000 || std::abs(bottom) > 100000) return false;
  }
}

}  // namespace

bool FitPreviewToSheet(int clientWidth, int clientHeight, double maxWidth, double maxLength, SIZE& size) {
  // Written as negated comparisons so that NaN fails too. The lower limit makes both sides at
  // least one whole millimetre, and the upper one keeps the casts within int.
  if (!(maxWidth >= 10) || !(maxLength >= 10) || maxWidth > 1e9 || maxLength > 1e9) return false;
  const int c = static_cast<int>(maxLength / 10);
  const int d = static_cast<int>(maxWidth / 10);
  // Tried in this order, and the first result that fits inside the present client area wins. If
  // none does, size is left untouched and the control keeps its size.
  const EdgeSearch searches[] = {{true, -1}, {true, +1}, {false, -1}, {false, +1}};
  for (const EdgeSearch& search : searches) {
    SIZE found{};
    if (SearchEdge(clientWidth, clientHeight, c, d, search, found) && found.cx <= clientWidth &&
        found.cy <= clientHeight) {
      size = found;
      return true;
    }
  }
  return false;
}

bool PreviewOutline(int clientWidth, int clientHeight, double maxWidth, double maxLength, int width, int length,
                    RECT& outline) {
  // The maxima must be positive, or the growing loop below would not end: zero times 1.1 stays
  // zero.
  if (!(maxWidth > 0) || !(maxLength > 0) || width <= 0 || length <= 0) return false;
  double bw = maxWidth, bl = maxLength;
  // The frame grows in steps of a tenth until the sheet lies strictly inside it. For a maximum of
  // 3000 x 4000, a sheet of 3000 x 3500 touches the width, so the frame becomes 3300 x 4400.
  while (width >= bw || length >= bl) {
    bw *= 1.1;
    bl *= 1.1;
  }
  // One scale for both sides keeps the sheet's proportions: the frame's longer side maps to the
  // client's longer side. In the example above, with 200 pixels, the outline is 136 x 159.
  const double s = std::max(bw, bl);
  const double d = std::max(clientWidth, clientHeight);
  outline = RECT{0, 0, static_cast<LONG>(d * width / s), static_cast<LONG>(d * length / s)};
  return true;
}

LRESULT CBitmapCtrl_CustomFormPreview::OnPageActivate(CMsgInfo* message) {
  HWND dialog = GetDlgWindow();
  HWND window = GetCtrlWindow();
  if (dialog) {
    HDC dc = GetDC(dialog);
    // Asks the dialog for the brush it paints its own background with, so the preview blends in.
    // The brush is merely borrowed and is not deleted here.
    dialogBrush_ = reinterpret_cast<HBRUSH>(
        SendMessageW(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dialog)));
    if (dc) ReleaseDC(dialog, dc);
  }
  IDataMgr_UI* dataMgr = GetDataMgr();
  // A missing maximum is stored as zero, which FitPreviewToSheet and PreviewOutline both reject:
  // the control keeps its size and no sheet is drawn.
  if (!FeatureNumber(dataMgr, "CustomFormWidth", "*MaxValue:", maxWidth_)) maxWidth_ = 0;
  if (!FeatureNumber(dataMgr, "CustomFormLength", "*MaxValue:", maxLength_)) maxLength_ = 0;
  RECT client{};
  SIZE size{};
  if (window && GetClientRect(window, &client) &&
      FitPreviewToSheet(client.right, client.bottom, maxWidth_, maxLength_, size))
    SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return CBitmapCtrl::OnPageActivate(message);
}

LRESULT CBitmapCtrl_CustomFormPreview::UpdateFromDspInfo(CMsgInfo* message) {
  CBitmapCtrl::UpdateFromDspInfo(message);
  // The outline depends on the size settings, which may have changed, so the whole control is
  // marked for repainting.
  if (HWND window = GetCtrlWindow()) InvalidateRect(window, nullptr, TRUE);
  return 1;
}

bool CBitmapCtrl_CustomFormPreview::Paint() {
  HWND window = GetCtrlWindow();
  PAINTSTRUCT ps{};
  HDC dc = window ? BeginPaint(window, &ps) : nullptr;
  if (!dc) return false;
  RECT client{};
  GetClientRect(window, &client);
  // White stands in when the dialog gave no brush.
  FillRect(dc, &client, dialogBrush_ ? dialogBrush_ : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  IDataMgr_UI* dataMgr = GetDataMgr();
  LONG width = 0, length = 0;
  RECT outline{};
  // If a size cannot be read or is not positive, just the background is painted.
  if (dataMgr && dataMgr->GetCurrentOptionValue("CustomFormWidth", &width) == S_OK &&
      dataMgr->GetCurrentOptionValue("CustomFormLength", &length) == S_OK &&
      PreviewOutline(client.right, client.bottom, maxWidth_, maxLength_, width, length, outline)) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // Only the pen was replaced, so the sheet is filled with the paint context's own brush, which
    // is white by default.
    Rectangle(dc, outline.left, outline.top, outline.right, outline.bottom);
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  // Reached with or without an outline, since each successful BeginPaint needs its EndPaint.
  EndPaint(window, &ps);
  ShowByCurrentState();
  return true;
}

// ---- the maker table

namespace {

// Size fields need two values more than the plain maker passes on: the decimal places and the
// scale factor, both from the control's catalogue row.
template <class T>
std::unique_ptr<CCtrlBase> MakeSizeField(const CtrlCatalogueEntry& row, const NamedCtrlArgs& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, row.places, row.factor);
}

}  // namespace

// Makes the dialog and its control classes known under their names, so this has to run before the
// dialog is created by name. A control class added to the dialog needs a row here.
void RegisterCustomFormClasses() {
  RegisterDlgMaker(kCustomFormLayout, &MakeDisplay<CDspDlg, CDlgCustomForm>);
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CListView_FormList", &MakePlain<CListView_FormList>},
      {"CEditBox_CustomFormName", &MakePlain<CEditBox_CustomFormName>},
      {"CSpinEditBox_Decimal_CustomForm", &MakeSizeField<CSpinEditBox_Decimal_CustomForm>},
      {"CCheckBox_AddCustomForm", &MakePlain<CCheckBox_AddCustomForm>},
      {"CCheckBox_ShareCustomForm", &MakePlain<CCheckBox_ShareCustomForm>},
      {"CButton_SaveCustomForm", &MakeWithPageLayout<CButton_SaveCustomForm>},
      {"CButton_DeleteCustomForm", &MakeWithPageLayout<CButton_DeleteCustomForm>},
      {"CButton_CustomFormOK", &MakeWithPageLayout<CButton_CustomFormOK, 0>},
      {"CButton_CustomFormCancel", &MakeWithPageLayout<CButton_CustomFormCancel, 0>},
      {"CStaticText_FormSizeInfo", &MakeWithPageLayout<CStaticText_FormSizeInfo, 0>},
      {"CStaticText_FormInfo", &MakeWithPageLayout<CStaticText_FormInfo, 0>},
      {"CBitmapCtrl_CustomFormPreview", &MakePlain<CBitmapCtrl_CustomFormPreview>},
  };
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
}

}  // namespace Qvpf
