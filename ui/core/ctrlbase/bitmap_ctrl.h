// The bitmap family, suffix string 3: a picture of the feature, and the pictures a click acts on
// (one that opens what the feature's "*Action:" names, one that chooses the feature's options).
// Painting and clicks come with the controls themselves.
#pragma once

#include <string>

#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CBitmapCtrl : public CCtrlBase {
 public:
  CBitmapCtrl(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}
  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
};

class CClickBitmap : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

class CActionBitmap : public CClickBitmap {
 public:
  using CClickBitmap::CClickBitmap;
};

class CSelectOptionBitmap : public CClickBitmap {
 public:
  using CClickBitmap::CClickBitmap;
};

}  // namespace Qvpf
