#include "ui/docevents/jobdata/krw_handler.h"

#include "framework/description/dxd/resource_handler.h"
#include "framework/description/support/ddm_id_map.h"
#include "framework/description/support/number_parse.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/devmode/ddm_feature.h"
#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "framework/settings/stores/krw_info.h"
#include "platform/base/utf.h"
#include "platform/kernel/codepage.h"
#include "ui/docevents/jobdata/krw_adapters.h"

namespace Qvpf {

namespace {

// The settings block is kept in the registry with the printer's settings: a size beyond this is an
// error of the library, not a block to allocate.
constexpr INT kKrwMostSettingsBytes = 1 << 20;

std::string ToAnsi(const std::u16string& text) {
  if (text.empty()) return {};
  return qv::WideToMultiByte(CP_ACP, text).value_or(std::string());
}

// The library's name of the page-description language; null for one it does not serve.
const char* LibraryPdlName(const std::string& pdlKind) {
  if (pdlKind == "QNT") return "BRIVO";
  if (pdlKind == "PCL") return "PCLXL";
  return nullptr;
}

// Releases the handle when the operation ends, on every road out.
class CHandleScope {
 public:
  explicit CHandleScope(CKrwHandler& handler) : handler_(handler), handle_(handler.CreateHandle()) {}
  ~CHandleScope() { handler_.ReleaseHandle(handle_); }
  CHandleScope(const CHandleScope&) = delete;
  CHandleScope& operator=(const CHandleScope&) = delete;
  DWORD get() const { return handle_; }

 private:
  CKrwHandler& handler_;
  DWORD handle_;
};

}  // namespace

CKrwHandler::CKrwHandler(HANDLE printer, CDeviceModelMgr* model) : printer_(printer), model_(model) {}

CKrwHandler::~CKrwHandler() {
  idTable_.clear();
  adapters_.clear();  // the adapters read through the feature object: they go first
  ddmFeature_.reset();
}

bool CKrwHandler::IsEnabled() {
  if (!model_) return false;
  std::string capability;
  if (model_->GetDeviceAttributeText("*CapSupport_ENABLE_KRW_INTERACTION:", capability) != S_OK ||
      capability != "True") {
    return false;
  }
  if (!KrwLib_IsInstalled()) return false;
  driverName_ = ToAnsi(GetPrinterDriverName(printer_));
  return KrwLib_IsPrinterRegistered(driverName_);
}

bool CKrwHandler::ReadLibraryNumber(DWORD& number) {
  CDeviceDescription_PlugIn* description = model_->GetDescription();
  std::u16string libraries, text;
  if (!description || !GetDefaultResourceDll(description, u"String", libraries)) return false;
  CResourceHandler resources(description->GetFolder());
  if (!resources.LoadStringFromDlls(libraries, kKrwNumberString, text)) return false;
  number = static_cast<DWORD>(AsciiToLongA(qv::Utf16ToUtf8(text).c_str()));
  return true;
}

DWORD CKrwHandler::CreateHandle() {
  if (!model_) return 0;
  const std::u16string printerName = GetPrinterNameLevel4(printer_);
  if (printerName.empty()) return 0;
  printerName_ = ToAnsi(printerName);
  std::string pdlKind;
  if (model_->GetCurrentOption("PDLKind", pdlKind) != S_OK) pdlKind.clear();
  const char* pdl = LibraryPdlName(pdlKind);
  DWORD number = 0;
  if (!pdl || !ReadLibraryNumber(number)) return 0;
  return KrwLib_CreateHandle(printerName_, driverName_, pdl, number);
}

void CKrwHandler::ReleaseHandle(DWORD handle) {
  if (handle) KrwLib_ReleaseHandle(handle);
}

void CKrwHandler::MakeAdapters() {
  if (!adapters_.empty()) return;
  if (!ddmFeature_) ddmFeature_ = std::make_unique<CDdmFeature>(model_);
  auto add = [this](std::unique_ptr<CDdmAdapter> adapter) {
    std::vector<WORD> ids;
    adapter->GetIds(ids);
    for (WORD id : ids)
      if (id != 0) idTable_.emplace(id, adapter.get());  // the first adapter of an id keeps it
    adapters_.push_back(std::move(adapter));
  };
  add(std::make_unique<CDdmAdpt_PaperSizeForKRW>(model_));
  add(std::make_unique<CDdmAdpt_OutputPaperSizeForKRW>(model_));
  MakeDdmAdapterSet(model_, ddmFeature_.get(), false, add);
}

CDdmAdapter* CKrwHandler::FindAdapter(WORD id) const {
  auto it = idTable_.find(id);
  return it == idTable_.end() ? nullptr : it->second;
}

bool CKrwHandler::FillIdRecords(DWORD handle) {
  records_.clear();
  const INT count = KrwLib_GetNumOfIDs(handle);
  // A negative count is an error of the library (or no such export), and so is one past any real
  // list, which would only ask for memory the list cannot use.
  if (count < 0 || count > kKrwMostIds) return false;
  records_.assign(static_cast<std::size_t>(count), KrwIdRecord{sizeof(KrwIdRecord), 0, 0, 0});
  if (!KrwLib_GetIDList(handle, records_.data())) return true;  // the library's ids stay unnamed: all 0
  MakeAdapters();
  for (KrwIdRecord& record : records_) {
    const WORD adapterId = MapDdmFunctionId(record.id);
    CDdmAdapter* adapter = adapterId ? FindAdapter(adapterId) : nullptr;
    if (!adapter) continue;  // an id without an adapter is sent as 0
    LONG value = 0;
    if (adapter->GetValue(nullptr, 0, adapterId, &value) != S_OK) {
      DdmDebugPrint("%s%04x\n", "Fail to access iKRS Devmode from KRW. a_wFuncID = ", adapterId);
      break;  // this record and the rest stay 0
    }
    record.value = static_cast<std::uint32_t>(value);
  }
  return true;
}

INT CKrwHandler::ShowSettingsDialog(HWND owner) {
  CHandleScope handle(*this);
  if (!handle.get() || !FillIdRecords(handle.get()) || !KrwLib_SetDriverSettings(handle.get(), records_.data()))
    return kKrwDialogFailed;
  CKrwInfo* info = model_->GetKrwInfo();
  if (!info) return kKrwDialogFailed;
  const std::vector<BYTE>& block = info->GetData();
  if (!KrwLib_SetKRWSettings(handle.get(), block.empty() ? nullptr : block.data(), static_cast<DWORD>(block.size()),
                             nullptr, 0))
    return kKrwDialogFailed;
  const INT size = KrwLib_GetSizeOfSettings(handle.get());
  if (size < 0 || size > kKrwMostSettingsBytes) return kKrwDialogFailed;
  std::vector<BYTE> settings(static_cast<std::size_t>(size), 0);
  DWORD markingOn = 0;
  const INT result = KrwLib_DisplayUI(handle.get(), owner, settings.empty() ? nullptr : settings.data(),
                                      static_cast<DWORD>(settings.size()), &markingOn);
  if (result == 1) {
    model_->SetCurrentOption("Sigmark", markingOn ? "On" : "Off");
    info->SetData(settings.data(), static_cast<DWORD>(settings.size()));
  }
  return result;
}

INT CKrwHandler::CheckConflict(HWND owner) {
  CHandleScope handle(*this);
  CKrwInfo* info = model_ ? model_->GetKrwInfo() : nullptr;
  if (!handle.get() || !info) return -1;
  const std::vector<BYTE>& block = info->GetData();
  if (block.empty()) return 1;
  if (!FillIdRecords(handle.get())) return -1;
  return KrwLib_CheckConflict(handle.get(), records_.data(), block.data(), static_cast<DWORD>(block.size()), owner);
}

bool CKrwHandler::ApplySettings(const std::vector<BYTE>& block, const std::vector<BYTE>& second, INT* outputs) {
  CHandleScope handle(*this);
  if (!handle.get()) return false;
  if (!KrwLib_SetKRWSettings(handle.get(), block.empty() ? nullptr : block.data(), static_cast<DWORD>(block.size()),
                             second.empty() ? nullptr : second.data(), static_cast<DWORD>(second.size())))
    return false;
  const INT count = KrwLib_GetNumOfOutputs(handle.get());
  // -1 is the library's failure answer, and no other negative count is a number of outputs either.
  if (count < 0) return false;
  if (outputs) *outputs = count;
  return true;
}

}  // namespace Qvpf
