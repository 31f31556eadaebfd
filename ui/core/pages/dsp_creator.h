// CDspCreator: the one place that makes tabs from layout names. A name the display maker table
// holds (dsp_makers.h, filled by ui/dialogs and ui/specialpages) gets that class; any other name of a
// "*Tab:" layout gets the generic CDspTab, with the default life cycle; anything else gets none.
// Dialogs and property pages likewise. The special pages' and custom-form dialogs have rows of the
// core's own, the generic dialog, for a core used without their libraries; the plug-in registers
// their classes, which the maker table gives first.
#pragma once

#include <memory>
#include <string>

#include "ui/core/pages/dsp_base.h"
#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

class CDspCreator {
 public:
  CDspCreator() = default;
  virtual ~CDspCreator() = default;

  // The tab of `name`, owned by the caller: the display maker table's class first; none for a name
  // of no table row and no "*Tab:" layout. Only such a name is looked up in the layout index, so
  // only it throws std::invalid_argument ("CLayoutHandler::GetLayoutTypeID()") when the index does
  // not hold it.
  std::unique_ptr<CDspBase> CreateTab(CSystemUIInfo* context, IDataMgr_UI* dataMgr, bool mayModify,
                                      const std::string& name);
  // The dialog of `name`: the display maker table's class, else the core's row, else a nested
  // sheet for a "*PropSheet:" layout or a generic dialog for a "*Dialog:" one; none otherwise.
  // Throws as CreateTab does.
  std::unique_ptr<CDspDlg> CreateDlg(CSystemUIInfo* context, IDataMgr_UI* dataMgr, bool mayModify,
                                     const std::string& name);
  // The page of a nested sheet: the display maker table's class, else as MakePropPage (dsp_dlg.h)
  // makes it.
  std::unique_ptr<CDspPropPage> CreatePropPage(CSystemUIInfo* context, IDataMgr_UI* dataMgr, bool mayModify,
                                               const std::string& name);
};

}  // namespace Qvpf
