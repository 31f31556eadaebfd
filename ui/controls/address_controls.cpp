/*
 * Keeps an address dialog's OK in step with its text by two routes: the constraint level comes
 * from the stored value, while each edit enables the item from what the box holds at that moment.
 */
#include "ui/controls/address_controls.h"

#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr int kLevelDimmed = 8;

}  // namespace

// The argument is only passed on to the wrapped handler; emptiness is judged by feature_, the
// address itself.
int CCstHandler_AddressOk::GetFeatureState(const std::string& feature) {
  std::u16string address;
  // An address that cannot be read is none: OK would confirm nothing.
  if (!dataMgr_ || dataMgr_->GetCurrentOptionW(feature_, address) != S_OK || address.empty()) return kLevelDimmed;
  return CCstHandler_Override::GetFeatureState(feature);
}

LRESULT CEditBox_Address::OnEditUpdate(CMsgInfo* message) {
  const LRESULT answer = CEditBoxSBCS::OnEditUpdate(message);
  const UINT id = LayoutResourceID(GetDataMgr(), okLayout_, "Resource");
  HWND ok = id ? GetDlgItem(GetDlgWindow(), static_cast<int>(id)) : nullptr;
  // The base has already handled the edit, so its answer stands even when the dialog has no OK
  // item.
  if (!ok || !GetCtrlWindow()) return answer;
  std::u16string text;
  GetEditText(text);
  EnableWindow(ok, !text.empty());
  return answer;
}

bool CEditBox_EmailAddress::Revalidate() {
  if (HWND cancel = GetDlgItem(GetDlgWindow(), kEmailCancelItem)) SetFocus(cancel);
  return true;
}

bool CEditBox_EmailAddress::IsCancelFocus() {
  HWND cancel = GetDlgItem(GetDlgWindow(), kEmailCancelItem);
  if (cancel && GetFocus() == cancel) return true;
  return CEditBoxSBCS::IsCancelFocus();
}

}  // namespace Qvpf
