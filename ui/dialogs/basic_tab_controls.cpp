/*
 * Makes basic print controls follow settings held elsewhere: paper size and poster lists ask a
 * poster-aware constraint hook, the zoom field follows the zoom and page layout, and job type and
 * copies guard the same pair from both sides. The controls share no pointers; they meet through
 * the feature values in the data manager. A refused change is answered with a message and, for
 * list picks and spin steps, a posted update that shows the model's state again.
 * RegisterBasicTabClasses enters the classes in the maker tables by name, so it has to run before
 * a layout can create them.
 */
#include "ui/dialogs/basic_tab_controls.h"

#include <string_view>
#include <utility>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/dxd/pre_config_info.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "platform/user/combo_box.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_items.h"
#include "platform/user/messages.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_makers.h"

namespace Qvpf {

namespace {

constexpr const char* kZoomField = "EDT_T013_SpecifyZoomValue";
// Only the spin arrows use this limit. The typed and listed checks compare with the text "1", so
// raising this number alone would leave them accepting 2.
constexpr int kMinSampleCopies = 2;

// The poster check's report shows a message box, whose focus changes must not start another one.
bool g_zoomCheckRunning = false;

// The hook wraps the data manager's own constraint handler, or null when there is no data manager.
// The calling control owns the result and has to keep it longer than the display info built on it.
std::unique_ptr<CCstHandler_Poster> MakePosterHook(CCtrlBase& control) {
  IDataMgr_UI* dataMgr = control.GetDataMgr();
  return std::make_unique<CCstHandler_Poster>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr,
                                              control.GetCtrlWindow());
}

}  // namespace

// Off alone is not enough: with zoom off, no page layout and "MultipleUp" at anything but "None",
// neither this test nor the poster one holds and the field stays writable.
bool IsZoomFixedOff(CCtrlBase& control) {
  return control.IsFeatureValue("ApplicationZoom", "Off") && control.IsFeatureValue("MultipleUp", "None") &&
         control.IsFeatureValue("PageLayout", "None");
}

bool IsZoomFixedByPoster(CCtrlBase& control) {
  return control.IsFeatureValue("ApplicationZoom", "Off") && control.IsFeatureValue("PageLayout", "Poster");
}

// ---- the poster-aware lists

CComboBox_PaperSizeQNT::~CComboBox_PaperSizeQNT() { SetDspInfo(nullptr); }

bool CComboBox_PaperSizeQNT::Initialize(CToolTip* toolTip) {
  if (!CComboBox_PaperSize::Initialize(toolTip)) return false;
  // The base class has just made its own display info. It goes before hook_ is replaced, so that
  // on a repeated call no display info still points at the hook being destroyed.
  SetDspInfo(nullptr);
  hook_ = MakePosterHook(*this);
  SetDspInfo(std::make_unique<CDspInfo_PaperSize>(GetDataMgr(), hook_.get()));
  return true;
}

// Members are destroyed before the base class part, so without this the display info held there
// would outlive the hook it points at.
CIconicComboBox_PosterMode::~CIconicComboBox_PosterMode() { SetDspInfo(nullptr); }

bool CIconicComboBox_PosterMode::Initialize(CToolTip* toolTip) {
  if (!CIconicComboBox::Initialize(toolTip)) return false;
  SetDspInfo(nullptr);
  hook_ = MakePosterHook(*this);
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(GetDataMgr(), LayoutFeature(), hook_.get())));
  return true;
}

// ---- the zoom

void CEditBox_ApplicationZoom::Refresh(UINT flags, bool valueChanged) {
  // Worked out anew on each refresh, because the features it depends on are changed by other
  // controls.
  const bool fixed = IsZoomFixedOff(*this) || IsZoomFixedByPoster(*this);
  if (HWND field = GetCtrlWindow()) SendMessageW(field, EM_SETREADONLY, fixed ? TRUE : FALSE, 0);
  CEditBox_Value::Refresh(flags, valueChanged);
}

bool CEditBox_ApplicationZoom::IsInvalidNumber(std::u16string& text) {
  if (!IsFeatureValue("ApplicationZoom", "Off")) return CEditBox_Value::IsInvalidNumber(text);
  // The value is not used while zooming is off: whatever the field holds, the model keeps its own.
  if (CEditBox_Value::IsInvalidNumber(text))
    if (CDspInfo* info = GetDspInfo()) parsed_ = FromModel(info->GetNumber());
  return false;
}

// Compares the stored number before and after the base class takes over the typed text, so leaving
// the field unchanged starts no poster check. With 100 stored and 150 accepted, the check runs on
// the new value.
LRESULT CEditBox_ApplicationZoom::OnEditKillFocus(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  const int before = info ? info->GetNumber() : 0;
  const LRESULT result = CEditBox_Value::OnEditKillFocus(message);
  if (!info || info->GetNumber() == before || g_zoomCheckRunning) return result;
  std::string value;
  IDataMgr_UI* dataMgr = GetDataMgr();
  // The checker takes the setting as text, so it is read back from the data manager rather than
  // from the field.
  if (!dataMgr || dataMgr->GetValue("SpecifyZoomValue", value) != S_OK) return result;
  CCstPosterChecker checker(dataMgr, GetCtrlWindow());
  if (!checker.Prepare("SpecifyZoomValue", value)) return result;
  g_zoomCheckRunning = true;
  checker.Report("SpecifyZoomValue", value);
  g_zoomCheckRunning = false;
  return result;
}

LRESULT CCheckBox_ApplicationZoom::OnCommand(CMsgInfo* message) {
  const LRESULT result = CCheckBox::OnCommand(message);
  HWND box = GetButtonWindow();
  // The base class has handled the command by now, so this sees the resulting check state;
  // unchecking leaves the zoom value alone.
  if (!box || SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED) return result;
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string library;
  UINT id = 0;
  if (dataMgr && dataMgr->GetResource(kZoomField, "Resource", library, id))
    if (HWND field = GetDlgItem(GetDlgWindow(), static_cast<int>(id))) SetFocus(field);
  // Set even when the field cannot be found or focused, so switching zoom on starts from 100.
  if (dataMgr) dataMgr->SetValue("SpecifyZoomValue", "100");
  return result;
}

// ---- job type and copies

LRESULT CComboBox_JobType::ApplySelection(CMsgInfo* message) {
  // A sample print needs at least two copies. Picking it while "Copies" is "1" skips the base
  // class, which would apply it, and brings message 106; any other pick goes through unchanged.
  unsigned visible = 0, index = 0;
  if (!GetPick(visible, index) || GetDspInfo()->GetOptionName(index) != "SamplePrint" || !IsFeatureValue("Copies", "1"))
    return CComboBox::ApplySelection(message);
  GetDspInfo()->SetCurrentIndex(index);
  IDataMgr_UI* dataMgr = GetDataMgr();
  CCstMessage_106(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow()).Show();
  // The refresh reads the job type back from the model, which never took the sample print.
  if (message) message->PostUpdate();
  return 1;
}

// Calls the base class check by name, since this class's own override refuses "1" here and would
// hide the case being looked for.
bool CSpinEditBox_Copies::IsSamplePrintOneCopy() {
  if (!IsFeatureValue("JobType", "SamplePrint")) return false;
  std::u16string text;
  GetEditText(text);
  // A valid number comes back written plainly, so "01" is one copy too.
  return !CSpinEditBox::IsInvalidNumber(text) && text == u"1";
}

// The base class check comes first because it also rewrites the text: "01" becomes "1" and is then
// caught by the comparison.
bool CSpinEditBox_Copies::IsInvalidNumber(std::u16string& text) {
  if (CSpinEditBox::IsInvalidNumber(text)) return true;
  return IsFeatureValue("JobType", "SamplePrint") && text == u"1";
}

// Presents the refusal as a constraint conflict, with the job type as the reason against one copy.
// The record lives on the stack, so the pointer to it is good only during this call.
void CSpinEditBox_Copies::ShowSamplePrintRefusal() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  CstSettingRecord reason{"JobType", "SamplePrint", kCstLevelNotAllow};
  const std::vector<CstSettingRecord*> reasons{&reason};
  CCstMessage_07(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow()).ShowSolutions("Copies", "1", reasons);
}

void CSpinEditBox_Copies::ShowInputError() {
  if (IsSamplePrintOneCopy()) {
    ShowSamplePrintRefusal();
    return;
  }
  CSpinEditBox::ShowInputError();
}

// Tests the count the arrow would lead to. From 2, a step of -1 gives 1 and is refused; from 1, a
// step of +1 gives 2 and goes to the base class. Returning 1 tells the up-down control to drop the
// step.
LRESULT CSpinEditBox_Copies::OnDeltaPos(CMsgInfo* message) {
  auto* change = message ? reinterpret_cast<NMUPDOWN*>(message->LParam()) : nullptr;
  if (!change || !IsFeatureValue("JobType", "SamplePrint")) return CSpinEditBox::OnDeltaPos(message);
  // In 64 bits: a hostile delta must not wrap round to a large count.
  if (static_cast<long long>(change->iPos) + change->iDelta >= kMinSampleCopies)
    return CSpinEditBox::OnDeltaPos(message);
  // A position already below two, such as a typed 1, is replaced by the model's number; from 2
  // upwards the field is left as it is.
  if (change->iPos < kMinSampleCopies)
    if (CDspInfo* info = GetDspInfo()) ShowNumber(FromModel(info->GetNumber()));
  ShowSamplePrintRefusal();
  message->PostUpdate();
  return 1;
}

// ---- the job-type setup button

bool CButton_JobType::IsJobTypeFixed() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  CCustomizeInfo customize(dataMgr->GetModelMgr());
  CSystemUIInfo* context = GetContext();
  const CPreConfigInfo preConfig(context ? context->Printer() : nullptr);
  // Either source is enough for either job type: the customized default that is also current, or a
  // match with the preconfigured default.
  for (const char* jobType : {"SamplePrint", "SecurePrint"})
    if (customize.IsDefaultAndCurrentOption("JobType", jobType) ||
        preConfig.MatchesDefault("JobType", jobType, dataMgr))
      return true;
  return false;
}

// Returns 0 without opening anything when there is no opener or no layout name; otherwise the
// opener's result is passed on.
int CButton_JobType::OpenActionDialog(const std::string& dialogLayout) {
  CSystemUIInfo* context = GetContext();
  IDialogOpener* opener = context ? context->DialogOpener() : nullptr;
  if (!opener || dialogLayout.empty()) return 0;
  // The plain command unless the job type is fixed: then a cancel without the key input must not
  // leave a sample or secure job that cannot print.
  ActionDialog request{dialogLayout, GetDlgWindow(), GetCtrlWindow(), {}, {}, !IsJobTypeFixed()};
  return opener->OpenActionDialog(context, GetDataMgr(), request);
}

// ---- the edge-erase page

LRESULT CPropPageEdgeErase::OnSetActive(CMsgInfo* message) {
  if (IDataMgr_UI* dataMgr = GetDataMgr()) dataMgr->SetValue("IsOpenEdgeErasePropPage", "True");
  return CDspPropPage::OnSetActive(message);
}

LRESULT CPropPageEdgeErase::OnKillActive(CMsgInfo* message) {
  const LRESULT result = CDspPropPage::OnKillActive(message);
  // A nonzero result means the page refuses to be left, so it is still open and the flag has to
  // stay "True".
  if (result == 0)
    if (IDataMgr_UI* dataMgr = GetDataMgr()) dataMgr->SetValue("IsOpenEdgeErasePropPage", "False");
  return result;
}

// ---- the maker tables

void RegisterBasicTabClasses() {
  // The array is local, but its names are string literals, so views of them stay valid after this
  // function returns.
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CComboBox_PaperSizeQNT", &MakePlain<CComboBox_PaperSizeQNT>},
      {"CIconicComboBox_PosterMode", &MakePlain<CIconicComboBox_PosterMode>},
      {"CEditBox_ApplicationZoom", &MakePlain<CEditBox_ApplicationZoom>},
      {"CCheckBox_ApplicationZoom", &MakePlain<CCheckBox_ApplicationZoom, 0>},
      {"CComboBox_JobType", &MakePlain<CComboBox_JobType>},
      {"CSpinEditBox_Copies", &MakePlain<CSpinEditBox_Copies>},
      {"CButton_JobType", &MakeWithPageLayout<CButton_JobType, 0>},
  };
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
  RegisterPropPageMaker("CTAB_C004_EdgeErase", &MakeDisplay<CDspPropPage, CPropPageEdgeErase>);
}

}  // namespace Qvpf
