/*
 * Ties the special-pages tab to list 0: activation loads it, deactivation checks its elements, and
 * registration makes the tab and its list source available.
 */
#include "ui/extrapages/tab_sepcial_page.h"

#include "ui/core/pages/dsp_makers.h"
#include "ui/extrapages/sp_constraint_checker.h"
#include "ui/extrapages/sp_constraint_mgr.h"
#include "ui/extrapages/sp_list_info.h"

namespace Qvpf {

LRESULT CTabSepcialPage::OnSetActive(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  GetSPConstraintMgr()->Refresh(dataMgr);
  // Loaded before the base class activates the tab.
  GetSPListInfoMap()->GetListInfo(0)->LoadFromSettings(dataMgr);
  return CDspTab::OnSetActive(message);
}

LRESULT CTabSepcialPage::OnKillActive(CMsgInfo* message) {
  // The check's outcome does not affect the result, which is the base class's.
  CSPConstraintChecker(GetDataMgr()).CheckAllElements();
  return CDspTab::OnKillActive(message);
}

void RegisterSpecialPagesClasses() {
  // The list is looked up at each request, not at registration.
  SetSPListSource([](int listId) -> ISPList* { return GetSPListInfoMap()->GetListInfo(listId); });
  RegisterTabMaker("TAB_T010_SpecialPages", &MakeDisplay<CDspBase, CTabSepcialPage>);
}

}  // namespace Qvpf
