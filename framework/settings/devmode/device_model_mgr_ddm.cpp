/*
 * Routes DDM ids to the adapters that read and write the matching DEVMODE settings. Loading the
 * settings first fills the base manager, then builds the adapter set once, because the choice of
 * adapters depends on the model id and the page-description language found there. Registration
 * enters each adapter in an id table that points into the owning adapter list. The Ddm calls look
 * the id up in that table and forward their arguments, so they find nothing until the set has been
 * built.
 */
#include "framework/settings/devmode/device_model_mgr_ddm.h"

#include "framework/description/support/device_codes.h"
#include "framework/description/support/number_parse.h"
#include "framework/settings/devmode/ddm_finishing_adapters.h"
#include "framework/settings/devmode/ddm_field_adapters.h"
#include "framework/settings/devmode/ddm_option_adapters.h"
#include "framework/settings/devmode/ddm_paper_adapters.h"

namespace Qvpf {
namespace {

// Adapters are keyed by 16-bit ids, so the upper half of the caller's DWORD is dropped: 0x00011105
// reaches the adapter of 0x1105.
WORD LowId(DWORD id) { return static_cast<WORD>(id & 0xFFFF); }

}  // namespace

CDeviceModelMgrDdm::CDeviceModelMgrDdm() = default;

// The table holds plain pointers into adapters_, so it is emptied before the adapters are
// destroyed. The feature goes before both, so an adapter's destructor must not use the feature
// pointer it was given.
CDeviceModelMgrDdm::~CDeviceModelMgrDdm() {
  ddmFeature_.reset();
  idTable_.clear();
  adapters_.clear();
}

// The base load must come first, since building the set queries the manager for "*ModelID:" and
// "PDLKind". The adapters are made whatever the base returns, and its result is passed on
// unchanged. The last argument is ignored; the base always receives false.
int CDeviceModelMgrDdm::LoadSettings(HANDLE printer, int storeKind, bool markLoaded, bool /*reset*/) {
  const int loaded = CDeviceModelMgr::LoadSettings(printer, storeKind, markLoaded, false);
  EnsureAdapters();
  return loaded;
}

// Runs its body once per manager. A later load that changes "PDLKind" or the model therefore keeps
// the adapters chosen the first time.
void CDeviceModelMgrDdm::EnsureAdapters() {
  if (adaptersMade_) return;
  if (!ddmFeature_) ddmFeature_ = std::make_unique<CDdmFeature>(this);
  CreateAdapters();
  adaptersMade_ = true;
}

// The table entry stays valid after the move into adapters_, because moving the unique_ptr does
// not move the adapter itself. An adapter whose ids are all taken is still kept, and DdmGetIds
// still asks it for its ids. Id 0 is never entered, so it cannot be looked up.
void CDeviceModelMgrDdm::RegisterAdapter(std::unique_ptr<CDdmAdapter> adapter) {
  if (!adapter) return;
  std::vector<WORD> ids;
  adapter->GetIds(ids);
  for (WORD id : ids)
    if (id != 0) idTable_.emplace(id, adapter.get());  // the first adapter of an id keeps it
  adapters_.push_back(std::move(adapter));
}

void CDeviceModelMgrDdm::CreateAdapters() {
  MakeDdmAdapterSet(this, ddmFeature_.get(), true,
                    [this](std::unique_ptr<CDdmAdapter> adapter) { RegisterAdapter(std::move(adapter)); });
}

// Hands each new adapter to `add`, which takes ownership, so the caller decides how the set is
// stored. withOutputPaperSize affects only the adapter for languages other than PostScript; the
// PostScript one is added regardless.
void MakeDdmAdapterSet(CDeviceModelMgr* manager, CDdmFeature* feature, bool withOutputPaperSize,
                       const std::function<void(std::unique_ptr<CDdmAdapter>)>& add) {
  // The device code of the model: "*ModelID:" without its low four bits.
  std::string model;
  // Masking makes models that differ only in the low four bits share one code: 0x7C3 becomes
  // 0x7C0. A failed query gives code 0.
  const WORD deviceCode =
      manager->GetDeviceAttributeText("*ModelID:", model) == S_OK ? static_cast<WORD>(StringToNumberA(model) & 0xFFF0) : 0;

  // The order decides which adapter keeps an id.
  add(std::make_unique<CDdmAdapter_SimpleMap>(manager, feature));
  add(std::make_unique<CDdmAdpt_OffsetCatch>(manager));
  add(std::make_unique<CDdmAdpt_WatermarkOptions>(manager));
  add(std::make_unique<CDdmAdpt_EnableJBA>(manager));
  add(std::make_unique<CDdmAdpt_NupType>(manager));
  add(std::make_unique<CDdmAdpt_DMFields>(manager));
  add(std::make_unique<CDdmAdpt_FormName>(manager));
  add(std::make_unique<CDdmAdpt_PunchHoleSetting>(manager));
  add(std::make_unique<CDdmAdpt_FoldingType>(manager));
  add(std::make_unique<CDdmAdpt_ResolutionPQYR>(manager));
  add(std::make_unique<CDdmAdpt_PrintQuality>(manager));
  add(std::make_unique<CDdmAdpt_PaperWidthLength>(manager));
  add(std::make_unique<CDdmAdpt_DriverVersion>(manager));
  add(std::make_unique<CDdmAdpt_DMDriverVersion>(manager));
  add(std::make_unique<CDdmAdpt_DMStructVersion>(manager));
  add(std::make_unique<CDdmAdpt_ModelName>(manager));
  add(std::make_unique<CDdmAdpt_StampNameList>(manager));
  add(std::make_unique<CDdmAdpt_StampColor>(manager));
  add(std::make_unique<CDdmAdpt_MixStaple>(manager));
  add(std::make_unique<CDdmAdpt_MixPunch>(manager));
  add(std::make_unique<CDdmAdpt_Password>(manager));
  add(std::make_unique<CDdmAdpt_NetworkAddress>(manager));
  add(std::make_unique<CDdmAdpt_ModelID>(manager));
  add(std::make_unique<CDdmAdpt_DelayedPrintTime>(manager));
  add(std::make_unique<CDdmAdpt_UseTabCoatPaper>(manager));
  add(std::make_unique<CDdmAdpt_DeviceName>(manager));
  add(std::make_unique<CDdmAdpt_SpecVersion>(manager));
  add(std::make_unique<CDdmAdpt_PunchEdge>(manager));
  add(std::make_unique<CDdmAdpt_StapleEdge>(manager));
  add(std::make_unique<CDdmAdpt_MarginEdge>(manager));
  add(std::make_unique<CDdmAdpt_KnowledgeBoxNo>(manager));
  add(std::make_unique<CDdmAdpt_PasswordWithEncrypting>(manager));
  add(std::make_unique<CDdmAdpt_ConfigEnableBidi>(manager));
  add(std::make_unique<CDdmAdpt_TonerSave>(manager));
  add(std::make_unique<CDdmAdpt_ColorTemperature>(manager));
  add(std::make_unique<CDdmAdpt_GammaCorrection>(manager));

  // Both classes serve 0x1105 but with different values: the group 1 adapter uses 1 and 2 for tray
  // configurations, the other a position in the option list. Only one is made, so registration
  // order does not matter between them.
  if (IsDeviceCodeGroup1(deviceCode))
    add(std::make_unique<CDdmAdpt_TrayModuleSelect_Kisyu>(manager));
  else
    add(std::make_unique<CDdmAdpt_TrayModuleSelect>(manager));

  add(std::make_unique<CDdmAdpt_PaperInDevice>(manager));
  add(std::make_unique<CDdmAdpt_FixedQuality>(manager));
  add(std::make_unique<CDdmAdpt_CustomPaperSize>(manager));
  add(std::make_unique<CDdmAdpt_CustomPaperName>(manager));
  add(std::make_unique<CDdmAdpt_StampScale>(manager));
  add(std::make_unique<CDdmAdpt_PageComposeType>(manager));
  add(std::make_unique<CDdmAdpt_MixPageOrientation>(manager));

  // The page-description language of the settings when the set is made.
  std::string pdl;
  // A failed query counts as an empty language, which takes the branches for everything but
  // PostScript and skips those that name a language. "PCL" takes both the first block and the
  // separator block.
  if (manager->GetCurrentOption("PDLKind", pdl) != S_OK) pdl.clear();
  if (pdl != "PS") {
    if (withOutputPaperSize) add(std::make_unique<CDdmAdpt_OutputPaperSize>(manager));
    add(std::make_unique<CDdmAdpt_ProfileInputImage>(manager));
    add(std::make_unique<CDdmAdpt_FewColorPrint>(manager));
    add(std::make_unique<CDdmAdpt_PrintType>(manager));
    add(std::make_unique<CDdmAdpt_AdjustObject>(manager));
    add(std::make_unique<CDdmAdpt_DefaultFontSize>(manager));
    add(std::make_unique<CDdmAdpt_HeaderLFHeight>(manager));
    add(std::make_unique<CDdmAdpt_MemorySelect>(manager));
    add(std::make_unique<CDdmAdpt_GradationEnhance>(manager));
  }
  if (pdl == "PS" || pdl == "PCL") {
    add(std::make_unique<CDdmAdpt_SeparatorOptions>(manager));
    add(std::make_unique<CDdmAdpt_CenterMargin>(manager));
  }
  if (pdl == "PS") {
    // Serves 0x106 like CDdmAdpt_OutputPaperSize above; the opposite language tests keep the two
    // from competing for the id.
    add(std::make_unique<CDdmAdpt_OutputPaperSize_PS>(manager));
    add(std::make_unique<CDdmAdpt_NegativeImage>(manager));
  }
  if (pdl == "QNT") add(std::make_unique<CDdmAdpt_ICMMode>(manager));
  if (pdl != "PS") {
    auto requisite = std::make_unique<CDdmAdpt_RequisiteFeatures>(manager);
    // Its ids are known only once it is constructed, so it is built first and discarded if it has
    // none.
    if (requisite->HasIds()) add(std::move(requisite));
  }
}

// The result stays owned by adapters_; null means that no adapter registered the id.
CDdmAdapter* CDeviceModelMgrDdm::FindAdapter(DWORD id) {
  auto it = idTable_.find(LowId(id));
  return it == idTable_.end() ? nullptr : it->second;
}

// E_FAIL can also come from the adapter itself, for example for a paper-size code that no option
// carries, so it does not prove the id unknown.
HRESULT CDeviceModelMgrDdm::DdmSetValue(DEVMODEW* devmode, DWORD size, DWORD id, LONG value) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->SetValue(devmode, size, LowId(id), value) : E_FAIL;
}

// Without an adapter *value is left untouched, so callers must check the result before reading it.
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

// The font calls carry no DEVMODE, so an adapter gets only the id and the font.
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

// Appends to whatever the caller passes in and relies on each GetIds appending too. An id reported
// by two adapters appears twice, although only the first one answers it.
void CDeviceModelMgrDdm::DdmGetIds(std::vector<WORD>& ids) {
  for (const auto& adapter : adapters_) adapter->GetIds(ids);
}

DWORD CDeviceModelMgrDdm::DdmGetValueSize(DWORD id, int* valueClass) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetValueSize(LowId(id), valueClass) : 0;
}

// Clearing first means an unknown id leaves no stale values behind. True can come with an empty
// list, as for the tray paper ids, so test the result and the list separately.
bool CDeviceModelMgrDdm::DdmGetValueList(DWORD id, std::vector<LONG>& values) {
  values.clear();
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetValueList(LowId(id), values) : false;
}

}  // namespace Qvpf
