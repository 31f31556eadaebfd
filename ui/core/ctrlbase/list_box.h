// The list box, suffix string 3. Its list comes with the controls themselves.
#pragma once

#include <string>

#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CListBox : public CCtrlBase {
 public:
  CListBox(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}
  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
};

}  // namespace Qvpf
