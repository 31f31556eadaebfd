// Which node, if any, the saved-settings tree makes for one layout record.
//
// - None for the saved-settings dialogs themselves, the selector combo and the output-bin caption; none
//   for the watermark menu while no watermark is chosen, for the job-monitor check box while the
//   job-monitor library cannot be loaded, and for the buffer-size check box on Vista or later.
// - The settings with a text of their own (colour, font, time, separators, special pages, mixed sizes,
//   margins, profiles, image order, header font) get their own class; the others a branch for a
//   target (named by the target's "*FavoriteID:" when it has one), a branch for an item without a
//   feature, or a leaf by the feature's "*InputType:".
#pragma once

#include <memory>

#include "ui/dialogs/favorite_nodes.h"

namespace Qvpf {

class CFavNodeCreator {
 public:
  explicit CFavNodeCreator(FavNodeEnv* env) : env_(env) {}
  virtual ~CFavNodeCreator() = default;

  // A new node for the record, not yet initialised; none as above.
  virtual std::unique_ptr<CNodeItem_Favorite> CreateNode(const FavLayoutRecord& record,
                                                         const CNodeItem_Favorite* parent, int subItem);
  virtual std::unique_ptr<CNodeItem_Favorite> CreateSpecialNode(const FavLayoutRecord& record,
                                                                const CNodeItem_Favorite* parent, int subItem);
  virtual std::unique_ptr<CNodeItem_Favorite> CreateGenericNode(const FavLayoutRecord& record,
                                                                const CNodeItem_Favorite* parent);

 private:
  // The entry's "wmName" is empty (or cannot be read).
  bool NoWatermarkChosen();

  FavNodeEnv* env_;
};

}  // namespace Qvpf
