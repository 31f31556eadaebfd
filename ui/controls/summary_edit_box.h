// The read-only box that sums up settings beside a summary button. It never keeps the focus: taking
// it passes the focus on to the next tab item and opens the box's menu (GetSummaryMenuName) below
// the box, posting the page refresh when a menu showed (a hidden menu, or one with nothing to list,
// does not show). A box the focus only passed through on its way from another summary box opens
// nothing and hands the focus back to none of them. Its right-click menu stays shut, and it is
// drawn in the colours of a normal field although it is read-only.
//
// The subclass that shuts the right-click menu takes the window over after the edit box's own
// procedure, so that each puts back what it replaced when the box goes.
#pragma once

#include <string>

#include "ui/controls/edit_box.h"
#include "ui/core/ctrlbase/sub_class.h"

namespace Qvpf {

class CEditBox_Summary : public CEditBox {
 public:
  using CEditBox::CEditBox;
  ~CEditBox_Summary() override;

  LRESULT OnPageActivate(CMsgInfo* message) override;
  // EN_SETFOCUS passes the focus on and opens the menu; other notifications as the edit box.
  LRESULT OnCommand(CMsgInfo* message) override;
  // COLOR_WINDOWTEXT on COLOR_WINDOW; the COLOR_WINDOW system brush.
  LRESULT OnCtlColorStatic(CMsgInfo* message) override;

  // Shows the menu of layout `name` below the box; whether a menu showed (never for an empty name).
  virtual bool OpenSummaryMenu(const std::string& name);
  // The menu the box opens; none in the base.
  virtual std::string GetSummaryMenuName() { return {}; }

  CSubClass_Summary& GetSubClass() { return subClass_; }

 private:
  CSubClass_Summary subClass_;
};

}  // namespace Qvpf
