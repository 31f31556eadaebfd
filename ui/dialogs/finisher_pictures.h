// The finisher summary pictures of the Paper/Output tab, chosen from the stapling, punching, folding
// and collation settings rather than by "*Bitmap:", and the feature-value test they use.
//
// Picture A shows, first that applies: the folding, the Z-fold of half sheets (with its staple),
// the booklet fold, the staple at its position, or the collation when nothing punches. Picture B
// shows the punch edge (2/3-hole set 55189-55192 or 4-hole set 55193-55196), or the Z-fold punch.
// "Left" and "right" are the Z-fold binding; the mixed-size fit (pattern "Second", "FitToOrientation"
// "On" and mixed sizes on) always binds left. A setting that cannot be read matches nothing, which
// usually leaves no picture (0).
#pragma once

#include <string>

#include "ui/controls/bitmap_ctrl.h"

namespace Qvpf {

class IDataMgr_UI;

class CFeatureValueCheck {
 public:
  explicit CFeatureValueCheck(IDataMgr_UI* dataMgr) : dataMgr_(dataMgr) {}

  // The current value reads and equals `value` (case-sensitive).
  bool IsValue(const std::string& feature, const std::string& value) const;

 private:
  IDataMgr_UI* dataMgr_;
};

class CBitmapCtrl_FinisherSummary : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;

  bool MixedSizeFit() const { return mixedSizeFit_ != 0; }

 protected:
  // Recomputes the mixed-size fit flag.
  void UpdateMixedSizeFit();
  bool Is(const char* feature, const char* value) const;
  bool LeftBind() const;
  bool RightBind() const;
  std::string Value(const char* feature) const;

 private:
  BYTE mixedSizeFit_ = 0;
};

class CBitmapCtrl_FinisherSummaryA : public CBitmapCtrl_FinisherSummary {
 public:
  using CBitmapCtrl_FinisherSummary::CBitmapCtrl_FinisherSummary;
  int GetBitmapId() override;

 private:
  int ZFoldBitmapId();
  int StapleBitmapId();
};

class CBitmapCtrl_FinisherSummaryB : public CBitmapCtrl_FinisherSummary {
 public:
  using CBitmapCtrl_FinisherSummary::CBitmapCtrl_FinisherSummary;
  int GetBitmapId() override;
};

// Fills the maker table with the two pictures. Called by RegisterDialogClasses.
void RegisterFinisherPictureClasses();

}  // namespace Qvpf
