// The combo-box family, suffix string 3. Filling the list and taking the user's choice come with the
// controls themselves; until then a combo box shows its caption and state.
#pragma once

#include <string>

#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CComboBox : public CCtrlBase {
 public:
  CComboBox(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}
  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
};

class CIconicComboBox : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CEditComboBox : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

}  // namespace Qvpf
