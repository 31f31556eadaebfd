// The tree view and its node items, suffix string 3: a "*Tree:" layout item shows its "*Node:"
// items (layout type 28) as a tree, in layout order and to any depth.
// - A node's text is its feature's display name, or for a node without a feature the string of
//   its "Name" resource; either passes the layout name's text variant, and is empty when it
//   cannot be read.
// - A node of a feature the model lacks is left out; so is a node without a feature and without
//   children of its own. Each layout gives at most one node in the whole tree: a layout nested
//   inside itself, or listed by several nodes, is built the first time only, so no description
//   makes the tree grow beyond its number of layouts.
// - The tree is hidden (state 7) and its Initialize fails when no node is left; the items go into
//   the window as the page is shown, and the nodes are built and inserted again whenever the tree's
//   binding or feature state changes.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/user/tree_view.h"
#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CNodeItem : public CCtrlBase {
 public:
  // No tree item, empty text, no children. `parent` is the node it is built under (null for the
  // tree itself).
  CNodeItem(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName, HWND tree,
            const CNodeItem* parent = nullptr);
  // Deletes the children first.
  ~CNodeItem() override;

  // The text, then the children; false for a node of a missing feature, or a node with neither a
  // feature nor a child.
  bool Initialize(CToolTip* toolTip) override;
  // True for a node without a feature: only a feature can be missing.
  bool IsFeatureAvailable() override;

  // TVM_INSERTITEMW under `parent` (TVI_LAST, the text), then every child under the new item.
  virtual void InsertTreeItem(HTREEITEM parent);
  // A node for every layout child of type 28, kept when it initialises, in layout order.
  virtual void BuildChildren();
  virtual void GetNodeText(std::u16string& text);
  virtual void SetNodeText(const std::u16string& text) { text_ = text; }
  virtual HWND GetTreeWindow() const { return tree_; }
  virtual void SetTreeWindow(HWND tree) { tree_ = tree; }
  virtual const std::vector<std::unique_ptr<CNodeItem>>& GetChildren() const { return children_; }
  virtual void DeleteChildren() { children_.clear(); }
  virtual HTREEITEM GetTreeItem() const { return item_; }

  const std::u16string& GetText() const { return text_; }

 protected:
  void AddChild(std::unique_ptr<CNodeItem> child) { children_.push_back(std::move(child)); }
  // False when the layout already has a node in this build (or is the root's own); otherwise
  // marks it as built and answers true.
  bool MarkVisited(const std::string& layout) const;

 private:
  HTREEITEM item_ = nullptr;
  HWND tree_;
  std::u16string text_;
  std::vector<std::unique_ptr<CNodeItem>> children_;
  const CNodeItem* parent_;
  // Only the root's is used: the layouts built since its last BuildChildren began.
  mutable std::set<std::string> visited_;
};

class CTreeView : public CNodeItem {
 public:
  CTreeView(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName)
      : CNodeItem(context, dataMgr, dialog, std::move(layoutName), nullptr) {}

  // The tree window is the control's own; a tree of a feature binds it and registers with the
  // tooltip. The nodes are built; without any the tree is hidden and the answer false.
  bool Initialize(CToolTip* toolTip) override;
  // The window's items made anew from the nodes, at the root; 1.
  LRESULT OnPageActivate(CMsgInfo* message) override;
  // After a change of the binding or feature state: the nodes built and inserted again (hidden
  // when none is left); 0.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;

 private:
  void InsertAllAtRoot();
};

}  // namespace Qvpf
