// The saved-settings edit dialog's tree of the current entry's values (CTreeView_Favorite): the
// document sheet's tabs as roots, their pages, dialogs and menus as branches, a leaf per setting.
//
// - The tree is built again only when the current entry changes (always the first time): choosing
//   the same entry again builds nothing. Entries are told apart by the list's serial, not by name: two
//   imported entries may carry one name, and a renamed entry is still the same entry.
// - For a build every saved setting is set to the entry's value, so that captions, visibility and
//   summaries follow the entry; the sheet's settings are put back afterwards on every path, a
//   failed build included: opening the dialog never changes them.
// - A build without any node hides the tree (state 7); one with nodes shows it again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/tree_view.h"
#include "ui/dialogs/favorite_nodes.h"

namespace Qvpf {

class CFavoriteDataCache;

// The report of each build, recorded while a host wants it: one text per node in tree order,
// "DEPTH<TAB>FLAGS<TAB>TEXT" (FLAGS "m" marked, "e" expanded, "me" both, "-" neither).
inline constexpr const char* kFavoriteTreeRecordCall = "FavoriteTree";
std::u16string FavoriteTreeLine(const FavTreeRecord& record);

class CTreeView_Favorite : public CTreeView {
 public:
  // `controlContext` is the dialog's (a CFavoriteDlgContext over its working copy); not owned.
  CTreeView_Favorite(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                     void* controlContext);
  ~CTreeView_Favorite() override;

  // Takes the tree window and builds for the current entry; true (an empty tree stays, hidden, for
  // the next entry).
  bool Initialize(CToolTip* toolTip) override;
  LRESULT OnPageActivate(CMsgInfo* message) override;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // The "Name" resource text followed by the string-id text.
  std::u16string GetDisplayText() override;

  // Builds when the current entry differs from the one last built; false when the build failed.
  bool Refresh();
  void* GetControlContext() const { return controlContext_; }
  std::vector<FavTreeRecord> Records() const;
  int BuildCount() const { return builds_; }


 private:
  void Rebuild(CFavoriteDataCache& cache);
  void BuildRoots(IFavoriteValues& values);

  void* controlContext_;
  std::optional<std::uint32_t> shown_;  // the entry's serial; 0 for none
  std::unique_ptr<IFavoriteValues> values_;  // what the last build read
  std::unique_ptr<FavNodeEnv> env_;
  std::vector<std::unique_ptr<CNodeItem_Favorite>> roots_;
  int builds_ = 0;
};

// Fills the maker table with the tree's class. Called by RegisterDialogClasses.
void RegisterFavoriteTreeClasses();

}  // namespace Qvpf
