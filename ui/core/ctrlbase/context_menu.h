// CContextMenu: the context menu of a control or a tree page, with the help topic it offers.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr_UI;

// The context menu of a control with a help topic. Not built yet: it has no items and Track answers
// false (no item ran).
class CContextMenu {
 public:
  CContextMenu(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND owner, std::string layoutName,
               UINT firstCommandId, std::string helpTopic);
  virtual ~CContextMenu() = default;

  virtual void BuildItems() {}
  // Shows the menu at the screen point and runs the chosen item; whether an item ran.
  virtual bool Track(POINT point);

  const std::string& GetHelpTopic() const { return helpTopic_; }

 private:
  CSystemUIInfo* context_;
  IDataMgr_UI* dataMgr_;
  HWND owner_;
  std::string layoutName_;
  UINT firstCommandId_;
  std::string helpTopic_;
};

}  // namespace Qvpf
