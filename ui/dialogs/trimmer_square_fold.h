// The trimmer/square-fold dialog's trim width. "TrimWidth" stores what is cut off; the dialogs show
// and edit what is left of half the reference paper's long edge, H, in tenths of a millimetre:
// - Trimming on ("BookletTrim" other than "Off"): the paper of the setting "StandardPaperSize"
//   names; H = ((its longer edge in micrometres + 50) / 100) / 2.
// - Trimming off: H = "TrimWidthLongEdgeSize" / 2, the long edge the dialog's OK remembered; while
//   none is remembered (0), the reference paper's as with trimming on.
// The conversion H - value is its own inverse; it gives 0 wherever H cannot be found (an unreadable
// setting, a paper without size), so the shown number is then 0 and nothing is stored from it.
// Its bounds swap: the description's "*MinValue:" gives the upper one. A negative bound (H below the
// stored range) shows without its sign.
//
// - CSpinEditBox_TrimWidth: the range message has the caption cut before its first "%s", then before
//   its first line feed, then after its last blank, and without the blanks it then ends in.
// - CStaticText_DisplayTrimWidth: the range as the display name of "InputRange" with its "%s"
//   inserts (lower bound, upper bound, the unit's name from "Units_Millimeter" or "Units_Inches");
//   millimetres with one decimal, inches (hundredths) with two, the "DecimalComma" separator.
// - CStaticText_TrimmingSize: the stored width with its unit ("mm" or a double quote) as "%1" and
//   "%2" of the display name of its own setting.
// - CCheckBox_TrimWidth: checking it on PostScript with a paper other than A3, A4, A5, B4, B5,
//   Statement, Letter or Tabloid sets "BookletOutputPaperSize" to Tabloid in a letter-paper country,
//   else A3.
// - The dialog's OK (CDlgTrimmerSquareFold): with trimming on, the reference paper's long edge goes
//   to "TrimWidthLongEdgeSize"; with it off that value stays.
#pragma once

#include <string>

#include "ui/controls/check_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/static_text.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {

class IDataMgr_UI;

// The reference paper's long edge in tenths of a millimetre; false when "StandardPaperSize", the
// setting it names or the paper's size cannot be read.
bool GetReferenceLongEdge(IDataMgr_UI* dataMgr, long long& tenths);
// H - value, or 0 when H cannot be found.
int ConvertTrimWidth(int value, IDataMgr_UI* dataMgr);

class CDspInfo_TrimWidth : public CDspInfo_Value {
 public:
  using CDspInfo_Value::CDspInfo_Value;

  // The converted "*MinValue:" and "*MaxValue:".
  int GetMaxValue() const override;
  int GetMinValue() const override;
  // The converted stored value.
  bool LoadValue() override;
  // The converted shown value, unless the shown value is the stored one's.
  bool StoreValue() override;
  // The converted number through the rules.
  bool ChangeValue(CCstMessageCreator* creator, int number) override;
};

class CSpinEditBox_TrimWidth : public CSpinEditBox_Decimal {
 public:
  using CSpinEditBox_Decimal::CSpinEditBox_Decimal;
  // The box's own display info (CDspInfo_TrimWidth).
  bool Initialize(CToolTip* toolTip) override;
  void ShowInputError() override;
  // The caption of the range message: the label cut before its first "%s", then before its first
  // line feed, then after its last blank; no blank is left at its end.
  static std::u16string RangeMessageLabel(std::u16string label);
};

class CStaticText_DisplayTrimWidth : public CStaticText {
 public:
  using CStaticText::CStaticText;
  bool Initialize(CToolTip* toolTip) override;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  std::u16string RangeText();
};

class CStaticText_TrimmingSize : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  std::u16string TrimmingText();
};

class CCheckBox_TrimWidth : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  // The base's click, then the booklet paper; 0 when "PDLKind" or "PaperSize" cannot be read.
  LRESULT OnCommand(CMsgInfo* message) override;
};

// Fills the maker table with the classes above. Called by RegisterDialogClasses.
void RegisterTrimmerClasses();

}  // namespace Qvpf
