// The name boxes of the PostScript host's save and load dialogs (named_combo_boxes.h).
#include <stdexcept>
#include <string>

#include "framework/constraints/cst_message_creator.h"
#include "framework/constraints/cst_message_numbered.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/text_model.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog_items.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/hot_key_event.h"
#include "ui/controls/named_combo_boxes.h"
#include "ui/controls/owner_draw_item.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/favorite_ui_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

// The feature whose value is the current name; the box reads it through SettingName and writes it
// on a choice, a focus loss or a validation.
constexpr char kSettingName[] = "SettingName";
constexpr char kSaveButton[] = "BTN_D018_SaveSetting";
// The most of a box's text a name is read from.
constexpr std::size_t kMaxBoxText = 255;

}  // namespace

// Without limits the maximum is 0, so only an empty text can fit.
unsigned CEditComboBox_Favorite_PS::GetMaxLength() { return Limits() ? Limits()->GetMaxLength() : 0; }
unsigned CEditComboBox_Favorite_PS::GetMinLength() { return Limits() ? Limits()->GetMinLength() : 0; }

std::u16string CEditComboBox_Favorite_PS::SettingName() {
  std::u16string name;
  if (IDataMgr_UI* dataMgr = GetDataMgr()) dataMgr->GetCurrentOptionW(kSettingName, name);
  return name;
}

// An unknown or empty name gives listed_, the position of the extra entry after the saved names.
// With three names listed, these have 0 to 2 and anything else gets 3. A name stored beyond the
// capacity is found but not listed, so it counts as unknown.
unsigned CEditComboBox_Favorite_PS::ListIndexOf(const std::u16string& name) const {
  size_t index = 0;
  if (Names() && !name.empty() && Names()->FindName(name, index) && index < listed_) return static_cast<unsigned>(index);
  return listed_;
}

// An index at or past listed_ writes an empty name; OnPageActivate passes listed_ for just that.
void CEditComboBox_Favorite_PS::SetSettingNameFromIndex(unsigned index) {
  const std::u16string name = index < listed_ && Names() ? Names()->GetName(index) : std::u16string{};
  SetTextValue(GetDataMgr(), kSettingName, name);
}

void CEditComboBox_Favorite_PS::SelectInDspInfo(unsigned index) {
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!info || !dataMgr || index >= info->CountVisible()) return;
  // The display info only marks the list position: the name it stands beside stays the name.
  const std::u16string name = SettingName();
  CCstMessageCreator creator(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow());
  // Selecting may change the setting name as well, so the name is read before and written back if
  // it differs. A caller that wants a new name must therefore set it after this method, as
  // ApplySelection does.
  info->SelectIndex(&creator, index);
  if (SettingName() != name) SetTextValue(dataMgr, kSettingName, name);
}

void CEditComboBox_Favorite_PS::RefillList() {
  CFavoriteUIInfo* limits = Limits();
  if (!limits) return;
  HWND box = GetCtrlWindow();
  if (box) SendMessageW(box, CB_RESETCONTENT, 0, 0);
  listed_ = 0;
  const size_t count = Names() ? Names()->GetCount() : 0;
  // listed_ ends as the number of names shown, which is also the extra entry's position: 12 stored
  // names with a capacity of 10 give items 0 to 9 and the extra entry at 10. Drawing and selection
  // treat item positions as store indexes, so the box must not sort its items.
  for (size_t i = 0; i < count && i < limits->GetCapacity(); ++i, ++listed_) {
    const std::u16string name = Names()->GetName(i);
    if (box) SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  const std::u16string extra = ExtraEntryText(GetDspInfo());
  if (box) SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(extra.c_str()));
  limits->SetNeedsRefill(false);
}

UINT CEditComboBox_Favorite_PS::GetStateFlags() {
  UINT flags = 0;
  // A new binding or a refilled list returns 1, which makes the activation choose the name anew.
  // The base class's UpdateText is named outright, since this class's own version writes the
  // setting name into the edit field.
  if (BindDspInfo()) {
    CCtrlBase::UpdateText();
    flags = 1;
  }
  if (CDspInfo* info = GetDspInfo()) info->UpdateFeatureState();
  if (Limits() && Limits()->NeedsRefill()) {
    RefillList();
    flags = 1;
  }
  return flags;
}

LRESULT CEditComboBox_Favorite_PS::OnPageActivate(CMsgInfo* message) {
  SetItemHeights();
  const UINT flags = GetStateFlags();
  // The rules are the feature's: the box is bound to it only now.
  ApplyInputRules();
  CDspInfo* info = GetDspInfo();
  // Evaluated before the test below, so the value is loaded even when the flags are already set.
  const bool loaded = info && info->LoadValue();
  // A save starts from no name: the user types or picks one.
  if (flags || loaded) {
    SetSettingNameFromIndex(listed_);
    ShowByCurrentState();
  }
  return CEditComboBox::OnPageActivate(message);
}

void CEditComboBox_Favorite_PS::UpdateText() { SetEditText(SettingName()); }

void CEditComboBox_Favorite_PS::Refresh(UINT flags, bool valueChanged) {
  HWND box = GetCtrlWindow();
  if (flags || valueChanged) {
    const std::u16string name = SettingName();
    const unsigned index = ListIndexOf(name);
    // A typed name that is not saved selects no entry: the extra entry would stand for no name.
    const bool typed = index == listed_ && !name.empty();
    // With three names listed, an empty name selects item 3, the extra entry, while an unsaved
    // "Draft" selects -1, no item. Either way the edit field changes, so UpdateText must come
    // later to show the name.
    if (box) SendMessageW(box, CB_SETCURSEL, typed ? static_cast<WPARAM>(-1) : index, 0);
    ShowByCurrentState();
    // A refilled list or a new binding (activation, a deletion) takes the name from the list; a
    // changed value alone keeps the typed name.
    if (flags) SetSettingNameFromIndex(index);
  }
  UpdateText();
  ShowByCurrentState();
  UpdateToolTip();
}

LRESULT CEditComboBox_Favorite_PS::ApplySelection(CMsgInfo* message) {
  HWND box = GetCtrlWindow();
  const LRESULT position = box ? SendMessageW(box, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (position < 0) return 1;
  const auto index = static_cast<unsigned>(position);
  // Goes first, because it restores the old name; in the other order the picked name would be
  // lost.
  SelectInDspInfo(index);
  SetSettingNameFromIndex(index);
  // A saved name picked is a name to save under again.
  if (HWND button = SaveButton()) EnableWindow(button, index < listed_);
  if (message) message->PostUpdate();
  return 1;
}

LRESULT CEditComboBox_Favorite_PS::OnDrawItem(CMsgInfo* message) {
  auto* record = message ? reinterpret_cast<DRAWITEMSTRUCT*>(message->LParam()) : nullptr;
  if (!record || !record->hDC || !(record->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return 0;
  // An item of -1 means an empty box, with nothing to draw.
  if (record->itemID == static_cast<UINT>(-1)) return 0;
  // The helpers work on a copy, so their changes do not reach the system's record. The colours
  // they replace are put back at the end, as the device context belongs to the caller.
  DRAWITEMSTRUCT item = *record;
  COLORREF oldText = 0, oldBack = 0;
  SetItemTextColour(item, oldText);
  FillItemBackground(item, oldBack);
  DrawItemText(item);
  SetTextColor(item.hDC, oldText);
  SetBkColor(item.hDC, oldBack);
  return 1;
}

void CEditComboBox_Favorite_PS::DrawItemText(DRAWITEMSTRUCT& item) {
  const std::u16string text =
      item.itemID < listed_ && Names() ? Names()->GetName(item.itemID) : ExtraEntryText(GetDspInfo());
  // Transparent mode keeps the background that was just filled visible behind the letters.
  // DT_NOPREFIX below draws an "&" in a name as typed instead of underlining the next letter.
  const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
  RECT rect = item.rcItem;
  rect.left += 2;
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetBkMode(item.hDC, oldMode);
}

// Gives null when the button cannot be found; callers then leave the enabling alone.
HWND CEditComboBox_Favorite_PS::SaveButton() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string library;
  UINT id = 0;
  try {
    if (!dataMgr || !dataMgr->GetResource(kSaveButton, "Resource", library, id)) return nullptr;
  } catch (const std::invalid_argument&) {
    return nullptr;  // a description without the button
  }
  return GetDlgItem(GetDlgWindow(), static_cast<int>(id));
}

void CEditComboBox_Favorite_PS::EnableSaveButton() {
  // Any text enables the button, even one that is no valid name; validity is checked on focus loss
  // and in Validate.
  if (HWND button = SaveButton()) EnableWindow(button, GetEditText().empty() ? FALSE : TRUE);
}

LRESULT CEditComboBox_Favorite_PS::OnEditUpdate(CMsgInfo*) {
  std::u16string text = GetEditText();
  // The text is written back only when something was cut, since SetEditText moves the caret to the
  // end and would disturb typing in the middle.
  if (TrimToMaxLength(text)) SetEditText(text);
  EnableSaveButton();
  return 1;
}

LRESULT CEditComboBox_Favorite_PS::OnEditKillFocus(CMsgInfo* message) {
  if (!ShouldValidateOnKillFocus(message)) return 1;
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string text = GetEditText();
  // An empty box writes nothing here, so the setting name stays. The extra entry's text skips the
  // name check and stores an empty name; a refused text brings message 24 and the stored name
  // back.
  if (!text.empty()) {
    const bool extra = text == ExtraEntryText(GetDspInfo());
    if (extra) text.clear();
    if (extra || IsValidName(text, true)) {
      SetTextValue(dataMgr, kSettingName, text);
    } else {
      if (dataMgr) CCstMessage_24(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow(), kSettingName).Show();
      SetEditText(SettingName());
      const WORD caret = static_cast<WORD>(GetMaxLength());
      if (HWND box = GetCtrlWindow()) SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(caret, caret));
    }
  }
  SelectInDspInfo(ListIndexOf(SettingName()));
  if (message) message->PostUpdate();
  return 1;
}

bool CEditComboBox_Favorite_PS::Validate() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  // In a display state other than 0 the typed text is not checked: the name is emptied and
  // validation passes.
  if (GetDisplayState() != 0) {
    SetTextValue(dataMgr, kSettingName, u"");
    return true;
  }
  std::u16string text = GetEditText();
  // Cut before the check, so the text tested is also the text stored.
  if (text.size() > kMaxBoxText) text.resize(kMaxBoxText);
  // The extra entry's text stands for no name, which the dialog answers itself.
  const bool extra = !text.empty() && text == ExtraEntryText(GetDspInfo());
  if (extra || IsValidName(text, true)) {
    SetTextValue(dataMgr, kSettingName, extra ? std::u16string{} : text);
    return true;
  }
  if (dataMgr) CCstMessage_24(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow(), kSettingName).Show();
  SetEditText(SettingName());
  // Puts the user back in the box; false tells the caller that the name was refused.
  if (HWND box = GetCtrlWindow()) SetFocus(box);
  return false;
}

LRESULT CEditComboBox_Favorite_PS::EditWindowProc(CMsgInfo* message) {
  if (!message) return 0;
  // Same path as the base class, but with the hot key handler that also has the delete action.
  CHotKeyEvent_DeleteAction hotKey(message, GetDataMgr(), this, GetEditWindow(), GetDlgWindow());
  if (const LRESULT handled = hotKey.Handle()) return handled;
  return CallPreviousEditProc(message);
}

// An empty box passes without Validate, so the stored name is not touched and no message appears.
bool CEditComboBox_Favorite_PS::Revalidate() { return GetEditText().empty() || Validate(); }

// ---- the load box

LRESULT CComboBox_Favorite_PS::OnPageActivate(CMsgInfo* message) {
  SetItemHeights();
  // Must precede ListIndexOf, which depends on the names and on listed_ that a refill sets. Unlike
  // the save box, this one keeps the current name and selects it; an unknown name selects the
  // extra entry.
  const UINT flags = GetStateFlags();
  CDspInfo* info = GetDspInfo();
  const bool loaded = info && info->LoadValue();
  if (flags || loaded) {
    const unsigned index = ListIndexOf(SettingName());
    SelectInDspInfo(index);
    // The list holds the saved names in store order and then the extra entry (RefillList), not the
    // display info's visible entries: the name's own index is its item.
    if (HWND box = GetCtrlWindow()) SendMessageW(box, CB_SETCURSEL, index, 0);
    ShowByCurrentState();
  }
  return UpdateFromDspInfo(message);
}

}  // namespace Qvpf
