// CDspCreator: the one place that makes tabs from layout names. A name of the product's tab table
// gets its own class; any other name of a "*Tab:" layout gets the generic CDspTab, with the default
// life cycle; anything else gets none.
//
// The product's tab classes are here in their least form: each is its class over CDspTab with the
// display objects' constructor and nothing of its own yet. "TAB_T007_Advanced" and
// "TAB_T008_AdvancedConfiguration" are tree tabs, which are not built: those names get no tab.
#pragma once

#include <memory>
#include <string>

#include "ui/core/dsp_base.h"

namespace Qvpf {

#define QV_LEAST_TAB(Name)                                                                      \
  class Name : public CDspTab {                                                                 \
   public:                                                                                      \
    Name(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify) \
        : CDspTab(context, dataMgr, std::move(layoutName), mayModify) {}                        \
  };
QV_LEAST_TAB(CTabPaperOutput)
QV_LEAST_TAB(CTabSepcialPage)
QV_LEAST_TAB(CTabLayoutWatermark)
QV_LEAST_TAB(CTabBasic)
QV_LEAST_TAB(CTabWatermarkForm)
QV_LEAST_TAB(CTabFax)
QV_LEAST_TAB(CTabConfiguration)
QV_LEAST_TAB(CTabTrayOutput)
#undef QV_LEAST_TAB

class CDspCreator {
 public:
  CDspCreator() = default;
  virtual ~CDspCreator() = default;

  // The tab of `name`, owned by the caller; none for a name of no table row and no "*Tab:" layout.
  // Only such a name is looked up in the layout index, so only it throws std::invalid_argument
  // ("CLayoutHandler::GetLayoutTypeID()") when the index does not hold it.
  std::unique_ptr<CDspBase> CreateTab(CSystemUIInfo* context, IDataMgr_UI* dataMgr, bool mayModify,
                                      const std::string& name);
};

}  // namespace Qvpf
