/*
 * Turns the window messages of a property page into calls on its controls and on the data manager.
 * The page procedure finds the display object, through the page record on WM_INITDIALOG and
 * through DWLP_USER afterwards, and hands it a CMsgInfo. CDspTab takes the property-sheet
 * notifications and the two private page messages first and leaves the rest to CDspBasic, which
 * looks up the control by window or item id. The window has to be attached before controls are
 * made, since they use it and the page's tooltip. Layout names the handler does not know surface
 * as exceptions, caught in the constructor, the recorder and the shared procedure.
 */
#include "ui/core/pages/dsp_base.h"

#include <list>
#include <stdexcept>

#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/user/activation_context.h"
#include "framework/description/support/plugin_act_ctx.h"
#include "platform/base/utf.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/tooltip.h"
#include "platform/user/tree_view.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "platform/user/window_dump.h"
#include "platform/user/window_paint.h"
#include "platform/user/recorder.h"
#include "ui/core/ctrlbase/ctr_creator.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/pages/job_type_inputs.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/data/ui_support.h"
#include "ui/docevents/jobdata/krw_handler.h"
#include "ui/core/data/dialog_opener.h"

namespace Qvpf {

namespace {

constexpr int kToolTipWidth = 256;

// Compares the exact text: "true", a failed read and a missing data manager all count as false.
bool ReadsTrue(IDataMgr_UI* dataMgr, const char* name) {
  std::string value;
  return dataMgr && dataMgr->GetValue(name, value) == S_OK && value == "True";
}

}  // namespace

// ---- CDspBase

CDspBase::CDspBase(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
    : context_(context), dataMgr_(dataMgr), layoutName_(std::move(layoutName)), mayModify_(mayModify ? 1 : 0) {
  // The controls of the pages open their actions' dialogs through the pages.
  if (context_ && !context_->DialogOpener()) context_->SetDialogOpener(&PagesDialogOpener());
}

CDspBase::~CDspBase() = default;

// Tips are on by default: a missing data manager, a failed read or any text but "Off" gives true.
bool CDspBase::IsToolTipOn() {
  std::string value;
  return !(dataMgr_ && dataMgr_->GetValue("pfsst_UseToolTip", value) == S_OK && value == "Off");
}

// ---- CDspBasic

CDspBasic::CDspBasic(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
    : CDspBase(context, dataMgr, std::move(layoutName), mayModify) {
  if (!dataMgr_) return;
  try {
    std::u16string library;
    UINT id = 0;
    if (dataMgr_->GetResource(layoutName_, "Resource", library, id)) templateId_ = id;
    helpTopic_ = dataMgr_->GetLayoutAttrID("*HelpTopic:", layoutName_);
    // Both outputs are emptied before the second lookup, so that nothing of the "Resource"
    // reference is left in them when "Name" is read.
    library.clear();
    id = 0;
    if (dataMgr_->GetResource(layoutName_, "Name", library, id)) dataMgr_->LoadStringFromDlls(library, id, title_);
  } catch (const std::invalid_argument& error) {
    // A layout the handler does not know has no references: its template stays 0, and the page
    // cannot be made.
    LogUiFailure("CDspBasic::CDspBasic", error);
  }
}

// The controls go first, while the window handle and the tooltip they were given a pointer to
// still exist. DWLP_USER is cleared only if it still holds this object, so an entry another object
// has put there since stays intact.
CDspBasic::~CDspBasic() {
  controls_.clear();
  if (window_ && IsWindow(window_) && GetWindowLongPtrW(window_, DWLP_USER) == reinterpret_cast<LONG_PTR>(this))
    SetWindowLongPtrW(window_, DWLP_USER, 0);
}

bool CDspBasic::AddControl(std::unique_ptr<CCtrlBase> control) {
  if (!control) return false;
  const bool tips = control->IsToolTipEnabled();
  if (!control->Initialize(tips ? &toolTip_ : nullptr)) return false;
  controls_.push_back(std::move(control));
  return true;
}

// Has to run before AddControl: the controls receive a pointer to toolTip_ and may use it as soon
// as they are initialized. RouteToDisplay calls it ahead of the WM_INITDIALOG handler for that
// reason.
void CDspBasic::AttachWindow(HWND window) {
  window_ = window;
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
  toolTip_.Create(window, kToolTipWidth);
}

LRESULT CDspBasic::OnMessage(CMsgInfo* message) {
  switch (message->Message()) {
    case WM_DESTROY:
      // The picture and the control records are taken here because a window gets WM_DESTROY before
      // its children are destroyed; later there would be no item windows left to describe.
      qv::user::WriteWantedWindowPng(window_, layoutName_);
      RecordControls();
      OnDestroy(message);
      return 0;
    case WM_DRAWITEM: return OnDrawItem(message);
    case WM_HELP: return OnHelp(message);
    // For the context menu, commands and scrolling the control's own answer is dropped and the
    // message counts as 0, unlike drawing, help and static colours, whose answers go back to the
    // caller.
    case WM_CONTEXTMENU: OnContextMenu(message); return 0;
    case WM_COMMAND: OnCommand(message); return 0;
    case WM_HSCROLL: OnHScroll(message); return 0;
    case WM_CTLCOLORSTATIC: return OnCtlColorStatic(message);
    case kWmQueryNewPalette:
    case kWmPaletteChanged:
    case kMsgRefreshControls: return RefreshControls(message);
    case kMsgStoreHotKeys: StoreHotKeyTable(); return 0;
    case WM_NOTIFY: return OnNotify(message);
    default: return 0;
  }
}

LRESULT CDspBasic::OnNotify(CMsgInfo* message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message->LParam());
  if (!header) return 0;
  const UINT code = header->code;
  if (code == kDtnDateTimeChange) return OnDateTimeChange(message);
  if (code == UDN_DELTAPOS) return OnDeltaPos(message);
  if (code == TTN_GETDISPINFOW) return OnGetToolTipText(message);
  if (code == kLvnKeyDown) return OnListKeyDown(message);
  if (code == kLvnItemChanged) return OnItemChanged(message);
  if (code == NM_DBLCLK) return OnDblClk(message);
  if (code == kNmClick) return OnClick(message);
  return 0;
}

LRESULT CDspBasic::RefreshControls(CMsgInfo* message) {
  // The feature states are brought up to date before the controls read them; the other way round
  // the controls would show the states from before the change.
  if (dataMgr_) dataMgr_->RefreshFeaturesInfo();
  LRESULT result = 0;
  for (auto& control : controls_) result |= control->UpdateFromDspInfo(message);
  return result;
}

void CDspBasic::StoreHotKeyTable() {
  std::string table;
  for (auto& control : controls_) table += control->GetHotKeys();
  if (dataMgr_) dataMgr_->SetValue("HotKeyTable", table);
}

LRESULT CDspBasic::OnDrawItem(CMsgInfo* message) {
  return RouteToControl(message, &CCtrlBase::OnDrawItem);
}

LRESULT CDspBasic::OnCommand(CMsgInfo* message) {
  return RouteToControl(message, &CCtrlBase::OnCommand);
}

LRESULT CDspBasic::OnHScroll(CMsgInfo* message) {
  return RouteToControl(message, &CCtrlBase::OnHScroll);
}

LRESULT CDspBasic::OnDateTimeChange(CMsgInfo* message) {
  return RouteToControl(message, &CCtrlBase::OnDateTimeChange);
}

// Does not use RouteToControl, because the answer has to be written to the window as well. When no
// control owns the up-down, DWLP_MSGRESULT is left as it was.
LRESULT CDspBasic::OnDeltaPos(CMsgInfo* message) {
  CCtrlBase* control = FindControlByMsg(message);
  if (!control) return 0;
  LRESULT answer = 1;
  if (IsDeltaPosActive()) answer = control->OnDeltaPos(message);
  // Disarmed by a refused input: this click only arms the flag, and the up-down must not step on
  // its own either.
  else if (dataMgr_) dataMgr_->SetValue("IsDeltaPosActive", "True");
  // A dialog answers WM_NOTIFY through DWLP_MSGRESULT; non-zero cancels the up-down's own step.
  if (window_) SetWindowLongPtrW(window_, DWLP_MSGRESULT, answer);
  return answer;
}

bool CDspBasic::IsDeltaPosActive() { return ReadsTrue(dataMgr_, "IsDeltaPosActive"); }

LRESULT CDspBasic::OnClick(CMsgInfo* message) {
  return RouteToControl(message, &CCtrlBase::OnClick);
}

LRESULT CDspBasic::OnDblClk(CMsgInfo* message) {
  return RouteToControl(message, &CCtrlBase::OnDblClk);
}

LRESULT CDspBasic::OnItemChanged(CMsgInfo* message) {
  return RouteToControl(message, &CCtrlBase::OnItemChanged);
}

LRESULT CDspBasic::OnListKeyDown(CMsgInfo* message) {
  return RouteToControl(message, &CCtrlBase::OnListKeyDown);
}

LRESULT CDspBasic::OnGetToolTipText(CMsgInfo* message) {
  return RouteToControl(message, &CCtrlBase::OnGetToolTipText);
}

LRESULT CDspBasic::OnCtlColorStatic(CMsgInfo* message) {
  return RouteToControl(message, &CCtrlBase::OnCtlColorStatic);
}

LRESULT CDspBasic::ActivateControls(CMsgInfo* message) {
  for (auto& control : controls_) control->OnPageActivate(message);
  if (focusItem_.empty() || !dataMgr_) return 1;
  std::u16string library;
  UINT id = 0;
  if (!dataMgr_->GetResource(focusItem_, "Resource", library, id)) return 1;
  // The number in the layout's "Resource" reference serves as the dialog item id. An unknown
  // reference or an item missing from the template leaves the focus alone and gives 1.
  HWND item = GetDlgItem(window_, static_cast<int>(id));
  if (!item) return 1;
  SetFocus(item);
  return 0;
}

LRESULT CDspBasic::OnContextMenu(CMsgInfo* message) {
  CCtrlBase* control = FindControlByMsg(message);
  return control ? control->OnContextMenu(message) : 0;
}

LRESULT CDspBasic::OnHelp(CMsgInfo* message) {
  CCtrlBase* control = FindControlByMsg(message);
  // A label is not one of the control's own windows, so help asked on a title is looked up in a
  // second pass and goes to the control it labels.
  if (!control) control = FindControlByTitle(message);
  return control ? control->OnHelp(message) : 0;
}

bool CDspBasic::ValidateControls() {
  for (auto& control : controls_)
    if (!control->Validate()) return false;
  return true;
}

// Unlike the validation, this does not stop early: each control is told, and the answer is true
// whatever they do.
bool CDspBasic::DeactivateControls(CMsgInfo* message) {
  for (auto& control : controls_) control->OnPageDeactivate(message);
  return true;
}

CCtrlBase* CDspBasic::FindControlByMsg(CMsgInfo* message) {
  const UINT id = message->GetCtrlID();
  HWND window = message->GetCtrlWindow();
  // Both tests are made on one control before the next is looked at, so an earlier control that
  // owns the id wins over a later one that owns the window. Id 0 means the message names no item
  // and is not compared.
  for (auto& control : controls_) {
    if (window && control->IsCtrlWindow(window)) return control.get();
    if (id != 0 && control->HasCtrlID(id)) return control.get();
  }
  return nullptr;
}

CCtrlBase* CDspBasic::FindControlByTitle(CMsgInfo* message) {
  HWND window = message->GetCtrlWindow();
  for (auto& control : controls_)
    if (control->IsTitleWindow(window)) return control.get();
  return nullptr;
}

void CDspBasic::CreateControls() {
  if (!dataMgr_) return;
  std::list<std::string> items;
  dataMgr_->EnumLayout(layoutName_, items, false);
  CCtrCreator creator(context_, dataMgr_);
  madeClasses_.clear();
  for (const auto& item : items) {
    auto control = creator.CreateControl(item, window_, layoutName_, controlContext_);
    // LastClassName speaks of the latest CreateControl call, so it is read before the next item is
    // made. The name is kept even if AddControl then drops the control because its Initialize
    // failed; a null control is noted as "-" and refused by AddControl.
    madeClasses_.emplace_back(item, control ? creator.LastClassName() : "-");
    AddControl(std::move(control));
  }
}

void CDspBasic::RecordControls() {
  // Leaves at once unless a host asked for the records, which spares ordinary pages the second
  // enumeration and the window dumps.
  if (!dataMgr_ || madeClasses_.empty() || !qv::user::Recorder::IsWanted(kControlRecordCall)) return;
  // Controls are made kind by kind; the records follow the layout as its file lists it.
  std::list<std::string> inDocument;
  dataMgr_->EnumLayout(layoutName_, inDocument, true);
  std::vector<std::pair<std::string, std::string>> records;
  // Marks the entries already placed, so that an item listed twice uses two entries. With x, y, x
  // made and x, x, y in the document, the entries are taken in the order 0, 2, 1.
  std::vector<bool> taken(madeClasses_.size(), false);
  for (const auto& item : inDocument)
    for (std::size_t i = 0; i < madeClasses_.size(); ++i)
      if (!taken[i] && madeClasses_[i].first == item) {
        taken[i] = true;
        records.push_back(madeClasses_[i]);
        break;
      }
  // Items that were made but that the document order does not list follow at the end, so no made
  // item goes unrecorded.
  for (std::size_t i = 0; i < madeClasses_.size(); ++i)
    if (!taken[i]) records.push_back(madeClasses_[i]);
  auto record = [this](const std::string& item, const std::string& className) {
    std::string feature;
    // An item the layout handler does not know throws here; it is recorded with "-" like one
    // without a feature, and the remaining items still get their records.
    try {
      if (!dataMgr_->GetFeature(item, feature) || feature.empty()) feature = "-";
    } catch (const std::invalid_argument&) {
      feature = "-";
    }
    const UINT id = LayoutResourceID(dataMgr_, item, "Resource");
    HWND itemWindow = id != 0 && window_ ? GetDlgItem(window_, static_cast<int>(id)) : nullptr;
    std::string line = "no window";
    if (itemWindow) {
      line = qv::user::DumpWindows(itemWindow);
      // Only the first line of the dump is kept, without its indentation: "  Button\n    Static"
      // becomes "Button". If there is no line break, find gives npos and substr keeps the whole
      // text.
      line = line.substr(0, line.find('\n'));
      line.erase(0, line.find_first_not_of(' '));
    }
    for (const auto& control : controls_)
      if (control && control->GetLayoutName() == item) {
        if (const std::string note = control->RecordNote(); !note.empty()) line += " " + note;
        break;
      }
    qv::user::Recorder::Record(qv::user::RecordedCall{
        kControlRecordCall,
        {qv::Utf8ToUtf16(layoutName_), qv::Utf8ToUtf16(item), qv::Utf8ToUtf16(className), qv::Utf8ToUtf16(feature),
         u"#" + qv::Utf8ToUtf16(std::to_string(id)), qv::Utf8ToUtf16(line)},
        0, 0, true, nullptr});
  };
  for (const auto& [item, className] : records) {
    record(item, className);
    // The items a control holds of its own (a group's buttons), each after its control.
    std::list<std::string> parts;
    // An item that cannot be enumerated as a layout throws and is treated as having no parts.
    try {
      dataMgr_->EnumLayout(item, parts, true);
    } catch (const std::invalid_argument&) {
      parts.clear();
    }
    // Parts without a dialog item (id 0) have nothing to show and are skipped. The others carry
    // "-" as class, since madeClasses_ holds just the page's own items.
    for (const auto& part : parts)
      if (LayoutResourceID(dataMgr_, part, "Resource") != 0) record(part, "-");
  }
}

// Writes only if the current value was read and differs from the first default. A missing default
// or a failed read leaves "Units" untouched.
void CDspBasic::ResetUnits() {
  if (!dataMgr_) return;
  std::vector<std::string> defaults;
  if (dataMgr_->GetFeatureKeyword("Units", "DefaultOption", defaults) != S_OK || defaults.empty()) return;
  std::string current;
  if (dataMgr_->GetValue("Units", current) != S_OK || current == defaults.front()) return;
  dataMgr_->SetValue("Units", defaults.front());
}

// ---- CDspTab

CDspTab::CDspTab(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
    : CDspBasic(context, dataMgr, std::move(layoutName), mayModify) {}

CDspTab::~CDspTab() {
  if (actCtx_ != INVALID_HANDLE_VALUE) ReleaseActCtx(actCtx_);
}

// Looks the template up again because the constructor kept its id but not the library name, which
// is needed here to load the module. The record borrows the text of title_ rather than owning a
// copy, so title_ must not change while the record is in use.
void CDspTab::FillPageRecord(PROPSHEETPAGEW& page) {
  std::u16string library;
  UINT id = 0;
  if (dataMgr_) dataMgr_->GetResource(layoutName_, "Resource", library, id);
  page = PROPSHEETPAGEW{};
  page.dwSize = PROPSHEETPAGEW_V4_SIZE;
  // Without a title of its own the page's label is its template's caption, not an empty tab.
  page.dwFlags = title_.empty() ? 0 : PSP_USETITLE;
  page.hInstance = dataMgr_ ? dataMgr_->LoadResourceDll(library, id, RT_DIALOG) : nullptr;
  page.pszTemplate = MAKEINTRESOURCEW(static_cast<WORD>(id));
  page.pszTitle = title_.empty() ? nullptr : title_.c_str();
  page.pfnDlgProc = PageProc;
  // The cast to CDspBasic* matters: PageProc turns the number straight back into that type, and a
  // round trip through an integer adjusts no pointers.
  page.lParam = reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(this));
}

LONG_PTR CDspTab::Create() {
  if (!context_ || !dataMgr_) return 0;
  PROPSHEETPAGEW page;
  FillPageRecord(page);
  // Comes after FillPageRecord, which overwrites the whole record and would wipe the flag and the
  // handle. The context is made once and reused if Create runs again; without one the page is
  // added with no PSP_USEFUSIONCONTEXT.
  if (actCtx_ == INVALID_HANDLE_VALUE) actCtx_ = CreatePluginActCtx();
  if (actCtx_ != INVALID_HANDLE_VALUE) {
    page.dwFlags |= PSP_USEFUSIONCONTEXT;
    page.hActCtx = actCtx_;
  }
  const LONG_PTR handle = context_->AddPropSheetPage(&page);
  // A refused page stores 0 too, so GetPageHandle tells the same as the returned value.
  SetPageHandle(handle);
  return handle;
}

LRESULT CDspTab::OnMessage(CMsgInfo* message) {
  switch (message->Message()) {
    case WM_INITDIALOG: return OnInitPage(message);
    // A tab answers the refresh message with OnUpdate, which also marks the sheet changed. Palette
    // messages still reach CDspBasic and only refresh the controls, so a change of colours does
    // not count as a change of settings.
    case kMsgRefreshControls: return OnUpdate(message);
    case kMsgShowQueued: return OnShowQueued(message);
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(message->LParam());
      if (!header) return 0;
      switch (header->code) {
        case PSN_SETACTIVE: return OnSetActive(message);
        case PSN_KILLACTIVE: return OnKillActive(message);
        case PSN_APPLY: return OnApply(message);
        case PSN_RESET: return OnReset(message);
        case PSN_QUERYCANCEL: return OnQueryCancel(message);
        default: return CDspBasic::OnMessage(message);
      }
    }
    default: return CDspBasic::OnMessage(message);
  }
}

LRESULT CDspTab::OnInitPage(CMsgInfo*) {
  // The settings are loaded before any control is made, so that the controls start from the loaded
  // values. Passing true makes this a no-op for pages opened after the first.
  PrepareSettings(true, window_);
  CreateControls();
  // A non-zero answer to WM_INITDIALOG lets the dialog manager set the default focus.
  return 1;
}

LRESULT CDspTab::OnUpdate(CMsgInfo* message) {
  if (dataMgr_) dataMgr_->SetValue("CurrentDisplay", layoutName_);
  // PSM_CHANGED tells the sheet that this page has unsaved changes, which enables its Apply
  // button.
  SendMessageW(GetParent(window_), PSM_CHANGED, reinterpret_cast<WPARAM>(window_), 0);
  return RefreshControls(message);
}

LRESULT CDspTab::OnSetActive(CMsgInfo* message) {
  if (dataMgr_) dataMgr_->SetValue("CurrentDisplay", layoutName_);
  // May write "Units", so it comes before RefreshFeaturesInfo; the states the controls are then
  // activated with already take the reset value into account.
  ResetUnits();
  if (dataMgr_) dataMgr_->RefreshFeaturesInfo();
  return ActivateControls(message);
}

LRESULT CDspTab::OnKillActive(CMsgInfo* message) {
  if (!Validate()) {
    // TRUE in DWLP_MSGRESULT keeps the sheet on this page. The controls are deactivated only once
    // validation has passed, so a page that stays keeps them active.
    SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
    return 1;
  }
  ResetUnits();
  DeactivateControls(message);
  return 0;
}

LRESULT CDspTab::OnApply(CMsgInfo*) {
  // Runs ahead of the controls' validation: a marking conflict refuses the apply with
  // PSNRET_INVALID_NOCHANGEPAGE, and no control is asked.
  if (!PassesSecurityMarkingCheck()) {
    SetWindowLongPtrW(window_, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    return 1;
  }
  SetWindowLongPtrW(window_, DWLP_MSGRESULT, PSNRET_INVALID);
  if (!Validate()) return 2;
  if (context_) context_->SetResult(GetPageHandle());
  return 0;
}

LRESULT CDspTab::OnQueryCancel(CMsgInfo* message) {
  DeactivateControls(message);
  return 0;
}

LRESULT CDspTab::OnShowQueued(CMsgInfo*) {
  // Run has to leave this page's queue alone, because the loop walks queued_ and adding an object
  // could move its storage. The objects are deleted after all of them have run.
  for (auto& object : queued_) object->Run();
  DeleteQueued();
  HWND page = window_;
  if (!CheckJobTypeInputs(dataMgr_, context_, &page)) PostMessageW(window_, kMsgRefreshControls, 0, 0);
  return 1;
}

bool CDspTab::ValidateWithJobTypeInputs() {
  // The job-type inputs are looked at only after each control accepts its own value.
  if (!ValidateControls()) return false;
  HWND page = window_;
  if (CheckJobTypeInputs(dataMgr_, context_, &page)) return true;
  // Posted, not sent: the refresh is handled after the current message has returned, not in the
  // middle of it.
  PostMessageW(window_, kMsgRefreshControls, 0, 0);
  return false;
}

bool CDspTab::PassesSecurityMarkingCheck() {
  if (!context_ || context_->SheetKind() == kDeviceSheet) return true;
  CKrwHandler handler(context_->Printer(), dataMgr_ ? dataMgr_->GetModelMgr() : nullptr);
  // Only an answer of 0 is a conflict: the library's errors (-1) have shown their warning already.
  return !handler.IsEnabled() || handler.CheckConflict(window_) != 0;
}

HANDLE CreatePluginActCtx() { return CreateModuleActCtx(GetUiPluginModule()); }

// ---- the page procedure

INT_PTR RouteToDisplay(const char* procedure, CDspBasic* initial, bool endOnInitFailure, HWND window, UINT message,
                       WPARAM wParam, LPARAM lParam) {
  // Exceptions are stopped here because they must not travel through the system code that called
  // the window procedure.
  try {
    CDspBasic* object = nullptr;
    if (message == WM_INITDIALOG) {
      object = initial;
      if (!object) return 0;
      // Attached before OnMessage, so that the WM_INITDIALOG handler already finds the window, the
      // tooltip and DWLP_USER in place.
      object->AttachWindow(window);
    } else {
      object = reinterpret_cast<CDspBasic*>(GetWindowLongPtrW(window, DWLP_USER));
      // Dialogs get messages such as WM_SETFONT before WM_INITDIALOG, when DWLP_USER is still 0;
      // these are answered 0 and left to the default handling. The same holds for a window whose
      // object is gone.
      if (!object) return 0;
    }
    CMsgInfo info(message, wParam, lParam, window);
    return object->OnMessage(&info);
  } catch (const std::exception& error) {
    LogUiFailure(procedure, error);
    if (endOnInitFailure && message == WM_INITDIALOG) EndDialog(window, -1);
    return 0;
  }
}

INT_PTR PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDspBasic* initial = nullptr;
  // Only WM_INITDIALOG carries the page record in lParam; for other messages the value means
  // something else and must not be read as one.
  if (message == WM_INITDIALOG) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    initial = page ? reinterpret_cast<CDspBasic*>(page->lParam) : nullptr;
  }
  // Passes false because a page belongs to its sheet and is not a dialog of its own for EndDialog
  // to close; a failed start is logged and the page stays.
  return RouteToDisplay("PageProc", initial, false, window, message, wParam, lParam);
}

}  // namespace Qvpf
