#include "framework/settings/devmode/device_model_mgr_ddm.h"

#include "framework/description/support/device_codes.h"
#include "framework/description/support/number_parse.h"
#include "framework/settings/devmode/ddm_finishing_adapters.h"
#include "framework/settings/devmode/ddm_field_adapters.h"
#include "framework/settings/devmode/ddm_option_adapters.h"
#include "framework/settings/devmode/ddm_paper_adapters.h"

namespace Qvpf {
namespace {

WORD LowId(DWORD id) { return static_cast<WORD>(id & 0xFFFF); }

}  // namespace

CDeviceModelMgrDdm::CDeviceModelMgrDdm() = default;

CDeviceModelMgrDdm::~CDeviceModelMgrDdm() {
  ddmFeature_.reset();
  idTable_.clear();
  adapters_.clear();
}

int CDeviceModelMgrDdm::LoadSettings(HANDLE printer, int storeKind, bool markLoaded, bool /*reset*/) {
  const int loaded = CDeviceModelMgr::LoadSettings(printer, storeKind, markLoaded, false);
  EnsureAdapters();
  return loaded;
}

void CDeviceModelMgrDdm::EnsureAdapters() {
  if (adaptersMade_) return;
  if (!ddmFeature_) ddmFeature_ = std::make_unique<CDdmFeature>(this);
  CreateAdapters();
  adaptersMade_ = true;
}

void CDeviceModelMgrDdm::RegisterAdapter(std::unique_ptr<CDdmAdapter> adapter) {
  if (!adapter) return;
  std::vector<WORD> ids;
  adapter->GetIds(ids);
  for (WORD id : ids)
    if (id != 0) idTable_.emplace(id, adapter.get());  // the first adapter of an id keeps it
  adapters_.push_back(std::move(adapter));
}

void CDeviceModelMgrDdm::CreateAdapters() {
  // The device code of the model: "*ModelID:" without its low four bits.
  std::string model;
  const WORD deviceCode =
      GetDeviceAttributeText("*ModelID:", model) == S_OK ? static_cast<WORD>(StringToNumberA(model) & 0xFFF0) : 0;

  // The order decides which adapter keeps an id.
  RegisterAdapter(std::make_unique<CDdmAdapter_SimpleMap>(this, ddmFeature_.get()));
  RegisterAdapter(std::make_unique<CDdmAdpt_OffsetCatch>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_WatermarkOptions>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_EnableJBA>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_NupType>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_DMFields>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_FormName>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_PunchHoleSetting>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_FoldingType>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_ResolutionPQYR>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_PrintQuality>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_PaperWidthLength>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_DriverVersion>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_DMDriverVersion>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_DMStructVersion>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_ModelName>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_StampNameList>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_StampColor>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_MixStaple>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_MixPunch>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_Password>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_NetworkAddress>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_ModelID>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_DelayedPrintTime>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_UseTabCoatPaper>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_DeviceName>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_SpecVersion>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_PunchEdge>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_StapleEdge>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_MarginEdge>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_KnowledgeBoxNo>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_PasswordWithEncrypting>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_ConfigEnableBidi>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_TonerSave>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_ColorTemperature>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_GammaCorrection>(this));

  if (IsDeviceCodeGroup1(deviceCode))
    RegisterAdapter(std::make_unique<CDdmAdpt_TrayModuleSelect_Kisyu>(this));
  else
    RegisterAdapter(std::make_unique<CDdmAdpt_TrayModuleSelect>(this));

  RegisterAdapter(std::make_unique<CDdmAdpt_PaperInDevice>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_FixedQuality>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_CustomPaperSize>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_CustomPaperName>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_StampScale>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_PageComposeType>(this));
  RegisterAdapter(std::make_unique<CDdmAdpt_MixPageOrientation>(this));

  // The page-description language of the settings when the set is made.
  std::string pdl;
  if (GetCurrentOption("PDLKind", pdl) != S_OK) pdl.clear();
  if (pdl != "PS") {
    RegisterAdapter(std::make_unique<CDdmAdpt_OutputPaperSize>(this));
    RegisterAdapter(std::make_unique<CDdmAdpt_ProfileInputImage>(this));
    RegisterAdapter(std::make_unique<CDdmAdpt_FewColorPrint>(this));
    RegisterAdapter(std::make_unique<CDdmAdpt_PrintType>(this));
    RegisterAdapter(std::make_unique<CDdmAdpt_AdjustObject>(this));
    RegisterAdapter(std::make_unique<CDdmAdpt_DefaultFontSize>(this));
    RegisterAdapter(std::make_unique<CDdmAdpt_HeaderLFHeight>(this));
    RegisterAdapter(std::make_unique<CDdmAdpt_MemorySelect>(this));
    RegisterAdapter(std::make_unique<CDdmAdpt_GradationEnhance>(this));
  }
  if (pdl == "PS" || pdl == "PCL") {
    RegisterAdapter(std::make_unique<CDdmAdpt_SeparatorOptions>(this));
    RegisterAdapter(std::make_unique<CDdmAdpt_CenterMargin>(this));
  }
  if (pdl == "PS") {
    RegisterAdapter(std::make_unique<CDdmAdpt_OutputPaperSize_PS>(this));
    RegisterAdapter(std::make_unique<CDdmAdpt_NegativeImage>(this));
  }
  if (pdl == "QNT") RegisterAdapter(std::make_unique<CDdmAdpt_ICMMode>(this));
  if (pdl != "PS") {
    auto requisite = std::make_unique<CDdmAdpt_RequisiteFeatures>(this);
    if (requisite->HasIds()) RegisterAdapter(std::move(requisite));
  }
}

CDdmAdapter* CDeviceModelMgrDdm::FindAdapter(DWORD id) {
  auto it = idTable_.find(LowId(id));
  return it == idTable_.end() ? nullptr : it->second;
}

HRESULT CDeviceModelMgrDdm::DdmSetValue(DEVMODEW* devmode, DWORD size, DWORD id, LONG value) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->SetValue(devmode, size, LowId(id), value) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::DdmGetValue(DEVMODEW* devmode, DWORD size, DWORD id, LONG* value) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetValue(devmode, size, LowId(id), value) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::DdmSetStringA(DEVMODEW* devmode, DWORD size, DWORD id, LPCSTR text, DWORD length) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->SetStringA(devmode, size, LowId(id), text, length) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::DdmGetStringRef(DEVMODEW* devmode, DWORD size, DWORD id, LPCWSTR* text) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetStringRef(devmode, size, LowId(id), text) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::DdmGetStringA(DEVMODEW* devmode, DWORD size, DWORD id, LPSTR buffer, DWORD* length) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetStringA(devmode, size, LowId(id), buffer, length) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::DdmSetFontW(DWORD id, LOGFONTW font) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->SetFontW(LowId(id), font) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::DdmSetFontA(DWORD id, LOGFONTA font) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->SetFontA(LowId(id), font) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::DdmGetFontW(DWORD id, LOGFONTW* font) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetFontW(LowId(id), font) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::DdmGetFontA(DWORD id, LOGFONTA* font) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetFontA(LowId(id), font) : E_FAIL;
}

void CDeviceModelMgrDdm::DdmGetIds(std::vector<WORD>& ids) {
  for (const auto& adapter : adapters_) adapter->GetIds(ids);
}

DWORD CDeviceModelMgrDdm::DdmGetValueSize(DWORD id, int* valueClass) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetValueSize(LowId(id), valueClass) : 0;
}

bool CDeviceModelMgrDdm::DdmGetValueList(DWORD id, std::vector<LONG>& values) {
  values.clear();
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetValueList(LowId(id), values) : false;
}

}  // namespace Qvpf
