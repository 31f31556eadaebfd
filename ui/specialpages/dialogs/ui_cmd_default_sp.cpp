/*
 * Trims the feature list the base command collects, so that certain settings are left out for the
 * special pages.
 */
#include "ui/specialpages/dialogs/ui_cmd_default_sp.h"

#include "ui/specialpages/special_pages_list_info.h"

namespace Qvpf {

void CUICmd_Default_SP::CollectFeatures(FeatureList& list) {
  // The base fills the list first; names can only be removed afterwards.
  CUICmd_Default::CollectFeatures(list);
  for (const char* opener : {"OpenAdvancedPaperSelection", "OpenSPAdvancedPaperSelection",
                             "OpenSPAdvancedPaperSelection2nd"})
    list.remove(opener);
  if (GetSPListInfoMap()->GetListInfo(0)->IsMultiEdit()) {
    list.remove("InsertPages");
    list.remove("ExceptionPages");
  }
}

}  // namespace Qvpf
