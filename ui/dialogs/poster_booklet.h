// The poster check and the poster/booklet dialog's own controls.
//
// The poster check (CCstPosterChecker) tells the user when a zoomed page does not fit the poster
// grid of "PosterMode" on QNT, or when the grid has a whole sheet too many both ways. It never
// blocks a change: it only reports. Six settings take part, in this order: "PaperSize",
// "OutputPaperSize", "ApplicationZoom", "SpecifyZoomValue", "PageLayout", "PosterMode".
// - Prepare: off QNT nothing is prepared and the check passes. Otherwise every pair takes the
//   setting's current value, the changed feature's pair the requested option; an unreadable value
//   stops the check (false). "DocProp" with "OPEN" marks the check of a sheet that opens.
// - Check: 1 fits, 2 cannot be checked (no grid, a grid or zoom that is no number, a paper without
//   imageable area), 3 the enlarged page is larger than the grid, 4 a whole sheet too many. The grid
//   G is the first "*DdmMap:" of the "PosterMode" option (1 to 0xFFFF): X = bits 8-15 sheets across,
//   Y = bits 0-7 down. With W, H the output's and w, h the input's imageable size (micrometres) and
//   Z the zoom: A = W*X*100 - w*Z, B = H*Y*100 - h*Z; for G 258 ("1x2") A = H*X*100 - w*Z and
//   B = W*Y*100 - h*Z. A or B below 0 gives 3; then A >= W*100 and B >= H*100 give 4 (for G 258,
//   B > W*100 alone). All in 64 bits: W*X*100 passes 32 bits on large papers.
// - Report: result 3 shows message 25 (34 while the sheet opens), result 4 message 26 (35), listing
//   the pairs other than "PageLayout" and the changed feature; 1 and 2 show nothing.
//
// CRadioButtons_PageLayoutQNT chooses "PageLayout" through CCstHandler_Poster, whose action runs the
// ordinary action of the rules' level (or sets the option directly when the rules give no reasons
// and no solutions) and then the check.
//
// CStaticText_CenterMarginInfo shows the display name of "CenterMarginInfo" with its first "%s"
// replaced by the display name of the current "MaxBookletNumber" option; empty when that option
// cannot be read; a name without "%s" shows as it is.
//
// CSpinEditBox_SheetsPerSubsets: after its edit handling, a subset size over the finisher's limit
// (IsBookletOverLimit, booklet_creation.h) asks with message 08 (Yes/No) whether booklet finishing and folding are
// to be turned off; No puts the kept text and value back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/radio_buttons.h"
#include "ui/controls/static_text.h"

namespace Qvpf {

class IDataMgr_UI;

class CCstPosterChecker {
 public:
  enum Result { kFits = 1, kUncheckable = 2, kTooSmall = 3, kTooLarge = 4 };

  CCstPosterChecker(IDataMgr_UI* dataMgr, HWND owner) : dataMgr_(dataMgr), owner_(owner) {}
  virtual ~CCstPosterChecker() = default;

  bool Prepare(const std::string& feature, const std::string& option);
  // The result code of the prepared pairs.
  int Check();
  // Check, then the message of its result.
  void Report(const std::string& feature, const std::string& option);
  // The pair's value; empty for a name that is not a pair.
  std::string GetPairValue(const std::string& name) const;

  bool IsOpening() const { return opening_; }

 private:
  IDataMgr_UI* dataMgr_;
  bool opening_ = false;
  bool prepared_ = false;
  std::vector<CstSettingRecord> pairs_;
  std::vector<CstSettingRecord*> list_;
  HWND owner_;
};

class CCstHandler_Poster : public CCstHandler_Override {
 public:
  CCstHandler_Poster(ICstHandler* inner, IDataMgr_UI* dataMgr, HWND owner)
      : CCstHandler_Override(inner), dataMgr_(dataMgr), owner_(owner) {}

  // The rules' answer for the change, as a poster action of that level; refused when no check
  // could be made.
  std::unique_ptr<CConstraintAction> GetAction(const std::string& feature, const std::string& option,
                                               CWhyCstInfo& why) override;
  // Prepare and Report; false when Prepare fails.
  virtual bool CheckPoster(const std::string& feature, const std::string& option);

 private:
  IDataMgr_UI* dataMgr_;
  HWND owner_;
};

class CConstraintAction_Poster : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  bool Execute(const std::string& feature, const std::string& option, CDeviceModelMgr* manager, CWhyCstInfo* why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

class CRadioButtons_PageLayoutQNT : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
  // The display info goes before the hook it asks.
  ~CRadioButtons_PageLayoutQNT() override;

  bool Initialize(CToolTip* toolTip) override;
  CCstHandler_Poster* GetHook() const { return hook_.get(); }

 private:
  std::unique_ptr<CCstHandler_Poster> hook_;
};

class CStaticText_CenterMarginInfo : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  std::u16string CenterMarginText();
};

class CSpinEditBox_SheetsPerSubsets : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;
  LRESULT OnCommand(CMsgInfo* message) override;
};

// The opening's poster check: Prepare, then Report. Registered as the core's hook.
void RunOpeningPosterCheck(IDataMgr_UI* dataMgr, HWND owner, const std::string& feature, const std::string& option);

// Fills the maker table with the classes above and registers the opening's check. Called by
// RegisterDialogClasses.
void RegisterPosterBookletClasses();

}  // namespace Qvpf
