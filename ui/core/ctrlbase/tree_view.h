// Tree nodes and the tree view, suffix string 3. A node carries its item data; the tree view is the
// node with item data 0. The tree's items come with the controls themselves.
#pragma once

#include <string>

#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CNodeItem : public CCtrlBase {
 public:
  CNodeItem(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName, LPARAM itemData)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3), itemData_(itemData) {}
  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }

  LPARAM GetItemData() const { return itemData_; }

 private:
  LPARAM itemData_;
};

class CTreeView : public CNodeItem {
 public:
  CTreeView(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CNodeItem(context, dataMgr, parent, std::move(layoutName), 0) {}
};

}  // namespace Qvpf
