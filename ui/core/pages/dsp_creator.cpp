#include "ui/core/pages/dsp_creator.h"

#include <new>

#include "ui/core/data/data_mgr.h"
#include "ui/core/pages/dsp_makers.h"
#include "ui/core/pages/dsp_tree_tab.h"

namespace Qvpf {

namespace {

constexpr int kLayoutTypeTab = 1;
constexpr int kLayoutTypeDialog = 2;
constexpr int kLayoutTypeSheet = 3;

template <typename Tab>
std::unique_ptr<CDspBase> Make(CSystemUIInfo* context, IDataMgr_UI* dataMgr, const std::string& name, bool mayModify) {
  return std::unique_ptr<CDspBase>(new (std::nothrow) Tab(context, dataMgr, name, mayModify));
}

struct TabRow {
  const char* name;
  TabMaker make;
};

constexpr TabRow kTabRows[] = {
    {"TAB_T003_PaperOutput", Make<CTabPaperOutput>},
    {"TAB_T007_Advanced", Make<CDspAdvanced>},
    {"TAB_T008_AdvancedConfiguration", Make<CDspAdvancedConfiguration>},
    {"TAB_T013_Basic", Make<CTabBasic>},
    {"TAB_T012_Fax", Make<CTabFax>},
    {"TAB_T001_Configuration", Make<CTabConfiguration>},
    {"TAB_T016_TrayOutput", Make<CTabTrayOutput>},
};

template <typename Base, typename Display>
std::unique_ptr<Base> MakeAs(CSystemUIInfo* context, IDataMgr_UI* dataMgr, const std::string& name, bool mayModify) {
  return MakeDisplay<Base, Display>(context, dataMgr, name, mayModify);
}

struct DlgRow {
  const char* name;
  DlgMaker make;
};

#define QV_DLG_ROW(Name, Class) {Name, MakeAs<CDspDlg, Class>}
constexpr DlgRow kDlgRows[] = {
    QV_DLG_ROW("DLG_D066_AdvancedTraySelection", CDlgAdvancedTraySelection),
    QV_DLG_ROW("DLG_D008_SeparatorsCovers", CDlgSeparatorsCovers),
    QV_DLG_ROW("DLG_D009_TransparencySeparators", CDlgTransparencySeparators),
    QV_DLG_ROW("DLG_D060_TransparencySeparators", CDlgTransparencySeparators),
    QV_DLG_ROW("DLG_D018_SaveSetting", CDlgSaveSetting),
    QV_DLG_ROW("DLG_D019_LoadSetting", CDlgLoadSetting),
    QV_DLG_ROW("DLG_D026_EditWatermark", CDlgEditWatermark),
    QV_DLG_ROW("DLG_D030_EnterUserDetails", CDlgEnterUserDetails),
    QV_DLG_ROW("DLG_D035_AddCovers", CDlgAddCovers),
    QV_DLG_ROW("DLG_D036_AddInserts", CDlgAddInserts),
    QV_DLG_ROW("DLG_D037_AddExceptions", CDlgAddExceptions),
    QV_DLG_ROW("DLG_D034_SpecifyPaperSize", CDlgSpecifyPaperSize),
    QV_DLG_ROW("D032_InstallableOptions", CDlgSpecifyPaperSize),
    QV_DLG_ROW("DLG_D010_MixedSizeSettings", CDlgMixedSizeSettings),
    QV_DLG_ROW("DLG_D010_MixedSizeSettings_Second", CDlgMixedSizeSettings),
    QV_DLG_ROW("DLG_D045_SpecialPages", CDlgSepcialPage),
    QV_DLG_ROW("DLG_D040_SPSpecifyPaperSize", CDlgSPSpecifyPaperSize),
    QV_DLG_ROW("DLG_D040_SPSpecifyPaperSize2nd", CDlgSPSpecifyPaperSize2nd),
    QV_DLG_ROW("DLG_D052_CustomForm", CDlgCustomForm),
    QV_DLG_ROW("DLG_D016_BookletCreation", CDlgBookletCreation),
    QV_DLG_ROW("DLG_D025_BookletFinishing", CDlgBookletCreation),
    QV_DLG_ROW("DLG_D048_EditSetting", CDlgEditSetting),
    QV_DLG_ROW("DLG_D058_SaveSetting", CDlgFavoriteSaveSetting),
    QV_DLG_ROW("DLG_D059_TrimmerSquareFold", CDlgTrimmerSquareFold),
    QV_DLG_ROW("DLG_D014_Folding", CDlgFolding),
    QV_DLG_ROW("DLG_D014_FoldingWithTrimmer", CDlgFolding),
    QV_DLG_ROW("DLG_D061_PosterBooklet", CDlgPosterBooklet),
    QV_DLG_ROW("DLG_D061_PosterBookletWithTrimmer", CDlgPosterBooklet),
    QV_DLG_ROW("DLG_D061_PosterBooklet_Creep", CDlgPosterBooklet),
    QV_DLG_ROW("DLG_D061_PosterBookletWithTrimmer_Creep", CDlgPosterBooklet),
    QV_DLG_ROW("DLG_D001_Accounting", CDlgAccounting),
    QV_DLG_ROW("DLG_D002_SecurePrint", CDlgSecurePrint),
    QV_DLG_ROW("DLG_D003_SamplePrint", CDlgSamplePrint),
};
#undef QV_DLG_ROW

}  // namespace

std::unique_ptr<CDspDlg> CDspCreator::CreateDlg(CSystemUIInfo* context, IDataMgr_UI* dataMgr, bool mayModify,
                                                const std::string& name) {
  if (DlgMaker maker = FindDlgMaker(name)) return maker(context, dataMgr, name, mayModify);
  for (const auto& row : kDlgRows)
    if (name == row.name) return row.make(context, dataMgr, name, mayModify);
  if (!dataMgr) return nullptr;
  const int type = dataMgr->GetLayoutTypeID(name);
  if (type == kLayoutTypeSheet) return MakeAs<CDspDlg, CDspPropSheet>(context, dataMgr, name, mayModify);
  if (type == kLayoutTypeDialog) return MakeAs<CDspDlg, CDspDlg>(context, dataMgr, name, mayModify);
  return nullptr;
}

std::unique_ptr<CDspBase> CDspCreator::CreateTab(CSystemUIInfo* context, IDataMgr_UI* dataMgr, bool mayModify,
                                                 const std::string& name) {
  if (TabMaker maker = FindTabMaker(name)) return maker(context, dataMgr, name, mayModify);
  for (const auto& row : kTabRows)
    if (name == row.name) return row.make(context, dataMgr, name, mayModify);
  if (!dataMgr || dataMgr->GetLayoutTypeID(name) != kLayoutTypeTab) return nullptr;
  return Make<CDspTab>(context, dataMgr, name, mayModify);
}

std::unique_ptr<CDspPropPage> CDspCreator::CreatePropPage(CSystemUIInfo* context, IDataMgr_UI* dataMgr,
                                                         bool mayModify, const std::string& name) {
  if (PropPageMaker maker = FindPropPageMaker(name)) return maker(context, dataMgr, name, mayModify);
  return MakePropPage(context, dataMgr, mayModify, name);
}

}  // namespace Qvpf
