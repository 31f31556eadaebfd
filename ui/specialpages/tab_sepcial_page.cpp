#include "ui/specialpages/tab_sepcial_page.h"

#include <exception>

#include "ui/core/data/ui_support.h"
#include "ui/core/pages/dsp_makers.h"
#include "ui/specialpages/special_pages_constraint_checker.h"
#include "ui/specialpages/special_pages_constraint_mgr.h"
#include "ui/specialpages/special_pages_list_info.h"

namespace Qvpf {

// A rule the engine cannot evaluate costs the constrained marks or the flags, never the page: the
// sheet's list is still loaded and the base still refreshes, or validates and applies, the page.
LRESULT CTabSepcialPage::OnSetActive(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  try {
    GetSPConstraintMgr()->Refresh(dataMgr);
  } catch (const std::exception& error) {
    LogUiFailure("CTabSepcialPage::OnSetActive", error);
  }
  GetSPListInfoMap()->GetListInfo(0)->LoadFromSettings(dataMgr);
  return CDspTab::OnSetActive(message);
}

LRESULT CTabSepcialPage::OnKillActive(CMsgInfo* message) {
  try {
    CSPConstraintChecker(GetDataMgr()).CheckAllElements();
  } catch (const std::exception& error) {
    LogUiFailure("CTabSepcialPage::OnKillActive", error);
  }
  return CDspTab::OnKillActive(message);
}

void RegisterSpecialPagesClasses() {
  SetSPListSource([](int listId) -> ISPList* { return GetSPListInfoMap()->GetListInfo(listId); });
  RegisterTabMaker("TAB_T010_SpecialPages", &MakeDisplay<CDspBase, CTabSepcialPage>);
}

}  // namespace Qvpf
