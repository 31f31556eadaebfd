#include "ui/core/pages/prop_sheet.h"

#include <list>
#include <stdexcept>
#include <string>

#include "framework/constraints/cst_handler_output_bin.h"
#include "framework/constraints/cst_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/os_helpers.h"
#include "framework/description/support/qv_file.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/devmode/modify_devmode.h"
#include "framework/settings/stores/krw_info.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/base/win_errors.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/devcaps/dev_caps_handler.h"
#include "framework/settings/stores/doc_prop_file.h"
#include "ui/core/pages/dsp_creator.h"
#include "ui/core/data/ui_support.h"

namespace Qvpf {

namespace {

// An application's document settings keep part of themselves in a per-user file: one is made when
// "DocPropFileName" names none or a file that is gone; an existing one stays in use. A description
// without that setting gets none, since no setting would name it.
void EnsureDocPropFile(IDataMgr_UI* dataMgr, const CSystemUIInfo& context) {
  std::string current;
  if (dataMgr->GetValue("DocPropFileName", current) != S_OK) return;
  // The settings answer only a file of the temporary folder (or none): another name reads as none
  // and the settings go to a fresh file there.
  if (!current.empty() && PathExists(qv::Utf8ToUtf16(current))) return;
  std::u16string path;
  CDocPropFile(context.Printer()).CreateTempFile(path, context.Window());
  if (!path.empty()) dataMgr->SetValue("DocPropFileName", WideToUtf8(path));
}

}  // namespace

CPropSheet::CPropSheet(IDataMgr_UI* dataMgr, HANDLE sheet, OEMUIPSPARAM* params, PFNCOMPROPSHEET callback,
                       int sheetKind)
    : context_(sheet, params, callback, sheetKind), dataMgr_(dataMgr) {
  context_.SetDialogOpener(&PagesDialogOpener());
}

CPropSheet::~CPropSheet() = default;

LONG CPropSheet::Dispatch(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (!info || info->Version != PROPSHEETUI_INFO_VERSION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG result = 0;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: result = Init(); break;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      if (auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam))
        header->pTitle = const_cast<LPWSTR>(kOemUiPageTitle);
      break;
    case PROPSHEETUI_REASON_DESTROY: result = DestroyTabs(); break;
    case PROPSHEETUI_REASON_SET_RESULT: result = Apply(info, reinterpret_cast<SETRESULT_INFO*>(lParam)); break;
    default: break;
  }
  info->Result = static_cast<ULONG_PTR>(static_cast<LONG_PTR>(result));
  return result;
}

LONG CPropSheet::Init() { return BuildTabs(); }

LONG CPropSheet::BuildTabs() {
  if (!dataMgr_) return 0;
  std::list<std::string> names;
  try {
    if (!dataMgr_->EnumTabs(context_.SheetKind() == kDocumentSheet ? "DOCPROP" : "DEVPROP", names)) return 0;
  } catch (const std::invalid_argument& error) {
    LogUiFailure("CPropSheet::BuildTabs", error);
    return 0;
  }
  CDspCreator creator;
  for (const auto& name : names) {
    try {
      std::unique_ptr<CDspBase> tab = creator.CreateTab(&context_, dataMgr_, context_.Permission(), name);
      if (!tab) continue;
      tab->Create();
      tabs_.push_back(std::move(tab));
    } catch (const std::invalid_argument& error) {
      // A hierarchy tab without a definition: the sheet goes on without it.
      LogUiFailure(("CPropSheet::BuildTabs " + name).c_str(), error);
    }
  }
  return 0;
}

LONG CPropSheet::DestroyTabs() {
  tabs_.clear();
  return 0;
}

LONG CPropSheet::Apply(PROPSHEETUI_INFO*, SETRESULT_INFO*) {
  if (!dataMgr_) return E_FAIL;
  const int storeKind = context_.StoreKind();
  if (storeKind == 3) EnsureDocPropFile(dataMgr_, context_);
  if (storeKind == 2) dataMgr_->SetValue("PrinterPreference", "True");

  {
    CFinalSolutionsInfo solutions;
    ResolveOutputBin(solutions);
    const auto& entries = solutions.GetEntries();
    if (entries.size() > 1) return E_FAIL;
    if (entries.size() == 1) dataMgr_->SetValue(entries.front()->feature, entries.front()->option);
  }
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
  if (manager) CModifyDevmode(manager).SyncPublicFromModel();

  HANDLE printer = context_.Printer();
  dataMgr_->SaveSettings(printer, storeKind);
  if (manager)
    if (CKrwInfo* krw = manager->GetKrwInfo()) krw->Save(printer, storeKind);

  if (!manager) return 0;
  std::unique_ptr<CDevCaps_Handler> caps;
  int mode = 1;
  if (storeKind == 0 && context_.Permission()) {
    if (NeedsCapabilityRefresh(printer, manager)) caps = MakeCapsHandler(manager, true, true);
  } else if (storeKind == 1) {
    caps = MakeCapsHandler(manager, false, false);
  } else if (storeKind == 2) {
    caps = MakeCapsHandler(manager, false, true);
    mode = 2;
  }
  if (caps) caps->Refresh(kSettingsRefreshList, static_cast<DWORD>(std::size(kSettingsRefreshList)), mode, true);
  return 0;
}

std::unique_ptr<CDevCaps_Handler> CPropSheet::MakeCapsHandler(CDeviceModelMgr* manager, bool forDevice, bool stamp) {
  const bool postScript = GetCoreDriverKindFlag() == kCoreDriverKindPScript;
  if (forDevice) return std::make_unique<CDevCaps_HandlerForDevice>(manager, postScript, context_.Printer(), stamp);
  return std::make_unique<CDevCaps_Handler>(manager, postScript, context_.Printer(), stamp);
}

void CPropSheet::ResolveOutputBin(CFinalSolutionsInfo& solutions) {
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
  if (!manager) return;
  CCstHandler_OutputBin outputBin(dataMgr_->GetCstHandler(), manager);
  outputBin.ResolveChange(0, 0, "", "", solutions);
}

CDocumentPropSheet::~CDocumentPropSheet() { ReleaseBidiKey(); }

void CDocumentPropSheet::ReleaseBidiKey() {
  if (!bidiKey_) return;
  bidiKey_->ReleaseReference();
  bidiKey_.reset();
}

LONG CDocumentPropSheet::Init() {
  if (dataMgr_) {
    if (IsIEProtectedModeProcess()) {
      dataMgr_->SetValue("IsIEProtectedProcess", "True");
      HANDLE printer = dataMgr_->GetPrinterHandle();
      DeletePerUserPrinterData(printer);
      DeletePerUserWaterMarks(printer);
      DeletePerUserCustomForms(printer);
    } else {
      dataMgr_->SetValue("IsIEProtectedProcess", "False");
    }
  }
  if (!bidiKey_) {
    bidiKey_ = std::make_unique<CBidiRegKey>(context_.Printer());
    bidiKey_->AddReference();
  }
  return BuildTabs();
}

LONG CDocumentPropSheet::DestroyTabs() {
  ReleaseBidiKey();
  return CPropSheet::DestroyTabs();
}

}  // namespace Qvpf
