/*
 * Runs modal dialogs and nested property sheets from layout names. Open finds the resource module
 * and hands control to Windows, whose messages come back through DlgProc and RouteToDisplay to the
 * display object; for a dialog, OnMessage and OnCommand then lead to the initialise, OK and Cancel
 * handlers. A sheet builds its page objects in its constructor and turns them into Windows page
 * records only when opened. Both kinds of Open block until the window closes, so the object must
 * outlive that call.
 */
#include "ui/core/pages/dsp_dlg.h"

#include <new>

#include <list>
#include <stdexcept>

#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "framework/description/support/plugin_act_ctx.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/data/ui_support.h"
#include "ui/core/pages/page_maker_table.h"

namespace Qvpf {

namespace {

// PSH_PROPSHEETPAGE makes the sheet read ppsp as an array of page records instead of page handles;
// PSH_NOAPPLYNOW removes the Apply button.
constexpr DWORD kNestedSheetFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;

// The resource library holding the layout's template; null without one.
HMODULE TemplateModule(IDataMgr_UI* dataMgr, const std::string& layout) {
  if (!dataMgr) return nullptr;
  std::u16string library;
  UINT id = 0;
  if (!dataMgr->GetResource(layout, "Resource", library, id)) return nullptr;
  return dataMgr->LoadResourceDll(library, id, RT_DIALOG);
}

}  // namespace

// ---- CDspDlg

CDspDlg::CDspDlg(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
    : CDspBasic(context, dataMgr, std::move(layoutName), mayModify) {}

CDspDlg::~CDspDlg() = default;

INT_PTR CDspDlg::Open() {
  HMODULE module = nullptr;
  try {
    module = TemplateModule(dataMgr_, layoutName_);
  } catch (const std::invalid_argument& error) {
    // Ends here with -1, the same value DialogBoxParamW gives when it cannot show a dialog, so the
    // caller has one failure code to test.
    LogUiFailure("CDspDlg::Open", error);
    return -1;
  }
  // Must stay a named local: its destructor runs after DialogBoxParamW returns, which keeps the
  // context active for the whole modal run.
  CModuleActCtxScope activation(GetUiPluginModule());
  // The pointer is converted to CDspBasic* before it becomes an LPARAM because DlgProc casts it
  // back to exactly that type; a cast through another class could give a wrong address.
  return DialogBoxParamW(module, MAKEINTRESOURCEW(static_cast<WORD>(templateId_)), owner_, DlgProc,
                         reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(this)));
}

LRESULT CDspDlg::OnMessage(CMsgInfo* message) {
  if (message->Message() == WM_INITDIALOG) return OnInitDialog(message);
  return CDspBasic::OnMessage(message);
}

LRESULT CDspDlg::OnInitDialog(CMsgInfo* message) {
  if (dataMgr_) dataMgr_->SetValue("CurrentDisplay", layoutName_);
  ResetUnits();
  // A layout that names no title (or whose string does not load) keeps the template's caption
  // rather than an empty title bar.
  if (!title_.empty()) SetWindowTextW(window_, title_.c_str());
  // The controls have to exist before the feature refresh and the activation that follow, so this
  // order matters.
  CreateControls();
  if (dataMgr_) dataMgr_->RefreshFeaturesInfo();
  return ActivateControls(message);
}

LRESULT CDspDlg::OnCommand(CMsgInfo* message) {
  // The low word is the item id and the high word the notification code. A click on item 3604
  // arrives as 0x00000E14, since BN_CLICKED is 0, and cancels; the same item with code 6 arrives
  // as 0x00060E14 and goes to the base class.
  const DWORD command = static_cast<DWORD>(message->WParam());
  switch (LOWORD(command)) {
    case IDOK: return OnOK(message);
    case IDCANCEL: return OnCancel(message);
    case kLibraryCancelItem:
      if (HIWORD(command) == BN_CLICKED) return OnCancel(message);
      return CDspBasic::OnCommand(message);
    default: return CDspBasic::OnCommand(message);
  }
}

LRESULT CDspDlg::OnOK(CMsgInfo*) {
  // EndDialog only marks the dialog for closing; DialogBoxParamW returns IDOK once this handler is
  // done. When validation fails nothing is ended and the dialog stays open.
  if (Validate()) EndDialog(window_, IDOK);
  return 0;
}

LRESULT CDspDlg::OnCancel(CMsgInfo* message) {
  // Runs before EndDialog, while the window and its controls still exist.
  DeactivateControls(message);
  EndDialog(window_, IDCANCEL);
  return 0;
}

// ---- CDspPropPage

LRESULT CDspPropPage::OnUpdate(CMsgInfo* message) { return RefreshControls(message); }

LRESULT CDspPropPage::OnApply(CMsgInfo*) {
  if (Validate()) return PSNRET_NOERROR;
  // A property sheet reads a page's answer from DWLP_MSGRESULT, not from the dialog procedure's
  // plain return value, so the refusal is stored there as well.
  SetWindowLongPtrW(window_, DWLP_MSGRESULT, PSNRET_INVALID);
  return PSNRET_INVALID;
}

bool CDspPropPage::FillPageHeader(PROPSHEETPAGEW& record) {
  FillPageRecord(record);
  return true;
}

// ---- CDspPropSheet

std::unique_ptr<CDspPropPage> MakePropPage(CSystemUIInfo* context, IDataMgr_UI* dataMgr, bool mayModify,
                                           const std::string& name) {
  constexpr int kLayoutTypePage = 4;
  if (!dataMgr || dataMgr->GetLayoutTypeID(name) != kLayoutTypePage) return nullptr;
  if (PropPageMaker maker = FindPropPageMaker(name)) return maker(context, dataMgr, name, mayModify);
  return std::unique_ptr<CDspPropPage>(new (std::nothrow) CDspPropPage(context, dataMgr, name, mayModify));
}

CDspPropSheet::CDspPropSheet(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
    : CDspDlg(context, dataMgr, std::move(layoutName), mayModify) {
  // A virtual call in a constructor reaches this class's own CreatePages; an override in a derived
  // class does not run here.
  CreatePages();
}

CDspPropSheet::~CDspPropSheet() = default;

void CDspPropSheet::CreatePages() {
  startPage_ = 0;
  if (!dataMgr_) return;
  std::list<std::string> names;
  dataMgr_->EnumChildren(layoutName_, names, false);
  // Pages take their right to modify from the context, not from the sheet's own mayModify; a null
  // context gives false.
  const bool permission = context_ && context_->Permission();
  // A child for which MakePropPage answers null, such as one of another layout type, is left out
  // of the sheet.
  for (const auto& name : names)
    if (auto page = MakePropPage(context_, dataMgr_, permission, name)) pages_.push_back(std::move(page));
}

void CDspPropSheet::SetStartPage(const std::string& name) {
  std::list<std::string> names;
  if (dataMgr_) dataMgr_->EnumChildren(layoutName_, names, false);
  // Counts from zero in EnumChildren's order: the second child gives 1. Without a data manager the
  // list is empty and the result is 0.
  UINT index = 0;
  for (const auto& child : names) {
    if (child == name) break;
    ++index;
  }
  startPage_ = index;
}

INT_PTR CDspPropSheet::Open() {
  HMODULE module = nullptr;
  try {
    module = TemplateModule(dataMgr_, layoutName_);
  } catch (const std::invalid_argument& error) {
    // Unlike CDspDlg::Open, a layout error here is only logged, and the sheet goes on with a null
    // module.
    LogUiFailure("CDspPropSheet::Open", error);
  }
  // Records through their type: the sheet walks them by the type's size.
  std::vector<PROPSHEETPAGEW> records(pages_.size());
  for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->FillPageHeader(records[i]);
  PROPSHEETHEADERW header{};
  header.dwSize = PROPSHEETHEADERW_V2_SIZE;
  header.dwFlags = kNestedSheetFlags;
  header.hwndParent = owner_;
  header.hInstance = module;
  header.pszCaption = title_.c_str();
  header.nPages = static_cast<UINT>(records.size());
  header.nStartPage = startPage_;
  // Points into the local vector, which stays alive and unresized until PropertySheetW returns.
  header.ppsp = records.data();
  INT_PTR result = 0;
  {
    CModuleActCtxScope activation(GetUiPluginModule());
    result = PropertySheetW(&header);
  }
  return result != 0 ? IDOK : IDCANCEL;
}

// ---- the dialog procedure

INT_PTR DlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only WM_INITDIALOG carries the object in lParam; in other messages lParam means something else
  // and must not be cast.
  CDspBasic* initial = message == WM_INITDIALOG ? reinterpret_cast<CDspBasic*>(lParam) : nullptr;
  return RouteToDisplay("DlgProc", initial, true, window, message, wParam, lParam);
}

}  // namespace Qvpf
