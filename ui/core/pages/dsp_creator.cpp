/*
 * Turns a layout name into a display object the caller owns. The three factories share one order:
 * a maker registered for the name wins, and without one the layout's type picks a generic class or
 * none. Dialogs have a fixed row table between these two steps. The generic classes are allocated
 * with nothrow new, so a null answer can mean either an unmatched name or a failed allocation.
 */
#include "ui/core/pages/dsp_creator.h"

#include <new>

#include "ui/core/data/data_mgr.h"
#include "ui/core/pages/dsp_makers.h"

namespace Qvpf {

namespace {

constexpr int kLayoutTypeTab = 1;
constexpr int kLayoutTypeDialog = 2;
constexpr int kLayoutTypeSheet = 3;

template <typename Tab>
std::unique_ptr<CDspBase> Make(CSystemUIInfo* context, IDataMgr_UI* dataMgr, const std::string& name, bool mayModify) {
  return std::unique_ptr<CDspBase>(new (std::nothrow) Tab(context, dataMgr, name, mayModify));
}

template <typename Base, typename Display>
std::unique_ptr<Base> MakeAs(CSystemUIInfo* context, IDataMgr_UI* dataMgr, const std::string& name, bool mayModify) {
  return MakeDisplay<Base, Display>(context, dataMgr, name, mayModify);
}

struct DlgRow {
  const char* name;
  DlgMaker make;
};

#define QV_DLG_ROW(Name, Class) {Name, MakeAs<CDspDlg, Class>}
// Scanned from the top with an exact, case-sensitive comparison, so the rows need no sorting. A
// row is reached only when no maker is registered under its name.
constexpr DlgRow kDlgRows[] = {
    QV_DLG_ROW("DLG_D035_AddCovers", CDspDlg),
    QV_DLG_ROW("DLG_D036_AddInserts", CDspDlg),
    QV_DLG_ROW("DLG_D037_AddExceptions", CDspDlg),
    QV_DLG_ROW("DLG_D034_SpecifyPaperSize", CDspDlg),
    QV_DLG_ROW("D032_InstallableOptions", CDspDlg),
    QV_DLG_ROW("DLG_D045_SpecialPages", CDspDlg),
    QV_DLG_ROW("DLG_D040_SPSpecifyPaperSize", CDspDlg),
    QV_DLG_ROW("DLG_D040_SPSpecifyPaperSize2nd", CDspDlg),
    QV_DLG_ROW("DLG_D052_CustomForm", CDspDlg),
};
#undef QV_DLG_ROW

}  // namespace

std::unique_ptr<CDspDlg> CDspCreator::CreateDlg(CSystemUIInfo* context, IDataMgr_UI* dataMgr, bool mayModify,
                                                const std::string& name) {
  if (DlgMaker maker = FindDlgMaker(name)) return maker(context, dataMgr, name, mayModify);
  for (const auto& row : kDlgRows)
    if (name == row.name) return row.make(context, dataMgr, name, mayModify);
  // Makers and rows matched above run even with a null dataMgr; from here on the choice rests on
  // the layout type, which only dataMgr can tell.
  if (!dataMgr) return nullptr;
  const int type = dataMgr->GetLayoutTypeID(name);
  if (type == kLayoutTypeSheet) return MakeAs<CDspDlg, CDspPropSheet>(context, dataMgr, name, mayModify);
  if (type == kLayoutTypeDialog) return MakeAs<CDspDlg, CDspDlg>(context, dataMgr, name, mayModify);
  return nullptr;
}

std::unique_ptr<CDspBase> CDspCreator::CreateTab(CSystemUIInfo* context, IDataMgr_UI* dataMgr, bool mayModify,
                                                 const std::string& name) {
  if (TabMaker maker = FindTabMaker(name)) return maker(context, dataMgr, name, mayModify);
  if (!dataMgr || dataMgr->GetLayoutTypeID(name) != kLayoutTypeTab) return nullptr;
  return Make<CDspTab>(context, dataMgr, name, mayModify);
}

std::unique_ptr<CDspPropPage> CDspCreator::CreatePropPage(CSystemUIInfo* context, IDataMgr_UI* dataMgr,
                                                         bool mayModify, const std::string& name) {
  if (PropPageMaker maker = FindPropPageMaker(name)) return maker(context, dataMgr, name, mayModify);
  // MakePropPage asks the page maker table too, but only after checking the layout type; a name
  // found above skips that check.
  return MakePropPage(context, dataMgr, mayModify, name);
}

}  // namespace Qvpf
