// The custom paper size dialogs of the document paper ("CustomPageWidth"/"CustomPageLength") and of
// the special pages' front ("SPCustomPage...") and back ("...2nd") paper. They never refuse: once the
// spin boxes have taken their values, a width above the length is shown by message 87 and the two
// are exchanged, so the paper is always portrait. The document dialog then chooses "SpecifySize";
// with "CoverOptions" "Both" a cover size goes to the other cover too.
#pragma once

#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

class CDlgSpecifyPaperSize : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  LRESULT OnOK(CMsgInfo* message) override;
};

class CDlgSPSpecifyPaperSize : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  LRESULT OnOK(CMsgInfo* message) override;

 protected:
  virtual const char* Width() const { return "SPCustomPageWidth"; }
  virtual const char* Length() const { return "SPCustomPageLength"; }
  virtual const char* OtherWidth() const { return "SPCustomPageWidth2nd"; }
  virtual const char* OtherLength() const { return "SPCustomPageLength2nd"; }
};

class CDlgSPSpecifyPaperSize2nd : public CDlgSPSpecifyPaperSize {
 public:
  using CDlgSPSpecifyPaperSize::CDlgSPSpecifyPaperSize;

 protected:
  const char* Width() const override { return "SPCustomPageWidth2nd"; }
  const char* Length() const override { return "SPCustomPageLength2nd"; }
  const char* OtherWidth() const override { return "SPCustomPageWidth"; }
  const char* OtherLength() const override { return "SPCustomPageLength"; }
};

}  // namespace Qvpf
