/*
 * Connects a combo box's edit field to the feature behind it. A refresh hooks the field's window
 * procedure, after which the field's messages reach EditWindowProc, while the combo's own
 * notifications reach OnCommand and go on to virtual handlers. The favorite class builds on this
 * for names: OnCommand keeps a flag that tells OnCloseUp whether a choice was made, and the
 * fitting and trimming methods share one byte count, so that checking and cutting agree. The
 * character rules are built from the feature's name, so ApplyInputRules belongs after the binding
 * to a feature.
 */
#include "ui/controls/edit_combo_box.h"

#include <algorithm>
#include <vector>

#include "framework/description/model/device_job_helpers.h"
#include "framework/jobheader/check_string_code.h"
#include "platform/kernel/codepage.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog_items.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/hot_key_event.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

// TRUE keeps the enumeration going, so each child overwrites the one before and the last remains.
BOOL KeepLastChild(HWND child, LPARAM last) {
  *reinterpret_cast<HWND*>(last) = child;
  return TRUE;
}

bool IsEditClass(HWND window) {
  WCHAR name[16] = {};
  return GetClassNameW(window, name, 16) > 0 && std::u16string(name) == u"Edit";
}

bool IsWhiteSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u3000'; }

}  // namespace

// ---- CEditComboBox

CEditComboBox::~CEditComboBox() {
  // A field that was never hooked, or whose window is already destroyed, has nothing to give back.
  if (!previousProc_ || !edit_ || !IsWindow(edit_)) return;
  // The procedure goes back before the user data is cleared, so the subclass procedure never runs
  // with the pointer gone. The pointer is cleared only while it is still this object's.
  SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
  if (GetWindowLongPtrW(edit_, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)))
    SetWindowLongPtrW(edit_, GWLP_USERDATA, 0);
}

LRESULT CEditComboBox::OnPageDeactivate(CMsgInfo*) {
  stateBits_ |= kEditComboPageLeft;
  return 0;
}

LRESULT CEditComboBox::OnPageActivate(CMsgInfo* message) {
  // Clears bits 1 and 2: a left page's 0x2 becomes 0, and ShouldValidateOnKillFocus can answer
  // true again.
  stateBits_ &= static_cast<BYTE>(~0x3);
  return CComboBox::OnPageActivate(message);
}

LRESULT CEditComboBox::UpdateFromDspInfo(CMsgInfo* message) {
  const LRESULT result = CCtrlBase::UpdateFromDspInfo(message);
  SubclassEdit();
  return result;
}

LRESULT CEditComboBox::OnCommand(CMsgInfo* message) {
  if (!message) return 0;
  switch (HIWORD(static_cast<DWORD>(message->WParam()))) {
    case CBN_KILLFOCUS: return OnEditKillFocus(message);
    case CBN_EDITUPDATE: return OnEditUpdate(message);
    default: return CComboBox::OnCommand(message);
  }
}

bool CEditComboBox::ShouldValidateOnKillFocus(CMsgInfo*) {
  if (stateBits_ != 0) return false;
  HWND focus = GetFocus();
  // No focus window means that the focus left this thread, for example to another program; the
  // text is validated then. The test also keeps a missing dialog item, which GetDlgItem reports as
  // null, from matching below.
  if (!focus) return true;
  HWND dialog = GetDlgWindow();
  for (int id : {2, 3110, 3033})
    if (focus == GetDlgItem(dialog, id)) return false;
  // On a property page the real Cancel is the sheet's, not the page's.
  HWND sheet = dialog ? GetParent(dialog) : nullptr;
  return !sheet || focus != GetDlgItem(sheet, 2);
}

void CEditComboBox::SubclassEdit() {
  HWND box = GetCtrlWindow();
  // Runs on every refresh but hooks once. A second pass would save the subclass procedure as its
  // own predecessor, and CallPreviousEditProc would then call itself without end.
  if (previousProc_ || !box) return;
  HWND last = nullptr;
  EnumChildWindows(box, &KeepLastChild, reinterpret_cast<LPARAM>(&last));
  // A drop-down list has no edit field: its last child is the list, which stays as it is.
  if (!last || !IsEditClass(last)) return;
  edit_ = last;
  // The pointer is stored before the procedure is swapped, so it is in place for the first
  // message. The cast to CCtrlBase matters as the class has two bases; the destructor compares the
  // same cast.
  SetWindowLongPtrW(edit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)));
  previousProc_ =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlSubclassProc)));
}

LRESULT CEditComboBox::EditWindowProc(CMsgInfo* message) {
  if (!message) return 0;
  CHotKeyEvent hotKey(message, GetDataMgr(), this, edit_, GetDlgWindow());
  // Zero counts as not handled and lets the message go on to the field.
  if (const LRESULT handled = hotKey.Handle()) return handled;
  return CallPreviousEditProc(message);
}

LRESULT CEditComboBox::CallPreviousEditProc(CMsgInfo* message) {
  if (!previousProc_ || !message) return E_FAIL;
  return CallWindowProcW(previousProc_, edit_, message->Message(), message->WParam(), message->LParam());
}

std::u16string CEditComboBox::GetEditText() {
  HWND box = GetCtrlWindow();
  if (!box) return {};
  const LRESULT length = SendMessageW(box, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  std::vector<WCHAR> buffer(static_cast<std::size_t>(length) + 1);
  // The result is built from the count actually copied, as the length asked for before may be
  // larger. "abc" gives length 3, a buffer of 4 with the terminator, and 3 copied.
  const int copied = GetWindowTextW(box, buffer.data(), static_cast<int>(buffer.size()));
  return std::u16string(buffer.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

void CEditComboBox::SetEditText(const std::u16string& text) {
  HWND box = GetCtrlWindow();
  if (!box) return;
  SetWindowTextW(box, text.c_str());
  // The message packs start and end into two 16-bit halves, and equal halves set a caret without a
  // selection. Without the cap, a length of 70000 would wrap to 4464.
  const auto end = static_cast<WORD>(std::min<std::size_t>(text.size(), 0xFFFF));
  SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
}

void CEditComboBox::UpdateState() {
  if (CDspInfo* info = GetDspInfo()) SetEditText(FormatText(info->GetText()));
  ShowByCurrentState();
}

void CEditComboBox::Refresh(UINT flags, bool valueChanged) {
  HWND box = GetCtrlWindow();
  CDspInfo* info = GetDspInfo();
  if (box && info && (flags & (kCtrlBindingChanged | kCtrlOptionStatesChanged))) {
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    for (unsigned i = 0; i < info->GetCount(); ++i) {
      // Skipped options make list positions differ from option indexes: with option 1 in state 7,
      // option 2 stands at position 1. Hence ListPositionOfCurrent below instead of the current
      // index.
      if (info->GetOptionState(i) == 7) continue;
      const std::u16string text = FormatText(info->GetOptionDisplayName(i));
      SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  if (box && info && (flags != 0 || valueChanged) && info->GetCurrentIndex() < info->GetCount())
    SendMessageW(box, CB_SETCURSEL, info->ListPositionOfCurrent(), 0);
  // Text comes after the list work, because resetting the list and selecting an entry both change
  // the edit field.
  UpdateText();
  UpdateState();
  UpdateToolTip();
}

// ---- CEditComboBox_Favorite

CEditComboBox_Favorite::CEditComboBox_Favorite(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                               std::string layoutName)
    : CEditComboBox(context, dataMgr, parent, std::move(layoutName)) {}

// Defined here, where CCheckStringCode is complete; the header only declares it, and the
// unique_ptr needs the full type to delete it.
CEditComboBox_Favorite::~CEditComboBox_Favorite() = default;

unsigned CEditComboBox_Favorite::FeatureMaxLength() const { return GetDspInfo() ? GetDspInfo()->GetMaxLength() : 0; }
unsigned CEditComboBox_Favorite::FeatureMinLength() const { return GetDspInfo() ? GetDspInfo()->GetMinLength() : 0; }

LRESULT CEditComboBox_Favorite::OnCommand(CMsgInfo* message) {
  if (!message) return 0;
  LRESULT result = 0;
  switch (HIWORD(static_cast<DWORD>(message->WParam()))) {
    case CBN_EDITUPDATE: result = OnEditUpdate(message); break;
    case CBN_CLOSEUP: result = OnCloseUp(message); break;
    case CBN_SELENDOK:
      // Returns at once to skip the reset below, so the flag is still set when the list closes.
      // Notifications left to the base class return early too and don't touch it.
      selectionEnded_ = 1;
      return ApplySelection(message);
    case CBN_SELENDCANCEL: break;
    default: return CEditComboBox::OnCommand(message);
  }
  selectionEnded_ = 0;
  return result;
}

LRESULT CEditComboBox_Favorite::OnCloseUp(CMsgInfo* message) {
  return selectionEnded_ ? UpdateFromDspInfo(message) : OnEditUpdate(message);
}

void CEditComboBox_Favorite::ApplyInputRules() {
  // The box counts characters, while FitsMaxLength counts bytes: with a limit of 16, ten
  // double-byte characters may be typed but take 20 bytes. TrimToMaxLength covers that difference.
  if (HWND box = GetCtrlWindow()) SendMessageW(box, CB_LIMITTEXT, GetMaxLength(), 0);
  IDataMgr_UI* dataMgr = GetDataMgr();
  rules_ = std::make_unique<CCheckStringCode>(dataMgr ? dataMgr->GetModelMgr() : nullptr, GetFeatureName());
}

long long CEditComboBox_Favorite::CodePageLength(const std::u16string& text) {
  if (text.empty()) return 0;
  IDataMgr_UI* dataMgr = GetDataMgr();
  const UINT codePage = GetDeviceCodePage(dataMgr ? dataMgr->GetModelMgr() : nullptr);
  const auto measure = [&text](UINT page) {
    // With no output buffer the call returns the bytes needed; the explicit length leaves out the
    // terminator.
    return WideCharToMultiByte(page, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  };
  // A code page the system cannot use (a broken "*CodePage:") measures in UTF-8, which never
  // counts fewer bytes than an ANSI page: fitting and trimming then still agree.
  int bytes = measure(codePage);
  if (bytes <= 0) bytes = measure(CP_UTF8);
  return bytes > 0 ? bytes : -1;
}

bool CEditComboBox_Favorite::FitsMaxLength(const std::u16string& text) {
  // Builds the rules on first use when ApplyInputRules has not run yet.
  if (!rules_) {
    IDataMgr_UI* dataMgr = GetDataMgr();
    rules_ = std::make_unique<CCheckStringCode>(dataMgr ? dataMgr->GetModelMgr() : nullptr, GetFeatureName());
  }
  if (!rules_->CheckString(text, false)) return false;
  const long long bytes = CodePageLength(text);
  return bytes >= 0 && bytes <= static_cast<long long>(GetMaxLength());
}

bool CEditComboBox_Favorite::IsValidName(const std::u16string& text, bool strict) {
  // The maximum applies twice, to bytes and to UTF-16 units. An empty text passes when the minimum
  // is 0, even strictly, as the white space test skips it.
  if (!FitsMaxLength(text) || text.size() < GetMinLength() || text.size() > GetMaxLength()) return false;
  if (strict && !text.empty() && std::all_of(text.begin(), text.end(), IsWhiteSpace)) return false;
  return true;
}

bool CEditComboBox_Favorite::TrimToMaxLength(std::u16string& text) {
  const std::size_t before = text.size();
  // Measures again after each cut. With a maximum of 4 on a double-byte page, two double-byte
  // characters and an "a" take 5 bytes; the "a" goes and 4 bytes fit.
  while (!text.empty()) {
    // A text the code page cannot take is left as it is rather than cut away whole.
    const long long bytes = CodePageLength(text);
    if (bytes < 0 || bytes <= static_cast<long long>(GetMaxLength())) break;
    // A surrogate pair goes whole: half of one is no character.
    const bool pair = text.size() >= 2 && text.back() >= 0xDC00 && text.back() <= 0xDFFF &&
                      text[text.size() - 2] >= 0xD800 && text[text.size() - 2] <= 0xDBFF;
    text.pop_back();
    if (pair) text.pop_back();
  }
  return text.size() != before;
}

}  // namespace Qvpf
