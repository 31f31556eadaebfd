// The named check boxes, list boxes and tree with something of their own. The other names are rows
// of the maker table (control_classes.cpp), each making its family.
#pragma once

#include <string>

#include "ui/controls/check_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/tree_view.h"

namespace Qvpf {

// The saved-settings editor's tree, over its control context (not owned).
class CTreeView_Favorite : public CTreeView {
 public:
  CTreeView_Favorite(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                     void* controlContext)
      : CTreeView(context, dataMgr, parent, std::move(layoutName)), controlContext_(controlContext) {}

  void* GetControlContext() const { return controlContext_; }

 private:
  void* controlContext_;
};

}  // namespace Qvpf
