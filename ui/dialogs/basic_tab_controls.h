// The Basic and Paper/Output tabs' controls that guard combinations the device refuses, and the
// edge-erase page.
//
// - The paper-size lists of the Basic tab and the poster-mode list check the poster grid through a
//   fresh CCstHandler_Poster over their own window at every initialisation.
// - The zoom field is read-only while zooming is off and nothing else scales the page (N-up "None"
//   and layout "None"), or while a poster decides the scale; while zooming is off every text passes.
//   A changed value is checked against the poster grid once it is stored.
// - Ticking the zoom box sets "SpecifyZoomValue" to "100" and puts the focus into the zoom field.
// - A sample print needs two copies: choosing "SamplePrint" with one copy is refused with message
//   106, and under "SamplePrint" the copies field refuses "1" and the spin refuses a step below 2,
//   both with the not-allowed message naming the job type.
// - The job-type setup button opens its dialog through the job-type command (whose cancel sends a
//   job without its key input back to normal printing) when the customisation or the administrator
//   fixes the job type to sample or secure print.
// - The edge-erase page keeps "IsOpenEdgeErasePropPage" "True" while it is shown, for the rules.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/zoom_info.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/pages/dsp_dlg.h"
#include "ui/dialogs/poster_booklet.h"

namespace Qvpf {

class CCtrlBase;

// "ApplicationZoom" "Off" with neither N-up nor a page layout.
bool IsZoomFixedOff(CCtrlBase& control);
// "ApplicationZoom" "Off" under a poster.
bool IsZoomFixedByPoster(CCtrlBase& control);

class CComboBox_PaperSizeQNT : public CComboBox_PaperSize {
 public:
  using CComboBox_PaperSize::CComboBox_PaperSize;
  // The display info goes before the hook it asks.
  ~CComboBox_PaperSizeQNT() override;
  bool Initialize(CToolTip* toolTip) override;
  CCstHandler_Poster* GetHook() const { return hook_.get(); }

 private:
  std::unique_ptr<CCstHandler_Poster> hook_;
};

class CIconicComboBox_PosterMode : public CIconicComboBox {
 public:
  using CIconicComboBox::CIconicComboBox;
  ~CIconicComboBox_PosterMode() override;
  bool Initialize(CToolTip* toolTip) override;
  CCstHandler_Poster* GetHook() const { return hook_.get(); }

 private:
  std::unique_ptr<CCstHandler_Poster> hook_;
};

class CEditBox_ApplicationZoom : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;
  void Refresh(UINT flags, bool valueChanged) override;
  LRESULT OnEditKillFocus(CMsgInfo* message) override;
  bool IsInvalidNumber(std::u16string& text) override;
};

class CCheckBox_ApplicationZoom : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  LRESULT OnCommand(CMsgInfo* message) override;
};

class CComboBox_JobType : public CComboBox {
 public:
  using CComboBox::CComboBox;
  LRESULT ApplySelection(CMsgInfo* message) override;
};

class CSpinEditBox_Copies : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;
  LRESULT OnDeltaPos(CMsgInfo* message) override;
  bool IsInvalidNumber(std::u16string& text) override;
  void ShowInputError() override;
  // "JobType" "SamplePrint" and the field's text exactly "1".
  bool IsSamplePrintOneCopy();

 private:
  void ShowSamplePrintRefusal();
};

class CButton_JobType : public CButton_DOT {
 public:
  using CButton_DOT::CButton_DOT;
  // The dialog the button's "*Action:" names, through the job-type command when the job type is
  // fixed to sample or secure print.
  int OpenActionDialog(const std::string& dialogLayout) override;
  bool IsJobTypeFixed();
};

class CPropPageEdgeErase : public CDspPropPage {
 public:
  using CDspPropPage::CDspPropPage;
  LRESULT OnSetActive(CMsgInfo* message) override;
  LRESULT OnKillActive(CMsgInfo* message) override;
};

// Fills the maker tables with the classes above. Called by RegisterDialogClasses.
void RegisterBasicTabClasses();

}  // namespace Qvpf
