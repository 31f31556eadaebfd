// The folding dialog's controls. Their changes go through CCstHandler_FoldingType, which keeps a
// booklet's subset limit (booklet_creation.h) for folding and stapling several sheets on PS, and
// answers the four title names: a title is dimmed exactly when every fold type under it is.
#pragma once

#include <string>

#include "ui/controls/radio_buttons.h"
#include "ui/controls/static_text.h"
#include "ui/controls/wrapped_ctrl.h"
#include "ui/dialogs/booklet_creation.h"

namespace Qvpf {

// The level of a title whose fold types are all dimmed by the rules.
inline constexpr int kFoldTitleDimmed = 8;

class CCstHandler_FoldingType : public CCstHandler_BookletLimit {
 public:
  using CCstHandler_BookletLimit::CCstHandler_BookletLimit;

  // "FoldingType" to "BiFoldAndStapleMultiple" of a divided booklet over the maximum, on PS.
  bool IsCaught(const std::string& feature, const std::string& option) override;
  // A title name: 8 when each of its two fold types has level 8 among the inner handler's
  // "FoldingType" option states, else 0. Any other name: the inner answer.
  int GetFeatureState(const std::string& feature) override;
};

class CRadioButtons_FoldingType : public CWrappedCtrl<CRadioButtons, CCstHandler_FoldingType> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
};

class CStaticTextTitle_FoldingType : public CWrappedCtrl<CStaticTextTitle, CCstHandler_FoldingType> {
 public:
  using CWrappedCtrl::CWrappedCtrl;
};

// Fills the control maker table with the two controls. Called by RegisterDialogClasses.
void RegisterFoldingClasses();

}  // namespace Qvpf
