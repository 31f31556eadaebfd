#include "ui/core/ctrlbase/menu_entry.h"

#include <list>
#include <stdexcept>

#include "ui/core/data/data_mgr.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {

CMenuEntry::CMenuEntry(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND owner, std::string layoutName,
                       UINT firstCommandId)
    : CCtrlBase(context, dataMgr, owner, std::move(layoutName), 3), nextCommandId_(firstCommandId) {
  // An entry knows its feature from the start: its display state decides whether a menu is built.
  CCtrlBase::Initialize(nullptr);
  BindDspInfo();
}

void CMenu::Prepare(IMenuEntryMaker& maker) {
  if (GetDisplayState() == 7) return;
  BuildItems();
  BuildChildren(maker);
}

void CMenu::BuildChildren(IMenuEntryMaker& maker) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return;
  std::list<std::string> names;
  try {
    dataMgr->EnumLayout(GetLayoutName(), names, true);
  } catch (const std::invalid_argument&) {
    return;
  }
  for (const auto& name : names) {
    std::unique_ptr<CMenuEntry> child;
    try {
      child = maker.CreateMenu(GetOwnerWindow(), dataMgr->GetLayoutTypeID(name), name, GetNextCommandID());
    } catch (const std::invalid_argument&) {
      continue;  // a child the layout does not know is left out
    }
    if (!child) continue;
    // The child took its ids from ours; ours go on after its last.
    while (GetNextCommandID() < child->GetNextCommandID()) TakeCommandID();
    children_.push_back(std::move(child));
  }
}

bool CMenu::TrackBelow(HWND) { return false; }

void CMenuItems::BuildItems() {
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  info->UpdateOptionStates();
  for (unsigned i = 0; i < info->GetCount(); ++i) {
    if (info->GetOptionState(i) == 7) continue;
    AddItem(CMenuItem{TakeCommandID(), info->GetOptionName(i), FormatText(info->GetOptionDisplayName(i)), false});
  }
}

void CMenuAction::BuildItems() { AddItem(CMenuItem{TakeCommandID(), {}, GetDisplayText(), false}); }

void CMenuSeparator::BuildItems() { AddItem(CMenuItem{0, {}, {}, true}); }

}  // namespace Qvpf
