#include "ui/extrapages/tab_sepcial_page.h"

#include "ui/extrapages/sp_constraint_checker.h"
#include "ui/extrapages/sp_constraint_mgr.h"
#include "ui/extrapages/sp_list_info.h"

namespace Qvpf {

LRESULT CTabSepcialPage::OnSetActive(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  GetSPConstraintMgr()->Refresh(dataMgr);
  GetSPListInfoMap()->GetListInfo(0)->LoadFromSettings(dataMgr);
  return CDspTab::OnSetActive(message);
}

LRESULT CTabSepcialPage::OnKillActive(CMsgInfo* message) {
  CSPConstraintChecker(GetDataMgr()).CheckAllElements();
  return CDspTab::OnKillActive(message);
}

}  // namespace Qvpf
