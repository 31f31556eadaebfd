#include "ui/dialogs/saved_setting_dialogs.h"

#include <stdexcept>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/settings/stores/favorite_reg_info.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_items.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/favorite_ui_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/ui_command.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {

namespace {

constexpr char kSettingName[] = "SettingName";
constexpr char kFavorites[] = "Favorites";
// The store that keeps a saved setting under "SettingName".
constexpr int kSavedSettingStoreKind = 5;
// The message of a save that failed (string library).
constexpr UINT kNotSavedTitle = 4168;
constexpr UINT kNotSavedText = 4169;
// The message of a load whose entry has gone.
constexpr UINT kNotLoadedTitle = 4176;
constexpr UINT kNotLoadedText = 4177;

// 0 when the layout has no such box: the dialog is still made, its box simply absent.
UINT NameBoxId(IDataMgr_UI* dataMgr, const char* nameBox) {
  std::u16string library;
  UINT id = 0;
  try {
    if (!dataMgr || !dataMgr->GetResource(nameBox, "Resource", library, id)) return 0;
  } catch (const std::invalid_argument&) {
    return 0;
  }
  return id;
}

// A display name a user can read as a setting: not empty, not the model's "unknown".
bool IsReadableName(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::u16string name;
  if (!dataMgr->GetFeatureDisplayName(feature, name) || name.empty()) return false;
  std::u16string lower = name;
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return lower != u"unknown";
}

}  // namespace

CDlgFavoriteBase_PS::CDlgFavoriteBase_PS(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName,
                                         bool mayModify, const char* nameBox)
    : CDspDlg(context, dataMgr, std::move(layoutName), mayModify) {
  favorite_ = std::make_unique<CDspFavoriteInfo>(dataMgr, NameBoxId(dataMgr, nameBox), Printer());
  SetControlContext(favorite_.get());
}

CDlgFavoriteBase_PS::~CDlgFavoriteBase_PS() { ReleaseFavoriteInfo(); }

void CDlgFavoriteBase_PS::ReleaseFavoriteInfo() {
  if (!favorite_) return;
  SetControlContext(nullptr);
  favorite_.reset();
}

HANDLE CDlgFavoriteBase_PS::Printer() const {
  HANDLE printer = dataMgr_ ? dataMgr_->GetPrinterHandle() : nullptr;
  return printer ? printer : (context_ ? context_->Printer() : nullptr);
}

std::u16string CDlgFavoriteBase_PS::SettingName() const {
  std::u16string name;
  if (dataMgr_) dataMgr_->GetCurrentOptionW(kSettingName, name);
  return name;
}

void CDlgFavoriteBase_PS::FocusNameBox() const {
  const UINT box = favorite_ ? favorite_->Limits().GetControlID() : 0;
  if (HWND item = GetDlgItem(window_, static_cast<int>(box))) SetFocus(item);
}

LRESULT CDlgSaveSetting::OnOK(CMsgInfo*) {
  CDspFavoriteInfo* favorite = GetFavoriteInfo();
  if (!dataMgr_ || !favorite || !Validate()) return 0;
  const std::u16string name = SettingName();
  const std::u16string library = StringResourceLibrary(dataMgr_);
  if (name.empty()) {
    CCstMessage_24(dataMgr_, library, window_, kSettingName).Show();
    FocusNameBox();
    return 0;
  }
  size_t index = 0;
  if (favorite->Names().FindName(name, index)) {
    if (CCstMessage_30(dataMgr_, library, window_, kFavorites, name).Show() != IDOK) {
      FocusNameBox();
      return 0;
    }
  } else if (favorite->Names().GetCount() >= favorite->Limits().GetCapacity()) {
    CCstMessage_29(dataMgr_, library, window_, kFavorites, static_cast<long>(favorite->Limits().GetCapacity())).Show();
    FocusNameBox();
    return 0;
  }
  // A setting that was not saved is not reported as saved: the user is told, and the dialog stays.
  if (FAILED(dataMgr_->SaveSettings(Printer(), kSavedSettingStoreKind))) {
    CCstMessage_32(dataMgr_, library, window_).ShowWithArgs(kNotSavedTitle, kNotSavedText);
    FocusNameBox();
    return 0;
  }
  EndDialog(window_, IDOK);
  return 0;
}

bool CDlgLoadSetting::ResetLockedDeviceFeatures() {
  std::vector<std::string> features;
  if (!dataMgr_ || FAILED(dataMgr_->EnumFeatures(features))) return false;
  CCustomizeInfo customize(dataMgr_->GetModelMgr());
  bool set = false;
  for (const std::string& feature : features) {
    std::vector<std::string> type;
    if (SUCCEEDED(dataMgr_->GetFeatureKeyword(feature, "*Featuretype:", type)) && !type.empty() &&
        type.front() == "DOC_PROPERTY")
      continue;
    if (!customize.IsNotChangeFeature(feature)) continue;
    std::string option;
    if (customize.GetDefaultOption(feature, option) && SUCCEEDED(dataMgr_->SetValue(feature, option))) set = true;
  }
  return set;
}

LRESULT CDlgLoadSetting::OnOK(CMsgInfo*) {
  CDspFavoriteInfo* favorite = GetFavoriteInfo();
  if (!dataMgr_ || !favorite || !Validate()) return 0;
  const std::u16string name = SettingName();
  const std::u16string library = StringResourceLibrary(dataMgr_);
  HANDLE printer = Printer();
  // The second load sees the values the first one's dependent settings brought.
  dataMgr_->LoadSettings(printer, kSavedSettingStoreKind, true, false);
  dataMgr_->LoadSettings(printer, kSavedSettingStoreKind, true, false);
  // An entry deleted since the list was read (by another program of the user's) is not reported as
  // loaded: the user is told, and the dialog stays on the list read again (Cancel puts back the
  // settings the dialog opened with).
  size_t unused = 0;
  if (!name.empty() && !CFavoriteRegInfo(printer).FindName(name, unused)) {
    SetTextValue(dataMgr_, kSettingName, name);
    CCstMessage_32(dataMgr_, library, window_).ShowWithArgs(kNotLoadedTitle, kNotLoadedText);
    favorite->Names().EnumFavorites();
    favorite->Limits().SetNeedsRefill(true);
    PostMessageW(window_, kMsgRefreshControls, favorite->Limits().GetControlID(), 0);
    FocusNameBox();
    return 0;
  }
  if (ResetLockedDeviceFeatures()) CCstMessage_112(dataMgr_, library, window_).Show();

  std::vector<CstSettingRecord> changes;
  CFinalSolutionsInfo solutions;
  if (dataMgr_->ResolveAndCheckLocks("DocProp", "OPEN", solutions) == S_OK) {
    for (const CstSettingRecord* solution : solutions.GetEntries()) {
      std::string before;
      // A feature this model lacks is none of the user's settings.
      if (!solution || FAILED(dataMgr_->GetValue(solution->feature, before))) continue;
      dataMgr_->SetValue(solution->feature, solution->option);
      if (before != solution->option && IsUserSettingFeature(solution->feature) &&
          IsReadableName(dataMgr_, solution->feature))
        changes.push_back(*solution);
    }
  }
  SetTextValue(dataMgr_, kSettingName, name);
  // The extra entry loads nothing and names no entry a correction could be saved under: the rules
  // still put the settings in force right, without offering a save that could not be made.
  if (!changes.empty() && !name.empty()) {
    std::vector<CstSettingRecord*> listed;
    for (CstSettingRecord& change : changes) listed.push_back(&change);
    // The corrected settings are in force either way; a correction that was not written is told,
    // as a save of the save dialog is.
    if (CCstMessage_59(dataMgr_, library, window_, kFavorites, name).ShowWithList(listed) &&
        FAILED(dataMgr_->SaveSettings(printer, kSavedSettingStoreKind)))
      CCstMessage_32(dataMgr_, library, window_).ShowWithArgs(kNotSavedTitle, kNotSavedText);
  }
  EndDialog(window_, IDOK);
  return 0;
}

}  // namespace Qvpf
