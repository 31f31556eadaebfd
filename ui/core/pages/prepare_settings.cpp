// The settings work of the first page of a sheet to open.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/dxd/pre_config_info.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/devmode/form.h"
#include "framework/settings/devmode/modify_devmode.h"
#include "framework/settings/devmode/paper_info.h"
#include "framework/settings/stores/krw_info.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/locale_info.h"
#include "platform/spooler/printers.h"
#include "platform/user/messages.h"
#include "ui/core/data/bidi_reg_key.h"
#include "ui/core/data/data_mgr.h"
#include "framework/settings/stores/doc_prop_file.h"
#include "ui/core/pages/dsp_base.h"
#include "ui/core/pages/job_type_inputs.h"
#include "ui/core/data/margins.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {

namespace {

// The store kind of an application's own document settings.
constexpr int kApplicationDocument = 3;

// The settings of an application's document that must not stay in a constrained state.
constexpr const char* kApplicationSettings[] = {"PaperSize",    "PaperType",   "Resolution", "Duplex",
                                                "Collate",      "Orientation", "ColorMode",  "InputBin",
                                                "AppZoomValue", "TTOption",    "ICMMethod",  "ICMIntent"};

// The user's decimal separator, when it is one character whose ANSI form does not begin a
// double-byte sequence: a setting holds it as one character.
bool ReadDecimalSeparator(std::u16string& separator) {
  const int needed = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0);
  if (needed <= 0) return false;
  std::u16string buffer(static_cast<std::size_t>(needed), u'\0');
  const int written = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer.data(), needed);
  if (written <= 0) return false;
  buffer.resize(static_cast<std::size_t>(written));
  while (!buffer.empty() && buffer.back() == u'\0') buffer.pop_back();
  if (buffer.size() != 1) return false;
  const std::string utf8 = WideToUtf8(buffer);
  if (utf8.empty() || IsDBCSLeadByte(static_cast<BYTE>(utf8[0]))) return false;
  separator = buffer;
  return true;
}

bool FirstDefault(IDataMgr* dataMgr, const std::string& feature, std::string& value) {
  std::vector<std::string> defaults;
  if (dataMgr->GetFeatureKeyword(feature, "DefaultOption", defaults) != S_OK || defaults.empty()) return false;
  value = defaults.front();
  return true;
}

void SetToFirstDefault(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::string value;
  if (FirstDefault(dataMgr, feature, value)) dataMgr->SetValue(feature, value);
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A failed resolution leaves no solution to apply: its entries, if any, would move a setting the
// customisation fixes. The exception is the substitute the lock check puts in their place (an
// allowed paper), which is meant to be applied.
bool ResolveOpening(IDataMgr_UI* dataMgr, const std::string& feature, const std::string& option,
                    CFinalSolutionsInfo& solutions) {
  return dataMgr->ResolveAndCheckLocks(feature, option, solutions) == S_OK || solutions.PartialSolution;
}

// The settings in the way of an opening that could not be resolved, in order: those its refused
// solutions would have changed (a customisation holds them), then those a rule names for refusing
// the opening itself.
std::vector<std::string> ConflictingFeatures(IDataMgr_UI* dataMgr, const CFinalSolutionsInfo& refused) {
  std::vector<std::string> features;
  for (const CstSettingRecord* entry : refused.GetEntries())
    if (entry) features.push_back(entry->feature);
  CWhyCstInfo why;
  if (dataMgr->WhyConstrained("DocProp", "OPEN", why) == S_OK)
    for (const CstSettingRecord* reason : why.GetReasons())
      if (reason) features.push_back(reason->feature);
  return features;
}

void ApplySolutions(IDataMgr_UI* dataMgr, const CFinalSolutionsInfo& solutions) {
  for (const CstSettingRecord* entry : solutions.GetEntries())
    if (entry) dataMgr->SetValue(entry->feature, entry->option);
}

// The printer's own DEVMODE from PRINTER_INFO_2, kept only when its sizes lie inside what the
// spooler answered.
bool ReadPrinterDevmode(HANDLE printer, std::vector<BYTE>& buffer, const DEVMODEW*& devmode, DWORD& size) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return false;
  buffer.assign(needed, 0);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  devmode = info->pDevMode;
  if (!devmode) return false;
  const auto* start = reinterpret_cast<const BYTE*>(devmode);
  if (start < buffer.data() || start >= buffer.data() + buffer.size()) return false;
  const std::size_t room = static_cast<std::size_t>(buffer.data() + buffer.size() - start);
  if (room < offsetof(DEVMODEW, dmFields)) return false;
  size = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
  return size <= room;
}

// A message shown when the page runs its queued objects (WM_APP+2): the settings it lists are
// changed once it was shown, and the page is told to show them.
class CQueuedChangeMessage : public CQueuedObject {
 public:
  CQueuedChangeMessage(IDataMgr_UI* dataMgr, const std::u16string& library, HWND owner, HWND page,
                       std::vector<CstSettingRecord> changes)
      : dataMgr_(dataMgr), message_(dataMgr, library, owner, changes), page_(page), changes_(std::move(changes)) {}

  void Run() override {
    message_.Show();
    for (const CstSettingRecord& change : changes_) dataMgr_->SetValue(change.feature, change.option);
    if (page_) PostMessageW(page_, kMsgRefreshControls, 0, 0);
  }

 private:
  IDataMgr_UI* dataMgr_;
  CCstMessage_16 message_;
  HWND page_;
  std::vector<CstSettingRecord> changes_;
};

}  // namespace

void CDspBase::PrepareSettings(bool checkLoaded, HWND window) {
  if (!dataMgr_ || !context_) return;
  if (checkLoaded && dataMgr_->IsSettingsLoaded()) return;
  context_->SetWindow(window);
  const int hostKind = context_->GetHostKind(window, nullptr);
  HANDLE printer = context_->Printer();
  CDocPropFile(printer).RemoveStaleFiles();
  dataMgr_->LoadSettings(printer, hostKind, true, false);
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
  if (manager)
    if (CKrwInfo* krw = manager->GetKrwInfo()) krw->Load(printer, hostKind);

  if (IsBidiAutoStart(dataMgr_)) RunDeviceAutoConfiguration(owner_);
  if (hostKind == kApplicationDocument) {
    if (manager) CModifyDevmode(manager).SyncModelFromPublic();
    ResetConstrainedAppSettings();
  }
  AdjustOpening();
  AllowHeaderFooterChange();

  std::u16string separator;
  if (ReadDecimalSeparator(separator)) {
    dataMgr_->SetCurrentOptionW("DecimalComma", separator);
    if (manager)
      if (CForm* forms = CForm::GetInstance(manager)) forms->ReloadAll();
  }
}

// An application may hand over settings that the rules do not allow together: each that is
// constrained goes back to its default, and is then chosen again through the rules so that the
// other settings follow it. When the rules cannot follow because a customisation fixes a setting,
// the default stays and the user is told once.
void CDspBase::ResetConstrainedAppSettings() {
  bool warn = false;
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
  for (const char* feature : kApplicationSettings) {
    std::string current, defaultValue;
    if (dataMgr_->GetValue(feature, current) != S_OK) continue;
    if (!DefaultValueOf(feature, defaultValue) || defaultValue == current) continue;
    CWhyCstInfo why;
    if (dataMgr_->WhyConstrained(feature, current, why) != S_OK || why.GetLevel() == 0) continue;
    dataMgr_->SetValue(feature, defaultValue);
    CFinalSolutionsInfo solutions;
    if (ResolveOpening(dataMgr_, feature, current, solutions)) {
      ApplySolutions(dataMgr_, solutions);
    } else if (manager && manager->IsCustomizedDriver() && solutions.GetWarning()) {
      warn = true;
    }
  }
  if (warn) CCstMessage_113(dataMgr_, StringResourceLibrary(dataMgr_), MessageOwner()).Show();
}

void CDspBase::AdjustOpening() {
  CFinalSolutionsInfo all;
  if (ResolveOpening(dataMgr_, "AllProp", "OPEN", all)) ApplySolutions(dataMgr_, all);
  if (context_->SheetKind() != kDocumentSheet) return;
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();

  // A sample job of one copy, or a job that needs a user id the user has not given, goes back to
  // normal printing, and the user is told once the page shows.
  const bool jobTypeFixed =
      manager && manager->IsCustomizedDriver() && CCustomizeInfo(manager).IsNotChangeFeature("JobType");
  if (!jobTypeFixed && (IsSampleWithOneCopy() || NeedsUserIdReset()))
    Queue(std::make_unique<CQueuedChangeMessage>(dataMgr_, StringResourceLibrary(dataMgr_), MessageOwner(), context_->Window(),
                                                 std::vector<CstSettingRecord>{{"JobType", "NormalPrint", 0}}));
  if (context_->Window()) PostMessageW(context_->Window(), kMsgShowQueued, 0, 0);

  // Paper saving prints onto the output sizes its macro allows.
  std::string output;
  if (IsCurrentOptionEqual(dataMgr_, "PDLKind", "QNT") && IsCurrentOptionEqual(dataMgr_, "LeafsavePrint", "On") &&
      dataMgr_->GetValue("OutputPaperSize", output) == S_OK) {
    std::vector<std::string> allowed;
    if (dataMgr_->EvaluateMacro("@CM_OutputPaperSize_CanSelectPaperSize", "OutputPaperSize", allowed) == S_OK) {
      if (!Contains(allowed, output)) {
        SetToFirstDefault(dataMgr_, "OutputPaperSize");
        dataMgr_->SetValue("LeafsavePrint", "Off");
      } else if (output == "SameAsPaperSize") {
        std::vector<std::string> refused;
        std::string paper;
        if (dataMgr_->EvaluateMacro("@CM_PaperSize_ForcePaperType_CannotSelectBy_BypassPaperType", "PaperSize",
                                    refused) == S_OK &&
            dataMgr_->GetValue("PaperSize", paper) == S_OK && Contains(refused, paper))
          SetToFirstDefault(dataMgr_, "PaperSize");
      }
    }
  }

  // On PostScript an application that picks the tray by the form's source gets the automatic tray.
  if (IsCurrentOptionEqual(dataMgr_, "PDLKind", "PS") && manager && manager->GetStoreKind() == kApplicationDocument &&
      IsCurrentOptionEqual(dataMgr_, "PaperTraySelectionMethod", "Application") &&
      IsCurrentOptionEqual(dataMgr_, "DefaultSource", "FormSource"))
    dataMgr_->SetValue("InputBin", "Auto");

  // The document's own conflicts. One that a customisation fixes against a printer property cannot
  // be resolved by the user: the sheet is shown read-only.
  CFinalSolutionsInfo document;
  if (ResolveOpening(dataMgr_, "DocProp", "OPEN", document)) {
    ApplySolutions(dataMgr_, document);
  } else {
    CCustomizeInfo customize(manager);
    for (const std::string& feature : ConflictingFeatures(dataMgr_, document)) {
      if (!customize.IsNotChangeFeature(feature) || !ConflictInvolvesPrinterProperty(feature)) continue;
      CCstMessage_114(dataMgr_, StringResourceLibrary(dataMgr_), MessageOwner()).Show();
      context_->SetPermission(false);
      return;
    }
  }

  // A secure job whose passcode is too short goes back to normal printing, unless the
  // administrator enforces the job type.
  std::string passcode, enforced;
  if (IsCurrentOptionEqual(dataMgr_, "JobType", "SecurePrint") &&
      dataMgr_->GetValue("SecurePrintPasscode", passcode) == S_OK && passcode.size() < GetMinPasscodeDigits(dataMgr_) &&
      !CPreConfigInfo(context_->Printer()).GetEnforcedValue("JobType", enforced))
    dataMgr_->SetValue("JobType", "NormalPrint");

  // PostScript margins entries that leave nothing of their paper go back to their defaults.
  if (IsCurrentOptionEqual(dataMgr_, "PDLKind", "PS")) {
    if (manager)
      if (CForm* forms = CForm::GetInstance(manager)) forms->ReloadAll();
    CMargins margins(dataMgr_);
    for (int entry = kFirstMarginsEntry; entry <= kLastNumberedMarginsEntry; ++entry) {
      if (!margins.IsEntryDefined(entry)) continue;
      MarginsEdges edges;
      LONG width = 0, height = 0;
      if (!margins.GetEntryMargins(entry, edges) || !PaperSizeInTenths(margins.GetEntryPaperSize(entry), width, height))
        continue;
      if (static_cast<long long>(edges.left) + edges.right >= width ||
          static_cast<long long>(edges.top) + edges.bottom >= height)
        margins.ResetEntryToDefault(entry);
    }
  }

  RunPosterCheck("DocProp", "OPEN");
}

// A user who does not administer the printer, or any application's document, may be limited in
// changing the header and footer.
void CDspBase::AllowHeaderFooterChange() {
  std::string pdl;
  if (dataMgr_->GetValue("PDLKind", pdl) != S_OK || pdl == "PS") return;
  bool administers = false;
  HANDLE full = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!context_->PrinterName().empty() && OpenPrinterW(context_->PrinterName().c_str(), &full, &access)) {
    administers = true;
    ClosePrinter(full);
  }
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
  const bool applicationDocument = manager && manager->GetStoreKind() == kApplicationDocument;
  if ((applicationDocument || !administers) && IsCurrentOptionEqual(dataMgr_, "HeaderFooterLimit", "On"))
    dataMgr_->SetValue("IsEnableChangeHF", "True");
}

bool CDspBase::DefaultValueOf(const std::string& feature, std::string& value) {
  if (!dataMgr_) return false;
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
  CCustomizeInfo customize(manager);
  if (manager && customize.HasCustomizedDefault(feature)) return customize.GetDefaultOption(feature, value);
  std::vector<BYTE> buffer;
  const DEVMODEW* devmode = nullptr;
  DWORD size = 0;
  HANDLE printer = context_ ? context_->Printer() : nullptr;
  if (printer && ReadPrinterDevmode(printer, buffer, devmode, size)) {
    LPCSTR option = nullptr;
    if (dataMgr_->GetOptionFromDevmode(devmode, size, feature.c_str(), &option) != S_OK || !option) return false;
    value = option;
    return true;
  }
  // No DEVMODE, or one that could not be read whole.
  return FirstDefault(dataMgr_, feature, value);
}

bool CDspBase::IsSampleWithOneCopy() {
  return dataMgr_ && IsCurrentOptionEqual(dataMgr_, "PDLKind", "QNT") &&
         IsCurrentOptionEqual(dataMgr_, "JobType", "SamplePrint") && IsCurrentOptionEqual(dataMgr_, "Copies", "1");
}

bool CDspBase::NeedsUserIdReset() {
  if (!dataMgr_) return false;
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
  CCustomizeInfo customize(manager);
  CPreConfigInfo preConfig(context_ ? context_->Printer() : nullptr);
  for (const char* jobType : {"SamplePrint", "SecurePrint"}) {
    if (customize.IsFixedToOption("JobType", jobType) || customize.IsDefaultAndCurrentOption("JobType", jobType) ||
        preConfig.MatchesEnforced("JobType", jobType, dataMgr_) ||
        preConfig.MatchesDefault("JobType", jobType, dataMgr_))
      return false;
  }
  std::string userId;
  return IsCurrentOptionEqual(dataMgr_, "PDLKind", "QNT") &&
         (IsCurrentOptionEqual(dataMgr_, "JobType", "SamplePrint") ||
          IsCurrentOptionEqual(dataMgr_, "JobType", "SecurePrint")) &&
         dataMgr_->GetValue("SecurePrintUserID", userId) == S_OK && userId.empty();
}

bool CDspBase::ConflictInvolvesPrinterProperty(const std::string& feature) {
  std::string current;
  if (!dataMgr_ || dataMgr_->GetValue(feature, current) != S_OK) return false;
  CWhyCstInfo why;
  if (!dataMgr_->CheckChangeWithSwitchMap(feature, current, why)) return false;
  auto isPrinterProperty = [this](const CstSettingRecord* record) {
    if (!record || IsInternalName(record->feature)) return false;
    std::vector<std::string> type;
    return dataMgr_->GetFeatureKeyword(record->feature, "*Featuretype:", type) == S_OK && !type.empty() &&
           type.front() == "PRINTER_PROPERTY";
  };
  return std::any_of(why.GetReasons().begin(), why.GetReasons().end(), isPrinterProperty) ||
         std::any_of(why.GetMacroSwitches().begin(), why.GetMacroSwitches().end(), isPrinterProperty);
}

bool CDspBase::IsInternalName(const std::string& name) { return name.rfind("pfsst_", 0) == 0 || name == "PDLKind"; }

bool CDspBase::PaperSizeInTenths(const std::string& paper, LONG& width, LONG& height) {
  CDeviceModelMgr* manager = dataMgr_ ? dataMgr_->GetModelMgr() : nullptr;
  std::unique_ptr<CPaperInfo> info(CPaperInfo::Create(manager, paper));
  if (!info || info->PaperWidth() <= 0 || info->PaperLength() <= 0) return false;
  width = static_cast<LONG>((static_cast<long long>(info->PaperWidth()) + 50) / 100);
  height = static_cast<LONG>((static_cast<long long>(info->PaperLength()) + 50) / 100);
  return true;
}

HWND CDspBase::MessageOwner() const { return owner_ ? owner_ : (context_ ? context_->Window() : nullptr); }

namespace {
std::atomic<PosterCheckHook> g_posterCheckHook{nullptr};
std::atomic<DeviceAutoConfigHook> g_deviceAutoConfigHook{nullptr};
}  // namespace

void SetPosterCheckHook(PosterCheckHook hook) { g_posterCheckHook.store(hook); }
void SetDeviceAutoConfigHook(DeviceAutoConfigHook hook) { g_deviceAutoConfigHook.store(hook); }

void CDspBase::RunDeviceAutoConfiguration(HWND owner) {
  if (DeviceAutoConfigHook hook = g_deviceAutoConfigHook.load()) hook(dataMgr_, owner);
}

void CDspBase::RunPosterCheck(const std::string& feature, const std::string& option) {
  if (PosterCheckHook hook = g_posterCheckHook.load()) hook(dataMgr_, MessageOwner(), feature, option);
}

}  // namespace Qvpf
