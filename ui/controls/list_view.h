// CListView: the base of the report lists (the special-pages summary, the custom-form list), suffix
// string 3. It fills nothing itself: its subclasses fill the rows and call FinishRefill after.
// - Its state flags tell a new binding and a new feature state only: the rows are not the
//   feature's options, so their states are not asked.
// - SetReportStyle: report view with grid lines and whole-row selection.
// - FinishRefill: a tab stop only while there are rows; with none selected, the first row gets the
//   focus mark so that the keyboard starts there.
#pragma once

#include <string>

#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CListView : public CCtrlBase {
 public:
  CListView(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}

  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
  // kCtrlBindingChanged | kCtrlFeatureStateChanged as they happened.
  UINT GetStateFlags() override;

  virtual void SetReportStyle();
  virtual void FinishRefill();
};

}  // namespace Qvpf
