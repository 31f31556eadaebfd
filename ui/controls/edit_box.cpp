/*
 * Carries text between an edit window, the display info behind it and the stored option, for
 * plain, character-checked, whole-number, decimal and spin boxes. Page activation refreshes the
 * box and subclasses its window. Leaving the field or validating the page checks the text, then
 * either stores it or puts an earlier value back. The number boxes do this in two steps:
 * IsInvalidNumber parses the text into a member, and AcceptedModelValue turns that member into the
 * model's unit, so the first must run before the second. errorShown_ and pageLeft_ suppress checks
 * that focus changes would otherwise start.
 */
#include "ui/controls/edit_box.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>

#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/support/length_units.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/text_format.h"
#include "framework/jobheader/check_string_code.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/codepage.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_items.h"
#include "platform/user/messages.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "ui/controls/edit_box_bytes.h"
#include "ui/controls/hot_key_event.h"
#include "ui/controls/text_placeholders.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

// Counts the closing NUL: GetEditText reads at most 1023 characters and cuts longer text.
constexpr std::size_t kReadBufferLength = 1024;
constexpr std::size_t kCaptionLimit = 256;
constexpr std::size_t kRangeTextLimit = 128;
constexpr int kMaxDecimalsShown = 3;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The digits as a number; false when there are none, or the number does not fit in 32 bits.
bool ParseDigits(std::u16string_view digits, long long& value) {
  if (digits.empty()) return false;
  value = 0;
  for (char16_t c : digits) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - u'0');
    // The limit is 2147483648, one above INT_MAX, so that the digits of INT_MIN pass before their
    // sign is applied; FitsInt later refuses that number without a minus. Testing after each digit
    // also keeps the 64-bit sum from overflowing.
    if (value > INT_MAX + 1LL) return false;
  }
  return true;
}

bool FitsInt(long long value) { return value >= INT_MIN && value <= INT_MAX; }

int ClampToInt(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// Copies each byte to one UTF-16 unit, which is right for ASCII such as the formatted numbers
// here, but not for text in a code page.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string DecimalText(long long value) { return Widen(std::to_string(value)); }

// 10 to the power, for the few digits a number box shows.
long long PowerOfTen(int exponent) {
  long long result = 1;
  for (int i = 0; i < exponent; ++i) result *= 10;
  return result;
}

// How many times 10 divides the divisor: the digits of its fraction.
int FractionDigits(long long divisor) {
  // 100 gives 2, 10 gives 1, and 1 or 25 gives 0.
  int digits = 0;
  while (divisor >= 10 && divisor % 10 == 0) {
    divisor /= 10;
    ++digits;
  }
  return digits;
}

bool ReadsTrue(IDataMgr_UI* dataMgr, const char* feature) {
  std::string value;
  return dataMgr && dataMgr->GetValue(feature, value) == S_OK && value == "True";
}

// The up-down helpers the two spin boxes share.
HWND UpDownWindow(const CCtrlBase& box, UINT id) {
  return id ? GetDlgItem(box.GetDlgWindow(), static_cast<int>(id)) : nullptr;
}

void SetUpDownRange(const CCtrlBase& box, UINT id, int minimum, int maximum) {
  // A negative minimum survives the cast, since the control reads the parameter back as a signed
  // 32-bit number.
  if (HWND upDown = UpDownWindow(box, id)) SendMessageW(upDown, UDM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
}

// After the box's own binding: an unavailable feature hides the up-down control too.
bool BindWithUpDown(CCtrlBase& box, UINT id, bool bound) {
  // The result of the box's own binding counts while the feature is available; otherwise the
  // answer is false even if the binding worked.
  if (box.IsFeatureAvailable()) return bound;
  box.ShowByState(7, UpDownWindow(box, id));
  return false;
}

// After the box's own show state: the same state for the up-down control.
BOOL ShowWithUpDown(CCtrlBase& box, UINT id, BOOL shown) {
  if (HWND upDown = UpDownWindow(box, id)) box.ShowByState(box.GetDisplayState(), upDown);
  return shown;
}

}  // namespace

// ---- CEditBox

CEditBox::CEditBox(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
    : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}

CEditBox::~CEditBox() {
  HWND window = GetCtrlWindow();
  // The window may be gone before the object, and a box that was not subclassed has nothing to
  // undo.
  if (!previousProc_ || !window || !IsWindow(window)) return;
  // Without this the window would go on sending messages to a destroyed object. The procedure is
  // put back before the user data is cleared, because ControlSubclassProc depends on that data.
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
  // Cleared only if it still holds this object. The comparison needs the same cast to CCtrlBase*
  // that SubclassWindow stored, as pointers to base and derived class may differ.
  if (GetWindowLongPtrW(window, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)))
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

LRESULT CEditBox::OnPageDeactivate(CMsgInfo*) {
  pageLeft_ = 1;
  return 1;
}

LRESULT CEditBox::OnPageActivate(CMsgInfo* message) {
  pageLeft_ = 0;
  return UpdateFromDspInfo(message);
}

LRESULT CEditBox::UpdateFromDspInfo(CMsgInfo* message) {
  const LRESULT result = CCtrlBase::UpdateFromDspInfo(message);
  // Safe to repeat with each update, as SubclassWindow does nothing once the window is taken over.
  SubclassWindow();
  return result;
}

LRESULT CEditBox::OnCommand(CMsgInfo* message) {
  if (!message) return 0;
  switch (HIWORD(message->WParam())) {
    case EN_KILLFOCUS: return OnEditKillFocus(message);
    case EN_UPDATE: return OnEditUpdate(message);
    default: return 0;
  }
}

void CEditBox::UpdateText() {
  SetText();
  // A maximum of 0 means no limit, here as in GetLengthLimits: EM_LIMITTEXT with 0 sets the edit
  // control's own largest length.
  if (CDspInfo* info = GetDspInfo(); info && GetCtrlWindow())
    SendMessageW(GetCtrlWindow(), EM_LIMITTEXT, info->GetMaxLength(), 0);
  IDataMgr_UI* dataMgr = GetDataMgr();
  // The rules are made anew with each text update, so a reference from InputRules must not be kept
  // across one.
  rules_ = std::make_unique<CCheckStringCode>(dataMgr ? dataMgr->GetModelMgr() : nullptr, GetFeatureName());
}

void CEditBox::UpdateState() {
  if (CDspInfo* info = GetDspInfo(); info && GetCtrlWindow()) SetWindowTextW(GetCtrlWindow(), info->GetText().c_str());
  ShowByCurrentState();
}

LRESULT CEditBox::OnEditUpdate(CMsgInfo*) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  std::u16string text;
  GetEditText(text);
  // Text that the display info already holds, such as text the box has just shown itself, is not
  // set again.
  if (text != info->GetText()) info->SetText(text);
  return 1;
}

LRESULT CEditBox::OnEditKillFocus(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  HWND window = GetCtrlWindow();
  if (!info || !window) return 1;
  // The display info is checked, not the window, because OnEditUpdate has already copied the
  // typing there.
  if (!IsValidText(info->GetText())) {
    DisarmDeltaPos();
    SendMessageW(window, EM_UNDO, 0, 0);
    // Read after the undo, which may have changed the display info's text through OnEditUpdate.
    const auto end = static_cast<WPARAM>(info->GetText().size());
    SendMessageW(window, EM_SETSEL, end, static_cast<LPARAM>(end));
  } else if (info->StoreValue() && message) {
    message->PostUpdate();
  }
  // The text left here becomes the new starting point: a later undo can take back only what is
  // typed after it.
  SendMessageW(window, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

void CEditBox::GetLengthLimits(std::size_t& minimum, std::size_t& maximum) const {
  CDspInfo* info = GetDspInfo();
  minimum = info ? info->GetMinLength() : 0;
  maximum = info && info->GetMaxLength() != 0 ? info->GetMaxLength() : SIZE_MAX;
  // Keeps the limits usable when they contradict each other: a minimum of 8 with a maximum of 5
  // becomes 5 and 5, so a text of five characters can still pass.
  minimum = std::min(minimum, maximum);
}

bool CEditBox::IsValidText(const std::u16string& text) {
  std::size_t minimum = 0, maximum = 0;
  GetLengthLimits(minimum, maximum);
  return CheckCharacters(text) && text.size() >= minimum && text.size() <= maximum;
}

void CEditBox::GetEditText(std::u16string& text) {
  // Zeroed, so a box without a window yields an empty text.
  WCHAR buffer[kReadBufferLength] = {};
  if (HWND window = GetCtrlWindow()) GetWindowTextW(window, buffer, static_cast<int>(kReadBufferLength));
  text = buffer;
}

void CEditBox::SetEditText(const std::u16string& text) {
  HWND window = GetCtrlWindow();
  if (!window) return;
  SetWindowTextW(window, text.c_str());
  // Setting a window's text puts the caret at the start; selecting from end to end moves it behind
  // the last character, where typing goes on.
  const auto end = static_cast<WPARAM>(text.size());
  SendMessageW(window, EM_SETSEL, end, static_cast<LPARAM>(end));
}

bool CEditBox::ShouldCheckOnKillFocus(CMsgInfo* message) {
  // The exceptions below are meant for a lost focus. Calls without a message, or with another one,
  // get the full check.
  if (!message || message->Message() != WM_COMMAND || HIWORD(message->WParam()) != EN_KILLFOCUS) return true;
  if (errorShown_ || pageLeft_ || IsCancelFocus()) return false;
  // A dimmed or hidden box holds no typing of the user's (only a script puts the focus there).
  if (HWND window = GetCtrlWindow(); window && !IsWindowEnabled(window)) return false;
  std::string related;
  try {
    if (IDataMgr_UI* dataMgr = GetDataMgr()) related = dataMgr->GetLayoutAttrID("*RelatedCtrlID:", GetLayoutName());
  } catch (const std::exception&) {
    // A failed lookup of the related control counts as having none, so the text is checked as
    // usual.
    related.clear();
  }
  if (related.empty()) return true;
  const UINT relatedId = LayoutResourceID(GetDataMgr(), related, "Resource");
  HWND focus = GetFocus();
  if (relatedId == 0 || !focus || focus != GetDlgItem(GetDlgWindow(), static_cast<int>(relatedId))) return true;
  // The focus went to the control the layout names as related: the text is left unchecked and an
  // update is posted instead. The message cannot be null here, since that case returned at the
  // top.
  message->PostUpdate();
  return false;
}

bool CEditBox::IsCancelFocus() {
  HWND focus = GetFocus();
  if (!focus) return false;
  HWND dialog = GetDlgWindow();
  for (int id : {2, 3110, 3033}) {
    HWND button = GetDlgItem(dialog, id);
    if (!button || button != focus) continue;
    // When the flag is not "True" the search ends, but the parent's button is still tested below.
    if (!ReadsTrue(GetDataMgr(), "IsDefultCancelBtnDown")) break;
    PostMessageW(button, kMsgDeferCommand, 0, static_cast<LPARAM>(GetCtrlID()));
    return true;
  }
  // On a property sheet the Cancel button, identifier 2, belongs to the sheet, which is the parent
  // of the page's dialog.
  HWND parent = dialog ? GetParent(dialog) : nullptr;
  return parent && focus == GetDlgItem(parent, 2);
}

LRESULT CEditBox::OnSubclassMessage(CMsgInfo* message) {
  HWND window = GetCtrlWindow();
  CHotKeyEvent hotKey(message, GetDataMgr(), this, window, GetDlgWindow());
  // Hot keys are tried before the edit control's own procedure; one that is handled does not reach
  // it.
  if (hotKey.Handle()) return 0;
  if (!previousProc_) return E_FAIL;
  return CallWindowProcW(previousProc_, window, message->Message(), message->WParam(), message->LParam());
}

void CEditBox::SubclassWindow() {
  HWND window = GetCtrlWindow();
  // Taking the window over twice would store ControlSubclassProc as the previous procedure, and
  // the forwarding in OnSubclassMessage would then call itself without end.
  if (previousProc_ || !window) return;
  // The user data first: ControlSubclassProc needs it for the first message.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)));
  previousProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlSubclassProc)));
}

void CEditBox::DisarmDeltaPos() {
  if (IDataMgr_UI* dataMgr = GetDataMgr()) dataMgr->SetValue("IsDeltaPosActive", "False");
}

CCheckStringCode& CEditBox::InputRules() {
  // Covers a check that comes before the first UpdateText, which otherwise makes the rules.
  if (!rules_) {
    IDataMgr_UI* dataMgr = GetDataMgr();
    rules_ = std::make_unique<CCheckStringCode>(dataMgr ? dataMgr->GetModelMgr() : nullptr, GetFeatureName());
  }
  return *rules_;
}

void CEditBox::FocusBack() {
  // Never into a dimmed or hidden box: the user could neither mend its text nor leave it.
  if (HWND window = GetCtrlWindow(); window && IsWindowEnabled(window)) SetFocus(window);
}

LRESULT CEditBox::ActivateWithRules(CMsgInfo* message, std::u16string& lastAccepted) {
  const LRESULT result = CEditBox::OnPageActivate(message);
  std::u16string current;
  IDataMgr_UI* dataMgr = GetDataMgr();
  // The stored option becomes the text to fall back on. If it cannot be read, a refused entry will
  // be replaced by an empty text.
  if (dataMgr && dataMgr->GetCurrentOptionW(GetFeatureName(), current) == S_OK) lastAccepted = std::move(current);
  else lastAccepted.clear();
  return result;
}

LRESULT CEditBox::KillFocusWithRules(CMsgInfo* message, std::u16string& lastAccepted) {
  if (!ShouldCheckOnKillFocus(message)) return 1;
  CDspInfo* info = GetDspInfo();
  std::u16string text;
  GetEditText(text);
  // The window's text is judged, not the display info's copy, and reaches the display info only
  // once it has passed.
  if (info && IsValidText(text)) {
    lastAccepted = text;
    info->SetText(text);
    info->StoreValue();
    if (message) message->PostUpdate();
    return 1;
  }
  DisarmDeltaPos();
  ShowInputError();
  // `lastAccepted` belongs to the derived box and outlives the call; it was set on activation or
  // by the last text that passed.
  SetEditText(lastAccepted);
  FocusBack();
  return 1;
}

bool CEditBox::ValidateWithRules(std::u16string& lastAccepted) {
  // A box whose display state is not 0 passes unchecked, so it cannot hold the user on the page.
  if (GetDspState() != 0) return true;
  std::u16string text;
  GetEditText(text);
  if (IsValidText(text)) {
    if (CDspInfo* info = GetDspInfo()) {
      info->SetText(text);
      info->StoreValue();
    }
    lastAccepted = text;
    return true;
  }
  // The message takes the focus and FocusBack moves it again. While this is set,
  // ShouldCheckOnKillFocus answers false, so those moves do not bring up a second message.
  errorShown_ = 1;
  ShowInputError();
  FocusBack();
  SetEditText(lastAccepted);
  errorShown_ = 0;
  return false;
}

// ---- the character-rule boxes

bool CEditBoxSBCS::CheckCharacters(const std::u16string& text) { return InputRules().CheckString(text, true); }

void CEditBoxSBCS::ShowInputError() {
  CCstMessage_54 message(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow(), GetFeatureName());
  message.Show();
}

bool CEditBoxMBCS::CheckCharacters(const std::u16string& text) { return InputRules().CheckString(text, false); }

void CEditBoxMBCS::ShowInputError() {
  CCstMessage_24 message(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow(), GetFeatureName());
  message.Show();
}

void CEditBoxMBCS::ToDeviceText(std::string& text) {
  text.clear();
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  IDataMgr_UI* dataMgr = GetDataMgr();
  const UINT codePage = GetDeviceCodePage(dataMgr ? dataMgr->GetModelMgr() : nullptr);
  std::u16string wide = info->GetText();
  // The limit counts bytes in the device's code page here. The wide text is shortened before the
  // conversion, so the cut is not made in the middle of converted bytes.
  if (info->GetMaxLength() != 0) TruncateToByteLength(wide, codePage, info->GetMaxLength());
  // Text that cannot be converted leaves the result empty.
  text = qv::WideToMultiByte(codePage, wide).value_or(std::string());
}

void CutTypingToDeviceBytes(CEditBox& box) {
  CDspInfo* info = box.GetDspInfo();
  if (!info || info->GetMaxLength() == 0) return;
  std::u16string text;
  box.GetEditText(text);
  IDataMgr_UI* dataMgr = box.GetDataMgr();
  // Written back only when something was cut: SetEditText moves the caret to the end, which would
  // disturb typing in the middle of the text.
  if (TruncateToByteLength(text, GetDeviceCodePage(dataMgr ? dataMgr->GetModelMgr() : nullptr), info->GetMaxLength()))
    box.SetEditText(text);
}

// ---- CEditBox_Value

bool CEditBox_Value::Validate() {
  CDspInfo* info = GetDspInfo();
  if (!info) return true;
  std::u16string text;
  GetEditText(text);
  if (!IsInvalidNumber(text)) {
    // The number was parsed into a member by the check above, so the two calls must stay in this
    // order with no other parse between them.
    info->SetNumber(AcceptedModelValue());
    info->StoreValue();
    return true;
  }
  // Only a box the user can edit refuses: a dimmed or hidden one keeps the model's number as it is
  // (its range may have moved under a constraint), or the page could never be left.
  if (GetDspState() != 0) return true;
  errorShown_ = 1;
  ShowInputError();
  // The box falls back to the model's number, not to the last text typed. errorShown_ stays set
  // until the focus is back.
  ShowNumber(FromModel(info->GetNumber()));
  FocusBack();
  errorShown_ = 0;
  return false;
}

LRESULT CEditBox_Value::OnPageDeactivate(CMsgInfo*) {
  // Typing that was not stored is dropped: a page that is left shows the model's number again.
  if (CDspInfo* info = GetDspInfo()) ShowNumber(FromModel(info->GetNumber()));
  pageLeft_ = 1;
  return 1;
}

void CEditBox_Value::UpdateText() {
  CEditBox::UpdateText();
  if (HWND title = GetTitleWindow()) SetWindowTextW(title, GetDisplayText().c_str());
  std::u16string high, low;
  FormatRange(low, high);
  // Replaces the limit the base has just set by the longer of the two range texts: with "-5" and
  // "100" the box takes three characters.
  if (HWND window = GetCtrlWindow()) SendMessageW(window, EM_LIMITTEXT, std::max(high.size(), low.size()), 0);
}

void CEditBox_Value::UpdateState() {
  if (CDspInfo* info = GetDspInfo()) ShowNumber(FromModel(info->GetNumber()));
  ShowByCurrentState();
}

void CEditBox_Value::Refresh(UINT, bool) {
  UpdateText();
  UpdateState();
}

LRESULT CEditBox_Value::OnEditKillFocus(CMsgInfo* message) { return KillFocusWithNumber(message, true); }

LRESULT CEditBox_Value::KillFocusWithNumber(CMsgInfo* message, bool showAgain) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  std::u16string text;
  GetEditText(text);
  // A valid number is stored wherever the focus went. Only a refused one asks
  // ShouldCheckOnKillFocus, and if that says no, the text stays as it is and nothing is stored.
  if (!IsInvalidNumber(text)) {
    info->SetNumber(AcceptedModelValue());
    // Rewrites the text in its plain form, so "007" turns into "7". The decimal box passes false
    // and keeps what was typed.
    if (showAgain) ShowNumber(FromModel(info->GetNumber()));
    info->StoreValue();
    if (message) message->PostUpdate();
  } else if (ShouldCheckOnKillFocus(message)) {
    DisarmDeltaPos();
    ShowInputError();
    RestoreModelNumber();
    FocusBack();
  }
  return 1;
}

// True means refused. A text that passes is rewritten without leading zeros and its number kept in
// parsed_; a refused one leaves parsed_ as it was.
bool CEditBox_Value::IsInvalidNumber(std::u16string& text) {
  if (text.empty()) return true;
  const bool negative = text[0] == u'-';
  long long value = 0;
  if (!ParseDigits(std::u16string_view(text).substr(negative ? 1 : 0), value)) return true;
  // A minus before nothing but zeros is refused, and the caller's copy of the text is cut to the
  // bare sign.
  if (negative && value == 0) {
    text = u"-";
    return true;
  }
  if (negative) value = -value;
  if (!FitsInt(value)) return true;
  // Tested before ToModel, which clamps: with a scale of 10, 300000000 would turn into INT_MAX and
  // could pass as a valid value. Here the 3000000000 is seen and refused.
  const long long model = value * GetScale();
  if (!FitsInt(model)) return true;
  CDspInfo* info = GetDspInfo();
  // The limits are in the model's unit, so the converted number is compared. Without display info
  // both are 0 and nothing but 0 passes.
  const int minimum = info ? info->GetMinValue() : 0, maximum = info ? info->GetMaxValue() : 0;
  const int converted = ToModel(static_cast<int>(value));
  if (converted < minimum || converted > maximum) return true;
  parsed_ = static_cast<int>(value);
  text = DecimalText(value);
  return false;
}

int CEditBox_Value::AcceptedModelValue() { return ToModel(parsed_); }

void CEditBox_Value::RestoreModelNumber() {
  if (CDspInfo* info = GetDspInfo()) ShowNumber(FromModel(info->GetNumber()));
}

std::u16string CEditBox_Value::MessageCaption() {
  // The message takes the range as separate arguments, so the caption ends before its "%s" and
  // loses trailing blanks: "Width %s" becomes "Width".
  std::u16string caption = StripAccelerator(FormatText(GetFeatureDisplayName()));
  if (const std::size_t at = caption.find(u"%s"); at != std::u16string::npos) caption.erase(at);
  while (!caption.empty() && (caption.back() == u' ' || caption.back() == u'\t')) caption.pop_back();
  return caption;
}

void CEditBox_Value::ShowInputError() {
  std::u16string high, low;
  FormatRange(low, high);
  CCstMessage_01 message(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow());
  message.ShowWithArgs(MessageCaption(), low, high);
}

void CEditBox_Value::FormatRange(std::u16string& low, std::u16string& high) {
  int maximum = 0, minimum = 0;
  GetRange(maximum, minimum);
  FormatNumber(maximum, high);
  FormatNumber(minimum, low);
}

int CEditBox_Value::ToModel(int value) { return ClampToInt(static_cast<long long>(value) * scale_); }

int CEditBox_Value::FromModel(int value) {
  // The division drops the remainder: with a scale of 10 a model value of 37 is shown as 3, and 3
  // goes back as 30. A scale of 0 leaves the number unchanged.
  return scale_ != 0 ? ClampToInt(static_cast<long long>(value) / scale_) : value;
}

void CEditBox_Value::ShowNumber(int value) { SetEditText(DecimalText(value)); }

void CEditBox_Value::GetRange(int& maximum, int& minimum) {
  maximum = ToModel(GetMaxValue());
  minimum = ToModel(GetMinValue());
}

void CEditBox_Value::FormatNumber(int value, std::u16string& text) { text = DecimalText(value); }

int CEditBox_Value::GetMinValue() const { return GetDspInfo() ? GetDspInfo()->GetMinValue() : 0; }

int CEditBox_Value::GetMaxValue() const { return GetDspInfo() ? GetDspInfo()->GetMaxValue() : 0; }

// ---- CEditBox_Decimal

CEditBox_Decimal::CEditBox_Decimal(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                                   int decimals, int divisor, bool unitAware)
    : CEditBox_Value(context, dataMgr, parent, std::move(layoutName)),
      decimals_(static_cast<std::int16_t>(decimals)),
      unitAware_(unitAware ? 1 : 0) {
  // The base's scale serves as the divisor here: an edit value is the shown number times the
  // divisor, 12.3 being 123 with a divisor of 10.
  SetScale(divisor);
  if (dataMgr) dataMgr->GetCurrentOptionW("DecimalComma", separator_);
  // The separator may be longer than one character; parsing and formatting go by its full length.
  if (separator_.empty()) separator_ = u".";
}

int CEditBox_Decimal::GetUnitsCode() {
  std::string units;
  IDataMgr_UI* dataMgr = GetDataMgr();
  // Units that are unknown or cannot be read count as code 0, millimetres.
  if (!dataMgr || dataMgr->GetValue("Units", units) != S_OK) return 0;
  if (units == "Inches") return 1;
  if (units == "Point") return 2;
  return 0;
}

int CEditBox_Decimal::GetDivisor() {
  long long divisor = GetScale();
  if (unitAware_) {
    const int units = GetUnitsCode();
    // A divisor of 10 for millimetres becomes 100 for inches and 1 for points, in step with the
    // digits GetDecimalsShown adds or takes away.
    if (units == 1) divisor *= 10;
    else if (units == 2) divisor /= 10;
  }
  // At least 1, so the divisions by it cannot fail.
  return static_cast<int>(std::clamp<long long>(divisor, 1, INT_MAX));
}

int CEditBox_Decimal::GetDecimalsShown() {
  int shown = decimals_;
  if (unitAware_) {
    const int units = GetUnitsCode();
    // One decimal for millimetres becomes two for inches and none for points.
    if (units == 1) ++shown;
    else if (units == 2) --shown;
  }
  return std::clamp(shown, 0, kMaxDecimalsShown);
}

int CEditBox_Decimal::ToModel(int value) {
  // The model counts tenths of a millimetre, the edit value hundredths of an inch or whole points.
  // 1.00 inch is the edit value 100 and the model value 254.
  if (!unitAware_) return value;
  switch (GetUnitsCode()) {
    case 1: return HundredthInchToTenthMm(value);
    case 2: return PointsToTenthMm(value);
    default: return value;
  }
}

int CEditBox_Decimal::FromModel(int value) {
  if (!unitAware_) return value;
  switch (GetUnitsCode()) {
    case 1: return TenthMmToHundredthInch(value);
    case 2: return TenthMmToPoints(value);
    default: return value;
  }
}

void CEditBox_Decimal::GetRange(int& maximum, int& minimum) {
  // The limits are turned into the edit unit, since IsInvalidNumber and StepValue compare edit
  // values, not model numbers.
  maximum = FromModel(GetMaxValue());
  minimum = FromModel(GetMinValue());
}

bool CEditBox_Decimal::IsInvalidNumber(std::u16string& text) {
  if (text.empty()) return true;
  const std::size_t start = text[0] == u'-' ? 1 : 0;
  if (start == text.size()) return true;
  // This pass looks at the characters alone; where the separator stands and how often it occurs is
  // tested further down.
  for (std::size_t i = start; i < text.size(); ++i)
    if (!IsDigit(text[i]) && separator_.find(text[i]) == std::u16string::npos) return true;
  const long long divisor = GetDivisor();
  const std::size_t at = text.find(separator_, start);
  long long whole = 0, value = 0;
  if (at == std::u16string::npos) {
    if (!ParseDigits(std::u16string_view(text).substr(start), whole)) return true;
    // Both factors are at most 2147483648, so the product fits in 64 bits and FitsInt can judge it
    // afterwards.
    value = whole * divisor;
  } else {
    const std::u16string_view fraction = std::u16string_view(text).substr(at + separator_.size());
    // More decimals than the box shows are refused, not rounded.
    if (fraction.size() > static_cast<std::size_t>(GetDecimalsShown())) return true;
    // A digit must come before the separator, so ".5" is refused, and so is a text with two
    // separators. "12." passes, with a fraction of 0.
    if (at == start || text.rfind(separator_) != at) return true;
    if (!ParseDigits(std::u16string_view(text).substr(start, at - start), whole)) return true;
    std::u16string digits(fraction);
    // Pads the fraction to the divisor's digits so that it counts in edit units: "12.3" with a
    // divisor of 100 gives "30", and 12 * 100 + 30 = 1230.
    digits.resize(static_cast<std::size_t>(FractionDigits(divisor)), u'0');
    long long part = 0;
    if (!digits.empty() && !ParseDigits(digits, part)) return true;
    value = whole * divisor + part;
  }
  // The sign is applied to the finished sum, so "-1.5" with a divisor of 10 is -15, not -10 + 5.
  if (start == 1) value = -value;
  if (!FitsInt(value)) return true;
  int maximum = 0, minimum = 0;
  GetRange(maximum, minimum);
  if (value < minimum || value > maximum) return true;
  // Set only when the text passes; after a refusal it still holds the earlier edit value.
  editValue_ = static_cast<std::int32_t>(value);
  return false;
}

void CEditBox_Decimal::FormatNumber(int value, std::u16string& text) {
  const long long divisor = GetDivisor();
  const int decimals = GetDecimalsShown();
  if (decimals == 0) {
    text = DecimalText(value / divisor);
    return;
  }
  // The sign is printed on its own, because -5 with a divisor of 10 has the whole part 0 and would
  // lose it. Widening first makes the negation of INT_MIN possible.
  const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  // The value of the last digit shown. With a divisor of 100 and one decimal it is 10, so 1234
  // gives 34 / 10 = 3 and the text "12.3"; the rest is cut off, not rounded.
  const long long unit = std::max<long long>(1, divisor / PowerOfTen(decimals));
  char buffer[48];
  std::snprintf(buffer, sizeof(buffer), "%s%lld.%0*lld", value < 0 ? "-" : "", magnitude / divisor, decimals,
                (magnitude % divisor) / unit);
  text = Widen(buffer);
  if (const std::size_t dot = text.find(u'.'); dot != std::u16string::npos) text.replace(dot, 1, separator_);
}

void CEditBox_Decimal::ShowNumber(int value) {
  if (unitAware_) {
    int maximum = 0, minimum = 0;
    GetRange(maximum, minimum);
    // The limits are put in order first, as std::clamp requires a lower bound that is not above
    // the upper one.
    long long shown = std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
    const int hidden = FractionDigits(GetDivisor()) - GetDecimalsShown();
    if (shown != 0 && hidden > 0) {
      // FormatNumber cuts hidden digits off, so half a step is added beforehand to round. With a
      // divisor of 100 and one decimal shown, 1236 + 5 = 1241 appears as "12.4".
      const long long half = 5 * PowerOfTen(hidden - 1);
      const long long moved = shown > 0 ? shown + half : shown - half;
      // Rounding that would leave the range is dropped, so the box does not show a number it would
      // itself refuse.
      if (moved >= minimum && moved <= maximum) shown = moved;
    }
    value = static_cast<int>(shown);
  }
  std::u16string text;
  FormatNumber(value, text);
  SetEditText(text);
}

void CEditBox_Decimal::UpdateState() {
  if (CDspInfo* info = GetDspInfo()) {
    // Set along with the text, so that AcceptedModelValue can tell an untouched number from a new
    // one.
    editValue_ = FromModel(info->GetNumber());
    ShowNumber(editValue_);
  }
  ShowByCurrentState();
}

std::u16string CEditBox_Decimal::GetDisplayText() {
  std::u16string caption = CCtrlBase::GetDisplayText();
  if (caption.find(u"%s") == std::u16string::npos) return caption;
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string format, unitName;
  // Indexed by GetUnitsCode: 0, 1 and 2 in this order.
  static constexpr const char* kUnitNames[] = {"Units_Millimeter", "Units_Inches", "Units_Points"};
  if (dataMgr) {
    dataMgr->GetFeatureDisplayName("InputRange", format);
    dataMgr->GetFeatureDisplayName(kUnitNames[GetUnitsCode()], unitName);
  }
  std::u16string high, low;
  FormatRange(low, high);
  // Filled from the inside out: limits and unit go into the range text, which is cut, and that
  // text then takes the place of "%s" in the caption, which is cut in turn.
  std::u16string range = FillStrings(format, {low, high, unitName});
  CutText(range, kRangeTextLimit);
  caption_ = FillStrings(caption, {range});
  CutText(caption_, kCaptionLimit);
  SetCachedText(caption_);
  return caption_;
}

LRESULT CEditBox_Decimal::OnEditKillFocus(CMsgInfo* message) { return KillFocusWithNumber(message, false); }

int CEditBox_Decimal::AcceptedModelValue() {
  // Inches and points do not hold every tenth of a millimetre: a text that still shows the model's
  // number stands for that number, so an untouched value is not moved by its round trip.
  const CDspInfo* info = GetDspInfo();
  const int value = info && FromModel(info->GetNumber()) == editValue_ ? info->GetNumber() : ToModel(editValue_);
  // The text was checked in edit units, and converting it back can land just outside the model's
  // limits. The upper bound is raised to the minimum when the limits are reversed.
  return std::clamp(value, GetMinValue(), std::max(GetMinValue(), GetMaxValue()));
}

void CEditBox_Decimal::RestoreModelNumber() {
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  std::u16string text;
  // Formats the model's number directly, without the clamping and rounding of ShowNumber, and
  // leaves editValue_ as it is.
  FormatNumber(FromModel(info->GetNumber()), text);
  SetEditText(text);
}

// ---- the spin boxes

CSpinEditBox::CSpinEditBox(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
    : CEditBox_Value(context, dataMgr, parent, layoutName), upDownId_(SpinBuddyID(dataMgr, layoutName)) {}

bool CSpinEditBox::Initialize(CToolTip* toolTip) {
  return BindWithUpDown(*this, upDownId_, CEditBox_Value::Initialize(toolTip));
}

BOOL CSpinEditBox::ShowByCurrentState() {
  return ShowWithUpDown(*this, upDownId_, CEditBox_Value::ShowByCurrentState());
}

// The box answers for its arrows too, so a lookup by either identifier finds it. An identifier of
// 0 means there is no up-down control and matches nothing here.
bool CSpinEditBox::HasCtrlID(UINT id) const { return CEditBox_Value::HasCtrlID(id) || (id != 0 && id == upDownId_); }

bool CSpinEditBox::IsCtrlWindow(HWND window) const {
  return CEditBox_Value::IsCtrlWindow(window) || (window && window == UpDownWindow(*this, upDownId_));
}

LRESULT CSpinEditBox::OnDeltaPos(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  auto* change = message ? reinterpret_cast<NMUPDOWN*>(message->LParam()) : nullptr;
  if (!info || !change) return 1;
  std::u16string text;
  GetEditText(text);
  // Steps from what the box shows, even if it is not stored yet. A text that does not parse makes
  // the step start from the model's number.
  const int shown = IsInvalidNumber(text) ? FromModel(info->GetNumber()) : parsed_;
  change->iPos = shown;
  if (HWND upDown = UpDownWindow(*this, upDownId_)) SendMessageW(upDown, UDM_SETPOS32, 0, shown);
  // Added in 64 bits and in the shown unit, then converted: with a scale of 10, a shown 5 and a
  // step of 1 give 60.
  const int next = ToModel(ClampToInt(static_cast<long long>(shown) + change->iDelta));
  info->SetNumber(std::clamp(next, GetMinValue(), std::max(GetMinValue(), GetMaxValue())));
  if (info->StoreValue()) message->PostUpdate();
  return 1;
}

void CSpinEditBox::UpdateText() {
  CEditBox_Value::UpdateText();
  // The arrows count in shown numbers, so the model's limits are converted for them.
  SetUpDownRange(*this, upDownId_, FromModel(GetMinValue()), FromModel(GetMaxValue()));
}

LRESULT CSpinEditBox::OnEditUpdate(CMsgInfo*) {
  HWND window = GetCtrlWindow();
  if (!window) return 1;
  std::u16string text;
  GetEditText(text);
  std::u16string stripped = text;
  std::erase(stripped, u',');
  // A change that makes the text invalid is taken back at once. Since the undo buffer is emptied
  // after each update, the undo reaches back no further than this change.
  if (!IsValidText(stripped)) SendMessageW(window, EM_UNDO, 0, 0);
  else if (stripped != text) SetEditText(stripped);
  SendMessageW(window, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

CSpinEditBox_Decimal::CSpinEditBox_Decimal(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                           std::string layoutName, int decimals, int divisor, bool unitAware)
    : CEditBox_Decimal(context, dataMgr, parent, layoutName, decimals, divisor, unitAware),
      upDownId_(SpinBuddyID(dataMgr, layoutName)) {}

bool CSpinEditBox_Decimal::Initialize(CToolTip* toolTip) {
  return BindWithUpDown(*this, upDownId_, CEditBox_Decimal::Initialize(toolTip));
}

BOOL CSpinEditBox_Decimal::ShowByCurrentState() {
  return ShowWithUpDown(*this, upDownId_, CEditBox_Decimal::ShowByCurrentState());
}

bool CSpinEditBox_Decimal::HasCtrlID(UINT id) const {
  return CEditBox_Decimal::HasCtrlID(id) || (id != 0 && id == upDownId_);
}

bool CSpinEditBox_Decimal::IsCtrlWindow(HWND window) const {
  return CEditBox_Decimal::IsCtrlWindow(window) || (window && window == UpDownWindow(*this, upDownId_));
}

bool CSpinEditBox_Decimal::Validate() {
  CDspInfo* info = GetDspInfo();
  if (!info) return true;
  std::u16string text;
  GetEditText(text);
  if (IsInvalidNumber(text)) {
    // Put back before the message, so a check raised while the message takes the focus finds the
    // model's number, not the refused text.
    RestoreModelNumber();
    ShowInputError();
    FocusBack();
    return false;
  }
  info->SetNumber(AcceptedModelValue());
  info->StoreValue();
  return true;
}

int CSpinEditBox_Decimal::StepValue(CMsgInfo* message) {
  std::u16string text;
  GetEditText(text);
  // Called for its effect on editValue_, not its answer: a valid text becomes the start of the
  // step, otherwise the earlier edit value stays.
  IsInvalidNumber(text);
  const auto* change = message ? reinterpret_cast<const NMUPDOWN*>(message->LParam()) : nullptr;
  // One unit of the last digit shown: a divisor of 100 with two decimals steps by 1, so 1.25 goes
  // to 1.26; with one decimal it steps by 10.
  const long long step = std::max<long long>(1, GetDivisor() / PowerOfTen(GetDecimalsShown()));
  const long long next = editValue_ + step * (change ? change->iDelta : 0);
  int maximum = 0, minimum = 0;
  GetRange(maximum, minimum);
  return static_cast<int>(std::clamp<long long>(next, std::min(minimum, maximum), std::max(minimum, maximum)));
}

LRESULT CSpinEditBox_Decimal::OnDeltaPos(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  if (!info || !message) return 1;
  // Stored first, because AcceptedModelValue on the next line converts editValue_.
  editValue_ = StepValue(message);
  info->SetNumber(AcceptedModelValue());
  info->StoreValue();
  // Posted whatever StoreValue answers, unlike in CSpinEditBox.
  message->PostUpdate();
  return 1;
}

void CSpinEditBox_Decimal::UpdateText() {
  CEditBox_Decimal::UpdateText();
  int maximum = 0, minimum = 0;
  GetRange(maximum, minimum);
  // In edit units, as StepValue counts: 12.50 with a divisor of 100 is 1250 for the arrows.
  SetUpDownRange(*this, upDownId_, minimum, maximum);
}

// ---- utilities

namespace edit_text {

bool IsBlankText(std::u16string_view text) {
  // An empty text does not count as blank, so a caller that means both must test for both. The
  // last character in the list is the full-width space.
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\x3000';
  });
}

std::u16string ConvertLfToCrLf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    // Expects bare line feeds: a text that already has CR LF would come out with two carriage
    // returns.
    if (c == u'\n') out += u'\r';
    out += c;
  }
  return out;
}

int TruncateToHalfStep(int value, int divisor, int decimals) {
  if (divisor <= 0) return value;
  // The power is capped at 18, the largest power of ten that fits in 64 bits.
  const long long unit = std::max<long long>(1, divisor / PowerOfTen(std::clamp(decimals, 0, 18)));
  long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  const long long digit = (magnitude % divisor) / unit;
  // Lowers the digit at the last decimal to 0 or 5 and keeps what lies below it. With a divisor of
  // 100 and one decimal, 1234 becomes 1204 and 1278 becomes 1258. With more decimals the figure
  // can exceed 9, and such a value stays unchanged.
  if (digit >= 1 && digit <= 4) magnitude -= digit * unit;
  else if (digit >= 6 && digit <= 9) magnitude -= (digit - 5) * unit;
  return ClampToInt(value < 0 ? -magnitude : magnitude);
}

HRESULT LastErrorToHResult() {
  // Must run directly after the call that failed, before another one replaces the error code.
  const DWORD error = GetLastError();
  // The code may already be a failing HRESULT; it is passed on unwrapped.
  if (static_cast<HRESULT>(error) < 0) return static_cast<HRESULT>(error);
  // Without a recorded error the result is still a failure, built from the internal error code
  // 1359, so a caller cannot mistake it for success.
  if (error == 0) return static_cast<HRESULT>(0x80070000u | 1359u);
  // Error 5 becomes 0x80070005.
  return static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

}  // namespace edit_text

}  // namespace Qvpf
