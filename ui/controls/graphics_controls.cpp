/*
 * Adapts shared list, check, combo, button and edit controls to their page by overriding single
 * steps and leaving the rest to the base classes. The list puts its own constraint handler between
 * its display info and the page's handler, so the mode setting is read anew on each state query.
 * The two toner-save controls share one caption helper, which runs before the control itself is
 * shown. The mailbox box replaces the base number check and writes its corrected text back through
 * its own setter.
 */
#include "ui/controls/graphics_controls.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/base/utf.h"
#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr int kLevelHidden = 9;
constexpr char kTonerSaveCaption[] = "TXT_T005_TonerSave";

// Shows the toner-save caption in `state` when the caption item's feature is `captionFeature`.
void ShowTonerSaveCaption(IDataMgr_UI* dataMgr, HWND dialog, const char* captionFeature, int state,
                          CCtrlBase& control) {
  if (!dataMgr) return;
  std::string feature;
  try {
    // Both toner-save controls look up the same caption item; the feature match lets just the
    // control it belongs to drive it, so the state of the other one cannot hide or show it.
    if (!dataMgr->GetFeature(kTonerSaveCaption, feature) || feature != captionFeature) return;
  } catch (const std::invalid_argument&) {
    return;  // a page without the caption
  }
  if (const UINT id = LayoutResourceID(dataMgr, kTonerSaveCaption, "Resource"))
    if (HWND caption = GetDlgItem(dialog, static_cast<int>(id))) control.ShowByState(state, caption);
}

}  // namespace

int CCstHandler_GraphicsMode::GetFeatureState(const std::string& feature) {
  std::string mode;
  if (dataMgr_ && dataMgr_->GetValue("GraphicsMode", mode) == S_OK && mode == "General") return kLevelHidden;
  return CCstHandler_Override::GetFeatureState(feature);
}

CListBox_GraphicsMode::~CListBox_GraphicsMode() {
  // The display info asks the handler until it goes.
  SetDspInfo(nullptr);
}

bool CListBox_GraphicsMode::Initialize(CToolTip* toolTip) {
  // A repeat call stops here, so handler_ is not replaced while the display info still points to
  // it.
  if (HasDspInfo()) return true;
  IDataMgr_UI* dataMgr = GetDataMgr();
  handler_ = std::make_unique<CCstHandler_GraphicsMode>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr);
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), handler_.get())));
  if (toolTip) toolTip->AddToolCallback(GetCtrlWindow());
  if (!IsFeatureAvailable()) {
    ShowByState(7, nullptr);
    return false;
  }
  return true;
}

BOOL CCheckBox_TonerSave::ShowByCurrentState() {
  ShowTonerSaveCaption(GetDataMgr(), GetDlgWindow(), "TonerSaveTitle", GetDisplayState(), *this);
  return CCheckBox::ShowByCurrentState();
}

BOOL CComboBox_TonerSave::ShowByCurrentState() {
  ShowTonerSaveCaption(GetDataMgr(), GetDlgWindow(), "TonerSaveTitleComboBox", GetDisplayState(), *this);
  return CComboBox::ShowByCurrentState();
}

int CButton_DefaultColor::ResetToDefault() {
  if (IDataMgr_UI* dataMgr = GetDataMgr()) {
    dataMgr->SetValue("MonitorICCSetting", std::string());
    dataMgr->SetValue("InputImageICCSetting", std::string());
  }
  return CButton::ResetToDefault();
}

// ---- the application zoom

bool CEditBox_AppZoomValue::Validate() {
  std::string display;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || dataMgr->GetValue("CurrentDisplay", display) != S_OK ||
      display.find("TAB_T005_Graphics") == std::string::npos)
    return true;
  const int state = GetDspState();
  if (state != 0 && state != 6 && state != 7) return true;
  return CEditBox_Value::Validate();
}

// ---- the mailbox number

void CEditBox_MailBoxNumber::SetEditText(const std::u16string& text) {
  CEditBox_Value::SetEditText(text == u"0" ? std::u16string() : text);
}

// Leaves an accepted number in parsed_ and returns false. With a largest model value of 999 and a
// ToModel that changes nothing, 1234 becomes 123 in both `text` and the box, and the result is
// true. A character other than 0 to 9 is refused with the text left as typed.
bool CEditBox_MailBoxNumber::IsInvalidNumber(std::u16string& text) {
  parsed_ = 0;
  if (text.empty()) return false;
  for (const char16_t c : text)
    if (c < u'0' || c > u'9') return true;
  long long number = 0;
  bool fits = true;
  for (const char16_t c : text) {
    number = number * 10 + (c - u'0');
    // Stopping at the first value above INT32_MAX keeps the long long far from overflow and the
    // later casts to int exact.
    if (number > INT32_MAX) {
      fits = false;
      break;
    }
  }
  if (fits) {
    CDspInfo* info = GetDspInfo();
    const int model = ToModel(static_cast<int>(number));
    if (info && model >= info->GetMinValue() && model <= info->GetMaxValue()) {
      parsed_ = static_cast<int>(number);
      return false;
    }
    text = qv::Utf8ToUtf16(std::to_string(number / 10));
    SetEditText(text);
    return true;
  }
  // Too long for any limit: the typed digits less the last, as for a number in range.
  std::u16string shorter = text.substr(0, text.size() - 1);
  // Drops leading zeros, as std::to_string does on the path above: 0021474836480 becomes
  // 2147483648.
  const std::size_t first = shorter.find_first_not_of(u'0');
  text = first == std::u16string::npos ? u"0" : shorter.substr(first);
  SetEditText(text);
  return true;
}

}  // namespace Qvpf
