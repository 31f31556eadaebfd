// How the page will be scaled, beside the paper sizes, and the paper-size list of the advanced
// paper selection.
//
// CStaticText_ZoomInfo_AdvancePaperSelection rebuilds its text at every refresh.
// - QNT ("PDLKind" "QNT"): the paper's display name cut at its first "(" (trailing blanks off), then
//   string 13500 and the output paper's name likewise unless "OutputPaperSize" is "SameAsPaperSize",
//   then either string 13501 (N-up or booklet decides the scale) or string 13502 filled with the
//   zoom: "SpecifyZoomValue" while "ApplicationZoom" is "On", else the fit of the paper onto the
//   output paper. The zoom part is at most 9 characters.
// - Other languages: string 13501 when N-up or booklet decides the scale, else the fit zoom as
//   "<n>%" of "PaperSize" onto "OutputPaperSize" when "FitToNewPage" is "On", else onto itself.
// - A size that cannot be read leaves the text empty; an unreadable typed zoom ends it after the
//   names. Strings missing from the library count as empty.
// - On QNT sheets the four paper-size pages' texts always have a tooltip holding the whole text.
//
// CComboBox_PaperSize lists the paper sizes through CDspInfo_PaperSize, whose "SpecifySize" entry
// shows the custom width and length in millimetres: its display text is a format whose first two
// "%s" take them; the result is at most 255 characters. Choosing "SpecifySize" in the list does not
// apply it while the rules would let it through (level 3 or less): the option's "*Action:" runs
// instead (the custom-size dialog) and the page refreshes, so the list shows what the model holds.
#pragma once

#include <string>

#include "ui/controls/combo_box.h"
#include "ui/controls/static_text.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {

class CStaticText_ZoomInfo_AdvancePaperSelection : public CStaticText {
 public:
  using CStaticText::CStaticText;

  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // The info text as the tooltip's.
  LRESULT OnGetToolTipText(CMsgInfo* message) override;
  bool IsToolTipEnabled() override;

  const std::u16string& GetInfoText() const { return infoText_; }
  // The zoom that fits one paper onto the other (CalcFitPaperZoomPercent).
  virtual int FitZoomPercent(const std::string& paper, const std::string& target);

 private:
  std::u16string BuildQntText();
  std::u16string BuildPlainText();
  bool LayoutDecidesScale();
  bool Is(const char* feature, const char* value);
  std::u16string ResourceText(UINT id);
  // The option's display name cut at its first "(", trailing blanks off.
  std::u16string ShortName(const std::string& feature, const std::string& option);

  std::u16string infoText_;
};

class CDspInfo_PaperSize : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;

  const std::u16string& GetOptionDisplayName(unsigned index) const override;

 private:
  mutable std::u16string customText_;
};

class CComboBox_PaperSize : public CComboBox {
 public:
  using CComboBox::CComboBox;

  // True at once when bound; else binds a CDspInfo_PaperSize, registers the tooltip, and answers
  // whether the feature is available (an unavailable one is hidden).
  bool Initialize(CToolTip* toolTip) override;
  LRESULT ApplySelection(CMsgInfo* message) override;

 protected:
  // True when the rules answer for the custom size at a level that lets it through.
  virtual bool CustomSizeResolves();
};

}  // namespace Qvpf
