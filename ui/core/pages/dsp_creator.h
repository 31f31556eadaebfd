// CDspCreator: the one place that makes tabs from layout names. A name the display maker table
// holds (dsp_makers.h, filled by ui/dialogs and ui/extrapages) gets that class; else a name of the product's tab table
// gets its least form below; any other name of a "*Tab:" layout gets the generic CDspTab, with the
// default life cycle; anything else gets none. Dialogs and property pages likewise.
//
// The product's tab classes are here in their least form: each is its class over CDspTab with the
// display objects' constructor and nothing of its own yet, except the job-type check of the
// Paper/Output and Basic tabs. The Special Pages tab comes from ui/extrapages and the two watermark
// tabs from ui/dialogs, through the maker table. "TAB_T007_Advanced" and "TAB_T008_AdvancedConfiguration" are the tree tabs
// (dsp_tree_tab.h), whatever keyword declares their layout.
#pragma once

#include <memory>
#include <string>

#include "ui/core/pages/dsp_base.h"
#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

#define QV_LEAST_TAB(Name)                                                                      \
  class Name : public CDspTab {                                                                 \
   public:                                                                                      \
    Name(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify) \
        : CDspTab(context, dataMgr, std::move(layoutName), mayModify) {}                        \
  };
QV_LEAST_TAB(CTabFax)
QV_LEAST_TAB(CTabConfiguration)
QV_LEAST_TAB(CTabTrayOutput)
#undef QV_LEAST_TAB

// The Paper/Output and Basic tabs: the page is left, or the sheet confirmed, only once the inputs
// the chosen job type needs are there (CDspTab::ValidateWithJobTypeInputs).
class CTabPaperOutput : public CDspTab {
 public:
  using CDspTab::CDspTab;
  bool Validate() override { return ValidateWithJobTypeInputs(); }
};

class CTabBasic : public CDspTab {
 public:
  using CDspTab::CDspTab;
  bool Validate() override { return ValidateWithJobTypeInputs(); }
};

// The product's dialogs and property pages, likewise in their least form over CDspDlg and
// CDspPropPage: the generic life cycle under their own class.
#define QV_LEAST_DISPLAY(Name, Base)                                                            \
  class Name : public Base {                                                                    \
   public:                                                                                      \
    Name(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify) \
        : Base(context, dataMgr, std::move(layoutName), mayModify) {}                           \
  };
QV_LEAST_DISPLAY(CDlgAdvancedTraySelection, CDspDlg)
QV_LEAST_DISPLAY(CDlgSeparatorsCovers, CDspDlg)
QV_LEAST_DISPLAY(CDlgTransparencySeparators, CDspDlg)
QV_LEAST_DISPLAY(CDlgSaveSetting, CDspDlg)
QV_LEAST_DISPLAY(CDlgLoadSetting, CDspDlg)
QV_LEAST_DISPLAY(CDlgEditWatermark, CDspDlg)
QV_LEAST_DISPLAY(CDlgEnterUserDetails, CDspDlg)
QV_LEAST_DISPLAY(CDlgAddCovers, CDspDlg)
QV_LEAST_DISPLAY(CDlgAddInserts, CDspDlg)
QV_LEAST_DISPLAY(CDlgAddExceptions, CDspDlg)
QV_LEAST_DISPLAY(CDlgSpecifyPaperSize, CDspDlg)
QV_LEAST_DISPLAY(CDlgMixedSizeSettings, CDspDlg)
QV_LEAST_DISPLAY(CDlgSepcialPage, CDspDlg)
QV_LEAST_DISPLAY(CDlgSPSpecifyPaperSize, CDspDlg)
QV_LEAST_DISPLAY(CDlgSPSpecifyPaperSize2nd, CDspDlg)
QV_LEAST_DISPLAY(CDlgCustomForm, CDspDlg)
QV_LEAST_DISPLAY(CDlgBookletCreation, CDspDlg)
QV_LEAST_DISPLAY(CDlgEditSetting, CDspDlg)
QV_LEAST_DISPLAY(CDlgFavoriteSaveSetting, CDspDlg)
QV_LEAST_DISPLAY(CDlgTrimmerSquareFold, CDspDlg)
QV_LEAST_DISPLAY(CDlgFolding, CDspDlg)
QV_LEAST_DISPLAY(CDlgPosterBooklet, CDspDlg)
QV_LEAST_DISPLAY(CDlgAccounting, CDspDlg)
QV_LEAST_DISPLAY(CDlgSecurePrint, CDspDlg)
QV_LEAST_DISPLAY(CDlgSamplePrint, CDspDlg)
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
