/*
 * Gives the watermark list, its buttons and the tab's defaults their behaviour on top of the stock
 * list box and button. What they share is the data manager's named values; work on the user's
 * store is left to helpers that take the list from GetWaterMarkList. The controls hold no pointers
 * to each other: one reaches another through the dialog window, by the resource id its layout
 * gives. Most overrides wrap a base call, and whether their own step comes before or after that
 * call matters.
 */
#include "ui/dialogs/watermark_tab_controls.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/cst_message_numbered.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_items.h"
#include "platform/user/list_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/watermark_controls.h"
#include "ui/dialogs/watermark_list.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf {

namespace {

constexpr char kEmphasis[] = "UniversalEmphasisPrint";
constexpr char kEditorLayout[] = "DLG_D026_EditWatermark";
constexpr int kDocumentSheet = 1;

// An id of 0 means the layout yields no resource, so the result is null, as it is when the page
// lacks the control; callers must test it.
HWND PageItem(IDataMgr_UI* dataMgr, HWND page, const char* layout) {
  const UINT id = LayoutResourceID(dataMgr, layout, "Resource");
  return id ? GetDlgItem(page, static_cast<int>(id)) : nullptr;
}

}  // namespace

// ---- the list

bool CListBox_WaterMark::Initialize(CToolTip* toolTip) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  // A display info that is already attached is kept. Otherwise one is attached before the base
  // initialization, which then finds it in place.
  if (!GetDspInfo()) SetDspInfo(std::make_unique<CDspInfo_WaterMarkList>(dataMgr, nullptr, GetWaterMarkList(dataMgr)));
  return CListBox::Initialize(toolTip);
}

LRESULT CListBox_WaterMark::OnCommand(CMsgInfo* message) {
  // The high word of wParam holds the notification code and the low word the control id, hence the
  // HIWORD test.
  if (message && HIWORD(static_cast<DWORD>(message->WParam())) == LBN_DBLCLK) {
    const UINT edit = LayoutResourceID(GetDataMgr(), "BTN_T014_EditWatermark", "Resource");
    HWND button = edit ? GetDlgItem(GetDlgWindow(), static_cast<int>(edit)) : nullptr;
    // A posted WM_COMMAND reaches the dialog whatever the button's state, so the enabled state has
    // to be tested here. Posting also lets this notification return before the click is handled.
    if (button && IsWindowEnabled(button))
      PostMessageW(GetDlgWindow(), WM_COMMAND, MAKEWPARAM(edit, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    // The double click ends here even when the button is missing or disabled, so the base handler
    // does not see it.
    return 1;
  }
  const LRESULT result = CListBox::OnCommand(message);
  SetWatermarkPreviewDefaults(GetDataMgr());
  return result;
}

void CListBox_WaterMark::Refresh(UINT flags, bool valueChanged) {
  if (CheckEmphasisPrint()) {
    // The check has just emptied the stored watermark name, so the value is loaded again and both
    // arguments are raised before the base refresh uses them.
    if (CDspInfo* info = GetDspInfo()) info->LoadValue();
    flags |= kCtrlOptionStatesChanged;
    valueChanged = true;
  }
  CListBox::Refresh(flags, valueChanged);
}

// False covers three outcomes: nothing to check, no conflict, and a conflict solved by switching
// the emphasis print off. In each of them the watermark choice stands, so Refresh needs no reload.
// An emphasis of "None", for example, returns before any question is built.
bool CListBox_WaterMark::CheckEmphasisPrint() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  CDspInfo* info = GetDspInfo();
  if (!dataMgr || !info) return false;
  std::u16string none;
  dataMgr->GetOptionDisplayName("Watermark", "None", none);
  if (info->GetOptionDisplayName(info->GetCurrentIndex()) == none) return false;
  std::string emphasis;
  if (dataMgr->GetValue(kEmphasis, emphasis) != S_OK || emphasis == "None") return false;
  CstSettingRecord reasonRecords[] = {{kWmName, "dummy", 3}, {kEmphasis, emphasis, 0}};
  CstSettingRecord solution{kEmphasis, "None", 0};
  // The vector points into reasonRecords, so that array must live until the question has been
  // answered.
  std::vector<CstSettingRecord*> reasons = {&reasonRecords[0], &reasonRecords[1]};
  CCstMessage_08_WithCheck question(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow(), kCstStyleYesNo);
  if (question.ShowSolutionsWithReasons(kWmName, "dummy", reasons, {&solution})) {
    dataMgr->SetValue(kEmphasis, "None");
    return false;
  }
  // The wide setter takes no empty text; the narrow one stores the same (empty) text.
  dataMgr->SetValue(kWmName, std::string());
  // Posted, so the dialog's controls refresh after the current refresh has unwound, not from
  // inside it.
  PostMessageW(GetDlgWindow(), kMsgRefreshControls, 0, 0);
  return true;
}

// ---- the buttons

LRESULT CButton_NewWM::OnCommand(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  // Returning 1 here skips the base command when the preparation refuses.
  if (!PrepareNewWatermark(dataMgr, GetWaterMarkList(dataMgr), GetDlgWindow())) return 1;
  return CButton::OnCommand(message);
}

LRESULT CButton_EditWM::OnCommand(CMsgInfo* message) {
  // Written before the base command, so whatever that command starts already reads "False".
  if (IDataMgr_UI* dataMgr = GetDataMgr()) dataMgr->SetValue("IsNewWatermark", "False");
  return CButton::OnCommand(message);
}

LRESULT CButton_DelWM::OnCommand(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  // The result steers two things separately. S_OK moves the focus to the list and returns 1,
  // S_FALSE leaves the focus alone but also returns 1, and a failure such as E_FAIL moves the
  // focus and returns 0. The update is posted in all three cases.
  const HRESULT result = AskAndDeleteWatermark(dataMgr, GetWaterMarkList(dataMgr), GetDlgWindow());
  if (result != S_FALSE)
    if (HWND list = PageItem(dataMgr, GetDlgWindow(), "LST_T014_Watermark")) SetFocus(list);
  if (message) message->PostUpdate();
  return FAILED(result) ? 0 : 1;
}

int CButton_DelWM::GetDisplayState() {
  int state = CButton::GetDisplayState();
  IDataMgr_UI* dataMgr = GetDataMgr();
  // States 6 and 7 from the base are kept as they are; another state becomes 6 when no user
  // watermark is chosen.
  if (state != 6 && state != 7 && IsNoUserWatermarkChosen(dataMgr, GetWaterMarkList(dataMgr))) state = 6;
  return state;
}

int CButton_DefaultT014::ResetToDefault() {
  const int result = CButton::ResetToDefault();
  // Runs after the base reset, and its outcome does not change the returned result.
  CUICmd_Default_T014(GetDataMgr(), kDocumentSheet, kEditorLayout).Execute();
  return result;
}

// The layout itself goes in first, so it is collected even when the enumeration fails. For layout
// A with B, C, B, A below it, the list gains A, B, C in that order.
void CUICmd_Default_T014::CollectLayouts(const std::string& layout, FeatureList& layouts) {
  layouts.push_back(layout);
  // The enumeration already walks every level below; a name met twice (a layout under two parents, or
  // a hierarchy that loops back) is collected once.
  FeatureList below;
  if (!dataMgr_ || !dataMgr_->EnumChildren(layout, below, false)) return;
  for (const std::string& name : below)
    if (std::find(layouts.begin(), layouts.end(), name) == layouts.end()) layouts.push_back(name);
}

// The strings are the lookup keys, so renaming a class must leave its string as the layouts spell
// it.
void RegisterWatermarkTabClasses() {
  RegisterControlMaker("CListBox_WaterMark", &MakePlain<CListBox_WaterMark>);
  RegisterControlMaker("CButton_NewWM", &MakeWithPageLayout<CButton_NewWM, 0>);
  RegisterControlMaker("CButton_EditWM", &MakeWithPageLayout<CButton_EditWM, 0>);
  RegisterControlMaker("CButton_DelWM", &MakeWithPageLayout<CButton_DelWM, 0>);
  RegisterControlMaker("CButton_DefaultT014", &MakeWithPageLayout<CButton_DefaultT014, 0>);
}

}  // namespace Qvpf
