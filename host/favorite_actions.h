// The saved-settings actions of `ui favorites`, each done as a user does it: the document sheet's
// button or selector, the saved-settings dialog it opens, the steps generated from the items' layout
// names.
#pragma once

#include <string>

namespace Qvpf {
class IDataMgr_UI;
class CUICmd_Favorite;
}  // namespace Qvpf

namespace qvhost {

struct FavoriteActions {
  std::string save;  // NAME
  std::string comment;
  bool withComment = false;
  std::string rename;  // OLD=NEW
  std::string move;    // NAME=up|down
  std::string remove;  // NAME
  std::string import;  // FILE
  std::string load;    // NAME
  std::string edit;    // steps of the edit dialog
  std::string tree;    // NAME whose value tree the edit dialog shows

  bool Any() const {
    return !save.empty() || !rename.empty() || !move.empty() || !remove.empty() || !import.empty() || !load.empty() ||
           !edit.empty() || !tree.empty();
  }
};

// Runs the actions in the order save, rename, move, delete, import, edit, load; for each prints
// "ACTION -> true|false" (whether the store or the settings show its effect), the steps and every
// message box shown ("message "TITLE" -> ANSWER"). Then the tree: the edit dialog opened, NAME made
// current, one line "DEPTH<TAB>FLAGS<TAB>TEXT" per node as the tree control got them (FLAGS "m"
// marked, "e" expanded, "me", "-"), and the dialog cancelled. `data` reads the layout (item ids, tab titles);
// `store` is the printer's saved settings. Throws CommandError for a malformed action.
void RunFavoriteActions(const std::string& printer, const FavoriteActions& actions, Qvpf::IDataMgr_UI& data,
                        Qvpf::CUICmd_Favorite& store);

}  // namespace qvhost
