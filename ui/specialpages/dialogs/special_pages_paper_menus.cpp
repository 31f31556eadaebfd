/*
 * Builds the menus that pick paper for special pages and carries their commands into the settings.
 * Each command handler first asks OwnsCommand and returns false for a foreign id; an id it owns is
 * reported as handled even when nothing could be changed. The paper list works through its display
 * info, while the keep-all item and the device trays write settings through the data manager. The
 * three "NoChange" settings tie these together: the keep-all item turns them on, and applying a
 * tray turns them off. The maker table at the end maps class names to these menus.
 */
#include "ui/specialpages/dialogs/special_pages_paper_menus.h"

#include <string_view>
#include <utility>

#include "framework/constraints/cst_message_creator.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/specialpages/dialogs/special_pages_paper_controls.h"

namespace Qvpf {

namespace {

// Shared by the keep-all item and the tray menu, so both act on the same three settings.
constexpr const char* kKeptPaper[] = {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"};

// Without a context there is nothing to forbid the change, so it counts as allowed.
bool MayChange(CSystemUIInfo* context) { return !context || context->Permission(); }

}  // namespace

// ---- the menu

std::u16string CMenu_SPSelectPaper::GetMenuText() {
  std::u16string text = HasDspInfo() ? GetFeatureDisplayName() : std::u16string();
  if (text.empty()) text = GetLayoutNameText();
  return text.empty() ? text : FormatText(text);
}

// ---- the paper lists

CMenuItems_SPPaper::CMenuItems_SPPaper(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog,
                                       std::string layoutName, UINT firstCommandId)
    : CMenuItems(context, dataMgr, dialog, std::move(layoutName), firstCommandId) {
  // The entry made the plain list of its feature; the special pages' list takes its place, bound
  // and loaded the same way.
  SetDspInfo(MakePaperInfo(dataMgr, nullptr));
  GetStateFlags();
  if (CDspInfo* info = GetDspInfo()) info->LoadValue();
}

CMenuItems_SPPaper::~CMenuItems_SPPaper() = default;

bool CMenuItems_SPPaper::IsMultiEdit() { return IsSPMultiEdit(); }

// The index is a position among the visible entries. It is the keep entry only if it maps to entry
// 0 of a list that has one; for another kind of list the cast gives null and the answer is false.
bool CMenuItems_SPPaper::IsNoChangeItem(unsigned index) {
  auto* info = dynamic_cast<CDspInfo_NoChange*>(GetDspInfo());
  return info && index < info->GetCount() && info->VisibleToIndex(index) == 0;
}

bool CMenuItems_SPPaper::OnMenuCommand(UINT commandId) {
  if (!OwnsCommand(commandId)) return false;
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  // The items are the list's entries in order, the "NoChange" entry first in multi-edit, so an
  // item's position is the entry it shows.
  const unsigned position = IndexFromCommand(commandId);
  // A stale or unusable command is still this menu's own, so it is consumed without touching a
  // setting.
  if (!info || !dataMgr || position >= info->CountVisible()) return true;
  CCstMessageCreator creator(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow());
  info->SelectIndex(&creator, position);
  const unsigned index = info->VisibleToIndex(position);
  // The entry's action runs only if the selection took hold: when the list still stands on another
  // entry afterwards, it is skipped, as it is for the keep entry.
  if (!IsNoChangeItem(position) && info->GetCurrentIndex() == index) RunAction(index);
  SwitchInsertersOff(dataMgr);
  info->LoadValue();
  const std::string& name = GetLayoutName();
  if (IsOneOf(name, {"MI_CoverPaperSize", "MI_CoverPaperColor", "MI_CoverPaperType"})) CopyCoverPaper(dataMgr, true);
  else if (IsOneOf(name, {"MI_BackCoverPaperSize", "MI_BackCoverPaperColor", "MI_BackCoverPaperType"}))
    CopyCoverPaper(dataMgr, false);
  return true;
}

// ---- keeping each page's paper

CMenuAction_SPNoChange::~CMenuAction_SPNoChange() = default;

void CMenuAction_SPNoChange::BuildItems() {
  if (IsSPMultiEdit()) CMenuAction::BuildItems();
}

bool CMenuAction_SPNoChange::IsAllNoChange() {
  for (const char* kept : kKeptPaper)
    if (ReadSPSetting(GetDataMgr(), kept) == "Off") return false;
  return true;
}

void CMenuAction_SPNoChange::SetAllNoChange() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  // Only settings that read "Off" are written; one already "On" is left alone.
  for (const char* kept : kKeptPaper)
    if (ReadSPSetting(dataMgr, kept) == "Off") dataMgr->SetValue(kept, "On");
}

UINT CMenuAction_SPNoChange::GetItemState() {
  if (!MayChange(GetContext())) return MFS_GRAYED | MFS_DISABLED;
  return IsAllNoChange() ? MFS_CHECKED : 0;
}

bool CMenuAction_SPNoChange::OnMenuCommand(UINT commandId) {
  if (!OwnsCommand(commandId)) return false;
  // Choosing the item again while everything is kept does nothing: it never switches the settings
  // back.
  if (GetDataMgr() && !IsAllNoChange()) SetAllNoChange();
  return true;
}

// ---- the tray-8 inserter

CMenuAction_SPTray8Inserter::~CMenuAction_SPTray8Inserter() = default;

UINT CMenuAction_SPTray8Inserter::GetItemState() {
  if (!MayChange(GetContext())) return MFS_GRAYED | MFS_DISABLED;
  UINT state = StateToMenuState(GetDspState());
  if (ReadSPSetting(GetDataMgr(), GetFeatureName()) == "On") state |= MFS_CHECKED;
  return state;
}

bool CMenuAction_SPTray8Inserter::OnMenuCommand(UINT commandId) {
  if (!OwnsCommand(commandId)) return false;
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!info || !dataMgr || ReadSPSetting(dataMgr, GetFeatureName()) != "Off") return true;
  // Loaded first, so that the index read next reflects the stored setting and not an earlier state
  // of the list.
  info->LoadValue();
  const unsigned current = info->GetCurrentIndex();
  // The flip below needs a list standing on entry 0 or 1: 1 - 0 gives 1 and 1 - 1 gives 0. With 2
  // the unsigned subtraction would wrap to a huge index.
  if (current > 1) return true;
  CCstMessageCreator creator(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow());
  info->SelectIndex(&creator, 1 - current);
  return true;
}

// ---- the papers in the device

CMenuItems_SPPaperInDevice::~CMenuItems_SPPaperInDevice() = default;

bool CMenuItems_SPPaperInDevice::IsBackItem() const { return GetLayoutName() == "MI_SPPaperInDevice2nd"; }

// Changes which cover's five settings this object's tray functions work on. The choice stays until
// the next call, so whoever switches it for a moment must put it back.
void CMenuItems_SPPaperInDevice::UseCover(bool back) {
  if (back)
    SetTrayFeatures("SPPaperSize2nd", "SPPaperColor2nd", "SPPaperType2nd", "SPCustomPageWidth2nd",
                    "SPCustomPageLength2nd");
  else SetTrayFeatures("SPPaperSize", "SPPaperColor", "SPPaperType", "SPCustomPageWidth", "SPCustomPageLength");
}

void CMenuItems_SPPaperInDevice::SetTrayFeatureNames() { UseCover(IsBackItem()); }

bool CMenuItems_SPPaperInDevice::IsTrayCurrent(const CTrayRecord& tray) {
  // A single setting that is "On" is enough to leave the trays unchecked, even if the stored paper
  // matches one.
  for (const char* kept : kKeptPaper)
    if (ReadSPSetting(GetDataMgr(), kept) == "On") return false;
  return CMenuItems_PaperInDevice::IsTrayCurrent(tray);
}

bool CMenuItems_SPPaperInDevice::OnMenuCommand(UINT commandId) {
  if (!OwnsCommand(commandId)) return false;
  const UINT index = commandId - GetFirstCommandId();
  if (index < GetTrays().size()) ApplyDevicePaper(GetTrays()[index]);
  return true;
}

// The keep settings go off before the tray is applied. Under "Both" the same tray is applied
// twice, to the front's settings and then to the back's, and the result is true only if both
// succeed.
bool CMenuItems_SPPaperInDevice::ApplyDevicePaper(const CTrayRecord& tray) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  for (const char* kept : kKeptPaper) dataMgr->SetValue(kept, "Off");
  dataMgr->SetValue(IsBackItem() ? "SPTray8Inserter2nd" : "SPTray8Inserter", "Off");
  if (ReadSPSetting(dataMgr, "CoverOptions") != "Both") return ApplyTray(tray);
  SwitchInsertersOff(dataMgr);
  UseCover(false);
  const bool front = ApplyTray(tray);
  UseCover(true);
  // Each result has its own variable so that the back cover is applied even when the front failed;
  // joining the calls with && would skip it.
  const bool back = ApplyTray(tray);
  // Returns to this menu's own cover, so later tray checks compare against the right settings.
  UseCover(IsBackItem());
  return front && back;
}

// ---- registration

void RegisterSpecialPagesMenuClasses() {
  // The names are string literals, so the views remain valid after this local array is gone.
  const std::pair<std::string_view, MenuMaker> makers[] = {
      {"CMenu_SPSelectPaper", &MakeMenuEntry<CMenu_SPSelectPaper>},
      {"CMenuItems_SPPaper", &MakeMenuEntry<CMenuItems_SPPaper>},
      {"CMenuItems_SPPaperInDevice", &MakeMenuEntry<CMenuItems_SPPaperInDevice>},
      {"CMenuAction_SPNoChange", &MakeMenuEntry<CMenuAction_SPNoChange>},
      {"CMenuAction_SPTray8Inserter", &MakeMenuEntry<CMenuAction_SPTray8Inserter>},
  };
  for (const auto& [name, maker] : makers) RegisterMenuMaker(name, maker);
}

}  // namespace Qvpf
