/*
 * Saves the current settings as a favorite under a name and comment chosen in a dialog. The name
 * box holds its text in its display info, and its Validate copies an accepted name into
 * "FavoriteNameSelect". OnOK only validates, marks the dialog confirmed and ends it; the writing
 * waits for the destructor, which calls Commit. Commit reads name and comment back from the data
 * manager, not from the controls, so both must have reached it by then. OnInitDialog likewise
 * places the starting comment there before the base class opens the dialog.
 */
#include "ui/dialogs/favorite_save_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/support/text_convert.h"
#include "platform/user/combo_box.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/edit_box_bytes.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/pages/dsp_makers.h"
#include "ui/dialogs/favorite_selector.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace Qvpf {

namespace {

constexpr char kNameFeature[] = "FavoriteNameSelect";
constexpr char kCommentFeature[] = "FavoriteCommentSave";
constexpr char kSelectedName[] = "FavoriteCurrentSelName";
constexpr char kUserLimitFeature[] = "SelectFavoriteName";

}  // namespace

// ---- the name's display info

bool CDspInfo_SaveSettings_EditComboBox::BindFeature(const std::string& feature) {
  const bool changed = CDspInfo_SelectText::BindFeature(feature);
  if (changed) SetText(u"");
  // RebuildOptions stands left of || so that it runs on every binding; with the operands swapped,
  // a changed binding would skip it and leave a stale list.
  return RebuildOptions() || changed;
}

bool CDspInfo_SaveSettings_EditComboBox::LoadOptions(std::vector<DspOptionEntry>& options) {
  options.clear();
  std::vector<std::u16string> names;
  if (store_) store_->GetUserEntries(names);
  for (const auto& name : names) options.push_back({WideToUtf8(name), name, 0});
  return true;
}

bool CDspInfo_SaveSettings_EditComboBox::LoadValue() {
  // The count doubles as "no match": with three entries, a text equal to the second gives 1 and an
  // unlisted text stays at 3. Of equal names the first wins.
  unsigned index = GetCount();
  for (unsigned i = 0; i < GetCount(); ++i)
    if (GetOptionDisplayName(i) == GetText()) {
      index = i;
      break;
    }
  if (index == current_) return false;
  current_ = index;
  return true;
}

// ---- the name box

CEditComboBox_Favoriate_PCLQNT::CEditComboBox_Favoriate_PCLQNT(CSystemUIInfo* context, IDataMgr_UI* dataMgr,
                                                               HWND parent, std::string layoutName)
    : CEditComboBox_FavoriteLimits(context, dataMgr, parent, std::move(layoutName)) {}

CEditComboBox_Favoriate_PCLQNT::~CEditComboBox_Favoriate_PCLQNT() = default;

unsigned CEditComboBox_Favoriate_PCLQNT::GetMaxLength() {
  constexpr auto kLongest = static_cast<unsigned>(kMaxFavoriteNameLength);
  const unsigned feature = FeatureMaxLength();
  // Zero counts as no limit given. With the store's limit of 63, a feature limit of 0 or 100 gives
  // 63 and one of 20 gives 20.
  return feature == 0 ? kLongest : std::min(feature, kLongest);
}

bool CEditComboBox_Favoriate_PCLQNT::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  store_ = std::make_unique<CUICmd_Favorite>(dataMgr);
  // The display info keeps a plain pointer to the store, so the store has to be made first and
  // must not be replaced while the display info uses it.
  SetDspInfo(std::make_unique<CDspInfo_SaveSettings_EditComboBox>(dataMgr, nullptr, store_.get()));
  if (toolTip && GetCtrlWindow()) toolTip->AddToolCallback(GetCtrlWindow());
  if (IsFeatureAvailable()) return true;
  ShowByState(7, nullptr);
  return false;
}

std::u16string CEditComboBox_Favoriate_PCLQNT::GetText() const {
  return GetDspInfo() ? GetDspInfo()->GetText() : std::u16string();
}

void CEditComboBox_Favoriate_PCLQNT::SetText(const std::u16string& text) {
  if (CDspInfo* info = GetDspInfo()) {
    info->SetText(text);
    // Matching the index again right after the text changes keeps the selected entry in step with
    // what is typed.
    info->LoadValue();
  }
}

void CEditComboBox_Favoriate_PCLQNT::FocusBox() {
  if (HWND box = GetCtrlWindow()) SetFocus(box);
}

LRESULT CEditComboBox_Favoriate_PCLQNT::OnPageActivate(CMsgInfo* message) {
  const LRESULT result = CEditComboBox_FavoriteLimits::OnPageActivate(message);
  std::u16string name = ReadWideSetting(GetDataMgr(), kSelectedName);
  if (store_ && store_->IsPredefined(name)) name.clear();
  SetText(name);
  // Validate puts this text back when it refuses a name, so it is set wherever a name is taken
  // over.
  accepted_ = name;
  SetEditText(name);
  return result;
}

LRESULT CEditComboBox_Favoriate_PCLQNT::OnEditUpdate(CMsgInfo*) {
  std::u16string text = GetEditText();
  const bool cut = TrimToMaxLength(text);
  SetText(text);
  // The edit field is written only when something was cut, so ordinary typing is not disturbed.
  if (cut) SetEditText(text);
  return 1;
}

LRESULT CEditComboBox_Favoriate_PCLQNT::ApplySelection(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  const LRESULT position = GetCtrlWindow() ? SendMessageW(GetCtrlWindow(), CB_GETCURSEL, 0, 0) : CB_ERR;
  // CB_ERR is negative, so the sign is tested before the cast; a missing window takes the same way
  // out.
  if (!info || position < 0 || static_cast<unsigned>(position) >= info->GetCount()) return 1;
  const std::u16string name = info->GetOptionDisplayName(static_cast<unsigned>(position));
  SetText(name);
  accepted_ = name;
  SetEditText(name);
  if (message) message->PostUpdate();
  return 1;
}

LRESULT CEditComboBox_Favoriate_PCLQNT::OnEditKillFocus(CMsgInfo* message) {
  if (!ShouldValidateOnKillFocus(message)) return 1;
  const std::u16string text = GetText();
  // Leaving the box checks the length only. An empty text passes here and is left to Validate.
  if (!text.empty() && !FitsMaxLength(text)) {
    CCstMessage_24(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow(), GetFeatureName()).Show();
    if (HWND edit = GetEditWindow()) SendMessageW(edit, EM_UNDO, 0, 0);
    // The undo changed the edit field alone, so the held text is read back from it.
    SetText(GetEditText());
    FocusBox();
    return 1;
  }
  accepted_ = text;
  if (message) message->PostUpdate();
  return 1;
}

bool CEditComboBox_Favoriate_PCLQNT::Validate() {
  if (GetDspState() != 0 || !store_) return true;
  IDataMgr_UI* dataMgr = GetDataMgr();
  const std::u16string library = StringResourceLibrary(dataMgr);
  const std::u16string text = GetText();
  if (!IsValidName(text, true)) {
    CCstMessage_24(dataMgr, library, GetDlgWindow(), GetFeatureName()).Show();
    SetText(accepted_);
    SetEditText(accepted_);
    FocusBox();
    return false;
  }
  if (store_->IsPredefined(text)) {
    CCstMessage_57(dataMgr, library, GetDlgWindow(), "Favorites", text).Show();
    FocusBox();
    return false;
  }
  std::vector<std::u16string> users;
  store_->GetUserEntries(users);
  std::vector<std::string> allowed;
  if (dataMgr && dataMgr->EnumOptions(kUserLimitFeature, allowed, 0) != S_OK) allowed.clear();
  // Only a new name needs a free place. With 20 allowed and 20 stored, a listed name passes
  // because its entry is reused, while an unlisted one is refused. If the options cannot be read
  // the limit is 0, and every new name is refused.
  if (users.size() >= allowed.size() && std::find(users.begin(), users.end(), text) == users.end()) {
    CCstMessage_29(dataMgr, library, GetDlgWindow(), kUserLimitFeature, static_cast<long>(allowed.size())).Show();
    FocusBox();
    return false;
  }
  accepted_ = text;
  return SUCCEEDED(SetTextValue(dataMgr, kNameFeature, text));
}

// ---- the comment box

LRESULT CEditBox_CommentSave::OnEditUpdate(CMsgInfo* message) {
  // The cut comes before the base handler, so that the base works on the shortened text.
  CutTypingToDeviceBytes(*this);
  return CEditBoxMBCS::OnEditUpdate(message);
}

// ---- the dialog

CDlgFavoriteSaveSetting::~CDlgFavoriteSaveSetting() {
  if (confirmed_) Commit();
  confirmed_ = false;
}

LRESULT CDlgFavoriteSaveSetting::OnInitDialog(CMsgInfo* message) {
  if (dataMgr_) {
    CUICmd_Favorite store(dataMgr_);
    std::u16string comment;
    const std::u16string name = ReadWideSetting(dataMgr_, kSelectedName);
    if (store.IsPredefined(name) || !store.GetComment(name, comment)) comment.clear();
    SetTextValue(dataMgr_, kCommentFeature, comment);
  }
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgFavoriteSaveSetting::OnOK(CMsgInfo*) {
  if (!Validate()) return 0;
  confirmed_ = true;
  EndDialog(window_, IDOK);
  return 0;
}

bool CDlgFavoriteSaveSetting::Commit() {
  if (!dataMgr_) return false;
  const std::u16string name = ReadWideSetting(dataMgr_, kNameFeature);
  CUICmd_Favorite store(dataMgr_);
  // Emptying an existing entry removes values of the earlier save that the new one might not
  // overwrite. If emptying or adding fails, nothing further is written.
  if (store.Exists(name) ? !store.ClearEntryValues(name) : !store.AddEntry(name)) return false;
  // A failed comment does not stop the save: the settings and the selected name are still written,
  // and only the return value tells of it.
  const bool commented = store.SetComment(name, ReadWideSetting(dataMgr_, kCommentFeature));
  WriteCurrentSettings(dataMgr_, store, name);
  dataMgr_->SetCurrentOptionW(kSelectedName, name);
  return commented;
}

void RegisterFavoriteSaveClasses() {
  RegisterControlMaker("CEditComboBox_Favoriate_PCLQNT", &MakePlain<CEditComboBox_Favoriate_PCLQNT>);
  RegisterControlMaker("CEditBox_CommentSave", &MakePlain<CEditBox_CommentSave>);
  RegisterDlgMaker("DLG_D058_SaveSetting", &MakeDisplay<CDspDlg, CDlgFavoriteSaveSetting>);
}

}  // namespace Qvpf
