#include "ui/controls/radio_buttons.h"

#include <algorithm>
#include <stdexcept>

#include "framework/constraints/cst_message_creator.h"
#include "framework/description/support/text_format.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {

namespace {

constexpr std::size_t kTipLength = 80;

HWND ButtonWindow(HWND dialog, UINT id) { return id != 0 ? GetDlgItem(dialog, static_cast<int>(id)) : nullptr; }

// Either state 7 hides, else either 6 dims.
int MergedState(int feature, int entry) {
  if (feature == 7 || entry == 7) return 7;
  if (feature == 6 || entry == 6) return 6;
  return 0;
}

}  // namespace

std::list<std::string> CRadioButtons::ChildLayouts() {
  std::list<std::string> children;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return children;
  try {
    if (!dataMgr->EnumLayout(GetLayoutName(), children, false)) children.clear();
  } catch (const std::invalid_argument&) {
    children.clear();
  }
  return children;
}

bool CRadioButtons::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  CCtrlBase::Initialize(toolTip);
  const bool available = IsFeatureAvailable();
  for (const std::string& child : ChildLayouts()) {
    HWND window = ButtonWindow(GetDlgWindow(), LayoutResourceID(GetDataMgr(), child, "Resource"));
    if (!window) continue;
    if (!available) ShowByState(7, window);
    // The group's own item is a button too when it names one; the base registered it already.
    else if (toolTip && window != GetCtrlWindow()) toolTip->AddToolCallback(window);
  }
  return available;
}

void CRadioButtons::UpdateText() {
  SetText();
  buttons_.clear();
  IDataMgr_UI* dataMgr = GetDataMgr();
  const std::string groupTopic = GetHelpTopic();
  for (const std::string& child : ChildLayouts()) {
    RadioButtonRecord record;
    record.id = LayoutResourceID(dataMgr, child, "Resource");
    record.window = ButtonWindow(GetDlgWindow(), record.id);
    try {
      record.helpTopic = dataMgr->GetLayoutAttrID("*HelpTopic:", child);
    } catch (const std::invalid_argument&) {
      record.helpTopic.clear();
    }
    if (record.helpTopic.empty()) record.helpTopic = groupTopic;
    buttons_.push_back(std::move(record));
  }
  CDspInfo* info = GetDspInfo();
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (!buttons_[i].window) continue;
    const std::u16string text = info ? FormatText(info->GetOptionDisplayName(static_cast<unsigned>(i))) : u"";
    SetWindowTextW(buttons_[i].window, text.c_str());
  }
}

BOOL CRadioButtons::ShowByCurrentState() {
  const BOOL result = ApplyState(nullptr);
  CDspInfo* info = GetDspInfo();
  CSystemUIInfo* context = GetContext();
  const int featureState = GetDspState();
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (!buttons_[i].window) continue;
    const unsigned index = static_cast<unsigned>(i);
    // A button beyond the options stands for nothing.
    int state = info && index < info->GetCount() ? MergedState(featureState, info->GetOptionState(index)) : 7;
    if (context && !context->Permission()) state = GetDataTypeState(state);
    ShowByState(state, buttons_[i].window);
  }
  if (!IsFeatureAvailable()) {
    for (const std::string& child : ChildLayouts())
      if (HWND window = ButtonWindow(GetDlgWindow(), LayoutResourceID(GetDataMgr(), child, "Resource")))
        ShowByState(7, window);
  }
  return result;
}

void CRadioButtons::UpdateState() {
  CDspInfo* info = GetDspInfo();
  UINT low = 0;
  UINT high = 0;
  for (const RadioButtonRecord& record : buttons_) {
    if (record.id == 0) continue;
    low = low == 0 ? record.id : std::min(low, record.id);
    high = std::max(high, record.id);
  }
  // Only the records' own range: id 0 would sweep every item below the group.
  if (info && low != 0) {
    const unsigned current = info->GetCurrentIndex();
    const UINT checked = current < buttons_.size() ? buttons_[current].id : 0;
    CheckRadioButton(GetDlgWindow(), static_cast<int>(low), static_cast<int>(high), static_cast<int>(checked));
  }
  ShowByCurrentState();
}

bool CRadioButtons::HasCtrlID(UINT id) const {
  if (CCtrlBase::HasCtrlID(id)) return true;
  return id != 0 && std::any_of(buttons_.begin(), buttons_.end(), [id](const auto& b) { return b.id == id; });
}

bool CRadioButtons::IsCtrlWindow(HWND window) const { return CCtrlBase::IsCtrlWindow(window) || RecordOf(window); }

const RadioButtonRecord* CRadioButtons::RecordOf(HWND window) const {
  if (!window) return nullptr;
  auto found = std::find_if(buttons_.begin(), buttons_.end(), [window](const auto& b) { return b.window == window; });
  return found == buttons_.end() ? nullptr : &*found;
}

LRESULT CRadioButtons::OnCommand(CMsgInfo* message) {
  std::size_t checked = buttons_.size();
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].window && SendMessageW(buttons_[i].window, BM_GETCHECK, 0, 0) == BST_CHECKED) {
      checked = i;
      break;
    }
  CDspInfo* info = GetDspInfo();
  const unsigned index = static_cast<unsigned>(checked);
  // No checked button, or one beyond the options or hidden: its visible position would name some
  // other option.
  if (info && checked < buttons_.size() && index < info->GetCount() && info->GetOptionState(index) != 7) {
    CCstMessageCreator creator(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow());
    info->SelectIndex(&creator, info->GetVisiblePosition(index));
  }
  if (message) message->PostUpdate();
  return 1;
}

LRESULT CRadioButtons::OnGetToolTipText(CMsgInfo* message) {
  auto* tip = message ? reinterpret_cast<NMTTDISPINFOW*>(message->LParam()) : nullptr;
  CDspInfo* info = GetDspInfo();
  const RadioButtonRecord* record = message ? RecordOf(message->GetCtrlWindow()) : nullptr;
  if (!tip || !info || !record) return 0;
  const auto index = static_cast<unsigned>(record - buttons_.data());
  std::u16string text = StripAccelerator(FormatText(info->GetOptionDisplayName(index)));
  text.erase(0, std::min(text.find_first_not_of(u' '), text.size()));
  const std::size_t length = std::min(text.size(), kTipLength - 1);
  std::copy_n(text.begin(), length, tip->szText);
  tip->szText[length] = u'\0';
  tip->lpszText = tip->szText;
  return 0;
}

std::string CRadioButtons::GetHelpTopicFor(CMsgInfo* message) {
  const RadioButtonRecord* record = message ? RecordOf(message->GetCtrlWindow()) : nullptr;
  return record ? record->helpTopic : GetHelpTopic();
}

// ---- the units group

bool CRadioButtons_Units::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  if (!CRadioButtons::Initialize(toolTip)) return false;
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::vector<std::string> defaults;
  if (dataMgr->GetFeatureKeyword("Units", "DefaultOption", defaults) != S_OK || defaults.empty()) return true;
  std::string current;
  if (dataMgr->GetValue("Units", current) == S_OK && current == defaults.front()) return true;
  dataMgr->SetValue("Units", defaults.front());
  return true;
}

void CRadioButtons_Units::Refresh(UINT flags, bool) {
  if (flags & kCtrlBindingChanged) UpdateText();
  UpdateState();
}

}  // namespace Qvpf
