#include "ui/docevents/jobdata/print_time_account.h"

namespace Qvpf {

bool IsAccountPopupNeeded(CDeviceModelMgr*, std::string_view) { return false; }

int ShowEnterUserDetails(CDeviceModelMgr*, HWND) { return kAccountDialogCancelled; }

AccountToolResult RunAccountTool(HWND, AccountToolAnswer&, bool& cancelled) {
  cancelled = false;
  return AccountToolResult::kNotAvailable;
}

}  // namespace Qvpf
