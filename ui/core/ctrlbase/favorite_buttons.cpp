// The buttons of the save and load dialogs of the PostScript host (named_buttons.h).
#include <string>

#include "framework/constraints/cst_handler_interface.h"
#include "framework/constraints/cst_message_numbered.h"
#include "platform/user/dialog_items.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/favorite_ui_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/named_buttons.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

// The base handler's level counts only while the current "SettingName" is found among the stored
// names. An empty name or a missing name list gives kCstLevelDimout, whatever the base answered.
int CCstHandler_DeleteSetting::GetFeatureState(const std::string& feature) {
  const int level = CCstHandler_Override::GetFeatureState(feature);
  std::u16string name;
  if (dataMgr_) dataMgr_->GetCurrentOptionW("SettingName", name);
  size_t index = 0;
  return names_ && !name.empty() && names_->FindName(name, index) ? level : kCstLevelDimout;
}

bool CButton_DeleteSetting::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  // The handler has to exist before the display info, which keeps only the raw pointer and asks it
  // in place of the data manager's handler. It must therefore live as long as that info.
  handler_ = std::make_unique<CCstHandler_DeleteSetting>(dataMgr->GetCstHandler(), Names(), dataMgr);
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), handler_.get())));
  if (toolTip && GetCtrlWindow()) toolTip->AddToolCallback(GetCtrlWindow());
  if (IsFeatureAvailable()) return true;
  ShowByState(7, nullptr);
  return false;
}

LRESULT CButton_DeleteSetting::OnCommand(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return 1;
  if (CCstMessage_36(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow(), "SettingName").Show() != IDOK) return 1;
  std::u16string name;
  dataMgr->GetCurrentOptionW("SettingName", name);
  if (CFavoriteRegInfo* names = Names()) names->Delete(name);
  CFavoriteUIInfo* limits = Limits();
  // Set before the refresh is posted, so the flag is already up when the dialog handles
  // kMsgRefreshControls. Being posted, that message waits until the thread next takes messages
  // from its queue; without limits it carries control id 0.
  if (limits) limits->SetNeedsRefill(true);
  HWND dialog = GetDlgWindow();
  const UINT box = limits ? limits->GetControlID() : 0;
  PostMessageW(dialog, kMsgRefreshControls, box, 0);
  if (HWND item = GetDlgItem(dialog, static_cast<int>(box))) SetFocus(item);
  if (message) message->PostUpdate();
  return 1;
}

LRESULT CButton_FavoriteOk_PS::OnPageActivate(CMsgInfo* message) {
  const LRESULT result = CButton::OnPageActivate(message);
  // Done after the base call, so the button ends up disabled whatever enabled state that call
  // left.
  if (HWND button = GetButtonWindow()) EnableWindow(button, FALSE);
  return result;
}

}  // namespace Qvpf
