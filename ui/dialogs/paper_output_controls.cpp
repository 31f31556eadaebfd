/*
 * Supplies the controls and menu entries around paper and output choice: a finishing summary,
 * paper size menus, links to the device's utility and web page, and buttons for defaults and
 * favorites. Values come from the data manager as strings, and a failed read becomes an empty
 * string that the tests then treat as not set. Several controls first move themselves by a shift
 * taken from a string resource and then bind their feature or hide. The device link works in a
 * loop: a timer reads the link state, posts a refresh, and the refresh shows or hides the control.
 * RegisterPaperOutputClasses makes the classes available by name.
 */
#include "ui/dialogs/paper_output_controls.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/cst_message_creator.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/favorite_reg_info.h"
#include "platform/base/utf.h"
#include "platform/kernel/codepage.h"
#include "platform/user/dialog_items.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/shell_execute.h"
#include "platform/user/window.h"
#include "ui/controls/adc_info_control.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/text_placeholders.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/bidi_reg_key.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

// Limit for a paper size item's text after its numbers are filled in.
constexpr std::size_t kMaxMenuText = 256;
constexpr int kMaxDialogUnits = 32767;

std::string ReadValue(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::string value;
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

// The whole text must be a number: "-3" passes, while "+3", "12 " and an empty text fail. A
// failure can still change value, since "12a" stores 12 before the rest is rejected, so callers
// must not use it then.
bool ParseDecimal(std::u16string_view text, int& value) {
  const std::string narrow = qv::Utf16ToUtf8(text);
  const char* end = narrow.data() + narrow.size();
  auto [ptr, ec] = std::from_chars(narrow.data(), end, value);
  return ec == std::errc() && ptr == end && !narrow.empty();
}

// Moves the control (and its caption, when asked) by the coil-punch shift, if any.
void ApplyCoilPunchShift(CCtrlBase& control, bool withCaption) {
  int lines = 0;
  // The move is relative, so running this twice on one control would shift it twice.
  if (!GetCoilPunchShift(control.GetDataMgr(), lines)) return;
  control.MoveByDialogUnits(0, lines, control.GetCtrlWindow());
  // The caption is a window of its own and does not follow the control.
  if (withCaption && control.GetTitleWindow()) control.MoveByDialogUnits(0, lines, control.GetTitleWindow());
}

// The shifted controls bind only an available feature; the others are hidden.
template <class Base>
bool InitializeIfAvailable(Base& control, CToolTip* toolTip) {
  // The qualified call goes straight to the base's version. A virtual call would return to the
  // derived Initialize that called this helper and never end.
  if (control.IsFeatureAvailable()) return control.Base::Initialize(toolTip);
  control.ShowByState(7, nullptr);
  return false;
}

}  // namespace

bool GetCoilPunchShift(IDataMgr_UI* dataMgr, int& lines) {
  // A null manager ends here too, because its value reads as empty; the direct use of dataMgr
  // further down relies on that. On false, lines is left untouched.
  if (ReadValue(dataMgr, "PDLKind") != "QNT") return false;
  const std::string finisher = ReadValue(dataMgr, "Finisher");
  if (finisher.empty() || finisher == "None" || ReadValue(dataMgr, "pfsst_FeatureSet") != "QV" ||
      ReadValue(dataMgr, "CoilPunch") != "True")
    return false;
  std::u16string text;
  int n = 0;
  // The distance is text in the resources: "12" moves by 12 dialog units, and text that is not a
  // plain number means no shift.
  if (!dataMgr->GetResourceString(kCoilPunchShiftStringId, text) || !ParseDecimal(text, n)) return false;
  // Dialog coordinates are 16-bit: a larger count is no layout, and its pixels would overflow.
  if (n < -kMaxDialogUnits || n > kMaxDialogUnits) return false;
  lines = n;
  return true;
}

// ---- finishing summary

std::string CEditBox_FinishingSummary::Value(const std::string& feature) { return ReadValue(GetDataMgr(), feature); }

// Returns an empty text for a missing manager, option or display name, which the summary's add
// step then drops.
std::u16string CEditBox_FinishingSummary::OptionText(const std::string& feature, const std::string& option) {
  std::u16string name;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || option.empty() || !dataMgr->GetOptionDisplayName(feature, option, name)) return {};
  // The box is plain text: an accelerator mark of a menu name would show as a literal "&".
  return StripAccelerator(FormatText(name));
}

std::u16string CEditBox_FinishingSummary::FeatureText(const std::string& feature) {
  std::u16string name;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || !dataMgr->GetFeatureDisplayName(feature, name)) return {};
  return StripAccelerator(FormatText(name));
}

// Collects the parts in a fixed order: staple, punch, fold, half-sheet Z-fold, collation. Settings
// at their "Off" or "None" value add nothing, and a fax job has no summary at all.
std::u16string CEditBox_FinishingSummary::BuildSummary() {
  std::u16string summary;
  if (Value("JobType") == "Fax") return summary;
  auto add = [&summary](const std::u16string& part) {
    // A part whose setting cannot be read is dropped whole, with its line break.
    if (part.empty()) return;
    // The break goes before a part and not after it, so the text neither starts nor ends with an
    // empty line.
    if (!summary.empty()) summary += u"\r\n";
    summary += part;
  };
  // Positions are listed only when mixed sizes are known to be off; an unreadable setting leaves
  // them out.
  const bool positions = Value("EnableMixSizePrint") == "False";
  // The feature's current value is turned into its display name. A multi-line edit box breaks
  // lines at CR LF, so single line feeds are converted.
  auto position = [this](const std::string& feature) {
    return edit_text::ConvertLfToCrLf(OptionText(feature, Value(feature)));
  };
  if (const std::string staple = Value("StapleInMenu"); !staple.empty() && staple != "Off") {
    std::u16string part = OptionText("StapleInMenu", staple);
    // "Staple1" takes its position from "1Staple", other staple values from "2Staple". The result
    // is the option's name, a colon, and the position on the next line.
    if (positions) part += u":\r\n" + position(staple == "Staple1" ? "1Staple" : "2Staple");
    add(part);
  }
  if (const std::string punch = Value("PunchHoleInMenu"); !punch.empty() && punch != "None") {
    std::u16string part = OptionText("PunchHoleInMenu", punch);
    if (positions) part += u":\r\n" + position("2Staple");
    add(part);
  }
  if (const std::string fold = Value("FoldingType"); !fold.empty() && fold != "Off") {
    // Inside and outside variants share one heading: "ZTriFoldSingleInside" gets the heading of
    // "ZTriFoldSingleTitle", then its own option name. A fold not listed here uses its own name as
    // the heading's feature.
    std::string title = fold;
    if (fold == "BiFoldSingleInside" || fold == "BiFoldSingleOutside") title = "BiFoldSingleTitle";
    else if (fold == "BiFoldMutiple" || fold == "BiFoldAndStapleMultiple") title = "BiFoldMultipleTitle";
    else if (fold == "CTriFoldSingleInside" || fold == "CTriFoldSingleOutside") title = "CTriFoldSingleTitle";
    else if (fold == "ZTriFoldSingleInside" || fold == "ZTriFoldSingleOutside") title = "ZTriFoldSingleTitle";
    // A title that cannot be read drops the part rather than leaving a line that opens with ": ".
    if (const std::u16string heading = FeatureText(title); !heading.empty())
      add(heading + u": " + OptionText("FoldingType", fold));
  }
  if (const std::string half = Value("ZFoldHalfSheet"); !half.empty() && half != "Off") {
    std::u16string part = FeatureText("ZFoldHalfSheet");
    if (positions) part += u": " + OptionText("ZFoldHalfSheetOrientation", Value("ZFoldHalfSheetOrientation"));
    add(part);
  }
  add(OptionText("Collate", Value("Collate")));
  return summary;
}

// The summary is written after SetText, so it is the text that remains in the box.
LRESULT CEditBox_FinishingSummary::UpdateFromDspInfo(CMsgInfo*) {
  SetText();
  GetStateFlags();
  const std::u16string summary = BuildSummary();
  if (HWND window = GetCtrlWindow()) SetWindowTextW(window, summary.c_str());
  ShowByCurrentState();
  return 1;
}

// Only a button that exists and is disabled suppresses the menu. If the layout has no such button,
// or the dialog does not contain it, the menu stays available.
std::string SummaryMenuUnlessDisabled(IDataMgr_UI* dataMgr, HWND dialog, const std::string& buttonLayout,
                                      const std::string& menu) {
  const UINT id = LayoutResourceID(dataMgr, buttonLayout, "Resource");
  if (id != 0) {
    HWND button = GetDlgItem(dialog, static_cast<int>(id));
    if (button && !IsWindowEnabled(button)) return {};
  }
  return menu;
}

std::string CEditBox_FinishingSummary::GetSummaryMenuName() {
  return SummaryMenuUnlessDisabled(GetDataMgr(), GetDlgWindow(), "BTN_T003_SelectFinishing", "MN_SelectFinishing");
}

// ---- paper menus

std::u16string FormatCustomSizeText(const std::u16string& format, const std::u16string& width,
                                    const std::u16string& length) {
  // Fills the first two "%s" in order: "%s x %s" with 210 and 297 becomes "210 x 297". This is not
  // printf: other percent signs and a third "%s" are copied as they are, and inserted text is not
  // searched again.
  std::u16string text;
  const std::u16string* arguments[] = {&width, &length};
  std::size_t used = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (used < 2 && format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's') {
      text += *arguments[used++];
      // Skips the "s" of the placeholder as well.
      ++i;
    } else {
      text += format[i];
    }
  }
  CutText(text, kMaxMenuText);
  return text;
}

std::u16string CMenuItems_PaperSize::GetItemText(unsigned index) {
  std::u16string text = CMenuItems::GetItemText(index);
  CDspInfo* info = GetDspInfo();
  if (!info || index >= info->GetCount() || info->GetOptionName(index) != "SpecifySize") return text;
  // The stored sizes are cut to whole units by integer division: 2100 gives "210" and 2159 gives
  // "215". A size that cannot be read shows as "0".
  auto tenths = [this](const char* feature) {
    int value = 0;
    if (!ParseDecimal(qv::Utf8ToUtf16(ReadValue(GetDataMgr(), feature)), value)) value = 0;
    return qv::Utf8ToUtf16(std::to_string(value / 10));
  };
  return FormatCustomSizeText(text, tenths("CustomPageWidth"), tenths("CustomPageLength"));
}

// True means the command belongs to this menu, even when it selects nothing; false lets another
// owner have it.
bool CMenuItems_PaperSize::OnMenuCommand(UINT commandId) {
  if (!OwnsCommand(commandId)) return false;
  CDspInfo* info = GetDspInfo();
  // The command counts visible items only. With options 0, 1 and 2 and option 1 hidden, position 1
  // is option index 2. Names and RunAction use the index, whereas SelectIndex is given the
  // position.
  const unsigned position = IndexFromCommand(commandId);
  if (!info || position >= info->CountVisible()) return true;
  const unsigned index = info->VisibleToIndex(position);
  if (info->GetOptionName(index) == "SpecifySize") {
    // The custom size is entered in its dialog; the item itself is never the choice.
    RunAction(index);
    return true;
  }
  CCstMessageCreator creator(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow());
  info->SelectIndex(&creator, position);
  return true;
}

// One of the three settings being "On" is enough for the check mark, which is added to whatever
// state the base reports.
UINT CMenuAction_SeparatorsCovers::GetItemState() {
  const bool on = IsFeatureValue("AddFrontCover", "On") || IsFeatureValue("AddBackCover", "On") ||
                  IsFeatureValue("InsertSeparators", "On");
  return CMenuAction::GetItemState() | (on ? MFS_CHECKED : 0);
}

UINT CMenuAction_TransparencySeparators::GetItemState() {
  const bool on = IsFeatureValue("SeparatorOptions", "Blank") || IsFeatureValue("SeparatorOptions", "Printed");
  return CMenuAction::GetItemState() | (on ? MFS_CHECKED : 0);
}

UINT CMenuAction_MixedSizeSettings::GetItemState() {
  return CMenuAction::GetItemState() | (IsFeatureValue("EnableMixSizePrint", "True") ? MFS_CHECKED : 0);
}

// ---- the device's utility

CActionBitmap_BidiLink::~CActionBitmap_BidiLink() {
  if (regKey_ && GetCtrlWindow()) KillTimer(GetCtrlWindow(), kBidiLinkTimer);
}

bool CActionBitmap_BidiLink::Initialize(CToolTip* toolTip) {
  // An existing key means the timer is already running, so a repeated call creates neither again.
  // Without two-way communication there is no key, no timer and no change of the link state.
  if (!regKey_ && IsFeatureValue("BiDirectionalCommunication", "On") && GetDataMgr()) {
    regKey_ = std::make_unique<CBidiRegKey>(GetDataMgr()->GetPrinterHandle());
    if (HWND window = GetCtrlWindow()) SetTimer(window, kBidiLinkTimer, kBidiLinkPeriod, nullptr);
  }
  return CActionBitmap::Initialize(toolTip);
}

LRESULT CActionBitmap_BidiLink::UpdateFromDspInfo(CMsgInfo* message) {
  // The base goes first, so that the link state has the last word on whether the window is visible
  // and enabled.
  CActionBitmap::UpdateFromDspInfo(message);
  if (HWND window = GetCtrlWindow()) {
    const bool reachable = linkState_ == 1;
    ShowWindow(window, reachable ? SW_SHOW : SW_HIDE);
    EnableWindow(window, reachable ? TRUE : FALSE);
  }
  return 1;
}

LRESULT CActionBitmap_BidiLink::OnWindowMessage(CMsgInfo* message) {
  if (message && message->Message() == WM_TIMER && regKey_) {
    linkState_ = regKey_->GetBidiLink();
    // Posting lets this handler finish first; the refresh then arrives through the dialog and
    // reaches UpdateFromDspInfo with the new state.
    PostMessageW(GetDlgWindow(), kMsgRefreshControls, GetCtrlID(), 0);
  }
  return CActionBitmap::OnWindowMessage(message);
}

LRESULT CActionBitmap_BidiLink::OnBitmapClick(CMsgInfo*) {
  CBidiExe utility;
  // The utility runs only after a successful Init, and the click counts as handled either way.
  if (utility.Init(GetDataMgr())) utility.Run(true);
  return 1;
}

bool CButton_PrinterStatus::RunUtility() {
  CBidiExe utility;
  return utility.Init(GetDataMgr()) && utility.Run(true);
}

bool CButton_PrinterStatus::ReadWebAddress(std::u16string& address) {
  address.clear();
  // Mode 2 finds the device and reads its address back; it applies nothing to the settings.
  CADCInfomationControl request(GetDlgWindow(), GetDataMgr());
  std::string found;
  if (request.Run(2, found) != kAdcResultOk) return false;
  // The found address arrives in the system's ANSI code page. A failed conversion gives an empty
  // address and so a false result.
  address = qv::MultiByteToWide(CP_ACP, found).value_or(u"");
  return !address.empty();
}

// Accepts a host name or a bracketed IPv6 address, each with an optional port. "printer-1:8080"
// passes; "printer:", "printer:0" and "printer/page" do not. The characters are checked, not
// whether the host exists or an IPv6 address is well formed.
bool IsWebHostAddress(std::u16string_view address) {
  const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  const auto isHex = [&](char16_t c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); };
  const auto isHostChar = [&](char16_t c) {
    return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' || c == u'.';
  };
  // A name has at most 253 characters; a bracketed IPv6 address with its port stays well below.
  if (address.empty() || address.size() > 253 + 6) return false;
  std::u16string_view host = address, port;
  if (address.front() == u'[') {
    const std::size_t close = address.find(u']');
    // At least two characters must stand between the brackets: "[::]" has its closing bracket at 3
    // and is the shortest accepted form.
    if (close == std::u16string_view::npos || close < 3) return false;
    const std::u16string_view inside = address.substr(1, close - 1);
    if (!std::all_of(inside.begin(), inside.end(), [&](char16_t c) { return isHex(c) || c == u':' || c == u'.'; }))
      return false;
    host = {};
    const std::u16string_view rest = address.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != u':') return false;
      port = rest.substr(1);
      if (port.empty()) return false;
    }
  } else {
    // The split is at the first colon. An IPv6 address without brackets fails for that reason:
    // "a::1" leaves ":1" as the port, which is not all digits.
    const std::size_t colon = address.find(u':');
    if (colon != std::u16string_view::npos) {
      host = address.substr(0, colon);
      port = address.substr(colon + 1);
      if (port.empty()) return false;
    }
    if (host.empty() || host.size() > 253 || host.front() == u'.' || host.front() == u'-' ||
        !std::all_of(host.begin(), host.end(), isHostChar))
      return false;
  }
  // An empty port can only mean that none was given, since a colon with nothing after it was
  // rejected above.
  if (port.empty()) return true;
  // Five digits keep the sum at 99999 or less, so it cannot overflow before the range test.
  if (port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit)) return false;
  unsigned number = 0;
  for (char16_t c : port) number = number * 10 + static_cast<unsigned>(c - u'0');
  return number >= 1 && number <= 65535;
}

bool CButton_PrinterStatus::OpenWebPage(const std::u16string& address) {
  // The address comes from the device: anything but a host and port could open another page.
  if (!IsWebHostAddress(address)) return false;
  const std::u16string page = u"http://" + address + u"/";
  HINSTANCE answer = ShellExecuteW(GetDlgWindow(), u"open", page.c_str(), nullptr, nullptr, SW_SHOW);
  // ShellExecuteW reports success by a value above 32; smaller values are error codes, not
  // handles.
  return reinterpret_cast<INT_PTR>(answer) > 32;
}

LRESULT CButton_PrinterStatus::OnCommand(CMsgInfo* message) {
  if (GetFeatureName() == "InvokeBidi") {
    RunUtility();
  } else {
    // Nothing opens at an address that was not read: "http:///" would open some other page.
    std::u16string address;
    if (ReadWebAddress(address)) OpenWebPage(address);
  }
  // Focus returns to the button whether or not anything opened, because both results are ignored.
  if (HWND button = GetCtrlWindow()) SetFocus(button);
  return CButton::OnCommand(message);
}

// ---- defaults

int CButton_DefaultPaperOutput::ResetToDefault() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  const std::string pdl = ReadValue(dataMgr, "PDLKind");
  // "PCL" clears the favorite's name and resets the function, "QNT" clears it and takes the base
  // reset, and "PS" resets the function without clearing. Other kinds take the base reset alone.
  if ((pdl == "PCL" || pdl == "QNT") && dataMgr) dataMgr->SetValue("FavoriteCurrentSelName", "");
  if (pdl == "PS" || pdl == "PCL") return ResetFuncToDefault();
  return CButton::ResetToDefault();
}

// ---- shifted controls

bool CComboBox_OutputMethod::Initialize(CToolTip* toolTip) {
  ApplyCoilPunchShift(*this, true);
  return InitializeIfAvailable<CComboBox>(*this, toolTip);
}

bool CBitmapCtrl_OutputColor::Initialize(CToolTip* toolTip) {
  ApplyCoilPunchShift(*this, false);
  // This control is bound without asking whether its feature is available, so it is not hidden
  // here as the neighbouring ones are.
  return CCtrlBase::Initialize(toolTip);
}

bool CBitmapCtrl_Favorites::Initialize(CToolTip* toolTip) {
  ApplyCoilPunchShift(*this, false);
  return InitializeIfAvailable<CCtrlBase>(*this, toolTip);
}

bool CStaticText_Favorites::Initialize(CToolTip* toolTip) {
  ApplyCoilPunchShift(*this, false);
  return InitializeIfAvailable<CCtrlBase>(*this, toolTip);
}

bool CButton_OpenSaveSetting::Initialize(CToolTip* toolTip) {
  ApplyCoilPunchShift(*this, false);
  return InitializeIfAvailable<CCtrlBase>(*this, toolTip);
}

int CCstHandler_OpenLoadSetting::GetFeatureState(const std::string& feature) {
  const int level = CCstHandler_Override::GetFeatureState(feature);
  HANDLE printer = dataMgr_ ? dataMgr_->GetPrinterHandle() : nullptr;
  // A button the rules hide stays hidden: dimming it would show it again.
  if (!printer || level == kCstLevelHide) return level;
  // The registry information is opened anew at each call, so the button follows the present number
  // of favorites: with none it is dimmed, with one or more the rules' own level stands.
  return CFavoriteRegInfo(printer).GetCount() == 0 ? kCstLevelDimout : level;
}

bool CButton_OpenLoadSetting::Initialize(CToolTip* toolTip) {
  // Display information that is already set marks a finished initialization; returning here also
  // avoids a second shift.
  if (HasDspInfo()) return true;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  // The display information gets a plain pointer to this handler, so handler_ has to stay alive as
  // long as it is in use. The handler wraps the manager's own one to add the check for favorites.
  handler_ = std::make_unique<CCstHandler_OpenLoadSetting>(dataMgr->GetCstHandler(), dataMgr);
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), handler_.get())));
  if (toolTip && GetCtrlWindow()) toolTip->AddToolCallback(GetCtrlWindow());
  ApplyCoilPunchShift(*this, false);
  if (IsFeatureAvailable()) return true;
  ShowByState(7, nullptr);
  return false;
}

// ---- registration

namespace {

std::unique_ptr<CCtrlBase> MakeSelectPaper(const CtrlCatalogueEntry& row, const NamedCtrlArgs& a) {
  // A catalogue row without a target falls back to the page's layout.
  std::string target = row.target.empty() ? a.pageLayout : std::string(row.target);
  return std::make_unique<CButton_SelectPaper>(a.context, a.dataMgr, a.parent, a.layoutName, std::move(target),
                                               std::string(row.summary), 0);
}

}  // namespace

void RegisterPaperOutputClasses() {
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CEditBox_FinishingSummary", &MakePlain<CEditBox_FinishingSummary>},
      {"CButton_SelectPaper", &MakeSelectPaper},
      {"CActionBitmap_BidiLink", &MakePlain<CActionBitmap_BidiLink>},
      {"CButton_PrinterStatus", &MakeWithPageLayout<CButton_PrinterStatus, 0>},
      {"CButton_DefaultPaperOutput", &MakeWithPageLayout<CButton_DefaultPaperOutput, 0>},
      {"CComboBox_OutputMethod", &MakePlain<CComboBox_OutputMethod>},
      {"CComboBox_OutputColor", &MakePlain<CComboBox_OutputColor>},
      {"CBitmapCtrl_OutputColor", &MakePlain<CBitmapCtrl_OutputColor>},
      {"CBitmapCtrl_Favorites", &MakePlain<CBitmapCtrl_Favorites>},
      {"CStaticText_Favorites", &MakeWithPageLayout<CStaticText_Favorites, 3>},
      {"CButton_OpenSaveSetting", &MakeWithPageLayout<CButton_OpenSaveSetting, 0>},
      {"CButton_OpenEditSetting", &MakeWithPageLayout<CButton_OpenEditSetting, 0>},
      {"CButton_OpenLoadSetting", &MakeWithPageLayout<CButton_OpenLoadSetting, 0>},
  };
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
  // The lambda has no argument to deduce T from, hence the explicit operator() calls below. The
  // inner lambda captures nothing and makes one entry of type T for each call.
  auto menu = []<class T>() -> MenuMaker {
    return [](CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND owner, const std::string& layoutName,
              UINT firstCommandId) -> std::unique_ptr<CMenuEntry> {
      return std::make_unique<T>(context, dataMgr, owner, layoutName, firstCommandId);
    };
  };
  RegisterMenuMaker("CMenuItems_PaperSize", menu.operator()<CMenuItems_PaperSize>());
  RegisterMenuMaker("CMenuAction_SeparatorsCovers", menu.operator()<CMenuAction_SeparatorsCovers>());
  RegisterMenuMaker("CMenuAction_TransparencySeparators", menu.operator()<CMenuAction_TransparencySeparators>());
  RegisterMenuMaker("CMenuAction_MixedSizeSettings", menu.operator()<CMenuAction_MixedSizeSettings>());
}

}  // namespace Qvpf
