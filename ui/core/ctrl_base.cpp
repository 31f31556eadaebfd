#include "ui/core/ctrl_base.h"

#include <stdexcept>

#include "platform/kernel/sync.h"
#include "platform/user/dialog.h"
#include "platform/user/window.h"
#include "ui/core/data_mgr.h"

namespace Qvpf {

namespace {

volatile LONG g_liveControls = 0;

// The id of the item's resource reference, 0 when it has none or the layout is not indexed.
UINT ResourceId(IDataMgr_UI* dataMgr, const std::string& layout, const char* attribute) {
  if (!dataMgr) return 0;
  std::u16string library;
  UINT id = 0;
  try {
    if (!dataMgr->GetResource(layout, attribute, library, id)) return 0;
  } catch (const std::invalid_argument&) {
    return 0;
  }
  return id;
}

}  // namespace

CCtrlBase::CCtrlBase(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName, int textId)
    : context_(context), dataMgr_(dataMgr), dialog_(dialog), layoutName_(std::move(layoutName)), textId_(textId) {
  if (UINT id = ResourceId(dataMgr_, layoutName_, "Resource")) {
    ctrlId_ = id;
    ctrlWindow_ = GetDlgItem(dialog_, static_cast<int>(id));
  }
  if (UINT id = ResourceId(dataMgr_, layoutName_, "Title")) {
    titleId_ = id;
    titleWindow_ = GetDlgItem(dialog_, static_cast<int>(id));
  }
  InterlockedIncrement(&g_liveControls);
}

CCtrlBase::~CCtrlBase() { InterlockedDecrement(&g_liveControls); }

LONG CCtrlBase::LiveControlCount() { return g_liveControls; }

BOOL CCtrlBase::ShowByState(int state, HWND window) {
  const BOOL enable = state != 6 && state != 7;
  const int command = state == 7 ? SW_HIDE : SW_SHOW;
  if (window) {
    ShowWindow(window, command);
    return EnableWindow(window, enable);
  }
  if (ctrlWindow_) {
    ShowWindow(ctrlWindow_, command);
    EnableWindow(ctrlWindow_, enable);
  }
  if (!titleWindow_) return 0;
  ShowWindow(titleWindow_, command);
  return EnableWindow(titleWindow_, enable);
}

bool CCtrlBase::IsToolTipEnabled() {
  std::string value;
  return !(dataMgr_ && dataMgr_->GetValue("pfsst_UseToolTip", value) == S_OK && value == "Off");
}

std::string CCtrlBase::GetHelpTopic() {
  if (!dataMgr_) return {};
  try {
    return dataMgr_->GetLayoutAttrID("*HelpTopic:", layoutName_);
  } catch (const std::invalid_argument&) {
    return {};
  }
}

}  // namespace Qvpf
