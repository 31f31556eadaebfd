// The toner-density dialog's controls and the colour-correction lists.
//
// CBitmapCtrl_Indicator paints the low, middle and high density of "TargetColor" ("Cyan",
// "Magenta", "Black"; anything else counts as yellow) as three bars of seven cells, one per step
// from -3 to +3: a row's cells up to its value take the row's shade of the colour, the rest stay
// white, all outlined in black. The cells are the dialog's items "BMP_D023_Low_M3" ...
// "BMP_D023_High_P3", measured once when the page first opens; an item the dialog lacks is an
// empty cell. The picture is drawn on a surface of the control's own and copied to the screen.
//
// CSpinEditBox_Density tells a value out of range with message 1, naming the feature by its first
// line without accelerators. CComboBox_RGBColorCorrection is disabled while "GraphicsMode" is
// "General", whatever its own state.
#pragma once

#include <array>

#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"

namespace Qvpf {

inline constexpr int kDensityRows = 3;
inline constexpr int kDensitySteps = 7;

// 0 cyan, 1 magenta, 2 yellow (and any value not known), 3 black.
int DensityTargetIndex(IDataMgr_UI* dataMgr);
// The shade of a row (0 low, 1 middle, 2 high) of a target.
COLORREF DensityCellColour(int target, int row);

class CBitmapCtrl_Indicator : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  ~CBitmapCtrl_Indicator() override;

  // The first time: the surface made and the cells measured; then the picture's activation.
  LRESULT OnPageActivate(CMsgInfo* message) override;
  // Draws the three bars on the surface, takes the window over, shows it by its state and
  // invalidates it; 1.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // Copies the part to be painted from the surface.
  bool Paint() override;

  const RECT& Cell(int row, int step) const { return cells_[row * kDensitySteps + step]; }
  bool IsPrepared() const { return prepared_; }

 private:
  void Prepare();
  void MeasureCells();
  void DrawBars();
  void FreeSurface();

  std::array<RECT, kDensityRows * kDensitySteps> cells_{};
  bool prepared_ = false;
  HDC surface_ = nullptr;
  HBITMAP surfaceBitmap_ = nullptr;
  HGDIOBJ surfaceOld_ = nullptr;
};

class CSpinEditBox_Density : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;

  // Message 1 with the label, the minimum and the maximum.
  void ShowInputError() override;
  // The feature's display name without accelerators, cut at its first line break and its first
  // "%s", leading blanks off.
  std::u16string RangeLabel();
};

class CComboBox_RGBColorCorrection : public CComboBox {
 public:
  using CComboBox::CComboBox;

  BOOL ShowByCurrentState() override;
};

}  // namespace Qvpf
