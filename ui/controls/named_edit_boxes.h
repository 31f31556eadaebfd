// The named edit and spin boxes with something of their own. The other names are rows of the maker
// table (control_classes.cpp), each making its family; a library above registers its own class under
// such a name where the box has behaviour of its own (the last registration wins).
#pragma once

#include <memory>
#include <string>

#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/summary_edit_box.h"
#include "ui/core/ctrlbase/sub_class.h"

namespace Qvpf {

// The print-position summary: the chosen position and, for "Adjust", the two shifts, stored in
// tenths of a millimetre and shown with one decimal in millimetres or two in inches (the unit the
// "Units" default names).
class CEditBox_ImageShiftSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;

  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // The summary's text for the current settings.
  std::u16string SummaryText();
  // A shift of `value` tenths of a millimetre with `decimals` decimals, converted to inches first
  // for `inches`.
  static std::u16string FormatShift(int value, int decimals, bool inches);

  int GetDecimalPlaces() const { return decimalPlaces_; }

 private:
  int decimalPlaces_ = 1;
};

}  // namespace Qvpf
