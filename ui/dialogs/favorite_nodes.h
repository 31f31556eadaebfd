// The nodes of the saved-settings value tree: one branch per tab, page, dialog or menu of the document
// sheet, one leaf per feature-bound item, each leaf "*"? caption " : " value, the values read from the
// edit dialog's current entry.
//
// - A leaf is marked (and starts with "*") when the entry stores its value itself; a branch is
//   expanded and marked when one of its children is marked.
// - The caption is the item's "FavoriteName" resource, else the feature's display name; a branch
//   shows its "FavoriteName", else its "Name" resource. Accelerator marks are removed.
// - Values that cannot be read or do not fit their feature (no option of it, not a number, a colour
//   above 0xFFFFFF, a font that is not a whole LOGFONT) show as nothing, never as a guess.
// - A node of a feature the model lacks is dropped; so is a node without a feature and without
//   children. A layout that leads back to one of its ancestors is not walked again on that path.
#pragma once

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs/favorite_values.h"

namespace Qvpf {

// One child item of a layout node, as the tree collects it.
struct FavLayoutRecord {
  int typeId = 0;
  std::string item;
  std::string feature;
  std::string target;  // the tab, dialog, menu or page the item leads to
};

// One node as handed to the tree control, in tree order.
struct FavTreeRecord {
  int depth = 0;
  bool marked = false;
  bool expanded = false;
  std::u16string text;
  bool operator==(const FavTreeRecord&) const = default;
};

// What every node of one build shares. `features` is the model's feature list, read once a build.
struct FavNodeEnv {
  CSystemUIInfo* context = nullptr;
  IDataMgr_UI* dataMgr = nullptr;
  HWND owner = nullptr;
  HWND tree = nullptr;
  IFavoriteValues* values = nullptr;
  std::set<std::string> features;
};

class CNodeItem_Favorite : public CNodeItem {
 public:
  // `captionLayout` names the layout whose resources caption a branch (the record's own when empty).
  CNodeItem_Favorite(FavNodeEnv* env, FavLayoutRecord record, const CNodeItem_Favorite* parent, int subItem = 0,
                     std::string captionLayout = {});
  ~CNodeItem_Favorite() override;

  // The text, the visibility test, then the children (branches only).
  bool Initialize(CToolTip* toolTip) override;
  bool IsFeatureAvailable() override;
  // The node, its children under it, then TVE_EXPAND and the mark when a child is marked.
  void InsertTreeItem(HTREEITEM parent) override;
  // CollectChildItems, a node for each record; the nodes that initialise are kept in order.
  void BuildChildren() override;
  void GetNodeText(std::u16string& text) override;
  virtual bool IsMarked() const { return marked_; }
  virtual void SetMarked(bool marked) { marked_ = marked; }
  virtual void CollectChildItems(std::vector<FavLayoutRecord>& records);

  const FavLayoutRecord& Record() const { return record_; }
  int SubItem() const { return subItem_; }
  bool IsExpanded() const { return expanded_; }
  // This node and its descendants, depth first.
  void AppendRecords(int depth, std::vector<FavTreeRecord>& out) const;

 protected:
  // A leaf's value text and whether it is marked; false for a branch (the default).
  virtual bool GetValueText(std::u16string& value, bool& marked);
  // What a leaf's value follows: the caption by default.
  virtual std::u16string LeafCaption() { return Caption(); }
  // True when the node is a branch that stays without children.
  virtual bool KeepsWithoutChildren() const { return false; }
  // A class's own condition for being shown.
  virtual bool IsShownForEntry() { return true; }
  void AddFavoriteChild(std::unique_ptr<CNodeItem_Favorite> child);
  // The node's parts as children of the same record, in the order given (none below a part).
  template <class Node>
  void AddSubItems(std::initializer_list<int> subItems) {
    if (SubItem() != 0) return;
    for (int subItem : subItems) {
      auto child = std::make_unique<Node>(Env(), Record(), this, subItem);
      if (child->Initialize(nullptr)) AddFavoriteChild(std::move(child));
    }
  }

  // The item's "FavoriteName", else the feature's display name; empty without either.
  std::u16string Caption();
  // The caption layout's "FavoriteName", else its "Name" resource.
  std::u16string BranchCaption();
  bool ReadValue(const std::string& feature, std::u16string& value, bool& usedDefault);
  // The value as UTF-8 text; empty when it cannot be read.
  std::string ReadNarrow(const std::string& feature, bool* usedDefault = nullptr);
  // The option's display name; empty for an option the feature lacks.
  std::u16string OptionName(const std::string& feature, const std::string& option);
  std::u16string ResourceString(UINT id);
  std::u16string LayoutString(const std::string& layout, const char* attribute);
  FavNodeEnv* Env() const { return env_; }
  // True when `layout` is this node's or an ancestor's children layout.
  bool IsOnPath(const std::string& layout) const;

 private:
  FavNodeEnv* env_;
  FavLayoutRecord record_;
  const CNodeItem_Favorite* favParent_;
  int subItem_;
  std::string captionLayout_;
  bool marked_ = false;
  bool expanded_ = false;
  std::vector<CNodeItem_Favorite*> favChildren_;  // views of the children the base owns
};

// A setting's own node. Its layout item may hold nodes of its own (a tree node's sub-nodes): they are
// built below it as below any branch.
class CNodeItem_FavoriteLeaf : public CNodeItem_Favorite {
 public:
  using CNodeItem_Favorite::CNodeItem_Favorite;
};

class CNodeItem_Favorite_PickOne : public CNodeItem_FavoriteLeaf {
 public:
  using CNodeItem_FavoriteLeaf::CNodeItem_FavoriteLeaf;

 protected:
  bool GetValueText(std::u16string& value, bool& marked) override;};

class CNodeItem_Favorite_Number : public CNodeItem_FavoriteLeaf {
 public:
  using CNodeItem_FavoriteLeaf::CNodeItem_FavoriteLeaf;

 protected:
  bool GetValueText(std::u16string& value, bool& marked) override;
  // Without the "%s" of the spin box's number and without "[...]" groups (its range or unit).
  std::u16string LeafCaption() override;};

class CNodeItem_Favorite_Text : public CNodeItem_FavoriteLeaf {
 public:
  using CNodeItem_FavoriteLeaf::CNodeItem_FavoriteLeaf;

 protected:
  bool GetValueText(std::u16string& value, bool& marked) override;};

// The node shows the caption; sub-items 1, 2, 3 the red, green and blue components.
class CNodeItem_Favorite_Color : public CNodeItem_FavoriteLeaf {
 public:
  using CNodeItem_FavoriteLeaf::CNodeItem_FavoriteLeaf;
  void BuildChildren() override;

 protected:
  bool GetValueText(std::u16string& value, bool& marked) override;
  std::u16string LeafCaption() override;};

// The node shows the caption; children for the face (1), the style (3) and the height (2).
class CNodeItem_Favorite_Font : public CNodeItem_FavoriteLeaf {
 public:
  using CNodeItem_FavoriteLeaf::CNodeItem_FavoriteLeaf;
  void BuildChildren() override;

 protected:
  bool GetValueText(std::u16string& value, bool& marked) override;
  std::u16string LeafCaption() override;};

class CNodeItem_Favorite_DelayedPrintTime : public CNodeItem_FavoriteLeaf {
 public:
  using CNodeItem_FavoriteLeaf::CNodeItem_FavoriteLeaf;

 protected:
  bool GetValueText(std::u16string& value, bool& marked) override;};

class CNodeItem_Favorite_SeparatorLocations : public CNodeItem_FavoriteLeaf {
 public:
  using CNodeItem_FavoriteLeaf::CNodeItem_FavoriteLeaf;

 protected:
  bool GetValueText(std::u16string& value, bool& marked) override;};

// The branch of the special pages: one marked child per element of the entry's summary value.
class CNodeItem_Favorite_SpecialPages : public CNodeItem_Favorite {
 public:
  CNodeItem_Favorite_SpecialPages(FavNodeEnv* env, FavLayoutRecord record, const CNodeItem_Favorite* parent,
                                  int subItem, std::u16string elementText = {})
      : CNodeItem_Favorite(env, std::move(record), parent, subItem), elementText_(std::move(elementText)) {}
  void BuildChildren() override;
  void GetNodeText(std::u16string& text) override;

 protected:
  bool KeepsWithoutChildren() const override { return true; }

 private:
  std::u16string elementText_;
};

class CNodeItem_Favorite_MixPageSize : public CNodeItem_FavoriteLeaf {
 public:
  using CNodeItem_FavoriteLeaf::CNodeItem_FavoriteLeaf;

 protected:
  bool GetValueText(std::u16string& value, bool& marked) override;};

class CNodeItem_Favorite_MarginsEntry : public CNodeItem_FavoriteLeaf {
 public:
  using CNodeItem_FavoriteLeaf::CNodeItem_FavoriteLeaf;

 protected:
  bool GetValueText(std::u16string& value, bool& marked) override;
  bool IsShownForEntry() override;};

// The margins branch: named after the other paper size while margins are set per paper size.
class CNodeItem_Favorite_MarginsEntryOtherSize : public CNodeItem_Favorite {
 public:
  using CNodeItem_Favorite::CNodeItem_Favorite;
  void GetNodeText(std::u16string& text) override;

 protected:
  bool IsShownForEntry() override;
};

class CNodeItem_Favorite_ProfileName : public CNodeItem_FavoriteLeaf {
 public:
  using CNodeItem_FavoriteLeaf::CNodeItem_FavoriteLeaf;

 protected:
  bool GetValueText(std::u16string& value, bool& marked) override;};

class CNodeItem_Favorite_ImageOrder : public CNodeItem_FavoriteLeaf {
 public:
  using CNodeItem_FavoriteLeaf::CNodeItem_FavoriteLeaf;

 protected:
  bool GetValueText(std::u16string& value, bool& marked) override;};

class CNodeItem_Favorite_HFFont : public CNodeItem_FavoriteLeaf {
 public:
  using CNodeItem_FavoriteLeaf::CNodeItem_FavoriteLeaf;

 protected:
  bool GetValueText(std::u16string& value, bool& marked) override;};

// The text of an integer setting of the tree: lengths in millimetres or inches by `units`
// ("Millimeter", "Inches"; nothing for another unit), scales with two decimals, any other feature in
// decimal. "TrimWidth" is converted first by the trim-width rule over `dataMgr`.
std::u16string FormatFavoriteNumber(const std::string& feature, long long value, const std::string& units,
                                    IDataMgr_UI* dataMgr);

// Which node, if any, the saved-settings tree makes for one layout record.
//
// - None for the saved-settings dialogs themselves, the selector combo and the output-bin caption; none
//   for the watermark menu while no watermark is chosen, for the job-monitor check box while the
//   job-monitor library cannot be loaded, and for the buffer-size check box on Vista or later.
// - The settings with a text of their own (colour, font, time, separators, special pages, mixed sizes,
//   margins, profiles, image order, header font) get their own class; the others a branch for a
//   target (named by the target's "*FavoriteID:" when it has one), a branch for an item without a
//   feature, or a leaf by the feature's "*InputType:".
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
