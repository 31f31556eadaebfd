/*
 * Shows the values of the cache's current entry as a tree. Refresh compares the entry's serial
 * with the one last shown and calls Rebuild when they differ. Rebuild puts the entry's values into
 * the model, has BuildRoots create the nodes while those values are in force, restores the user's
 * settings and then fills the tree window. The nodes work through env_, which points to the value
 * reader kept in values_, so both must stay alive as long as roots_ does.
 */
#include "ui/dialogs/favorite_tree.h"

#include <exception>
#include <list>
#include <map>

#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/ui_command.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/ui_support.h"
#include "ui/dialogs/favorite_data_cache.h"
#include "ui/dialogs/favorite_edit_dialog.h"

namespace Qvpf {

namespace {

constexpr UINT kTvgnFirstVisible = 0x5;

// The sheet's settings as they were when it was made, put back when it goes: a build that throws or
// returns early leaves the settings the user chose.
class CSettingsKeeper {
 public:
  // The backup is taken at construction, so the keeper must exist before the first entry value is
  // set into the model.
  explicit CSettingsKeeper(IDataMgr_UI* dataMgr) : backup_(dataMgr) { backup_.Execute(); }
  ~CSettingsKeeper() {
    // This destructor also runs while a failed build unwinds, where a second exception leaving it
    // would end the process. A failed restore is therefore logged, and the backup is discarded
    // either way.
    try {
      backup_.Restore();
    } catch (const std::exception& error) {
      LogUiFailure("CTreeView_Favorite: restoring the settings", error);
    }
    backup_.Discard();
  }
  CSettingsKeeper(const CSettingsKeeper&) = delete;
  CSettingsKeeper& operator=(const CSettingsKeeper&) = delete;

 private:
  CUICmd_SettingsBackup backup_;
};

// The entry's values as one build reads them: each asked of the store once, since every read of it
// walks the registry and a build asks for many settings several times.
class CBuildValues : public IFavoriteValues {
 public:
  // The source is held by reference and must outlive this object, which stays in values_ after the
  // build.
  explicit CBuildValues(IFavoriteValues& source) : source_(source) {}
  bool GetCurrentValue(const std::string& feature, std::u16string& value, bool& usedDefault) override {
    auto found = read_.find(feature);
    if (found == read_.end()) {
      // A failed read is remembered too, so a feature the source refuses is not asked for again
      // during the build.
      Read read;
      read.ok = source_.GetCurrentValue(feature, read.value, read.usedDefault);
      found = read_.emplace(feature, std::move(read)).first;
    }
    value = found->second.value;
    usedDefault = found->second.usedDefault;
    return found->second.ok;
  }

 private:
  struct Read {
    bool ok = false;
    std::u16string value;
    bool usedDefault = true;
  };
  IFavoriteValues& source_;
  std::map<std::string, Read> read_;
};

}  // namespace

// A marked and expanded node at depth 2 with the text "A" gives "2", tab, "me", tab, "A".
std::u16string FavoriteTreeLine(const FavTreeRecord& record) {
  const char16_t* flags = record.marked && record.expanded ? u"me" : record.marked ? u"m" : record.expanded ? u"e" : u"-";
  const std::string depth = std::to_string(record.depth);
  return std::u16string(depth.begin(), depth.end()) + u"\t" + flags + u"\t" + record.text;
}

CTreeView_Favorite::CTreeView_Favorite(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                       std::string layoutName, void* controlContext)
    : CTreeView(context, dataMgr, parent, std::move(layoutName)), controlContext_(controlContext) {}

CTreeView_Favorite::~CTreeView_Favorite() {
  // The nodes point into the build's shared state: they go first.
  roots_.clear();
}

bool CTreeView_Favorite::Initialize(CToolTip*) {
  // The window must be set first, because Rebuild inserts its items through GetTreeWindow.
  SetTreeWindow(GetCtrlWindow());
  Refresh();
  return true;
}

LRESULT CTreeView_Favorite::OnPageActivate(CMsgInfo*) {
  Refresh();
  return 1;
}

LRESULT CTreeView_Favorite::UpdateFromDspInfo(CMsgInfo*) {
  Refresh();
  return 0;
}

std::u16string CTreeView_Favorite::GetDisplayText() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string library, name, suffix;
  UINT id = 0;
  try {
    if (dataMgr && dataMgr->GetResource(GetLayoutName(), "Name", library, id))
      dataMgr->LoadStringFromDlls(library, id, name);
  } catch (const std::exception&) {
    // An exception in the lookup costs the name alone; the string-id text is still appended.
    name.clear();
  }
  if (dataMgr && GetTextID() != 0) dataMgr->GetResourceString(static_cast<UINT>(GetTextID()), suffix);
  return FormatText(name) + suffix;
}

bool CTreeView_Favorite::Refresh() {
  CFavoriteDataCache* cache = FavoriteCacheOf(controlContext_);
  if (!cache || !GetDataMgr()) return false;
  const SavedSettingEntry* entry = cache->Current();
  // Serial 0 means no entry, while an empty shown_ means nothing has been built yet. A first call
  // without an entry therefore still reaches Rebuild, which hides the tree.
  const std::uint32_t current = entry ? entry->serial : 0;
  if (shown_ && *shown_ == current) return true;
  shown_ = current;
  try {
    Rebuild(*cache);
  } catch (const std::exception& error) {
    LogUiFailure("CTreeView_Favorite::Refresh", error);
    shown_.reset();  // nothing of this entry is shown: picking it again tries once more
    // Nodes left from the failed build may point to a value reader that went away with it, so they
    // are dropped together with the window's items.
    roots_.clear();
    if (HWND tree = GetTreeWindow()) SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    ShowByState(7, nullptr);
    return false;
  }
  return true;
}

void CTreeView_Favorite::Rebuild(CFavoriteDataCache& cache) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  HWND tree = GetTreeWindow();
  if (!cache.Current()) {
    // No entry, nothing to show.
    roots_.clear();
    if (tree) SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    ShowByState(7, nullptr);
    ++builds_;
    return;
  }
  auto values = std::make_unique<CBuildValues>(cache);
  {
    // The inner block ends the keeper's life before the window is filled: InsertTreeItem already
    // runs under the user's own settings.
    const CSettingsKeeper keeper(dataMgr);
    for (const std::string& feature : cache.Store().GetSavedFeatures()) {
      std::u16string value;
      bool usedDefault = true;
      // A feature without a readable value keeps the user's current setting during the build.
      if (values->GetCurrentValue(feature, value, usedDefault)) dataMgr->SetCurrentOptionW(feature, value);
    }
    BuildRoots(*values);
  }
  // The move leaves the object where it is, so the pointer in env_ stays valid. The previous
  // reader is released here, after BuildRoots has dropped the nodes that used it.
  values_ = std::move(values);
  if (tree) {
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    for (const auto& root : roots_) root->InsertTreeItem(TVI_ROOT);
    // This scrolls the first root to the top and leaves the selection alone.
    if (!roots_.empty() && roots_.front()->GetTreeItem())
      SendMessageW(tree, TVM_SELECTITEM, kTvgnFirstVisible, reinterpret_cast<LPARAM>(roots_.front()->GetTreeItem()));
  }
  ShowByState(roots_.empty() ? 7 : 0, nullptr);
  ++builds_;
  if (qv::user::Recorder::IsWanted(kFavoriteTreeRecordCall)) {
    qv::user::RecordedCall call;
    call.function = kFavoriteTreeRecordCall;
    for (const auto& record : Records()) call.texts.push_back(FavoriteTreeLine(record));
    qv::user::Recorder::Record(std::move(call));
  }
}

void CTreeView_Favorite::BuildRoots(IFavoriteValues& values) {
  // The old nodes must go before env_ is replaced, since they point into it.
  roots_.clear();
  IDataMgr_UI* dataMgr = GetDataMgr();
  env_ = std::make_unique<FavNodeEnv>();
  env_->context = GetContext();
  env_->dataMgr = dataMgr;
  env_->owner = GetDlgWindow();
  env_->tree = GetTreeWindow();
  env_->values = &values;
  std::vector<std::string> features;
  // When the enumeration fails, the feature set stays empty and the build goes on.
  if (dataMgr->EnumFeatures(features) == S_OK) env_->features.insert(features.begin(), features.end());
  std::list<std::string> tabs;
  if (!dataMgr->EnumTabs("DOCPROP", tabs)) return;
  CFavNodeCreator creator(env_.get());
  for (const std::string& tab : tabs) {
    FavLayoutRecord record;
    record.typeId = 1;
    record.target = tab;
    auto root = creator.CreateNode(record, nullptr, 0);
    // A tab whose root cannot be created or initialised is left out; with three tabs and one
    // refusal, two roots remain.
    if (root && root->Initialize(nullptr)) roots_.push_back(std::move(root));
  }
}

std::vector<FavTreeRecord> CTreeView_Favorite::Records() const {
  std::vector<FavTreeRecord> records;
  for (const auto& root : roots_) root->AppendRecords(0, records);
  return records;
}

void RegisterFavoriteTreeClasses() {
  RegisterControlMaker("CTreeView_Favorite", &MakeWithControlContext<CTreeView_Favorite>);
}

}  // namespace Qvpf
