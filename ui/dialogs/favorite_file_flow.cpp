/*
 * Exports the current saved setting to a file and brings chosen files into the edit dialog's list.
 * An import goes through steps in a fixed order: the file must open, belong to this model and be
 * readable, then values the model refuses are dropped, the name is compared with the list, and a
 * new name leads on to the constraint check. The value and constraint steps try the entry out on
 * the live sheet through dataMgr_, so CSettingsRestorer records what it changes and puts it back.
 * shown_ gathers the messages of all reads, while lastEntry_ holds the result of the latest one.
 */
#include "ui/dialogs/favorite_file_flow.h"

#include <algorithm>
#include <utility>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/devmode/paper_info.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "ui/controls/file_dialogs.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/ui_command.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr char kFileTypeFeature[] = "FavoriteFileType";
constexpr char kFileFilterFeature[] = "FavoriteFileFilter";
constexpr char kSaveTitleFeature[] = "FavoriteFileSaveTitle";
constexpr char kReadTitleFeature[] = "FavoriteFileReadTitle";
constexpr char kFavoritesFeature[] = "Favorites";
constexpr char kNameEditItem[] = "EDT_D048_FavoriteNameEdit";
constexpr UINT kFavoriteFolderString = 26106;
constexpr UINT kOtherModelTitle = 4093, kOtherModelText = 4094;
constexpr UINT kDamagedTitle = 4091, kDamagedText = 4092;
constexpr UINT kUnreadableTitle = 4087, kUnreadableText = 4088;

// The sheet's settings changed for a check, put back however the check ends.
class CSettingsRestorer {
 public:
  // The data manager is used without a null check and must outlive this object, because the
  // destructor still writes the old values through it.
  explicit CSettingsRestorer(IDataMgr_UI* dataMgr) : dataMgr_(dataMgr) {}
  CSettingsRestorer(const CSettingsRestorer&) = delete;
  CSettingsRestorer& operator=(const CSettingsRestorer&) = delete;
  ~CSettingsRestorer() { Restore(); }

  // Sets the feature directly, without resolving conflicts; false when the model does not take the
  // value whole. The setting goes back on restore either way, since a refusal may still have moved it.
  bool Set(const std::string& feature, const std::u16string& value) {
    std::u16string current;
    // A setting whose present value cannot be read could not be put back, so it is left alone and
    // reported as not taken.
    if (dataMgr_->GetCurrentOptionW(feature, current) != S_OK) return false;
    if (current == value) return true;
    changed_.emplace_back(feature, std::move(current));
    return SetSavedValue(dataMgr_, feature, value);
  }
  void Restore() {
    // Undone in reverse order, so a feature set twice ends on its first value: with 1 changed to 2
    // and then to 3, the list holds 1 and 2, and the restore writes 2 and then 1.
    for (auto it = changed_.rbegin(); it != changed_.rend(); ++it) SetTextValue(dataMgr_, it->first, it->second);
    // With the list empty, the destructor has nothing left to undo after an explicit Restore.
    changed_.clear();
  }

 private:
  IDataMgr_UI* dataMgr_;
  std::vector<std::pair<std::string, std::u16string>> changed_;
};

std::u16string FileNameOf(const std::u16string& path) {
  // Accepts both separators: "C:\a\b.vqj" gives "b.vqj", a bare name comes back whole, and a path
  // ending in a separator gives an empty name.
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The title, the one filter ("%s" of the file type taking the pattern) and the shared start folder.
template <class Dialog>
void SetUpFavoriteFileDialog(IDataMgr_UI* dataMgr, Dialog& dialog, const std::u16string& title) {
  dialog.SetTitle(title);
  std::u16string type, pattern;
  if (dataMgr) {
    dataMgr->GetFeatureDisplayName(kFileTypeFeature, type);
    dataMgr->GetFeatureDisplayName(kFileFilterFeature, pattern);
  }
  // A type text of "Settings (%s)" with the pattern "*.vqj" becomes "Settings (*.vqj)". A text
  // without "%s" is used as it stands, and without a data manager both strings stay empty.
  const std::size_t insert = type.find(u"%s");
  if (insert != std::u16string::npos) type.replace(insert, 2, pattern);
  dialog.AddFilter(type, pattern);
  IResourceHandler* resources = dataMgr ? dataMgr->GetResourceHandler() : nullptr;
  CDeviceModelMgr* manager = dataMgr ? dataMgr->GetModelMgr() : nullptr;
  // Without a resource handler no start folder is set; a missing model manager merely passes a
  // null description on.
  if (resources)
    dialog.SetInitialFolder(BuildSharedDocumentsFolderPath(*resources, manager ? manager->GetDescription() : nullptr,
                                                           kFavoriteFolderString));
}

}  // namespace

// ---- the list over the store

std::vector<std::u16string> CStoreSavedSettingList::EntryNames() {
  // Store names first, then the appended ones. A name can occur twice, since a duplicate import is
  // appended under the name it collided with.
  std::vector<std::u16string> names;
  store_.EnumEntries(names);
  for (const auto& entry : appended_) names.push_back(entry.name);
  return names;
}

bool CStoreSavedSettingList::CurrentEntry(SavedSettingEntry& entry) {
  // Appended entries are searched before the store, so an imported entry is found even when a
  // stored one has the same name.
  for (const auto& appended : appended_) {
    if (appended.name != current_) continue;
    entry = appended;
    return true;
  }
  if (!store_.Exists(current_)) return false;
  // Built apart and moved out at the end, so the caller's entry stays untouched when the name is
  // not in the store.
  SavedSettingEntry read;
  read.storedName = read.name = current_;
  read.inStore = true;
  store_.GetComment(current_, read.comment);
  std::vector<std::string> features;
  store_.GetStoredFeatures(current_, features);
  for (const auto& feature : features) {
    std::u16string value;
    bool usedDefault = false;
    // A feature that cannot be read is left out of the values and does not fail the whole entry.
    if (store_.GetEntryValue(current_, feature, value, usedDefault)) read.values[feature] = value;
  }
  entry = std::move(read);
  return true;
}

void CStoreSavedSettingList::Append(SavedSettingEntry entry, bool makeCurrent) {
  // The name is copied before the entry is moved into the list; the other order would read a
  // moved-from string.
  if (makeCurrent) current_ = entry.name;
  appended_.push_back(std::move(entry));
}

// ---- export

std::u16string CFavoriteFileFlow::DisplayName(const char* feature) {
  std::u16string name;
  if (!dataMgr_ || !dataMgr_->GetFeatureDisplayName(feature, name)) name.clear();
  return name;
}

bool CFavoriteFileFlow::ExportWithDialog() {
  SavedSettingEntry entry;
  // Asked before the dialog opens, so the user is not made to choose a file when there is no entry
  // to write.
  if (!list_.CurrentEntry(entry)) return false;
  CCommSaveFileDlg dialog(owner_, dataMgr_);
  SetUpFavoriteFileDialog(dataMgr_, dialog, DisplayName(kSaveTitleFeature));
  dialog.SetFlags(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
  dialog.SetDefaultFileName(ProposedFavoriteFileName(entry.name));
  std::u16string folder, fileName;
  if (!dialog.Show(folder, fileName)) return false;
  // The count may be 0 for an entry without values, which is still a successful export; -1 alone
  // means failure. The folder is joined directly, so it has to end in a separator.
  return ExportTo(folder + WithFavoriteFileExtension(fileName)) >= 0;
}

int CFavoriteFileFlow::ExportTo(const std::u16string& path) {
  SavedSettingEntry entry;
  if (!list_.CurrentEntry(entry)) return -1;
  // Both names are made equal on this local copy, so Export receives the edited name as the stored
  // one too; the list's own entry is not changed.
  entry.storedName = entry.name;
  CFavoriteINIFileInfo file(path, dataMgr_);
  return file.Export(entry) ? static_cast<int>(entry.values.size()) : -1;
}

// ---- import

void CFavoriteFileFlow::ImportWithDialog() {
  // A file that is unreadable, damaged or of another model brings the dialog up again after its
  // message. The loop ends when an entry has joined the list or the user cancels.
  for (;;) {
    CCommOpenFileDlg dialog(owner_, dataMgr_, 1);
    SetUpFavoriteFileDialog(dataMgr_, dialog, DisplayName(kReadTitleFeature));
    dialog.SetFlags(CCommOpenFileDlg::kDefaultFlags);
    std::u16string folder, fileName;
    if (!dialog.Show(folder, fileName)) return;
    const FavoriteReadResult result = ReadFile(folder + fileName);
    if (result == FavoriteReadResult::kAdded || result == FavoriteReadResult::kDuplicate) return;
  }
}

FavoriteReadResult CFavoriteFileFlow::ReadFile(const std::u16string& path) {
  // Cleared first, so that each early return below leaves LastEntry empty and not on the previous
  // file's entry.
  lastEntry_ = {};
  const std::u16string library = StringResourceLibrary(dataMgr_);
  CFavoriteINIFileInfo file(path, dataMgr_, store_.GetSavedFeatures());
  // The profile functions read a missing file as an empty one: that is no file of another model.
  HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    CCstMessage_10(dataMgr_, library, owner_, FileNameOf(path), kCstStyleWarning)
        .ShowWithArgs(kUnreadableTitle, kUnreadableText);
    shown_.push_back(kFileUnreadableMessage);
    return FavoriteReadResult::kUnreadable;
  }
  // The handle was just a probe; it is closed before the file object goes to the path by itself.
  CloseHandle(opened);
  if (!file.IsSameModel()) {
    CCstMessage_10(dataMgr_, library, owner_, FileNameOf(path), kCstStyleWarning)
        .ShowWithArgs(kOtherModelTitle, kOtherModelText);
    shown_.push_back(kFileOtherModelMessage);
    return FavoriteReadResult::kOtherModel;
  }
  SavedSettingEntry entry;
  // Half a file is no saved setting: nothing joins the list.
  if (!file.Import(entry)) {
    CCstMessage_10(dataMgr_, library, owner_, FileNameOf(path), kCstStyleWarning)
        .ShowWithArgs(kDamagedTitle, kDamagedText);
    shown_.push_back(kFileDamagedMessage);
    return FavoriteReadResult::kDamaged;
  }
  // Done before the name check, so both the duplicate and the new entry join the list without the
  // refused values.
  const bool refused = DropRefusedValues(entry);
  const std::vector<std::u16string> names = list_.EntryNames();
  if (std::find(names.begin(), names.end(), entry.name) != names.end()) {
    // Copied before the move, because message 57 below still needs the name.
    lastEntry_ = entry;
    list_.Append(std::move(entry), true);
    list_.Refresh();
    if (refused) {
      CCstMessage_112(dataMgr_, library, owner_).Show();
      shown_.push_back(kNotAcceptedMessage);
    }
    CCstMessage_57(dataMgr_, library, owner_, kFavoritesFeature, lastEntry_.name).Show();
    shown_.push_back(kNameInUseMessage);
    FocusNameEdit();
    return FavoriteReadResult::kDuplicate;
  }
  // This may change the entry's values, so it has to come before the copy to lastEntry_ and the
  // append.
  CheckConstraints(entry, refused);
  lastEntry_ = entry;
  list_.Append(std::move(entry), false);
  list_.Refresh();
  return FavoriteReadResult::kAdded;
}

bool CFavoriteFileFlow::DropRefusedValues(SavedSettingEntry& entry) {
  bool refused = false;
  // Values stay set while the later ones are tried, so each is judged with the accepted ones
  // before it in place. The sheet goes back when this object is destroyed, on return.
  CSettingsRestorer restorer(dataMgr_);
  for (auto it = entry.values.begin(); it != entry.values.end();) {
    // A locked feature refuses every value but its own: one the customisation refuses is kept as the
    // file has it, and the constraint check tells about it.
    if (!IsOptionAllowedByCustomization(dataMgr_, it->first, WideToUtf8(it->second)) ||
        restorer.Set(it->first, it->second)) {
      ++it;
      continue;
    }
    refused = true;
    it = entry.values.erase(it);
  }
  return refused;
}

void CFavoriteFileFlow::CheckConstraints(SavedSettingEntry& entry, bool notAccepted) {
  std::vector<std::string> features = store_.GetSavedFeatures();
  store_.FilterHeaderFooter(features);
  CFinalSolutionsInfo engine;
  std::vector<std::pair<std::string, std::string>> engineSolutions;
  std::vector<std::string> headerFooter;
  {
    CSettingsRestorer restorer(dataMgr_);
    for (const auto& feature : features) {
      const auto found = entry.values.find(feature);
      // A feature the entry does not hold is set to its default, so the check sees the complete
      // setting and not a mix with what the sheet happens to show.
      const std::u16string value = found != entry.values.end() ? found->second : store_.GetDefaultValue(feature);
      if (!IsOptionAllowedByCustomization(dataMgr_, feature, WideToUtf8(value))) {
        notAccepted = true;
        continue;
      }
      restorer.Set(feature, value);
    }
    // A failed check leaves no solutions, which ends further down in an empty list and an
    // unchanged entry.
    if (dataMgr_->ResolveAndCheckLocks("DocProp", "OPEN", engine) != S_OK) engine.Clear();
    for (const auto* solution : engine.GetEntries())
      if (solution) engineSolutions.emplace_back(solution->feature, solution->option);
    CFavoriteFromFile source(entry);
    bool changed = false;
    store_.CollectHeaderFooterChanges(&source, &engine, headerFooter, changed);
  }
  const std::u16string library = StringResourceLibrary(dataMgr_);
  // The restorer's block has ended, so the sheet has its own settings back before a message box
  // appears. After message 112 the engine's changes are not offered, and the entry joins with the
  // values it has.
  if (notAccepted) {
    CCstMessage_112(dataMgr_, library, owner_).Show();
    shown_.push_back(kNotAcceptedMessage);
    return;
  }
  std::vector<CstSettingRecord*> listed;
  for (auto* solution : engine.GetEntries())
    if (solution && IsUserSettingFeature(solution->feature)) listed.push_back(solution);
  // If the changes touch no user setting, nothing is shown and none of them is applied to the
  // entry.
  if (listed.empty()) return;
  const bool accepted = CCstMessage_61(dataMgr_, library, owner_, kFavoritesFeature, entry.name).ShowWithList(listed);
  shown_.push_back(kChangedOnImportMessage);
  // Declining keeps the entry's values as they were read; ReadFile still appends it.
  if (!accepted) return;
  for (const auto& feature : headerFooter) entry.values.erase(feature);
  for (const auto& [feature, option] : engineSolutions) {
    std::u16string value;
    if (!qv::TryUtf8ToUtf16(option, value)) continue;
    const auto found = entry.values.find(feature);
    if (found == entry.values.end()) {
      // A solution for a feature the entry lacks is added, except for "DocProp", the name the
      // check itself was started with.
      if (feature != "DocProp") entry.values[feature] = value;
      continue;
    }
    entry.values.erase(found);
    // The old value goes first, so a feature the solution sets back to its default ends up absent
    // from the entry instead of stored with the default.
    if (!store_.IsDefaultValue(feature, value)) entry.values[feature] = value;
  }
}

void CFavoriteFileFlow::FocusNameEdit() {
  std::u16string library;
  UINT id = 0;
  // Without an owner window, a data manager or a resource id for the edit field the focus stays
  // where it is; the import result does not depend on it.
  if (!owner_ || !dataMgr_ || !dataMgr_->GetResource(kNameEditItem, "Resource", library, id)) return;
  if (HWND edit = GetDlgItem(owner_, static_cast<int>(id))) SetFocus(edit);
}

}  // namespace Qvpf
