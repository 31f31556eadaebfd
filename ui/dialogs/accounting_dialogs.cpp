/*
 * Lets the user enter the names, IDs and passcodes a print job is charged to or held under, and
 * keeps boxes, stored features and OK buttons in step. Each edit handler adjusts the typed text,
 * then enables or disables the items that depend on it, while validation runs again when a dialog
 * is confirmed. Constraint hooks wrap the data manager's handler, so that lists and the user
 * details button follow extra rules without changing the description. The dialogs tie this
 * together: they prepare features before their controls start, and close with OK only after their
 * checks pass. The boxes, hooks and dialogs share state through features of the data manager,
 * above all "AccountMode" and "AccountSpecify". The registration at the end makes the classes
 * available by name.
 */
#include "ui/dialogs/accounting_dialogs.h"

#include <string_view>
#include <utility>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_info.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/feature_computed.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/text_format.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/sysinfo.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_items.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/edit_box_bytes.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_makers.h"
#include "ui/core/pages/job_type_inputs.h"
#include "ui/dialogs/tab_dialog_classes.h"
#include "ui/docevents/jobdata/login_name.h"

namespace Qvpf {

namespace {

// Resource string shown in place of the login name when the system gives none.
constexpr UINT kLoginNameUnreadable = 13076;
constexpr DWORD kAccountToolWaitMs = 60000;
// Characters read from a box by the accounting dialog's OK. Longer text is cut, which does not
// matter there: the text is only tested for being empty or shorter than the passcode minimum.
constexpr int kDialogTextLimit = 256;
constexpr int kUserDetailsPasscodeLimit = 255;
constexpr WPARAM kMaskChar = u'*';

constexpr char kLoginNameFeature[] = "JobOwnerName_LoginName";
constexpr char kUserDetailsOk[] = "BTN_D030_OK";
constexpr char kUserDetailsPasscode[] = "EDT_D030_BillingIDPassword_Popup";

// The value of a feature; false when it cannot be read.
bool Read(IDataMgr_UI* dataMgr, const std::string& feature, std::string& value) {
  // Cleared first, so a null data manager leaves an empty text and not the caller's old value. Any
  // result but S_OK counts as unread.
  value.clear();
  return dataMgr && dataMgr->GetValue(feature, value) == S_OK;
}

// Folds "cannot be read" into an empty text, so a comparison with a named option simply fails.
// Callers that must tell the two apart use Read.
std::string ValueOf(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::string value;
  Read(dataMgr, feature, value);
  return value;
}

// A feature that cannot be read counts as empty, so checks built on this ask for input when in
// doubt.
bool WideIsEmpty(IDataMgr_UI* dataMgr, const char* feature) {
  std::u16string value;
  return !dataMgr || dataMgr->GetCurrentOptionW(feature, value) != S_OK || value.empty();
}

// A mode that cannot be read counts as not being administrator, and callers then take the "_User"
// features.
bool IsAdministrator(IDataMgr_UI* dataMgr) { return ValueOf(dataMgr, "AccountMode") == "Administrator"; }

// The dialog item a layout name's "Resource" or "Title" names; null when it names none.
HWND LayoutItem(IDataMgr_UI* dataMgr, HWND dialog, const char* layout, const char* attribute) {
  // Resource ID 0 means the layout names no item; it must not reach GetDlgItem.
  const UINT id = LayoutResourceID(dataMgr, layout, attribute);
  return id ? GetDlgItem(dialog, static_cast<int>(id)) : nullptr;
}

// Box and caption are looked up separately, so a layout without a caption still has its box
// switched.
void EnableItemAndCaption(IDataMgr_UI* dataMgr, HWND dialog, const char* layout, bool enable) {
  for (const char* attribute : {"Resource", "Title"})
    if (HWND item = LayoutItem(dataMgr, dialog, layout, attribute)) EnableWindow(item, enable);
}

std::u16string ItemText(HWND item, int limit) {
  // One unit more than the limit, for the terminator GetWindowTextW writes. Its return value
  // leaves the terminator out and is 0 for an empty or failed read, so the final resize gives
  // exactly the text.
  std::u16string buffer(static_cast<std::size_t>(limit) + 1, u'\0');
  const int length = GetWindowTextW(item, buffer.data(), limit + 1);
  buffer.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return buffer;
}

UINT DeviceCodePage(IDataMgr_UI* dataMgr) { return GetDeviceCodePage(dataMgr ? dataMgr->GetModelMgr() : nullptr); }

// The account mode's masking switch: '*' for "True". Nothing when the mode cannot be read.
void MaskWhenHidden(CEditBox& box, const char* adminSwitch, const char* userSwitch) {
  std::string mode;
  // Read and not ValueOf: with ValueOf an unreadable mode would fall through to the user's switch.
  if (!Read(box.GetDataMgr(), "AccountMode", mode)) return;
  if (ValueOf(box.GetDataMgr(), mode == "Administrator" ? adminSwitch : userSwitch) != "True") return;
  if (HWND window = box.GetCtrlWindow()) SendMessageW(window, EM_SETPASSWORDCHAR, kMaskChar, 0);
}

// Acts on the window directly and stores nothing. The next refresh takes the button's state from
// CCstHandler_EnterUserDetailsOk, so callers must apply the same conditions as that hook.
void EnableUserDetailsOk(CCtrlBase& box, bool enable) {
  if (HWND ok = LayoutItem(box.GetDataMgr(), box.GetDlgWindow(), kUserDetailsOk, "Resource")) EnableWindow(ok, enable);
}

// True for an empty selection as well, so callers first make sure that "SelectAccountingID" could
// be read.
bool SelectsNoAccountId(const std::string& selection) { return selection != "AccountID" && selection != "None"; }

void ShowMessage55(IDataMgr_UI* dataMgr, HWND owner, const std::string& feature, unsigned minimum) {
  CCstMessage_55(dataMgr, StringResourceLibrary(dataMgr), owner).ShowWithArgs(feature, static_cast<long>(minimum));
}

// Whether the box takes part in a check: a box dimmed by the rules, or disabled beside an empty id,
// holds nothing the user typed for the job.
bool IsCheckedNow(const CEditBox& box) {
  // The window is asked too, because the edit handlers disable boxes with EnableWindow, which the
  // display state does not show. Without a window the display state alone decides.
  HWND window = box.GetCtrlWindow();
  return box.GetDspState() == 0 && !(window && !IsWindowEnabled(window));
}

}  // namespace

// ---- edit boxes

void CEditBoxMBCS_UserID::ShowInputError() {
  // "MF" devices get a message built from the feature alone; the others get one naming the box by
  // its caption, without the accelerator mark.
  IDataMgr_UI* dataMgr = GetDataMgr();
  const std::u16string library = StringResourceLibrary(dataMgr);
  if (ValueOf(dataMgr, "pfsst_DeviceType") == "MF") {
    CCstMessage_24(dataMgr, library, GetDlgWindow(), GetFeatureName()).Show();
    return;
  }
  CCstMessage_05(dataMgr, library, GetDlgWindow(), GetFeatureName()).ShowWithArgs(StripAccelerator(GetDisplayText()));
}

bool CEditBox_JobOwnerName::IsValidText(const std::u16string& text) {
  return CEditBoxMBCS::IsValidText(text) && !edit_text::IsBlankText(text);
}

// Sends the text through the device's code page and back, so that the box shows what the device
// will receive. A character that does not survive the trip changes the result, and both the
// display info and the box then take the fitted text. When both texts agree the box is not
// rewritten, so ordinary typing is left alone. If the bytes cannot be converted back, the fitted
// text is empty and the box is cleared.
LRESULT CEditBox_JobOwnerName::OnEditUpdate(CMsgInfo*) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  std::u16string text;
  GetEditText(text);
  info->SetText(text);
  std::string device;
  ToDeviceText(device);
  const std::u16string fitted = qv::MultiByteToWide(DeviceCodePage(GetDataMgr()), device).value_or(std::u16string());
  if (info->GetText() != fitted) {
    info->SetText(fitted);
    SetEditText(fitted);
  }
  return 1;
}

// Decided by the feature the box stands for at the moment, so one control can change between a
// fixed login name and typed text. Validation, the read-only style and the refresh all depend on
// this answer.
bool CEditBox_JobOwnerName_Init::ShowsLoginName() const { return GetFeatureName() == kLoginNameFeature; }

// The login name is not typed by the user, so it passes without the checks for typed names.
bool CEditBox_JobOwnerName_Init::Validate() { return ShowsLoginName() || CEditBox_JobOwnerName::Validate(); }

void CEditBox_JobOwnerName_Init::UpdateText() {
  CEditBox_JobOwnerName::UpdateText();
  // Sent with FALSE as well as TRUE, or the box would stay read-only after its feature changes
  // back to a typed name.
  if (HWND window = GetCtrlWindow()) SendMessageW(window, EM_SETREADONLY, ShowsLoginName() ? TRUE : FALSE, 0);
}

// The base refresh comes first, as it may fill the box from the feature; the login name then
// replaces that text in both the display info and the window, so the two agree.
LRESULT CEditBox_JobOwnerName_Init::UpdateFromDspInfo(CMsgInfo* message) {
  const LRESULT result = CEditBox_JobOwnerName::UpdateFromDspInfo(message);
  CDspInfo* info = GetDspInfo();
  if (!info || !ShowsLoginName()) return result;
  const std::u16string name = LoginName(GetDataMgr(), info->GetMaxLength());
  info->SetText(name);
  if (HWND window = GetCtrlWindow()) SetWindowTextW(window, name.c_str());
  return result;
}

// Falls back from the system's login name to the "unreadable" resource string, and to an empty
// text when that cannot be loaded either.
std::u16string CEditBox_JobOwnerName_Init::LoginName(IDataMgr_UI* dataMgr, unsigned maxBytes) {
  if (std::optional<std::u16string> name = DeviceLoginName(maxBytes)) return *name;
  std::u16string unreadable;
  if (!dataMgr || !dataMgr->GetResourceString(kLoginNameUnreadable, unreadable)) unreadable.clear();
  return unreadable;
}

LRESULT CEditBox_JobOwnerName_Popup::OnPageActivate(CMsgInfo* message) {
  MaskWhenHidden(*this, "HideJobOwnerName_Admin", "HideJobOwnerName_User");
  return CEditBox_JobOwnerName::OnPageActivate(message);
}

LRESULT CEditBox_JobOwnerName_Popup::OnEditUpdate(CMsgInfo* message) {
  // The base handler may shorten or replace the text, so the box is read only after it has run.
  const LRESULT result = CEditBox_JobOwnerName::OnEditUpdate(message);
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (ValueOf(dataMgr, "AccountSpecify") != "JobOwner") return result;
  std::u16string text;
  GetEditText(text);
  // The same reading as the OK button's hook: a choice that cannot be read asks for nothing, or the
  // button would change its state between a keystroke and the next refresh.
  std::string selection;
  const bool needsName = Read(dataMgr, "SelectAccountingID", selection) && SelectsNoAccountId(selection);
  // OK is disabled only for an empty name that is needed. With "AccountID" or "None" selected, an
  // empty box keeps OK enabled; with any other readable selection it disables OK until a character
  // is typed.
  EnableUserDetailsOk(*this, !(text.empty() && needsName));
  return result;
}

// Both limits are inclusive and count UTF-16 units, and the minimum binds only a text that is not
// empty. With limits of 4 and 12, an empty password passes, 3 characters fail, and 4 to 12 pass if
// the characters are allowed.
bool CEditBox_JobOwnerNamePassword::IsValidText(const std::u16string& text) {
  std::size_t minimum = 0, maximum = 0;
  GetLengthLimits(minimum, maximum);
  return CheckCharacters(text) && text.size() <= maximum && (text.empty() || text.size() >= minimum);
}

bool CEditBox_BillingID::IsValidText(const std::u16string& text) {
  return CEditBoxMBCS_UserID::IsValidText(text) && !edit_text::IsBlankText(text);
}

LRESULT CEditBox_BillingID::OnEditUpdate(CMsgInfo* message) {
  const LRESULT result = CEditBoxMBCS_UserID::OnEditUpdate(message);
  std::u16string text;
  GetEditText(text);
  // A password without a billing ID has no use, so its box and caption follow each edit of the ID.
  // UpdateState of the password box applies the same rule on a refresh.
  EnableItemAndCaption(GetDataMgr(), GetDlgWindow(), "EDT_D001_BillingIDPassword", !text.empty());
  return result;
}

LRESULT CEditBox_BillingID_Popup::OnPageActivate(CMsgInfo* message) {
  // The billing ID is masked by the job owner name's switches; the account ID has its own pair.
  MaskWhenHidden(*this, "HideJobOwnerName_Admin", "HideJobOwnerName_User");
  return CEditBox_BillingID::OnPageActivate(message);
}

LRESULT CEditBox_BillingID_Popup::OnEditUpdate(CMsgInfo* message) {
  const LRESULT result = CEditBox_BillingID::OnEditUpdate(message);
  std::u16string text;
  GetEditText(text);
  // The ID decides about OK only when the user is charged by billing ID. Otherwise the button is
  // left as the job owner box or the hook set it.
  if (ValueOf(GetDataMgr(), "AccountSpecify") == "BillingID") EnableUserDetailsOk(*this, !text.empty());
  HWND box = LayoutItem(GetDataMgr(), GetDlgWindow(), kUserDetailsPasscode, "Resource");
  HWND caption = LayoutItem(GetDataMgr(), GetDlgWindow(), kUserDetailsPasscode, "Title");
  // Switched only as a pair: if either item is missing, neither is touched.
  if (box && caption) {
    EnableWindow(box, !text.empty());
    EnableWindow(caption, !text.empty());
  }
  return result;
}

// Checks the minimum length before the base class's rules. A minimum of 4 refuses "123" here,
// while a minimum of 0 lets an empty passcode go on to the base check. A box that is dimmed or
// disabled passes unchecked.
bool CEditBox_BillingIDPassword::Validate() {
  if (!IsCheckedNow(*this)) return true;
  std::u16string text;
  GetEditText(text);
  const unsigned minimum = GetMinPasscodeDigits(GetDataMgr());
  if (text.size() >= minimum) return CEditBoxSBCS::Validate();
  // The flag stays up across the message, the return of the focus and the restored text, since
  // these raise focus and edit events while the error is still being handled. Steps added to this
  // sequence belong between the two assignments.
  errorShown_ = 1;
  ShowMessage55(GetDataMgr(), GetDlgWindow(), GetFeatureName(), minimum);
  FocusBack();
  SetEditText(GetLastAcceptedText());
  errorShown_ = 0;
  return false;
}

void CEditBox_BillingIDPassword::UpdateState() {
  // The base class goes first because it may enable the box from the display state; the test for
  // an empty ID then has the last word.
  CEditBoxSBCS::UpdateState();
  const char* billingId = GetLayoutName() == "EDT_D001_BillingIDPassword"         ? "EDT_D001_BillingID"
                          : GetLayoutName() == kUserDetailsPasscode ? "EDT_D030_BillingID_Popup"
                                                                              : nullptr;
  // Only the two known passcode layouts have a partner ID box. Any other layout name gives null
  // and keeps the state the base class set.
  HWND id = billingId ? LayoutItem(GetDataMgr(), GetDlgWindow(), billingId, "Resource") : nullptr;
  if (!id || GetWindowTextLengthW(id) != 0) return;
  if (HWND window = GetCtrlWindow()) EnableWindow(window, FALSE);
  if (HWND title = GetTitleWindow()) EnableWindow(title, FALSE);
}

LRESULT CEditBox_AccountID_Popup::OnPageActivate(CMsgInfo* message) {
  MaskWhenHidden(*this, "HideAccountID_Admin", "HideAccountID_User");
  return CEditBoxSBCS::OnPageActivate(message);
}

// The minimum counts characters, the maximum counts bytes in the device's code page. With a
// maximum of 8, five characters of two bytes each take 10 bytes and are refused, though there are
// only five of them.
bool CEditBox_SecurePrintUserID::IsValidText(const std::u16string& text) {
  std::size_t minimum = 0, maximum = 0;
  GetLengthLimits(minimum, maximum);
  if (!CheckCharacters(text) || edit_text::IsBlankText(text)) return false;
  if (!text.empty() && text.size() < minimum) return false;
  // SIZE_MAX stands for "no maximum", so there is nothing to measure.
  if (maximum == SIZE_MAX) return true;
  // A copy, because the truncation works on the text it is given. Here only its answer matters: a
  // text that had to be cut is too long.
  std::u16string fitted = text;
  return !TruncateToByteLength(fitted, DeviceCodePage(GetDataMgr()), maximum);
}

LRESULT CEditBox_SecurePrintUserID::OnEditUpdate(CMsgInfo* message) {
  // Cut before the base handler, so that what it processes, and what is read back below, already
  // fits the device.
  CutTypingToDeviceBytes(*this);
  const LRESULT result = CEditBoxMBCS_UserID::OnEditUpdate(message);
  std::u16string text;
  GetEditText(text);
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (text.empty()) {
    // The stored passcode goes with the ID, so none is left behind for a job without a user ID.
    SetTextValue(dataMgr, "SecurePrintPasscode", u"");
    // The box too, or an id typed again would store its old text with it.
    if (HWND passcode = LayoutItem(dataMgr, GetDlgWindow(), "EDT_D002_SecurePrintPasscode", "Resource"))
      SetWindowTextW(passcode, u"");
  }
  EnableItemAndCaption(dataMgr, GetDlgWindow(), "EDT_D002_SecurePrintPasscode", !text.empty());
  return result;
}

bool CEditBox_SecurePrintPasscode::Validate() {
  if (!IsCheckedNow(*this)) return true;
  std::u16string text;
  GetEditText(text);
  // The minimum is tested separately from the character rules, and either failure leads to the
  // same message. The base validation runs only once both hold.
  if (IsValidText(text) && text.size() >= GetMinPasscodeDigits(GetDataMgr())) return CEditBoxSBCS::Validate();
  errorShown_ = 1;
  ShowInputError();
  FocusBack();
  SetEditText(GetLastAcceptedText());
  errorShown_ = 0;
  return false;
}

LRESULT CEditBox_SecurePrintPasscode::OnEditUpdate(CMsgInfo* message) {
  CutTypingToDeviceBytes(*this);
  return CEditBoxSBCS::OnEditUpdate(message);
}

// Names the minimum length for every refusal, including one caused by a character that is not
// allowed.
void CEditBox_SecurePrintPasscode::ShowInputError() {
  ShowMessage55(GetDataMgr(), GetDlgWindow(), GetFeatureName(), GetMinPasscodeDigits(GetDataMgr()));
}

LRESULT CEditBoxMBCS_DocName::OnEditUpdate(CMsgInfo* message) {
  CutTypingToDeviceBytes(*this);
  return CEditBoxMBCS::OnEditUpdate(message);
}

// ---- constraint hooks, lists and buttons

bool CCstHandler_SpecifyJobOwnerName_ComboBox::WhyConstrained(int a, int b, const std::string& feature,
                                                              const std::string& option, CWhyCstInfo& why) {
  const bool checked = CCstHandler_Override::WhyConstrained(a, b, feature, option, why);
  // Overwrites whatever level the inner handler chose, so conflicts over this list are reported as
  // silent changes. The inner handler's answer itself is passed on.
  why.SetLevel(kCstLevelSilentChange);
  return checked;
}

bool CCstHandler_SpecifyJobOwnerName_ComboBox::ResolveChange(int a, int b, const std::string& feature,
                                                             const std::string& option,
                                                             CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::ResolveChange(a, b, feature, option, solutions)) return false;
  // Adds an empty password for the current account mode to the solution, so a password does not
  // outlive the change of how the name is specified. Nothing is added when the inner handler finds
  // no solution.
  solutions.SetSolution(IsAdministrator(dataMgr_) ? "JobOwnerNamePassword_Admin" : "JobOwnerNamePassword_User", "");
  return true;
}

bool CCstHandler_AccountingSystem::GetOptionsInfo(int a, int b, const std::string& feature, CCstOptionsInfo& info) {
  const bool answered = CCstHandler_Override::GetOptionsInfo(a, b, feature, info);
  // Added whatever the inner handler answered, since a missing tool does not depend on the
  // description's constraints. The return value still tells only the inner handler's result.
  if (!toolAvailable_) info.Add("UseTool", kCstLevelHide, std::string());
  return answered;
}

// Dims OK while the identity that "AccountSpecify" asks for is empty, and otherwise keeps the
// inner state. It mirrors the popup boxes' edit handlers but reads the stored features, not the
// windows; a change to one side needs the same change on the other.
int CCstHandler_EnterUserDetailsOk::GetFeatureState(const std::string& feature) {
  const int inner = CCstHandler_Override::GetFeatureState(feature);
  std::string specify;
  if (!Read(dataMgr_, "AccountSpecify", specify)) return inner;
  if (specify == "JobOwner") {
    std::string selection;
    if (Read(dataMgr_, "SelectAccountingID", selection) && SelectsNoAccountId(selection) &&
        WideIsEmpty(dataMgr_, "JobOwnerName_Popup"))
      return kCstLevelDimout;
    return inner;
  }
  if (specify == "BillingID" && WideIsEmpty(dataMgr_, "BillingID_Popup")) return kCstLevelDimout;
  return inner;
}

// The display info was created with a raw pointer to the hook. It is released here, while the hook
// still exists; the base class would release it only after the hook is gone.
CComboBox_SpecifyJobOwnerName::~CComboBox_SpecifyJobOwnerName() { SetDspInfo(nullptr); }

bool CComboBox_SpecifyJobOwnerName::Initialize(CToolTip* toolTip) {
  // An existing display info means the control is already set up; going on would replace the hook
  // under the info that still points to it.
  if (HasDspInfo()) return true;
  const bool available = CComboBox::Initialize(toolTip);
  IDataMgr_UI* dataMgr = GetDataMgr();
  hook_ = std::make_unique<CCstHandler_SpecifyJobOwnerName_ComboBox>(dataMgr ? dataMgr->GetCstHandler() : nullptr,
                                                                     dataMgr);
  // Set after the base initialization, so the info that remains is the one whose constraints pass
  // through the hook.
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), hook_.get())));
  return available;
}

CComboBox_AccountingSystem::~CComboBox_AccountingSystem() { SetDspInfo(nullptr); }

bool CComboBox_AccountingSystem::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  IDataMgr_UI* dataMgr = GetDataMgr();
  // The feature set is tested first, so other feature sets never spend the wait for the tool.
  const bool toolAvailable = ValueOf(dataMgr, "pfsst_FeatureSet") == "QV" && IsAccountToolAvailable(kAccountToolWaitMs);
  // Moves a stored choice off the option the hook is about to hide, before the list is built. The
  // comparison can only succeed with a data manager, so the call on it needs no null test.
  if (!toolAvailable && ValueOf(dataMgr, "AccountingSystem") == "UseTool") dataMgr->SetValue("AccountingSystem", "None");
  hook_ = std::make_unique<CCstHandler_AccountingSystem>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr,
                                                         toolAvailable);
  const bool available = CComboBox::Initialize(toolTip);
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), hook_.get())));
  return available;
}

bool CButton_DefaultAccounting::IsRestrictedUser() {
  CSystemUIInfo* context = GetContext();
  // Without a context the user counts as permitted, so the restriction needs an explicit refusal
  // as well as the "User" mode.
  const bool mayChange = !context || context->Permission();
  return !mayChange && ValueOf(GetDataMgr(), "AccountMode") == "User";
}

int CButton_DefaultAccounting::GetDataTypeState(int state) {
  // A restricted user keeps the state passed in, without the base class's adjustment, so the
  // button can still reset the user's own settings.
  return IsRestrictedUser() ? state : CButton::GetDataTypeState(state);
}

// For a restricted user, resets only the "_User" features and leaves the administrator's alone;
// others get the base class's reset. Options return to the first value of their "DefaultOption"
// keyword, and texts become empty.
int CButton_DefaultAccounting::ResetToDefault() {
  if (!IsRestrictedUser()) return CButton::ResetToDefault();
  IDataMgr_UI* dataMgr = GetDataMgr();
  for (const char* feature : {"AccountPopup_User", "DisplayPreviousAccountSettings_User", "HideJobOwnerName_User",
                              "HideAccountID_User", "SpecifyJobOwnerName_User"}) {
    std::vector<std::string> defaults;
    // A feature without a readable default keeps its value, and the loop goes on with the next
    // one.
    if (dataMgr->GetFeatureKeyword(feature, "DefaultOption", defaults) != S_OK || defaults.empty()) continue;
    // Written only when the value differs, which spares needless changes and the constraint work
    // they could set off.
    if (ValueOf(dataMgr, feature) != defaults.front()) dataMgr->SetValue(feature, defaults.front());
  }
  for (const char* feature : {"JobOwnerName_User", "JobOwnerNamePassword_User", "AccountID_User", "BillingID_User",
                              "BillingIDPassword_User"})
    SetTextValue(dataMgr, feature, u"");
  return 1;
}

CButton_EnterUserDetailsOk::~CButton_EnterUserDetailsOk() { SetDspInfo(nullptr); }

// Does not call the base class's initialization, so the tool tip and the handling of an
// unavailable feature are done here. False tells the caller that the button is not available.
bool CButton_EnterUserDetailsOk::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  IDataMgr_UI* dataMgr = GetDataMgr();
  hook_ = std::make_unique<CCstHandler_EnterUserDetailsOk>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr);
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), hook_.get())));
  if (toolTip) toolTip->AddToolCallback(GetCtrlWindow());
  if (!IsFeatureAvailable()) {
    ShowByState(7, nullptr);
    return false;
  }
  return true;
}

// ---- dialogs

LRESULT CDlgAccounting::OnOK(CMsgInfo*) {
  // An enabled owner box must hold a name; a disabled one is not asked for. This comes before
  // Validate, so an empty name gets its own message and the focus. Each refusal returns without
  // EndDialog, which keeps the dialog open.
  if (HWND owner = LayoutItem(dataMgr_, window_, "EDT_D001_JobOwnerName", "Resource");
      owner && IsWindowEnabled(owner) && ItemText(owner, kDialogTextLimit).empty()) {
    CCstMessage_75(dataMgr_, StringResourceLibrary(dataMgr_), window_).Show();
    SetFocus(owner);
    return 0;
  }
  if (!Validate()) return 0;
  // The password is checked only while its box is enabled, so an empty billing ID, which disables
  // it, does not block OK.
  if (HWND password = LayoutItem(dataMgr_, window_, "EDT_D001_BillingIDPassword", "Resource");
      password && IsWindowEnabled(password)) {
    // Read as the boxes read it ("1" to "12"; any other option asks for no minimum), so that OK
    // never refuses a password its box accepted.
    const unsigned minimum = GetMinPasscodeDigits(dataMgr_);
    if (ItemText(password, kDialogTextLimit).size() < minimum) {
      ShowMessage55(dataMgr_, window_,
                    IsAdministrator(dataMgr_) ? "BillingIDPassword_Admin" : "BillingIDPassword_User", minimum);
      SetFocus(password);
      return 0;
    }
  }
  EndDialog(window_, IDOK);
  return 0;
}

LRESULT CDlgUserIdJob::OnInitDialog(CMsgInfo* message) {
  // Remembers the ID the dialog opened with, which later decides whether cancelling needs a
  // message. If it cannot be read, the base initialization is skipped.
  if (!dataMgr_ || dataMgr_->GetCurrentOptionW("SecurePrintUserID", openingUserId_) != S_OK) return 0;
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgUserIdJob::OnOK(CMsgInfo*) {
  if (!Validate()) return 0;
  // An empty user ID is accepted except on "QNT", where the message names the job type that needs
  // one and the dialog stays open.
  if (!WideIsEmpty(dataMgr_, "SecurePrintUserID") || ValueOf(dataMgr_, "PDLKind") != "QNT") {
    EndDialog(window_, IDOK);
    return 0;
  }
  CCstMessage_07_forNullUserID(dataMgr_, StringResourceLibrary(dataMgr_), window_).ShowWithArgs("JobType", jobType_);
  return 0;
}

// True only if the dialog opened without a user ID on "QNT" and the customization does not lock
// "JobType". An ID that was already there when the dialog opened makes the message needless.
bool CDlgUserIdJob::ShouldTellNormalPrint() {
  if (!openingUserId_.empty() || ValueOf(dataMgr_, "PDLKind") != "QNT") return false;
  return !CCustomizeInfo(dataMgr_ ? dataMgr_->GetModelMgr() : nullptr).IsNotChangeFeature("JobType");
}

void CDlgUserIdJob::TellNormalPrint() {
  CCstMessage_16(dataMgr_, StringResourceLibrary(dataMgr_), window_, {CstSettingRecord{"JobType", "NormalPrint", 0}})
      .Show();
}

LRESULT CDlgUserIdJob::OnCancel(CMsgInfo* message) {
  // Decided once, before the controls are deactivated, so both places below act on the same
  // answer. The messageFirst_ flag only chooses on which side of the deactivation the message
  // appears, and it is shown at most once.
  const bool tell = ShouldTellNormalPrint();
  if (tell && messageFirst_) TellNormalPrint();
  DeactivateControls(message);
  if (tell && !messageFirst_) TellNormalPrint();
  EndDialog(window_, IDCANCEL);
  return 0;
}

// Settles the features before the base class starts the controls, so that they open with the final
// values.
LRESULT CDlgEnterUserDetails::OnInitDialog(CMsgInfo* message) {
  std::string mode;
  // With "False" for the current mode, the previous entries are reset and not shown again. If the
  // mode cannot be read, nothing is reset.
  if (Read(dataMgr_, "AccountMode", mode) &&
      ValueOf(dataMgr_, mode == "Administrator" ? "DisplayPreviousAccountSettings_Admin"
                                                : "DisplayPreviousAccountSettings_User") == "False")
    ResetOneValueDefaults(dataMgr_, layoutName_);
  std::string selection, accounting;
  const bool selectionRead = Read(dataMgr_, "AccountIDSelection", selection);
  // A selection that allows only one kind of identity fixes "AccountSpecify" to it. "UseAll" keeps
  // the present choice, except when "SelectAccountingID" is "None": then "BillingID" is set.
  if (selectionRead && selection == "UserID_AccountID") dataMgr_->SetValue("AccountSpecify", "JobOwner");
  else if (selectionRead && selection == "BillingID") dataMgr_->SetValue("AccountSpecify", "BillingID");
  if (selectionRead && Read(dataMgr_, "SelectAccountingID", accounting) && selection == "UseAll" &&
      accounting == "None")
    dataMgr_->SetValue("AccountSpecify", "BillingID");
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgEnterUserDetails::OnOK(CMsgInfo*) {
  // An empty name or ID is not tested here, as the OK button is disabled for it by the edit
  // handlers and the hook.
  if (!Validate()) return 0;
  if (HWND passcode = LayoutItem(dataMgr_, window_, kUserDetailsPasscode, "Resource");
      passcode && IsWindowEnabled(passcode)) {
    // The boxes' reading of the minimum, as for the accounting dialog's OK.
    const unsigned minimum = GetMinPasscodeDigits(dataMgr_);
    if (ItemText(passcode, kUserDetailsPasscodeLimit).size() < minimum) {
      ShowMessage55(dataMgr_, window_, "BillingIDPassword_Popup", minimum);
      SetFocus(passcode);
      return 0;
    }
  }
  EndDialog(window_, IDOK);
  return 0;
}

void RegisterAccountingClasses() {
  // Ties each class name to the function that creates the control; a new control class in this
  // group needs a row here to be found by name. The views point to string literals, so they stay
  // valid after the table is gone.
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CEditBox_JobOwnerName_Init", &MakePlain<CEditBox_JobOwnerName_Init>},
      {"CEditBox_JobOwnerName_Popup", &MakePlain<CEditBox_JobOwnerName_Popup>},
      {"CEditBox_JobOwnerNamePassword", &MakePlain<CEditBox_JobOwnerNamePassword>},
      {"CEditBox_BillingID", &MakePlain<CEditBox_BillingID>},
      {"CEditBox_BillingID_Popup", &MakePlain<CEditBox_BillingID_Popup>},
      {"CEditBox_BillingIDPassword", &MakePlain<CEditBox_BillingIDPassword>},
      {"CEditBox_AccountID_Popup", &MakePlain<CEditBox_AccountID_Popup>},
      {"CEditBox_SecurePrintUserID", &MakePlain<CEditBox_SecurePrintUserID>},
      {"CEditBox_SecurePrintPasscode", &MakePlain<CEditBox_SecurePrintPasscode>},
      {"CEditBoxMBCS_DocName", &MakePlain<CEditBoxMBCS_DocName>},
      {"CComboBox_SpecifyJobOwnerName", &MakePlain<CComboBox_SpecifyJobOwnerName>},
      {"CComboBox_AccountingSystem", &MakePlain<CComboBox_AccountingSystem>},
      {"CButton_DefaultAccounting", &MakeWithPageLayout<CButton_DefaultAccounting, 0>},
      {"CButton_EnterUserDetailsOk", &MakeWithPageLayout<CButton_EnterUserDetailsOk, 0>},
  };
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
  // Dialogs are registered by layout name, not by class name.
  RegisterDlgMaker("DLG_D001_Accounting", &MakeDisplay<CDspDlg, CDlgAccounting>);
  RegisterDlgMaker("DLG_D002_SecurePrint", &MakeDisplay<CDspDlg, CDlgSecurePrint>);
  RegisterDlgMaker("DLG_D003_SamplePrint", &MakeDisplay<CDspDlg, CDlgSamplePrint>);
  RegisterDlgMaker("DLG_D030_EnterUserDetails", &MakeDisplay<CDspDlg, CDlgEnterUserDetails>);
}

}  // namespace Qvpf
