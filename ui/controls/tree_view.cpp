#include "ui/controls/tree_view.h"

#include <exception>
#include <list>

#include "platform/user/messages.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr int kTreeItemLayout = 28;

}  // namespace

CNodeItem::CNodeItem(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName, HWND tree,
                     const CNodeItem* parent)
    : CCtrlBase(context, dataMgr, dialog, std::move(layoutName), 3), tree_(tree), parent_(parent) {}

CNodeItem::~CNodeItem() { DeleteChildren(); }

bool CNodeItem::IsFeatureAvailable() { return LayoutFeature().empty() || CCtrlBase::IsFeatureAvailable(); }

bool CNodeItem::MarkVisited(const std::string& layout) const {
  const CNodeItem* root = this;
  while (root->parent_) root = root->parent_;
  return root->visited_.insert(layout).second;
}

void CNodeItem::GetNodeText(std::u16string& text) {
  text.clear();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return;
  std::u16string raw;
  if (const std::string feature = LayoutFeature(); !feature.empty()) {
    if (!dataMgr->GetFeatureDisplayName(feature, raw)) return;
  } else {
    std::u16string library;
    UINT id = 0;
    try {
      if (!dataMgr->GetResource(GetLayoutName(), "Name", library, id)) return;
    } catch (const std::exception&) {
      return;
    }
    if (!dataMgr->LoadStringFromDlls(library, id, raw)) return;
  }
  text = FormatText(raw);
}

bool CNodeItem::Initialize(CToolTip*) {
  GetNodeText(text_);
  const bool hasFeature = !LayoutFeature().empty();
  if (hasFeature && !IsFeatureAvailable()) return false;
  BuildChildren();
  return hasFeature || !children_.empty();
}

void CNodeItem::BuildChildren() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!parent_) visited_ = {GetLayoutName()};  // a new build of the whole tree
  std::list<std::string> layouts;
  try {
    if (!dataMgr || !dataMgr->EnumLayout(GetLayoutName(), layouts, true)) return;
  } catch (const std::exception&) {
    return;
  }
  for (const std::string& layout : layouts) {
    int type = 0;
    try {
      type = dataMgr->GetLayoutTypeID(layout);
    } catch (const std::exception&) {
      continue;  // a name the layout does not define
    }
    if (type != kTreeItemLayout || !MarkVisited(layout)) continue;
    auto child = std::make_unique<CNodeItem>(GetContext(), dataMgr, GetDlgWindow(), layout, tree_, this);
    if (child->Initialize(nullptr)) children_.push_back(std::move(child));
  }
}

void CNodeItem::InsertTreeItem(HTREEITEM parent) {
  if (!tree_) return;
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = text_.data();
  item_ = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  for (const auto& child : children_) child->InsertTreeItem(item_);
}

// ---- the tree

bool CTreeView::Initialize(CToolTip* toolTip) {
  SetTreeWindow(GetCtrlWindow());
  if (!LayoutFeature().empty() && !GetDspInfo()) {
    SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(GetDataMgr(), LayoutFeature(), nullptr)));
    if (toolTip) toolTip->AddToolCallback(GetCtrlWindow());
  }
  DeleteChildren();
  BuildChildren();
  if (!GetChildren().empty()) return true;
  ShowByState(7, nullptr);
  return false;
}

void CTreeView::InsertAllAtRoot() {
  HWND tree = GetTreeWindow();
  if (!tree) return;
  // Every showing of the page inserts the nodes: the items of the last one go first.
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  for (const auto& child : GetChildren()) child->InsertTreeItem(TVI_ROOT);
}

LRESULT CTreeView::OnPageActivate(CMsgInfo*) {
  InsertAllAtRoot();
  return 1;
}

LRESULT CTreeView::UpdateFromDspInfo(CMsgInfo*) {
  if (GetStateFlags() == 0) return 0;
  DeleteChildren();
  if (HWND tree = GetTreeWindow()) SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  BuildChildren();
  if (GetChildren().empty()) ShowByState(7, nullptr);
  InsertAllAtRoot();
  return 0;
}

}  // namespace Qvpf
