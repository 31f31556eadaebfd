// CUICmd_Default_SP: the defaults of a special-pages dialog. The page reset's features, less the
// buttons that open the paper-selection dialogs and, while several inserts or exceptions are edited
// at once, less the page lists, which must keep naming the edited elements.
#pragma once

#include <string>

#include "ui/core/ctrlbase/ui_command.h"

namespace Qvpf {

class CUICmd_Default_SP : public CUICmd_Default {
 public:
  CUICmd_Default_SP(IDataMgr_UI* dataMgr, std::string layoutName, int sheetKind)
      : CUICmd_Default(dataMgr, sheetKind, std::move(layoutName)) {}
  void CollectFeatures(FeatureList& list) override;
};

}  // namespace Qvpf
