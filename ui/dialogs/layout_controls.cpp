/*
 * Adapts stock option controls to page layout and image order by replacing the display info behind
 * them. RegisterLayoutClasses hands over the makers; a control's Initialize runs the base
 * initialisation and then installs a specialised CDspInfo, which filters the options, names them
 * or decides what is stored. These infos read "BookletLayout" and "MultipleUp" from the data
 * manager when asked, and only twoUp_ remembers an earlier answer. The booklet finishing button
 * installs no info and just adds a focus step after its command.
 */
#include "ui/dialogs/layout_controls.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "framework/constraints/cst_handler_interface.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr char kBooklet[] = "Booklet";
constexpr UINT kRegularHorzTwoUp = 13423;
constexpr UINT kConverseHorzTwoUp = 13424;
constexpr int kLevelDisabledByRule = 8;

// The base initialisation (tool tips, the hidden state of a missing feature), then `info` in place
// of the base's display info.
template <class Base>
bool InitializeWith(Base& control, CToolTip* toolTip, std::unique_ptr<CDspInfo> info) {
  // The qualified call bypasses virtual dispatch: a plain Initialize would re-enter the derived
  // override, which calls this helper again.
  const bool available = control.Base::Initialize(toolTip);
  control.SetDspInfo(std::move(info));
  return available;
}

// Without a data manager both names stay empty, but an info is still made.
std::unique_ptr<CDspInfo> MakeImageOrderInfo(IDataMgr_UI* dataMgr) {
  std::u16string regular, converse;
  if (dataMgr) {
    dataMgr->GetResourceString(kRegularHorzTwoUp, regular);
    dataMgr->GetResourceString(kConverseHorzTwoUp, converse);
  }
  return std::make_unique<CDspInfo_ImageOrder>(dataMgr, nullptr, std::move(regular), std::move(converse));
}

}  // namespace

// ---- page layout

CDspInfo_PageLayout::~CDspInfo_PageLayout() = default;

bool CDspInfo_PageLayout::BindFeature(const std::string& feature) {
  const bool changed = CDspInfo::BindFeature(feature);
  std::vector<DspOptionEntry> entries;
  LoadOptions(entries);
  std::erase_if(entries, [](const DspOptionEntry& entry) { return entry.option == kBooklet; });
  // The size test comes first because std::equal takes no end for options_ and would read past a
  // shorter list.
  const bool same = entries.size() == options_.size() &&
                    std::equal(entries.begin(), entries.end(), options_.begin(), [](const auto& a, const auto& b) {
                      return a.option == b.option && a.displayName == b.displayName;
                    });
  if (same) return changed;
  ClearOptions();
  // The comparison above pairs both lists front to back, so a later bind counts as unchanged only
  // if this loop leaves options_ in the order of entries.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) AddOption(it->option, it->displayName, 0);
  return true;
}

// The entries lack "Booklet": while the feature holds it no entry matches and the first is current,
// as the list's own matching does.
bool CDspInfo_PageLayout::LoadValue() { return CDspInfo_Select::LoadValue(); }

bool CDspInfo_PageLayout::StoreValue() {
  if (!dataMgr_) return false;
  std::string booklet;
  // A failed read counts as booklet off, and the checked button is stored as usual.
  if (dataMgr_->GetValue("BookletLayout", booklet) == S_OK && booklet == "On") {
    std::string value;
    dataMgr_->GetValue(GetFeatureName(), value);
    // When the feature already holds "Booklet" nothing is written, yet the result is still true.
    if (value != kBooklet) dataMgr_->SetValue(GetFeatureName(), kBooklet);
    return true;
  }
  return CDspInfo_Select::StoreValue();
}

bool CRadioButtons_PageLayout::Initialize(CToolTip* toolTip) {
  // A repeated call keeps the installed info and does not run the base initialisation again.
  if (HasDspInfo()) return true;
  return InitializeWith<CRadioButtons>(*this, toolTip, std::make_unique<CDspInfo_PageLayout>(GetDataMgr(), nullptr));
}

// OK and Apply store the value even when no button was clicked: "Booklet" has no button, so while the
// booklet is on only this store writes it (StoreValue changes nothing that already holds).
bool CRadioButtons_PageLayout::Validate() {
  if (CDspInfo* info = GetDspInfo()) info->StoreValue();
  return true;
}

// ---- image order

CDspInfo_ImageOrder::~CDspInfo_ImageOrder() = default;

bool CDspInfo_ImageOrder::IsTwoUp() const {
  std::string pages;
  return dataMgr_ && dataMgr_->GetValue("MultipleUp", pages) == S_OK && pages == "2Up";
}

// The base runs first in every case, so its own update is never skipped. twoUp_ starts false: a
// first call at "2Up" returns true, a second one at "2Up" returns the base's answer.
bool CDspInfo_ImageOrder::UpdateOptionStates() {
  const bool changed = CDspInfo_Select::UpdateOptionStates();
  const bool twoUp = IsTwoUp();
  if (twoUp == twoUp_) return changed;
  twoUp_ = twoUp;
  return true;
}

const std::u16string& CDspInfo_ImageOrder::GetOptionDisplayName(unsigned index) const {
  // Asks for the current value instead of twoUp_, so the names are right even before
  // UpdateOptionStates has run.
  if (IsTwoUp()) {
    const std::string& option = GetOptionName(index);
    if (option == "Regular_Horz") return regularHorz_;
    if (option == "Converse_Horz") return converseHorz_;
  }
  return CDspInfo_Select::GetOptionDisplayName(index);
}

bool CComboBox_ImageOrder::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  return InitializeWith<CComboBox>(*this, toolTip, MakeImageOrderInfo(GetDataMgr()));
}

bool CIconicComboBox_ImageOrder::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  return InitializeWith<CIconicComboBox>(*this, toolTip, MakeImageOrderInfo(GetDataMgr()));
}

// ---- the booklet finishing button

LRESULT CButton_OpenBookletFinishing::OnCommand(CMsgInfo* message) {
  const LRESULT result = CButton::OnCommand(message);
  IDataMgr_UI* dataMgr = GetDataMgr();
  ICstHandler* handler = dataMgr ? dataMgr->GetCstHandler() : nullptr;
  // The state is read after the base command, since that command may have changed it.
  if (handler && handler->GetFeatureState(GetFeatureName()) == kLevelDisabledByRule)
    if (HWND next = GetNextDlgTabItem(GetDlgWindow(), GetCtrlWindow(), FALSE)) SetFocus(next);
  return result;
}

void RegisterLayoutClasses() {
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CRadioButtons_PageLayout", &MakePlain<CRadioButtons_PageLayout, 3>},
      {"CComboBox_ImageOrder", &MakePlain<CComboBox_ImageOrder>},
      {"CIconicComboBox_ImageOrder", &MakePlain<CIconicComboBox_ImageOrder>},
      {"CButton_OpenBookletFinishing", &MakeWithPageLayout<CButton_OpenBookletFinishing, 0>},
  };
  // The names view string literals, so they stay valid after this local array is gone.
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
}

}  // namespace Qvpf
