// The display maker table: the seam through which the display factory (dsp_creator.h) reaches the
// tab, dialog and property-page classes of the libraries above the core (ui/dialogs), by layout
// name. Those libraries fill it once (RegisterDialogClasses, called by the plug-in's entry and by
// test fixtures); the factory asks it before its own least forms, so no call runs upward.
//
// - A name registered again takes the new maker (the last registration wins).
// - The table is process-wide, guarded for registration from any thread.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "ui/core/pages/dsp_base.h"
#include "ui/core/pages/dsp_dlg.h"
#include "ui/core/pages/page_maker_table.h"

namespace Qvpf {

using TabMaker = std::unique_ptr<CDspBase> (*)(CSystemUIInfo*, IDataMgr_UI*, const std::string&, bool);
using DlgMaker = std::unique_ptr<CDspDlg> (*)(CSystemUIInfo*, IDataMgr_UI*, const std::string&, bool);

// The maker of a display class with the display objects' constructor, as the Base the factory
// answers; null when memory runs out.
template <class Base, class Display>
std::unique_ptr<Base> MakeDisplay(CSystemUIInfo* context, IDataMgr_UI* dataMgr, const std::string& name,
                                  bool mayModify) {
  return std::unique_ptr<Base>(new (std::nothrow) Display(context, dataMgr, name, mayModify));
}

void RegisterTabMaker(std::string_view layoutName, TabMaker maker);
void RegisterDlgMaker(std::string_view layoutName, DlgMaker maker);
// The registered maker of the layout name; null when none is.
TabMaker FindTabMaker(std::string_view layoutName);
DlgMaker FindDlgMaker(std::string_view layoutName);

}  // namespace Qvpf
