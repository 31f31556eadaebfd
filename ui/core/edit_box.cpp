/*
 * Reads the id of a layout's SubResource, with a null manager, a failed lookup and
 * std::invalid_argument each giving 0.
 */
#include "ui/core/edit_box.h"

#include <stdexcept>

#include "ui/core/data_mgr.h"

namespace Qvpf {

UINT SpinBuddyID(IDataMgr_UI* dataMgr, const std::string& layoutName) {
  if (!dataMgr) return 0;
  std::u16string library;
  UINT id = 0;
  try {
    return dataMgr->GetResource(layoutName, "SubResource", library, id) ? id : 0;
  } catch (const std::invalid_argument&) {
    return 0;
  }
}

}  // namespace Qvpf
