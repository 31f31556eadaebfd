#include "ui/core/ctrlbase/ctrl_base.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/text_format.h"
#include "platform/base/utf.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/sync.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/html_help_async.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/ctrlbase/ui_command.h"

namespace Qvpf {

namespace {

volatile LONG g_liveControls = 0;
// Shared by every live control's caption; made on first use, deleted with the last control.
HFONT g_boldCaptionFont = nullptr;

constexpr int kStaticTextType = 5;
constexpr int kPushButtonType = 14;
constexpr int kMenuItemType = 25;
constexpr int kMaxMeasuredText = 256;

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The layout types whose tip is the caption text unless the feature is one of the few whose tip is
// the plain display name.
bool IsValueControlType(int type) {
  switch (type) {
    case 9: case 10: case 11: case 12: case 13: case 15: case 18: case 19: case 22: case 23: return true;
    default: return false;
  }
}

// The character after the first '&' as narrow text: false when there is no '&'; an empty letter when
// the '&' ends the text.
bool AcceleratorLetter(const std::u16string& text, std::string& letter) {
  const std::size_t at = text.find(u'&');
  if (at == std::u16string::npos) return false;
  letter.clear();
  if (at + 1 >= text.size()) return true;
  std::size_t length = 1;
  const char16_t c = text[at + 1];
  if (c >= 0xD800 && c <= 0xDBFF && at + 2 < text.size()) length = 2;
  letter = qv::Utf16ToUtf8(std::u16string_view(text).substr(at + 1, length));
  return true;
}

bool FirstKeyword(IDataMgr_UI* dataMgr, const std::string& feature, const char* keyword, std::string& value) {
  std::vector<std::string> values;
  if (!dataMgr || dataMgr->GetFeatureKeyword(feature, keyword, values) != S_OK || values.empty()) return false;
  value = values.front();
  return true;
}

}  // namespace

UINT LayoutResourceID(IDataMgr_UI* dataMgr, const std::string& layoutName, const char* attribute) {
  if (!dataMgr) return 0;
  std::u16string library;
  UINT id = 0;
  try {
    if (!dataMgr->GetResource(layoutName, attribute, library, id)) return 0;
  } catch (const std::invalid_argument&) {
    return 0;
  }
  return id;
}

CCtrlBase::CCtrlBase(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName, int textId)
    : context_(context), dataMgr_(dataMgr), dialog_(dialog), layoutName_(std::move(layoutName)), textId_(textId) {
  if (UINT id = LayoutResourceID(dataMgr_, layoutName_, "Resource")) {
    ctrlId_ = id;
    ctrlWindow_ = GetDlgItem(dialog_, static_cast<int>(id));
  }
  if (UINT id = LayoutResourceID(dataMgr_, layoutName_, "Title")) {
    titleId_ = id;
    titleWindow_ = GetDlgItem(dialog_, static_cast<int>(id));
  }
  InterlockedIncrement(&g_liveControls);
}

CCtrlBase::~CCtrlBase() {
  dspInfo_.reset();
  if (InterlockedDecrement(&g_liveControls) == 0 && g_boldCaptionFont) {
    DeleteObject(g_boldCaptionFont);
    g_boldCaptionFont = nullptr;
  }
}

LONG CCtrlBase::LiveControlCount() { return g_liveControls; }

HFONT CCtrlBase::BoldCaptionFont() { return g_boldCaptionFont; }

std::string CCtrlBase::LayoutFeature() {
  std::string feature;
  if (!dataMgr_) return feature;
  try {
    if (!dataMgr_->GetFeature(layoutName_, feature)) feature.clear();
  } catch (const std::invalid_argument&) {
    feature.clear();
  }
  return feature;
}

int CCtrlBase::LayoutTypeID() {
  if (!dataMgr_) return 0;
  try {
    return dataMgr_->GetLayoutTypeID(layoutName_);
  } catch (const std::invalid_argument&) {
    return 0;
  }
}

bool CCtrlBase::Initialize(CToolTip* toolTip) {
  if (dspInfo_) return true;
  dspInfo_.reset(CreateDspInfo(dataMgr_, LayoutFeature(), nullptr));
  if (toolTip) toolTip->AddToolCallback(ctrlWindow_);
  if (!IsFeatureAvailable()) {
    ShowByState(7, nullptr);
    return false;
  }
  return true;
}

BOOL CCtrlBase::ShowByState(int state, HWND window) {
  const BOOL enable = state != 6 && state != 7;
  const int command = state == 7 ? SW_HIDE : SW_SHOW;
  if (window) {
    ShowWindow(window, command);
    return EnableWindow(window, enable);
  }
  if (ctrlWindow_) {
    ShowWindow(ctrlWindow_, command);
    EnableWindow(ctrlWindow_, enable);
  }
  if (!titleWindow_) return 0;
  ShowWindow(titleWindow_, command);
  return EnableWindow(titleWindow_, enable);
}

// ---- the refresh cycle

LRESULT CCtrlBase::UpdateFromDspInfo(CMsgInfo*) {
  const UINT flags = GetStateFlags();
  const bool valueChanged = dspInfo_ && dspInfo_->LoadValue();
  Refresh(flags, valueChanged);
  return 0;
}

UINT CCtrlBase::GetStateFlags() {
  UINT flags = 0;
  if (BindDspInfo()) flags |= kCtrlBindingChanged;
  if (dspInfo_ && dspInfo_->UpdateFeatureState()) flags |= kCtrlFeatureStateChanged;
  if (dspInfo_ && dspInfo_->UpdateOptionStates()) flags |= kCtrlOptionStatesChanged;
  return flags;
}

bool CCtrlBase::BindDspInfo() { return dspInfo_ && dspInfo_->BindFeature(LayoutFeature()); }

void CCtrlBase::Refresh(UINT flags, bool valueChanged) {
  if (flags & kCtrlBindingChanged) UpdateText();
  if ((flags & 0xFF) != 0 || valueChanged) UpdateState();
}

// ---- display state

int CCtrlBase::GetDisplayState() {
  int state = dspInfo_ ? dspInfo_->GetState() : 0;
  if (context_ && !context_->Permission()) state = GetDataTypeState(state);
  if (!IsFeatureAvailable()) state = 7;
  return state;
}

int CCtrlBase::GetDataTypeState(int state) {
  if (state >= 6) return state;
  if (!context_ || context_->SheetKind() != kDeviceSheet) return 6;
  const std::string& feature = GetFeatureName();
  std::string dataType;
  if (!FirstKeyword(dataMgr_, feature, "*OEMDataType:", dataType)) return 6;
  if (dataType == "EXTERNAL") return state;
  std::string property;
  if (dataType == "EXTERNAL_PRINTERDATA" && FirstKeyword(dataMgr_, feature, "*FeatureProperty:", property) &&
      property == "DEVICE_COMMUNICATION")
    return state;
  return 6;
}

bool CCtrlBase::IsFeatureAvailable() {
  if (!dataMgr_) return false;
  // The model's own list, looked through where it lies: every control of every page asks, and a
  // copy of the list for each cost more than the rest of the question.
  const char** features = nullptr;
  DWORD count = 0;
  if (FAILED(dataMgr_->GetFeatureList(&features, &count)) || !features || count == 0) return false;
  const std::string feature = LayoutFeature();
  if (feature.empty()) return false;
  return std::any_of(features, features + count, [&](const char* name) { return name && feature == name; });
}

// ---- texts

const std::string& CCtrlBase::GetFeatureName() const {
  static const std::string none;
  return dspInfo_ ? dspInfo_->GetFeatureName() : none;
}

int CCtrlBase::GetDspState() const { return dspInfo_ ? dspInfo_->GetState() : 0; }

const std::u16string& CCtrlBase::GetFeatureDisplayName() const {
  static const std::u16string none;
  return dspInfo_ ? dspInfo_->GetDisplayName() : none;
}

void CCtrlBase::SetDspInfo(std::unique_ptr<CDspInfo> info) {
  dspInfo_.reset();
  dspInfo_ = std::move(info);
}

std::u16string CCtrlBase::FormatText(const std::u16string& text) { return SelectTextVariant(layoutName_, text); }

std::u16string CCtrlBase::GetDisplayText() {
  std::u16string suffix;
  if (textId_ != 0 && !(dataMgr_ && dataMgr_->GetResourceString(static_cast<UINT>(textId_), suffix)))
    return GetFeatureDisplayName();
  cachedText_ = FormatText(GetFeatureDisplayName()) + suffix;
  return cachedText_;
}

void CCtrlBase::SetText() {
  // Without a caption item there is nothing to write into: item id 0 would name some other item.
  const UINT titleId = GetTitleID();
  if (titleId == 0) return;
  const std::u16string text = GetDisplayText();
  SetDlgItemTextW(dialog_, static_cast<int>(titleId), text.c_str());
  SetBoldCaption();
}

bool CCtrlBase::UseBoldCaption() {
  std::string value;
  return !(dataMgr_ && dataMgr_->GetGlobalKeyword("*SetTitleFont_NonBold:", value) == S_OK && value == "True");
}

void CCtrlBase::SetBoldCaption() {
  if (!UseBoldCaption() || titleId_ == 0) return;
  HWND caption = GetDlgItem(dialog_, static_cast<int>(titleId_));
  if (!caption) return;
  if (!g_boldCaptionFont) {
    auto* font = reinterpret_cast<HFONT>(SendMessageW(caption, WM_GETFONT, 0, 0));
    if (!font) return;
    LOGFONTW logFont{};
    if (GetObjectW(font, sizeof logFont, &logFont) != static_cast<int>(sizeof logFont)) return;
    logFont.lfWeight = FW_BOLD;
    g_boldCaptionFont = CreateFontIndirectW(&logFont);
    if (!g_boldCaptionFont) return;
  }
  SendMessageW(caption, WM_SETFONT, reinterpret_cast<WPARAM>(g_boldCaptionFont), FALSE);
}

LRESULT CCtrlBase::OnGetToolTipText(CMsgInfo* message) {
  auto* info = message ? reinterpret_cast<NMTTDISPINFOW*>(message->LParam()) : nullptr;
  if (!info) return 0;
  const int type = LayoutTypeID();
  const std::string& feature = GetFeatureName();
  std::u16string source;
  if (type == kStaticTextType) {
    if (IsOneOf(feature, {"BiFoldSingleTitle", "BiFoldMultipleTitle", "CTriFoldSingleTitle", "ZTriFoldSingleTitle",
                          "2StapleTitle", "4StapleTitle", "PrintPositionTitle"}))
      source = GetDisplayText();
  } else if (IsValueControlType(type)) {
    source = IsOneOf(feature, {"BookletFinishing", "BookletLayout", "BindEdge", "Divide", "Units"})
                 ? GetFeatureDisplayName()
                 : GetDisplayText();
  } else if (type == kPushButtonType || type == kMenuItemType) {
    source = IsOneOf(feature, {"OK", "Cancel", "Defaults", "DefaultAll", "Help"}) ? GetFeatureDisplayName()
                                                                                   : GetDisplayText();
  } else {
    source = GetFeatureDisplayName();
  }
  cachedText_ = StripAccelerator(FormatText(source));
  info->lpszText = cachedText_.data();
  return 0;
}

std::string CCtrlBase::GetHotKeys() {
  std::string keys;
  if (!dspInfo_ || dspInfo_->GetState() == 6 || dspInfo_->GetState() == 7) return keys;
  if (AcceleratorLetter(FormatText(dspInfo_->GetDisplayName()), keys)) return keys;
  if (!dynamic_cast<CDspInfo_Select*>(dspInfo_.get())) return keys;
  for (unsigned i = 0; i < dspInfo_->GetCount(); ++i) {
    const int state = dspInfo_->GetOptionState(i);
    if (state == 6 || state == 7) continue;
    std::string letter;
    // A mark that ends the name adds no letter; only a name without a mark ends the walk.
    if (!AcceleratorLetter(FormatText(dspInfo_->GetOptionDisplayName(i)), letter)) break;
    keys += letter;
  }
  return keys;
}

// ---- context menu and help

std::string CCtrlBase::GetHelpTopic() {
  if (!dataMgr_) return {};
  try {
    return dataMgr_->GetLayoutAttrID("*HelpTopic:", layoutName_);
  } catch (const std::invalid_argument&) {
    return {};
  }
}

LRESULT CCtrlBase::OnHelp(CMsgInfo* message) {
  if (!dataMgr_) return 0;
  std::string pressed;
  dataMgr_->GetValue("IsHelpHotKeyDown", pressed);
  if (pressed == "True") {
    dataMgr_->SetValue("IsHelpHotKeyDown", "False");
    if (ctrlWindow_) SetFocus(ctrlWindow_);
    return 0;
  }
  const std::string topic = GetHelpTopicFor(message);
  std::u16string file;
  if (topic.empty() || !context_ || !context_->GetHelpFile(file)) return 0;
  ShowHtmlHelpAsync(GetDesktopWindow(), file + u"::" + qv::Utf8ToUtf16(topic), 0, 0);
  return 0;
}

bool CCtrlBase::IsToolTipEnabled() {
  std::string value;
  return !(dataMgr_ && dataMgr_->GetValue("pfsst_UseToolTip", value) == S_OK && value == "Off");
}

// ---- actions

bool CCtrlBase::GetAction(std::string& action) {
  if (!dataMgr_) return true;
  std::vector<std::string> values;
  if (dataMgr_->GetFeatureKeyword(GetFeatureName(), "*Action:", values) != S_OK) return true;
  if (values.empty()) return false;
  action = values.front();
  return true;
}

bool CCtrlBase::HasOpenAction() {
  std::string action;
  return GetAction(action) && (action == "OpenDialog" || action == "OpenMenu");
}

int CCtrlBase::RunAction(unsigned optionIndex) {
  if (!dataMgr_ || !dspInfo_ || optionIndex >= dspInfo_->GetCount()) return 0;
  std::vector<std::string> values;
  if (dataMgr_->GetOptionKeyword(GetFeatureName(), dspInfo_->GetOptionName(optionIndex), "*Action:", values) != S_OK ||
      values.size() < 2 || values[0] != "OpenDialog")
    return 0;
  return OpenDialog(values[1]);
}

int CCtrlBase::OpenDialog(const std::string& dialogLayout) {
  IDialogOpener* opener = context_ ? context_->DialogOpener() : nullptr;
  if (!opener) return 0;
  try {
    return opener->OpenActionDialog(context_, dataMgr_, {dialogLayout, dialog_, ctrlWindow_, {}, {}});
  } catch (const std::invalid_argument&) {
    return 0;
  }
}

// ---- geometry

BOOL CCtrlBase::MoveByDialogUnits(int dx, int dy, HWND window) {
  RECT rect{};
  if (!window || !GetWindowRect(window, &rect)) return FALSE;
  POINT topLeft{rect.left, rect.top};
  ScreenToClient(dialog_, &topLeft);
  TEXTMETRICW metrics{};
  HDC dc = GetDC(dialog_);
  if (!dc) return FALSE;
  const BOOL measured = GetTextMetricsW(dc, &metrics);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(dialog_, dc);
  if (!measured) return FALSE;
  const int h = MulDiv(metrics.tmAveCharWidth, dpi, 96) / 4;
  const int v = MulDiv(metrics.tmHeight, dpi, 96) / 8;
  return MoveWindow(window, topLeft.x - dx * h, topLeft.y - dy * v, rect.right - rect.left, rect.bottom - rect.top,
                    TRUE);
}

bool CCtrlBase::IsTextFullyVisible(HWND window) {
  if (!window) return false;
  std::array<WCHAR, kMaxMeasuredText + 1> text{};
  const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  HDC dc = GetDC(window);
  if (!dc) return false;
  RECT needed{};
  DrawTextW(dc, text.data(), length, &needed, DT_CALCRECT);
  ReleaseDC(window, dc);
  RECT client{};
  if (!GetClientRect(window, &client)) return false;
  return needed.right - needed.left < client.right - client.left;
}

// ---- settings

bool CCtrlBase::IsFeatureValue(const std::string& feature, const std::string& text) {
  std::string value;
  return dataMgr_ && dataMgr_->GetValue(feature, value) == S_OK && value == text;
}

bool GetCustomOptionName(IDataMgr_UI* dataMgr, const std::string& option, std::u16string& text) {
  std::u16string value;
  if (!dataMgr || dataMgr->GetCurrentOptionW(option + "_CustomName", value) != S_OK || value.empty()) return false;
  text = std::move(value);
  return true;
}

}  // namespace Qvpf
