/*
 * Keeps a separate process-wide maker table for tabs, dialogs and property pages, and forwards the
 * Register and Find functions to them. Because the tables are separate, the same layout name can
 * have a maker in each.
 */
#include "ui/core/pages/dsp_makers.h"

#include "ui/core/ctrlbase/maker_table.h"

namespace Qvpf {

namespace {

// A function-local static is built on first use, so a registration made during another file's
// static initialisation still finds a constructed table.
CMakerTable<TabMaker>& Tabs() {
  static CMakerTable<TabMaker> table;
  return table;
}

CMakerTable<DlgMaker>& Dialogs() {
  static CMakerTable<DlgMaker> table;
  return table;
}

CMakerTable<PropPageMaker>& Pages() {
  static CMakerTable<PropPageMaker> table;
  return table;
}

}  // namespace

void RegisterTabMaker(std::string_view layoutName, TabMaker maker) { Tabs().Register(layoutName, maker); }
void RegisterDlgMaker(std::string_view layoutName, DlgMaker maker) { Dialogs().Register(layoutName, maker); }
void RegisterPropPageMaker(std::string_view layoutName, PropPageMaker maker) { Pages().Register(layoutName, maker); }

TabMaker FindTabMaker(std::string_view layoutName) { return Tabs().Find(layoutName); }
DlgMaker FindDlgMaker(std::string_view layoutName) { return Dialogs().Find(layoutName); }
PropPageMaker FindPropPageMaker(std::string_view layoutName) { return Pages().Find(layoutName); }

}  // namespace Qvpf
