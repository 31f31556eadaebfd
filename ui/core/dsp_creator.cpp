/*
 * Turns a layout name into a tab object by walking a fixed table of names and maker functions; a
 * name outside the table is judged by the layout type the data manager reports for it. Tabs are
 * allocated with nothrow new, so a null result can mean that the name has no tab or that there was
 * no memory for one.
 */
#include "ui/core/dsp_creator.h"

#include <new>

#include "ui/core/data_mgr.h"

namespace Qvpf {

namespace {

constexpr int kLayoutTypeTab = 1;

using TabMaker = std::unique_ptr<CDspBase> (*)(CSystemUIInfo*, IDataMgr_UI*, const std::string&, bool);

template <typename Tab>
std::unique_ptr<CDspBase> Make(CSystemUIInfo* context, IDataMgr_UI* dataMgr, const std::string& name, bool mayModify) {
  return std::unique_ptr<CDspBase>(new (std::nothrow) Tab(context, dataMgr, name, mayModify));
}

struct TabRow {
  const char* name;
  TabMaker make;  // null: a tree tab, not built yet
};

constexpr TabRow kTabRows[] = {
    {"TAB_T003_PaperOutput", Make<CTabPaperOutput>},
    {"TAB_T007_Advanced", nullptr},
    {"TAB_T008_AdvancedConfiguration", nullptr},
    {"TAB_T010_SpecialPages", Make<CTabSepcialPage>},
    {"TAB_T006_LayoutWatermark", Make<CTabLayoutWatermark>},
    {"TAB_T013_Basic", Make<CTabBasic>},
    {"TAB_T014_WatermarkForm", Make<CTabWatermarkForm>},
    {"TAB_T012_Fax", Make<CTabFax>},
    {"TAB_T001_Configuration", Make<CTabConfiguration>},
    {"TAB_T016_TrayOutput", Make<CTabTrayOutput>},
};

}  // namespace

std::unique_ptr<CDspBase> CDspCreator::CreateTab(CSystemUIInfo* context, IDataMgr_UI* dataMgr, bool mayModify,
                                                 const std::string& name) {
  for (const auto& row : kTabRows) {
    if (name != row.name) continue;
    // A matching row ends the search even when its maker is null, so a tree tab does not reach the
    // layout lookup below.
    return row.make ? row.make(context, dataMgr, name, mayModify) : nullptr;
  }
  if (!dataMgr || dataMgr->GetLayoutTypeID(name) != kLayoutTypeTab) return nullptr;
  return Make<CDspTab>(context, dataMgr, name, mayModify);
}

}  // namespace Qvpf
