// CDspCreator: the one place that makes tabs from layout names. A name the display maker table
// holds (dsp_makers.h, filled by ui/dialogs and ui/extrapages) gets that class; any other name of a
// "*Tab:" layout gets the generic CDspTab, with the default life cycle; anything else gets none.
// Dialogs and property pages likewise; the custom-form dialog keeps its least form below, and the
// special pages' dialogs are the generic dialog until their library registers them.
#pragma once

#include <memory>
#include <string>

#include "ui/core/pages/dsp_base.h"
#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

// The custom-form dialog in its least form over CDspDlg, until its own class comes: the generic life
// cycle under its own class. The other tabs and dialogs of the product come from ui/dialogs and
// ui/extrapages/dialogs through the maker table.
#define QV_LEAST_DISPLAY(Name, Base)                                                            \
  class Name : public Base {                                                                    \
   public:                                                                                      \
    Name(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify) \
        : Base(context, dataMgr, std::move(layoutName), mayModify) {}                           \
  };
QV_LEAST_DISPLAY(CDlgCustomForm, CDspDlg)
#undef QV_LEAST_DISPLAY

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
  // The dialog of `name`: the display maker table's class, else its least form, else a nested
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
