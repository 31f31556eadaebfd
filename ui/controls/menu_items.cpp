#include "ui/controls/menu_items.h"

#include <list>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/constraints/cst_handler_interface.h"
#include "framework/constraints/cst_message_creator.h"
#include "platform/base/utf.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/html_help_async.h"
#include "ui/core/ctrlbase/menu_creator.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {

namespace {

// The string appended to the caption of an item that opens a dialog or a menu.
constexpr int kButtonSuffixText = 4;

}  // namespace

// ---- options of a feature

CMenuItems::~CMenuItems() = default;

int CMenuItems::BuildMenu() {
  BuildItems();
  return 0;
}

std::u16string CMenuItems::GetItemText(unsigned index) {
  CDspInfo* info = GetDspInfo();
  return info ? FormatText(info->GetOptionDisplayName(index)) : std::u16string();
}

void CMenuItems::BuildItems() {
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  CSystemUIInfo* context = GetContext();
  const bool mayChange = !context || context->Permission();
  const bool dimmed = GetDspState() == kMenuStateDimmed;
  for (unsigned i = 0; i < info->GetCount(); ++i) {
    const int entryState = info->GetOptionState(i);
    if (entryState == kMenuStateHidden) continue;
    const int state = i == info->GetCurrentIndex() ? kMenuStateChecked : !mayChange ? kMenuStateDimmed : entryState;
    UINT flags = StateToMenuState(state);
    if (dimmed) flags |= MFS_GRAYED | MFS_DISABLED;
    AddMenuItem(kMenuItemMask, MFT_STRING, flags, GetItemText(i));
    if (HasSeparatorAfter(i)) AddMenuItem(kMenuItemMask, MFT_SEPARATOR, 0, {});
  }
}

bool CMenuItems::OnMenuCommand(UINT commandId) {
  if (!OwnsCommand(commandId)) return false;
  CDspInfo* info = GetDspInfo();
  const unsigned position = IndexFromCommand(commandId);
  if (!info || position >= info->CountVisible()) return true;
  CCstMessageCreator creator(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow());
  info->SelectIndex(&creator, position);
  const unsigned index = info->VisibleToIndex(position);
  if (info->GetCurrentIndex() == index) RunAction(index);
  return true;
}

// ---- actions

CMenuAction::~CMenuAction() = default;

int CMenuAction::BuildMenu() {
  BuildItems();
  return 0;
}

void CMenuAction::BuildItems() {
  if (HasOpenAction()) SetTextID(kButtonSuffixText);
  const std::u16string text = GetItemText();
  AddMenuItem(kMenuItemMask, MFT_STRING, GetItemState(), text);
}

bool CMenuAction::OnMenuCommand(UINT commandId) {
  if (!OwnsCommand(commandId)) return false;
  std::vector<std::string> action;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (dataMgr && dataMgr->GetFeatureKeyword(GetFeatureName(), "*Action:", action) == S_OK && action.size() >= 2 &&
      action[0] == "OpenDialog")
    OpenDialog(action[1]);
  return true;
}

CMenuActionHelp::~CMenuActionHelp() = default;

bool CMenuActionHelp::OnMenuCommand(UINT commandId) {
  if (!OwnsCommand(commandId)) return false;
  std::u16string file;
  CSystemUIInfo* context = GetContext();
  if (!helpTopic_.empty() && context && context->GetHelpFile(file))
    ShowHtmlHelpAsync(GetDesktopWindow(), file + u"::" + qv::Utf8ToUtf16(helpTopic_), 0, 0);
  return true;
}

std::u16string CMenuAction_OpenVersions::GetDisplayText() {
  SetTextID(0);
  return CMenuAction::GetDisplayText();
}

// ---- separators

CMenuSeparator::~CMenuSeparator() = default;

int CMenuSeparator::BuildMenu() {
  BuildItems();
  return 0;
}

void CMenuSeparator::BuildItems() { AddMenuItem(kMenuItemMask, MFT_SEPARATOR, 0, {}); }

// ---- the context menu

CContextMenu::~CContextMenu() = default;

int CContextMenu::BuildMenu() {
  BuildChildren();
  return 0;
}

void CContextMenu::BuildChildren() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::list<std::string> names;
  if (!ChildNames(names)) return;
  bool lastIsSeparator = false;
  for (const auto& name : names) {
    std::unique_ptr<CMenuEntry> child;
    try {
      const int typeId = dataMgr->GetLayoutTypeID(name);
      if (typeId == kLayoutTypeMenuItem) {
        std::string feature;
        if (!dataMgr->GetFeature(name, feature) || dataMgr->GetFeatureState(feature) == kCstLevelHide) continue;
        CSystemUIInfo* context = GetContext();
        HWND dialog = GetDlgWindow();
        const UINT first = GetNextCommandId();
        if (feature == "Help" || feature == "ContextHelp")
          child = std::make_unique<CMenuActionHelp>(context, dataMgr, dialog, name, first, helpTopic_);
        else if (feature == "OpenVersions")
          child = std::make_unique<CMenuAction_OpenVersions>(context, dataMgr, dialog, name, first);
        else
          child = std::make_unique<CMenuAction>(context, dataMgr, dialog, name, first);
      } else if (typeId == kLayoutTypeMenuSeparator && !lastIsSeparator) {
        child = std::make_unique<CMenuSeparator>(GetContext(), dataMgr, GetDlgWindow(), name, GetNextCommandId());
      }
    } catch (const std::invalid_argument&) {
      continue;  // a child the layout does not know is passed over
    }
    if (!child) continue;
    lastIsSeparator = dynamic_cast<CMenuSeparator*>(child.get()) != nullptr;
    child->BuildMenu();
    const UINT next = child->GetNextCommandId();
    AddChild(std::move(child));
    SetNextCommandId(next);
  }
}

// ---- registration

namespace {

std::unique_ptr<CMenu> MakeContextMenu(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND owner,
                                       const std::string& layoutName, UINT firstCommandId,
                                       const std::string& helpTopic) {
  return std::make_unique<CContextMenu>(context, dataMgr, owner, layoutName, firstCommandId, helpTopic);
}

}  // namespace

void RegisterMenuClasses() {
  const std::pair<std::string_view, MenuMaker> makers[] = {
      {"CMenuItems", &MakeMenuEntry<CMenuItems>},
      {"CMenuAction", &MakeMenuEntry<CMenuAction>},
      {"CMenuSeparator", &MakeMenuEntry<CMenuSeparator>},
      {"CMenu_SPSelectPaper", &MakeMenuEntry<CMenu>},
      {"CMenuItems_PaperSize", &MakeMenuEntry<CMenuItems>},
      {"CMenuItems_SPPaperInDevice", &MakeMenuEntry<CMenuItems>},
      {"CMenuItems_SPPaper", &MakeMenuEntry<CMenuItems>},
      {"CMenuItems_Watermark", &MakeMenuEntry<CMenuItems>},
      {"CMenuAction_TransparencySeparators", &MakeMenuEntry<CMenuAction>},
      {"CMenuAction_MixedSizeSettings", &MakeMenuEntry<CMenuAction>},
      {"CMenuAction_SeparatorsCovers", &MakeMenuEntry<CMenuAction>},
      {"CMenuAction_SPNoChange", &MakeMenuEntry<CMenuAction>},
      {"CMenuAction_SPTray8Inserter", &MakeMenuEntry<CMenuAction>},
      {"CMenuAction_NewWM", &MakeMenuEntry<CMenuAction>},
      {"CMenuAction_EditWM", &MakeMenuEntry<CMenuAction>},
      {"CMenuAction_DelWM", &MakeMenuEntry<CMenuAction>},
  };
  for (const auto& [name, maker] : makers) RegisterMenuMaker(name, maker);
  RegisterContextMenuMaker(&MakeContextMenu);
}

}  // namespace Qvpf
