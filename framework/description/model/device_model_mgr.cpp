/*
 * Joins the plug-in description, the core driver and the public DEVMODE into one registry of named
 * feature objects, and routes option, attribute, store and constraint requests through it. The
 * setters only record pointers; Initialize then builds the models, the feature list and the
 * objects, and a later Initialize or Reinitialize just rebinds the recorded pointers. Requests
 * look the feature up by name, and some fall back to the core model. A load runs the models first
 * and then sets defaults for what the stores lack. The constraint handler works on this manager's
 * features and sets its solutions through SetCurrentOption.
 */
#include "framework/description/model/device_model_mgr.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>

#include <algorithm>
#include "framework/constraints/cst_handler_interface.h"
#include "framework/description/dxd/dd_attribute.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/model/answer_text.h"
#include "framework/description/model/cst_macro_evaluator.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_plug_in.h"
#include "framework/description/model/feature.h"
#include "framework/description/model/feature_factory.h"
#include "framework/description/support/number_parse.h"
#include "framework/description/support/printer_identity.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/devmode/dme_table.h"
#include "framework/settings/stores/krw_info.h"
#include "framework/settings/stores/preservation.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/user/debug_output.h"

namespace Qvpf {
namespace {

// Feature classes and the model-0 maker, shared by every manager of the process.
struct ManagerRegistrations {
  // Guards the three members below. Factories are copied out under the lock and run after it is
  // released, so a factory may itself register classes without blocking on this mutex.
  std::mutex mutex;
  std::map<std::string, FeatureClassFactory> classes;
  FeatureClassFactory defaultClass = CreatePlugInFeature;
  CDeviceModelContainer::PlugInModelFactory plugInModel = MakePlugInDeviceModel;
};

ManagerRegistrations& Registrations() {
  // Built on first use, so a registration made during static initialisation finds it ready.
  static ManagerRegistrations registrations;
  return registrations;
}

// Returns a copy, so the caller can run the factory without the lock and a concurrent registration
// cannot change it meanwhile.
FeatureClassFactory FeatureClassFor(const std::string& name) {
  auto& r = Registrations();
  std::lock_guard lock(r.mutex);
  auto it = r.classes.find(name);
  return it != r.classes.end() ? it->second : r.defaultClass;
}

// Features that a load of kind 7 always, and of kind 8 when their store holds no value read from
// its medium, puts back to their defaults; with the store of CPrinterDriverSettings that holds each.
struct StoreDefaultRow {
  const char* feature;
  int store;
};
constexpr StoreDefaultRow kStoreDefaults[] = {
    {"AccountingSystem", 1}, {"wmLogfont", 5}, {"FormFolder", 5}, {"RegionalPaperSetting", 7}, {"SwitchPaperSize", 7},
};

// The paper sizes of the special pages and of the watermark preview, and the units they are shown
// in: back to their defaults after a load of kinds 1 to 3 or one asked to reset.
constexpr const char* kPaperResetFeatures[] = {"SPPaperSize", "SPPaperSize2nd", "wmPreviewPaperSize", "Units"};

// Store states (GetFeatureStoreState) that mean the store holds no value the user or the medium gave.
constexpr int kStoreStateDefaultRead = 0;
// This is also the answer of the base CDeviceModel::GetFeatureStoreState, so a model 0 without
// stores counts as holding nothing.
constexpr int kStoreStateNotHeld = 3;

// The trailing colon is part of each keyword and the match is exact. These five are read out of
// the "*CodeRange:" block and not as attributes of their own.
bool IsCodeRangeKeyword(const std::string& keyword) {
  return keyword == "*MinMaxSb:" || keyword == "*MinMaxDb:" || keyword == "*InhibitCharsSb:" ||
         keyword == "*InhibitCharsDb:" || keyword == "*ErrMsgID:";
}

// These two actions carry a target, so their callers read the whole "*Action:" block and not just
// its value.
bool OpensSomething(const std::string& action) { return action == "OpenMenu" || action == "OpenDialog"; }

// An attribute answer as the 8-bit text the list shapes hand out: a wide text (a display name) as
// UTF-8, up to its NUL and never beyond its size; any other answer up to its first NUL byte.
std::string ListText(DWORD type, const BYTE* data, DWORD size) {
  if (type != kADT_UNICODE || !data) return AnswerText(data, size);
  std::u16string wide;
  // The test on at + 1 leaves out an odd last byte: with size 5 the units at 0 and 2 are read and
  // byte 4 is ignored.
  for (DWORD at = 0; at + 1 < size; at += 2) {
    const char16_t c = qv::LoadLE<WORD>(data + at);
    if (c == u'\0') break;
    wide.push_back(c);
  }
  return qv::Utf16ToUtf8(wide);
}

}  // namespace

// The last registration for a name wins. It affects objects built afterwards; objects already in a
// registry stay as they are.
void RegisterFeatureClass(const std::string& featureName, FeatureClassFactory factory) {
  auto& r = Registrations();
  std::lock_guard lock(r.mutex);
  r.classes[featureName] = std::move(factory);
}

void SetDefaultFeatureClass(FeatureClassFactory factory) {
  auto& r = Registrations();
  std::lock_guard lock(r.mutex);
  // An empty factory brings back the built-in class, so FeatureClassFor has a callable default.
  r.defaultClass = factory ? std::move(factory) : FeatureClassFactory(CreatePlugInFeature);
}

// Takes effect at the next Initialize that builds models, because each container keeps its own
// copy of the factory.
void SetPlugInModelFactory(CDeviceModelContainer::PlugInModelFactory factory) {
  auto& r = Registrations();
  std::lock_guard lock(r.mutex);
  r.plugInModel = std::move(factory);
}

void ResetDeviceModelMgrStateForTest() {
  SetCoreDriverKindFlag(kCoreDriverKindUnknown);
  auto& r = Registrations();
  std::lock_guard lock(r.mutex);
  r.classes.clear();
  r.defaultClass = CreatePlugInFeature;
  r.plugInModel = MakePlugInDeviceModel;
}

CDeviceModelMgr::CDeviceModelMgr() = default;

CDeviceModelMgr::~CDeviceModelMgr() {
  // The handler's model view reads the features: it goes first.
  cstHandler_.reset();
  // The registry owns the objects. They were given a pointer to models_, which still exists here
  // because members are destroyed after this body.
  for (auto& [name, feature] : registry_) delete feature;
  registry_.clear();
  krwInfo_.reset();
  dmeTable_.reset();
}

CKrwInfo* CDeviceModelMgr::GetKrwInfo() { return krwInfo_.get(); }
CDmeTable* CDeviceModelMgr::GetDmeTable() { return dmeTable_.get(); }

// A failed lookup leaves `option` empty, which is not "Off", so the table decides. Before
// Initialize has made the table the answer is false.
bool CDeviceModelMgr::IsDevmodeEmulationOn() {
  std::string option;
  GetCurrentOption("DevmodeEmulation", option);
  if (option == "Off") return false;
  return dmeTable_ && dmeTable_->IsFormDbModeOn();
}

// This setter and the four below only record the value. The models see it when Initialize or
// Reinitialize runs, so a changed pointer has to be followed by one of those calls.
void CDeviceModelMgr::SetPpdHelper(IPrintCoreHelperPS* helper) { ppdHelper_ = helper; }
void CDeviceModelMgr::SetGpdHelper(IPrintCoreHelperUni* helper) { gpdHelper_ = helper; }
void CDeviceModelMgr::SetDescription(CDeviceDescription_PlugIn* description) { description_ = description; }
void CDeviceModelMgr::SetPublicDevmode(DEVMODEW* devmode) { publicDevmode_ = devmode; }
void CDeviceModelMgr::SetPrivateDevmode(std::span<BYTE> privatePart) { privatePart_ = privatePart; }

// A null helper is not passed on, so the core model keeps its earlier one. The DEVMODE and the
// private part are handed over even when empty, so the models do not go on using the old buffers.
void CDeviceModelMgr::Rebind() {
  if (ppdHelper_) models_.UpdatePpdHelper(ppdHelper_);
  if (gpdHelper_) models_.UpdateGpdHelper(gpdHelper_);
  models_.UpdatePublicDevmode(publicDevmode_);
  models_.UpdatePrivateDevmode(privatePart_);
}

// Has two paths, chosen by whether the feature list is filled. The first successful call builds
// everything; later calls keep the models and feature objects and only rebind them. While this
// runs initialized_ is false, which switches off the core fallback, and it stays false when
// building fails.
HRESULT CDeviceModelMgr::Initialize(BYTE initMode) {
  initialized_ = false;
  initMode_ = initMode;
  if (!featureList_.empty()) {
    Rebind();
    initialized_ = true;
    return S_OK;
  }
  // Drops models left by an earlier attempt that failed before it listed a feature; otherwise the
  // Add calls below would keep them.
  models_.Clear();
  {
    // The lock covers only the copy of the factory. It is released before AddPlugInModel runs that
    // factory.
    auto& r = Registrations();
    std::lock_guard lock(r.mutex);
    models_.SetPlugInModelFactory(r.plugInModel);
  }
  if (publicDevmode_) models_.AddPublicModel(publicDevmode_);
  if (ppdHelper_) {
    models_.AddPpdModel(ppdHelper_);
    SetCoreDriverKindFlag(kCoreDriverKindPScript);
  }
  if (gpdHelper_) {
    models_.AddGpdModel(gpdHelper_);
    SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
  }
  // Comes last of the models. BuildFeatures fails without model 0, so a missing description ends
  // in E_FAIL below.
  if (description_) models_.AddPlugInModel(description_, privatePart_, printer_);
  // Decided once, before the feature objects exist: they take their customisation flags only on a
  // customised build.
  CDriverCustomizeInfo customizeInfo(this, printer_);
  customizedDriver_ = customizeInfo.IsCustomized();
  if (FAILED(BuildFeatures())) return E_FAIL;
  if (!krwInfo_) krwInfo_ = std::make_unique<CKrwInfo>(this);
  // A driver without a ".cfg" gives an empty path, and the table holds nothing.
  if (!dmeTable_)
    dmeTable_ = std::make_unique<CDmeTable>(printer_ ? FindDriverFileByExtension(printer_, u".cfg") : std::u16string(),
                                            1);
  initialized_ = true;
  return S_OK;
}

// Takes ownership in every case: a second object for a name is deleted and the first stays. The
// order of registration in BuildFeatures is therefore a priority: plug-in features, core features,
// public DEVMODE names, then the three built-in ones.
void CDeviceModelMgr::Register(const std::string& name, CFeature* feature) {
  if (!feature) return;
  if (!registry_.emplace(name, feature).second) delete feature;
}

// Works in two passes. The first decides which names the manager offers and fills featureList_,
// plug-in names before core names; the second makes the objects, so their constructors run when
// the list is complete.
HRESULT CDeviceModelMgr::BuildFeatures() {
  CDeviceModel* plugIn = models_.GetModel(kPlugInModelId);
  CDeviceModel* core = models_.GetModel(kCoreModelId);
  if (!plugIn || !core || !description_) return E_FAIL;

  std::vector<DxdNodeHandle> entries;
  if (FAILED(plugIn->GetFeatureEntries(entries))) return E_FAIL;
  LPCSTR* coreList = nullptr;
  DWORD coreCount = 0;
  if (FAILED(core->EnumFeatures(&coreList, &coreCount)) || (coreCount != 0 && !coreList)) return E_FAIL;
  std::vector<std::string> coreFeatures;
  for (DWORD i = 0; i < coreCount; ++i)
    if (coreList[i]) coreFeatures.emplace_back(coreList[i]);

  // Keyword maps: a plug-in feature that stands for a core feature hides it; one that names a core
  // feature the core does not have is left out altogether.
  const char* keyword = models_.IsGpd() ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
  std::set<std::string> mapped;
  std::vector<std::pair<DxdNodeHandle, const char*>> kept;
  for (const DxdNodeHandle& entry : entries) {
    // featureList_ stores this pointer and not a copy, so the description's text has to stay valid
    // as long as the list is used.
    const char* name = description_->GetValueOf(&entry);
    if (!name) continue;
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    // An entry without a keyword map, or with a null answer, is a plain plug-in feature and is
    // always kept.
    if (plugIn->GetFeatureEntryAttribute(entry, keyword, &type, &data, &size) != S_OK || !data) {
      featureList_.push_back(name);
      kept.emplace_back(entry, name);
      continue;
    }
    std::string coreName = AnswerText(data, size);
    // Example: the core lists "A" and "B". An entry mapped to "A" is listed under its own name and
    // hides "A" below; an entry mapped to "C" is dropped. The final list is that entry followed by
    // "B".
    if (std::find(coreFeatures.begin(), coreFeatures.end(), coreName) == coreFeatures.end()) continue;
    mapped.insert(coreName);
    featureList_.push_back(name);
    kept.emplace_back(entry, name);
  }
  // Taken before the core names are added, so the first plugInFeatureCount_ entries of
  // featureList_ are the plug-in's.
  plugInFeatureCount_ = static_cast<DWORD>(featureList_.size());
  for (const auto& coreName : coreFeatures) {
    // The names skipped here get no object and no place in the list. On a PScript5 driver an
    // option request for one of them still reaches the core through CoreFallback.
    if (mapped.count(coreName) || coreName == "RESDLL" || coreName.starts_with('%')) continue;
    coreNames_.push_back(coreName);
    // The list points into the strings of coreNames_, so that container must leave its elements in
    // place as it grows.
    featureList_.push_back(coreNames_.back().c_str());
  }

  for (const auto& [entry, name] : kept) {
    FeatureClassFactory make = FeatureClassFor(name);
    CFeature* feature = nullptr;
    // Only a failed allocation is absorbed: Register ignores the null and the other features are
    // still built. Other exceptions leave this method.
    try {
      feature = make(this, &models_, entry, name);
    } catch (const std::bad_alloc&) {
      feature = nullptr;  // that feature is skipped
    }
    Register(name, feature);
  }
  for (const auto& coreName : coreNames_) Register(coreName, new CFeature_GpdPpd(this, &models_, coreName.c_str()));
  // Has to follow the two loops above, since a public DEVMODE name gets an object only when no
  // plug-in or core feature has taken it.
  AddPublicDevmodeFeatures();
  Register("OSType", new CFeature_OSType(this, &models_));
  Register("CPUType", new CFeature_CPUType(this, &models_));
  Register("PluginType", new CFeature_PluginType(this, &models_));
  return S_OK;
}

void CDeviceModelMgr::AddPublicDevmodeFeatures() {
  CDeviceModel* model = models_.GetModel(kPublicModelId);
  LPCSTR* names = nullptr;
  DWORD count = 0;
  if (!model || model->EnumFeatures(&names, &count) != S_OK || !names) return;
  for (DWORD i = 0; i < count; ++i) {
    // The test comes before the allocation, so no object is made just to be deleted. These names
    // are not added to featureList_: they can be read and set by name, but GetFeatureList does not
    // report them.
    if (!names[i] || registry_.count(names[i])) continue;
    Register(names[i], new CFeature(this, &models_, names[i], kPublicModelId, FALSE));
  }
}

CFeature* CDeviceModelMgr::FindFeature(const std::string& feature) {
  auto it = registry_.find(feature);
  return it == registry_.end() ? nullptr : it->second;
}

// Lets option calls reach core features that have no object, such as the '%' names. It answers
// null on Unidrv, and while the manager is not initialised, so a feature object that asks during
// building gets E_FAIL for an unknown name.
CDeviceModel* CDeviceModelMgr::CoreFallback() {
  return !models_.IsGpd() && initialized_ ? models_.GetModel(kCoreModelId) : nullptr;
}

HRESULT CDeviceModelMgr::GetFeatureData(const std::string& feature, void* buffer, DWORD size) {
  CFeature* object = FindFeature(feature);
  return object ? object->GetFeatureData(buffer, size) : E_FAIL;
}

// On failure `option` keeps its old text, including when the option is not valid UTF-8. The
// conversion goes to a local string first for that reason. GetCurrentOption differs: it clears its
// output.
HRESULT CDeviceModelMgr::GetCurrentOptionW(const std::string& feature, std::u16string& option) {
  LPCSTR text = nullptr;
  if (GetCurrentOptionA(feature.c_str(), &text) != S_OK || !text) return E_FAIL;
  std::u16string wide;
  if (!qv::TryUtf8ToUtf16(text, wide)) return E_FAIL;
  option = std::move(wide);
  return S_OK;
}

// Writes 0 on failure, so 0 is a real value only together with S_OK. `value` may be null when just
// the result matters.
HRESULT CDeviceModelMgr::GetCurrentOptionValue(const std::string& feature, LONG* value) {
  LPCSTR text = nullptr;
  if (GetCurrentOptionA(feature.c_str(), &text) != S_OK || !text) {
    if (value) *value = 0;
    return E_FAIL;
  }
  if (value) *value = AsciiToLongA(text);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetCurrentOption(const std::string& feature, std::string& option) {
  LPCSTR text = nullptr;
  if (GetCurrentOptionA(feature.c_str(), &text) != S_OK || !text) {
    option.clear();
    return E_FAIL;
  }
  option = text;
  return S_OK;
}

// The lookup that the typed getters above rest on. S_OK alone does not prove a value, as a model
// may leave the pointer unwritten, so those getters start from null and test it.
HRESULT CDeviceModelMgr::GetCurrentOptionA(LPCSTR feature, LPCSTR* option) {
  if (!feature || !option) return E_FAIL;
  if (CFeature* object = FindFeature(feature)) return object->GetCurrentOption(option);
  if (CDeviceModel* core = CoreFallback()) return core->GetOption(feature, option);
  return E_FAIL;
}

HRESULT CDeviceModelMgr::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option) {
  if (!feature || !option) return E_FAIL;
  if (CFeature* object = FindFeature(feature)) return object->GetOptionFromDevmode(devmode, size, option);
  if (CDeviceModel* core = CoreFallback()) return core->GetOptionFromDevmode(devmode, size, feature, option);
  return E_FAIL;
}

HRESULT CDeviceModelMgr::SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                             const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                             DWORD* result) {
  // The first pair alone chooses the object that handles the whole array; the features of later
  // pairs are not looked up here.
  if (!pairs || pairCount == 0 || !pairs[0].pszFeature) return E_INVALIDARG;
  CFeature* object = FindFeature(pairs[0].pszFeature);
  return object ? object->SetOptionInDevmode(devmode, size, resolveConflicts, pairs, pairCount, written, result)
                : E_FAIL;
}

HRESULT CDeviceModelMgr::SetFeatureData(const std::string& feature, const void* data, DWORD size) {
  CFeature* object = FindFeature(feature);
  return object ? object->SetFeatureData(data, size) : E_FAIL;
}

HRESULT CDeviceModelMgr::SetCurrentOptionW(const std::string& feature, const std::u16string& option) {
  std::string text;
  // Text that cannot be converted, or that is empty, is refused before any feature sees it.
  if (!qv::TryUtf16ToUtf8(option, text) || text.empty()) return E_FAIL;
  DWORD result = 0;
  return SetCurrentOptionA(feature.c_str(), text.c_str(), &result);
}

HRESULT CDeviceModelMgr::SetCurrentOptionInt(const std::string& feature, int value) {
  const std::string text = std::to_string(value);
  DWORD result = 0;
  return SetCurrentOptionA(feature.c_str(), text.c_str(), &result);
}

HRESULT CDeviceModelMgr::SetCurrentOption(const std::string& feature, const std::string& option) {
  DWORD result = 0;
  // Folds every result other than S_OK into E_FAIL, so S_FALSE counts as a failure here.
  // SetCurrentOptionA returns the result as it came.
  return SetCurrentOptionA(feature.c_str(), option.c_str(), &result) == S_OK ? S_OK : E_FAIL;
}

HRESULT CDeviceModelMgr::SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  if (!pair) return E_FAIL;
  // A null feature or option inside the pair is refused by SetCurrentOptionA.
  return SetCurrentOptionA(pair->pszFeature, pair->pszOption, result);
}

HRESULT CDeviceModelMgr::SetCurrentOptionA(LPCSTR feature, LPCSTR option, DWORD* result) {
  if (!feature || !option) return E_FAIL;
  if (CFeature* object = FindFeature(feature)) return object->SetCurrentOption(option, result);
  if (CDeviceModel* core = CoreFallback()) {
    // The pair points at the caller's strings, which live through the call.
    PRINT_FEATURE_OPTION pair = {feature, option};
    return core->SetOption(&pair, result);
  }
  return E_FAIL;
}

HRESULT CDeviceModelMgr::SetOptionInDevmode(DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR option) {
  PRINT_FEATURE_OPTION pair = {feature, option};
  DWORD written = 0, result = 0;
  // Passes FALSE, so the core is not asked to resolve conflicts. The count and the result code are
  // dropped; only the HRESULT reaches the caller.
  return SetOptionsInDevmode(devmode, size, FALSE, &pair, 1, &written, &result);
}

namespace {

// The vector and list shapes of a name list: the names appended to `names`.
template <class Names>
HRESULT AppendFeatureNames(CDeviceModelMgr& manager, Names& names) {
  const char** list = nullptr;
  DWORD count = 0;
  if (FAILED(manager.GetFeatureList(&list, &count))) return E_FAIL;
  // Each pointer is turned into a string of its own, so the result stays good when the manager's
  // list does not. Names already in the container are kept.
  names.insert(names.end(), list, list + count);
  return S_OK;
}

template <class Names>
HRESULT AppendOptionNames(CDeviceModelMgr& manager, const std::string& feature, Names& names, int flag) {
  LPCSTR* list = nullptr;
  DWORD count = 0;
  if (FAILED(manager.GetOptionList(feature.c_str(), &list, &count, flag))) return E_FAIL;
  // An empty or null list is not an error: nothing is appended and the answer is S_OK.
  if (count != 0 && list) names.insert(names.end(), list, list + count);
  return S_OK;
}

}  // namespace

HRESULT CDeviceModelMgr::GetFeatureNames(std::vector<std::string>& names) { return AppendFeatureNames(*this, names); }

HRESULT CDeviceModelMgr::GetFeatureNames(std::list<std::string>& names) { return AppendFeatureNames(*this, names); }

// Hands out the manager's own array without a copy. The caller must not free it and may use it
// only while featureList_ is unchanged.
HRESULT CDeviceModelMgr::GetFeatureList(const char*** names, DWORD* count) {
  if (!names || !count) return E_INVALIDARG;
  *names = featureList_.data();
  *count = static_cast<DWORD>(featureList_.size());
  return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionNames(const std::string& feature, std::vector<std::string>& names, int flag) {
  return AppendOptionNames(*this, feature, names, flag);
}

HRESULT CDeviceModelMgr::GetOptionNames(const std::string& feature, std::list<std::string>& names, int flag) {
  return AppendOptionNames(*this, feature, names, flag);
}

HRESULT CDeviceModelMgr::GetOptionList(LPCSTR feature, LPCSTR** names, DWORD* count, int flag) {
  if (!feature || !names || !count) return E_INVALIDARG;
  CFeature* object = FindFeature(feature);
  return object ? object->GetOptionList(names, count, flag) : E_FAIL;
}

// Asks the plug-in, core and public models in that order and stops at the first S_OK. When none
// answers so, the last model's result is returned, or E_FAIL when there are no models.
HRESULT CDeviceModelMgr::GetDeviceBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) {
  HRESULT hr = E_FAIL;
  for (int id : {kPlugInModelId, kCoreModelId, kPublicModelId}) {
    CDeviceModel* model = models_.GetModel(id);
    if (!model) continue;
    hr = model->GetBaseAttribute(attribute, type, data, size);
    if (hr == S_OK) return hr;
  }
  return hr;
}

HRESULT CDeviceModelMgr::GetDeviceAttributeText(const std::string& attribute, std::string& text) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  HRESULT hr = GetDeviceBaseAttribute(attribute.c_str(), &type, &data, &size);
  if (FAILED(hr)) return hr;
  // Only an 8-bit text answer is accepted. `text` is written just once, at the end, so a failure
  // leaves it unchanged.
  if (type != kADT_ASCII) return E_INVALIDARG;
  // A value that names a macro which cannot be resolved is no answer.
  std::string value = AnswerText(data, size);
  if (!ResolveMacroOption(value)) return E_FAIL;
  text = std::move(value);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetRootKeywordBlock(LPCSTR keyword, CDDAttribute* block) {
  CDeviceModel* model = models_.GetModel(kPlugInModelId);
  return model ? model->GetRootKeywordBlock(keyword, block) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) {
  if (!feature) return E_INVALIDARG;
  if (CFeature* object = FindFeature(feature)) return object->GetAttribute(attribute, type, data, size);
  // Asks model 1 directly and not through CoreFallback, so the request also goes out before
  // initialisation is finished. The Unidrv model then answers E_FAIL by itself.
  CDeviceModel* core = models_.GetModel(kCoreModelId);
  return core ? core->GetFeatureAttribute(feature, attribute, type, data, size) : E_FAIL;
}

// Appends to `values` and never clears it. The attribute name decides the shape of the answer:
// code ranges and actions may give several strings, "*Bitmap:" gives two, and the rest give one. A
// feature without an object gets the core's text as it is, without macro resolution.
HRESULT CDeviceModelMgr::GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                                   std::vector<std::string>& values) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  CFeature* object = FindFeature(feature);
  if (!object) {
    CDeviceModel* core = models_.GetModel(kCoreModelId);
    if (!core) return E_FAIL;
    HRESULT hr = core->GetFeatureAttribute(feature.c_str(), attribute.c_str(), &type, &data, &size);
    if (FAILED(hr)) return hr;
    values.push_back(ListText(type, data, size));
    return S_OK;
  }
  if (IsCodeRangeKeyword(attribute)) {
    CDDAttribute block;
    // Without a "*CodeRange:" block the keyword is tried below as an ordinary attribute.
    if (SUCCEEDED(object->GetFeatureAttributeValues("*CodeRange:", &block))) {
      block.GetStringsA(attribute.c_str(), values);
      return S_OK;
    }
  }
  HRESULT hr = object->GetAttribute(attribute.c_str(), &type, &data, &size);
  if (FAILED(hr)) return hr;
  std::string value = ListText(type, data, size);

  if (attribute == "*Action:") {
    if (!OpensSomething(value)) {
      values.push_back(value);
      return S_OK;
    }
    CDDAttribute block;
    hr = object->GetFeatureAttributeValues("*Action:", &block);
    if (FAILED(hr)) return hr;
    std::string target, activePage;
    // The results of both reads are ignored: a missing target is passed on as an empty string, and
    // a missing page is left out.
    block.GetValue("*Target:", target);
    block.GetValue("*ActivePage:", activePage);
    // Both texts are resolved before the first push, so a macro that fails adds nothing to
    // `values`.
    if (!ResolveMacroOption(target) || !ResolveMacroOption(activePage)) return E_FAIL;
    values.push_back(value);
    values.push_back(target);
    if (!activePage.empty()) values.push_back(activePage);
    return S_OK;
  }
  if (attribute == "*Bitmap:") {
    // "a=b" gives "a" and "b". Without '=' the text is given twice, so a caller finds two strings
    // either way. Only the first '=' splits: "a=b=c" gives "a" and "b=c".
    std::size_t equals = value.find('=');
    values.push_back(equals == std::string::npos ? value : value.substr(0, equals));
    values.push_back(equals == std::string::npos ? value : value.substr(equals + 1));
    return S_OK;
  }
  if (attribute == "DefaultOption" && description_) {
    // The default of a BYTE-array feature is its bytes.
    const std::vector<BYTE> bytes(data, data ? data + size : data);
    DWORD dataType = 0, dataTypeSize = 0;
    BYTE* dataTypeText = nullptr;
    std::vector<std::string> parts;
    // The bytes were copied above because this query may reuse the model's answer buffer. Only a
    // data type list of at least two parts that starts with "BYTE" turns the value into
    // hexadecimal text; otherwise the text read earlier stands.
    if (GetFeatureAttribute(feature.c_str(), "*DataType:", &dataType, &dataTypeText, &dataTypeSize) == S_OK &&
        dataTypeText && description_->SplitList(AnswerText(dataTypeText, dataTypeSize).c_str(), parts) &&
        parts.size() >= 2 && parts[0] == "BYTE")
      value = BytesToHexA(bytes.data(), bytes.size());
  }
  if (!ResolveMacroOption(value)) return E_FAIL;
  values.push_back(value);
  return S_OK;
}

// Works like the feature version but differs in its edge cases: paper sizes become number strings,
// and actions and code ranges of a feature without an object give S_OK with nothing added.
HRESULT CDeviceModelMgr::GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                                  const std::string& attribute, std::vector<std::string>& values) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (attribute == "PaperDimension" || attribute == "ImageableArea") {
    const bool rect = attribute == "ImageableArea";
    // Only a size or a rectangle holds the numbers; a text answer (a description's own
    // "*PaperDimension:" entry) is not read as one.
    if (GetOptionAttribute(feature.c_str(), option.c_str(), attribute.c_str(), &type, &data, &size) != S_OK || !data ||
        type != (rect ? kADT_RECT : kADT_SIZE) || size < (rect ? 16u : 8u))
      return E_FAIL;
    // Reads the i-th 32-bit number of the answer. A rectangle stored as left 10, top 20, right
    // 110, bottom 220 gives "20", "220", "110", "10"; a size stored as 210 and 297 gives "210",
    // "297". The size test above guarantees that all the bytes are there.
    auto at = [&](int i) { return std::to_string(qv::LoadLE<LONG>(data + 4 * i)); };
    if (rect) values.insert(values.end(), {at(1), at(3), at(2), at(0)});  // top, bottom, right, left
    else values.insert(values.end(), {at(0), at(1)});
    return S_OK;
  }
  CFeature* object = FindFeature(feature);
  if (attribute == "*Action:") {
    if (!object) return S_OK;
    HRESULT hr = object->GetOptionAttribute(option.c_str(), "*Action:", &type, &data, &size);
    if (FAILED(hr)) return hr;
    std::string value = AnswerText(data, size);
    if (!OpensSomething(value)) {
      values.push_back(value);
      return S_OK;
    }
    CDDAttribute block;
    hr = object->GetOptionAttributeValues(option.c_str(), "*Action:", &block);
    if (FAILED(hr)) return hr;
    std::string target;
    // Here a missing target is a failure, while the feature version accepts an empty one. Options
    // have no active page.
    hr = block.GetValue("*Target:", target);
    if (FAILED(hr)) return hr;
    if (!ResolveMacroOption(target)) return E_FAIL;
    values.push_back(value);
    values.push_back(target);
    return S_OK;
  }
  if (IsCodeRangeKeyword(attribute)) {
    if (!object) return S_OK;
    CDDAttribute block;
    HRESULT hr = object->GetOptionAttributeValues(option.c_str(), "*CodeRange:", &block);
    // There is no second try as an ordinary attribute here: the failure of the block is the
    // answer.
    if (SUCCEEDED(hr)) block.GetStringsA(attribute.c_str(), values);
    return hr;
  }
  if (GetOptionAttribute(feature.c_str(), option.c_str(), attribute.c_str(), &type, &data, &size) != S_OK)
    return E_FAIL;
  // Both number types are read as a signed 32-bit value and need at least 4 bytes. A shorter or
  // null answer is treated as text.
  std::string value =
      (type == kADT_DWORD || type == kADT_INT) && data && size >= 4 ? std::to_string(qv::LoadLE<LONG>(data))
                                                                   : ListText(type, data, size);
  if (!ResolveMacroOption(value)) return E_FAIL;
  values.push_back(value);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                                            DWORD* size) {
  if (!feature) return E_INVALIDARG;
  if (CFeature* object = FindFeature(feature)) return object->GetOptionAttribute(option, attribute, type, data, size);
  CDeviceModel* core = models_.GetModel(kCoreModelId);
  return core ? core->GetOptionAttribute(feature, option, attribute, type, data, size) : E_FAIL;
}

int CDeviceModelMgr::GetFeatureScope(const std::string& feature) {
  CFeature* object = FindFeature(feature);
  return object ? object->GetScope() : 0;
}

int CDeviceModelMgr::GetFeatureScope(LPCSTR feature) { return feature ? GetFeatureScope(std::string(feature)) : 0; }

// 11 stands for a name that has no object, and the pointer overload gives it for null as well.
int CDeviceModelMgr::GetFeatureInputType(const std::string& feature) {
  CFeature* object = FindFeature(feature);
  return object ? object->GetInputType() : 11;
}

int CDeviceModelMgr::GetFeatureInputType(LPCSTR feature) {
  return feature ? GetFeatureInputType(std::string(feature)) : 11;
}

int CDeviceModelMgr::GetOptionIndex(const std::string& feature, const std::string& option) {
  return GetOptionIndex(feature.c_str(), option.c_str());
}

// Finds the option by exact comparison in the feature's list. With options "Off" and "On", "On"
// gives 1 and "Blue" gives 2, the count, which marks it as not listed. An unknown feature or a
// failed list gives 0, the same as the first option, so 0 alone does not prove a match.
int CDeviceModelMgr::GetOptionIndex(LPCSTR feature, LPCSTR option) {
  CFeature* object = feature ? FindFeature(feature) : nullptr;
  LPCSTR* names = nullptr;
  DWORD count = 0;
  if (!object || FAILED(object->GetOptionList(&names, &count, 0))) return 0;
  for (DWORD i = 0; i < count; ++i)
    if (option && names[i] && std::strcmp(names[i], option) == 0) return static_cast<int>(i);
  return static_cast<int>(count);
}

bool CDeviceModelMgr::GetFeatureDisplayName(const std::string& feature, std::u16string& name) {
  LPCWSTR text = nullptr;
  if (GetFeatureDisplayName(feature.c_str(), &text) != S_OK || !text) return false;
  name = text;
  return true;
}

// Returns the feature's own buffer without a copy, so its lifetime is that of the answer. The
// string overload above copies the text for callers that keep it.
HRESULT CDeviceModelMgr::GetFeatureDisplayName(LPCSTR feature, LPCWSTR* name) {
  if (!feature || !name) return E_INVALIDARG;
  CFeature* object = FindFeature(feature);
  if (!object) return E_FAIL;
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  HRESULT hr = object->GetAttribute("DisplayName", &type, &data, &size);
  if (hr != S_OK) return hr;
  // Only a wide answer is read as wide text.
  if (type != kADT_UNICODE || !data) return E_FAIL;
  *name = reinterpret_cast<LPCWSTR>(data);
  return S_OK;
}

bool CDeviceModelMgr::GetOptionDisplayName(const std::string& feature, const std::string& option,
                                           std::u16string& name) {
  LPCWSTR text = nullptr;
  // The target is written only after both tests, so a failed lookup leaves the caller's name
  // unchanged.
  if (GetOptionDisplayName(feature.c_str(), option.c_str(), &text) != S_OK || !text) return false;
  name = text;
  return true;
}

HRESULT CDeviceModelMgr::GetOptionDisplayName(LPCSTR feature, LPCSTR option, LPCWSTR* name) {
  if (!feature || !option || !name) return E_INVALIDARG;
  CFeature* object = FindFeature(feature);
  if (!object) return E_FAIL;
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  HRESULT hr = object->GetOptionAttribute(option, "DisplayName", &type, &data, &size);
  if (hr != S_OK) return hr;
  if (type != kADT_UNICODE || !data) return E_FAIL;
  *name = reinterpret_cast<LPCWSTR>(data);
  return S_OK;
}

// The caller owns the returned map and has to delete it. Only names in featureList_ are captured,
// and a feature without a readable option is left out, so RestoreOptions will not touch it.
std::map<std::string, std::string>* CDeviceModelMgr::CaptureCurrentOptions() {
  auto* options = new std::map<std::string, std::string>();
  for (const char* name : featureList_) {
    LPCSTR option = nullptr;
    if (GetCurrentOptionA(name, &option) == S_OK && option) (*options)[name] = option;
  }
  return options;
}

void CDeviceModelMgr::RestoreOptions(const std::map<std::string, std::string>& options) {
  for (const auto& [feature, option] : options) {
    std::string current;
    // Sets only what differs or cannot be read, which avoids needless set calls. Features are
    // visited in name order, and a refused option does not stop the rest.
    if (GetCurrentOption(feature, current) != S_OK || current != option) SetCurrentOption(feature, option);
  }
}

// Only records the handle. Model 0 and the ".cfg" table are made with the handle known at
// Initialize and are not made again for a new one.
void CDeviceModelMgr::SetPrinterHandle(HANDLE printer) {
  if (printer != printer_) printer_ = printer;
}

HANDLE CDeviceModelMgr::GetPrinterHandle() { return printer_; }
CDeviceDescription_PlugIn* CDeviceModelMgr::GetDescription() { return description_; }
bool CDeviceModelMgr::IsSettingsLoaded() { return settingsLoaded_; }

HRESULT CDeviceModelMgr::GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont) {
  CDeviceModel* core = models_.GetModel(kCoreModelId);
  return core ? core->GetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

HRESULT CDeviceModelMgr::SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont) {
  CDeviceModel* core = models_.GetModel(kCoreModelId);
  return core ? core->SetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

DEVMODEW* CDeviceModelMgr::GetPublicDevmode() { return publicDevmode_; }

// Appends copies of the names. Null entries are skipped, and an empty list is a success.
HRESULT CDeviceModelMgr::GetDeviceFontNames(std::vector<std::string>& names) {
  CDeviceModel* model = models_.GetModel(kPlugInModelId);
  LPCSTR* list = nullptr;
  DWORD count = 0;
  if (!model || model->EnumDeviceFonts(&list, &count) != S_OK || (count != 0 && !list)) return E_FAIL;
  for (DWORD i = 0; i < count; ++i)
    if (list[i]) names.emplace_back(list[i]);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetSubstituteFontNames(const std::string& font, std::vector<std::u16string>& names) {
  CDeviceModel* model = models_.GetModel(kPlugInModelId);
  CDDAttribute block;
  if (!model || FAILED(model->GetDeviceFontKeywordBlock(font.c_str(), "*SubstFont:", &block))) return E_FAIL;
  return block.GetStrings("*rcNameID:", names);
}

HRESULT CDeviceModelMgr::GetDeviceFontAttributeText(const std::string& font, const std::string& attribute,
                                                    std::vector<std::string>& values) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  HRESULT hr = GetDeviceFontAttribute(font.c_str(), attribute.c_str(), &type, &data, &size);
  if (FAILED(hr)) return hr;
  values.push_back(ListText(type, data, size));
  return S_OK;
}

HRESULT CDeviceModelMgr::GetDeviceFontAttribute(LPCSTR font, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) {
  CDeviceModel* model = models_.GetModel(kPlugInModelId);
  return model ? model->GetDeviceFontAttribute(font, attribute, type, data, size) : E_FAIL;
}

int CDeviceModelMgr::GetStoreKind() { return storeKind_; }
BYTE CDeviceModelMgr::GetInitMode() { return initMode_; }
bool CDeviceModelMgr::IsCustomizedDriver() { return customizedDriver_; }

// Unlike Initialize this never builds: with an empty feature list it fails and leaves the manager
// uninitialised.
HRESULT CDeviceModelMgr::Reinitialize(BYTE initMode) {
  initialized_ = false;
  initMode_ = initMode;
  if (featureList_.empty()) return E_FAIL;
  Rebind();
  initialized_ = true;
  return S_OK;
}

IPrintCoreHelperPS* CDeviceModelMgr::GetPpdHelper() { return ppdHelper_; }
IPrintCoreHelperUni* CDeviceModelMgr::GetGpdHelper() { return gpdHelper_; }

void CDeviceModelMgr::SetRequestedPaperSize(SHORT paperSize, int value) {
  requestedPaperSize_ = paperSize;
  requestedPaperValue_ = value;
}

void CDeviceModelMgr::GetRequestedPaperSize(SHORT* paperSize, int* value) {
  if (paperSize) *paperSize = requestedPaperSize_;
  if (value) *value = requestedPaperValue_;
}

void CDeviceModelMgr::SetStoreKind(int storeKind) { storeKind_ = storeKind; }

bool CDeviceModelMgr::QueryDeviceMacro(const std::string& macro, const std::string& feature,
                                       std::vector<std::string>& options) {
  // A set evaluator (a test's scripted engine) takes the place of the constraint engine.
  std::vector<std::string> listed;
  // The result goes to a separate list, so a failed evaluation leaves the caller's options as they
  // were.
  bool evaluated = macroEvaluator_ ? macroEvaluator_->EvaluateMacro(macro, feature, listed)
                                   : EvaluateCstMacro(description_, this, macro, feature, listed);
  if (!evaluated) return false;
  options.insert(options.end(), listed.begin(), listed.end());
  return true;
}

bool CDeviceModelMgr::ResolveMacroOption(std::string& value) {
  // Text that does not start with '@' is already a value and passes unchanged, which lets callers
  // send any text through here.
  if (value.empty() || value[0] != '@') return true;
  std::vector<std::string> options;
  // A macro whose result holds no option gives no value: a failure, the value left as it was.
  if (!EvaluateCstMacro(description_, this, value, "", options) || options.empty()) return false;
  // Only the first option counts: a result of "A4" and "A3" gives "A4".
  value = options.front();
  return true;
}

// The Ddm calls have nothing behind them in this class. Each one fails or answers empty and writes
// to none of its arguments.
HRESULT CDeviceModelMgr::DdmSetValue(DEVMODEW*, DWORD, DWORD, LONG) { return E_FAIL; }
HRESULT CDeviceModelMgr::DdmGetValue(DEVMODEW*, DWORD, DWORD, LONG*) { return E_FAIL; }
HRESULT CDeviceModelMgr::DdmSetStringA(DEVMODEW*, DWORD, DWORD, LPCSTR, DWORD) { return E_FAIL; }
HRESULT CDeviceModelMgr::DdmGetStringRef(DEVMODEW*, DWORD, DWORD, LPCWSTR*) { return E_FAIL; }
HRESULT CDeviceModelMgr::DdmGetStringA(DEVMODEW*, DWORD, DWORD, LPSTR, DWORD*) { return E_FAIL; }
HRESULT CDeviceModelMgr::DdmSetFontW(DWORD, LOGFONTW) { return E_FAIL; }
HRESULT CDeviceModelMgr::DdmSetFontA(DWORD, LOGFONTA) { return E_FAIL; }
HRESULT CDeviceModelMgr::DdmGetFontW(DWORD, LOGFONTW*) { return E_FAIL; }
HRESULT CDeviceModelMgr::DdmGetFontA(DWORD, LOGFONTA*) { return E_FAIL; }
void CDeviceModelMgr::DdmGetIds(std::vector<WORD>&) {}
DWORD CDeviceModelMgr::DdmGetValueSize(DWORD, int*) { return 0; }
bool CDeviceModelMgr::DdmGetValueList(DWORD, std::vector<LONG>&) { return false; }

// --- saving and loading by store kind ---

HRESULT CDeviceModelMgr::SaveSettings(HANDLE printer, int storeKind) {
  bool favouritesWritten = true;
  if (storeKind == 5) {
    std::u16string settingName;
    if (GetCurrentOptionW("SettingName", settingName) == S_OK) {
      // Each model is called before the && is evaluated, so a failure in the public model does not
      // keep the core model from saving.
      for (int id : {kPublicModelId, kCoreModelId})
        if (CDeviceModel* model = models_.GetModel(id))
          favouritesWritten = model->SaveFavoriteOptions(printer, settingName) && favouritesWritten;
    }
  }
  CDeviceModel* plugIn = models_.GetModel(kPlugInModelId);
  if (!plugIn) return E_FAIL;
  // Model 0 saves whatever the others did; a value any of them could not write fails the save.
  const HRESULT saved = plugIn->SaveSettings(printer, storeKind);
  // Model 0's own result has priority. S_OK with an unwritten favourite becomes E_FAIL, while
  // E_NOTIMPL from model 0 stays E_NOTIMPL.
  return saved == S_OK && !favouritesWritten ? E_FAIL : saved;
}

// The order matters: favourites of kind 5, then model 0's stores, then the defaults, which look at
// what the stores now hold. The kind is recorded last, so GetStoreKind still answers the previous
// kind while the load runs. The return value is just the kind passed in and does not report
// failures.
int CDeviceModelMgr::LoadSettings(HANDLE printer, int storeKind, bool markLoaded, bool reset) {
  if (storeKind == 5) {
    // Set before model 0's stores are prepared, so that the saved-settings entry is the one named now.
    std::u16string settingName;
    if (GetCurrentOptionW("SettingName", settingName) == S_OK) {
      for (int id : {kPublicModelId, kCoreModelId})
        if (CDeviceModel* model = models_.GetModel(id)) model->LoadFavoriteOptions(printer, settingName);
    }
  }
  if (CDeviceModel* plugIn = models_.GetModel(kPlugInModelId)) plugIn->LoadSettings(printer, storeKind);
  ApplyDefaultsAfterLoad(storeKind, reset);
  if (markLoaded) settingsLoaded_ = true;
  SetStoreKind(storeKind);
  return storeKind;
}

void CDeviceModelMgr::ApplyDefaultsAfterLoad(int storeKind, bool reset) {
  // Runs for every driver. The customised defaults follow, over all features for kinds 7 and 8 and
  // over the temporary ones for the other kinds.
  ResetFeaturesForStore(storeKind, reset);
  if (!IsCustomizedDriver()) return;
  if (storeKind == 7 || storeKind == 8) ApplyCustomizationToAll();
  else ApplyCustomizationToTemporary();
}

// Kinds 7 and 8 return early, so `reset` has no effect on them. For the rest two independent steps
// apply: kind 2 resets the paper features and then fills missing values, kind 4 without `reset`
// only fills, and kind 5 without `reset` does neither.
void CDeviceModelMgr::ResetFeaturesForStore(int storeKind, bool reset) {
  if (storeKind == 7) {
    for (const StoreDefaultRow& row : kStoreDefaults) ResetToDefault(row.feature);
    return;
  }
  if (storeKind == 8) {
    CDeviceModel* plugIn = models_.GetModel(kPlugInModelId);
    for (const StoreDefaultRow& row : kStoreDefaults) {
      // The read makes the store fetch the value from its medium, so that its state says whether
      // the medium had one.
      std::string unused;
      GetCurrentOption(row.feature, unused);
      // Without model 0 the state counts as not held, so the feature goes to the default step.
      const int state = plugIn ? plugIn->GetFeatureStoreState(row.store, row.feature) : kStoreStateNotHeld;
      if (state == kStoreStateDefaultRead || state == kStoreStateNotHeld) ResetToDefault(row.feature);
    }
    return;
  }
  if (reset || storeKind == 1 || storeKind == 2 || storeKind == 3)
    for (const char* feature : kPaperResetFeatures) ResetToDefault(feature);
  // In an ordinary load a store the kind loads from nowhere keeps the values it holds; one it never
  // held would read as no value at all, where a medium without it answers the default. The
  // saved-settings entry (kind 5) and a reload from the earlier media (kind 6) set nothing else.
  if (storeKind >= 0 && storeKind <= 4) ResetFeaturesWithoutValue(storeKind);
}

// Gives a default to features that have no value after the load and whose store the kind reads
// from no medium. Features without a store, or whose store was read, are left alone.
void CDeviceModelMgr::ResetFeaturesWithoutValue(int storeKind) {
  // The cast gives null when model 0 came from a factory that makes another class. There are then
  // no stores to inspect and nothing is reset.
  auto* plugIn = dynamic_cast<CDeviceModel_PlugIn*>(models_.GetModel(kPlugInModelId));
  CPrinterDriverSettings* settings = plugIn ? plugIn->Settings() : nullptr;
  if (!settings) return;
  // Which store holds a feature does not change while defaults are set: the features of stores the
  // kind loads from nowhere are picked out first, and then visited in name order. Their objects are
  // read directly: hundreds of features go through here at every load, and looking each one up by
  // its name cost as much as reading its value.
  const std::unordered_map<std::string_view, int> stores = settings->StoresOfFeatures();
  std::vector<std::pair<std::string_view, CFeature*>> features;
  for (const auto& [name, object] : registry_) {
    LPCSTR text = object->GetName();
    const auto store = text ? stores.find(text) : stores.end();
    if (store == stores.end() || CPrinterDriverSettings::LoadMedium(storeKind, store->second) != kMediumNone) continue;
    // The name is what the feature is looked up by: an object registered under another answers for it.
    if (CFeature* named = name == text ? object : FindFeature(text)) features.emplace_back(text, named);
  }
  // Fixes the order in which defaults are set by name, whatever order the registry gives.
  std::sort(features.begin(), features.end());
  for (const auto& [name, object] : features) {
    LPCSTR current = nullptr;
    // Read only when the feature's turn comes, so a value that appeared while earlier defaults
    // were set is kept.
    if (object->GetCurrentOption(&current) == S_OK && current) continue;
    ResetFeatureToDefault(std::string(name), *object);
  }
}

void CDeviceModelMgr::ResetToDefault(const std::string& feature) {
  if (CFeature* object = FindFeature(feature)) ResetFeatureToDefault(feature, *object);
}

// Only an 8-bit text default is put back; a default of another type leaves the feature as it is.
// The text is copied before the set call, so it no longer depends on the model's buffer.
void CDeviceModelMgr::ResetFeatureToDefault(const std::string& name, CFeature& feature) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (feature.GetAttribute("DefaultOption", &type, &data, &size) != S_OK || !data || type != kADT_ASCII) return;
  SetCurrentOption(name, AnswerText(data, size));  // a locked feature may refuse
}

// Changes a feature only when the customisation supplies a default for it; the value itself comes
// through the ordinary "DefaultOption" attribute.
void CDeviceModelMgr::ApplyCustomization(const std::string& feature) {
  CCustomizeInfo info(this);
  if (info.HasCustomizedDefault(feature)) ResetToDefault(feature);
}

void CDeviceModelMgr::ApplyCustomizationToAll() {
  // The names are collected first, so options are not set while the registry is being walked. An
  // object without a name is skipped.
  std::vector<std::string> names;
  for (const auto& [name, object] : registry_)
    if (LPCSTR text = object->GetName()) names.emplace_back(text);
  for (const std::string& name : names) ApplyCustomization(name);
}

void CDeviceModelMgr::ApplyCustomizationToTemporary() {
  std::vector<std::string> names;
  for (const auto& [name, object] : registry_)
    if (LPCSTR text = object->GetName()) names.emplace_back(text);
  for (const std::string& name : names) {
    std::vector<std::string> values;
    // Only the first value counts and has to be exactly "TEMPORARY". A feature without the
    // attribute is passed over.
    if (GetFeatureAttributeValues(name, "*OEMDataType:", values) == S_OK && !values.empty() &&
        values.front() == "TEMPORARY")
      ApplyCustomization(name);
  }
}

// --- constraint calls ---

CDeviceDescription_PlugIn* CDeviceModelMgr::GetCachedDescription() {
  try {
    return CDXDSingleton::GetInstance()->GetDescription(printer_);
  } catch (const std::exception&) {
    return nullptr;  // the description could not be loaded; the next request tries again
  }
}

std::unique_ptr<ICstHandler> CDeviceModelMgr::MakeOutputBinHandler(ICstHandler* inner) {
  try {
    return CreateOutputBinHandler(inner, this);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Makes the handler on first use and refreshes its feature information on every call, so an
// existing handler is brought up to date too.
bool CDeviceModelMgr::EnsureConstraintHandler() {
  if (!cstHandler_) {
    CDeviceDescription_PlugIn* description = GetCachedDescription();
    if (!description) return false;
    cstHandler_ = MakeCstModelHandler(description, this);
    if (!cstHandler_) return false;
  }
  cstHandler_->RefreshFeaturesInfo();
  return true;
}

bool CDeviceModelMgr::IsFeatureSelectable(const std::string& feature) {
  // Without a handler no rule can be applied, and the feature counts as selectable. An existing
  // handler is asked as it stands; only the call that makes it refreshes it here.
  if (!cstHandler_ && !EnsureConstraintHandler()) return true;
  return cstHandler_->GetFeatureState(feature) < kCstLevelDimout;
}

// The answer 0 lets ResolveConstraintsAfterLoad go on to compute solutions.
DWORD CDeviceModelMgr::IsResolutionSuppressed() { return 0; }

// Works in two passes: it first derives and sets the output bin, then evaluates the printing rules
// with that bin in place and leaves their result in `solutions`. The caller has to apply those
// through ApplySolutions. False means the printing pass did not run.
bool CDeviceModelMgr::ComputeOutputBinSolutions(CFinalSolutionsInfo* solutions) {
  if (!solutions) return false;
  CDeviceDescription_PlugIn* description = GetCachedDescription();
  if (!description) return false;
  if (!cstHandler_) {
    cstHandler_ = MakeCstModelHandler(description, this);
    if (!cstHandler_) return false;
  }
  {
    // This handler borrows cstHandler_ through a plain pointer. The inner scope destroys it before
    // cstHandler_ is used again below.
    std::unique_ptr<ICstHandler> outputBin = MakeOutputBinHandler(cstHandler_.get());
    if (!outputBin) return false;
    CFinalSolutionsInfo derived;
    outputBin->ResolveChange(0, 0, "", "", derived);
    const auto& entries = derived.GetEntries();
    // More than one bin cannot be set: the whole pass fails, and the rules for printing are not
    // evaluated.
    if (entries.size() > 1) return false;
    // With no entry the bin stays as it is. The outcome of the set call is ignored, so a refused
    // bin does not stop the printing pass.
    if (entries.size() == 1 && entries.front()) SetCurrentOption(entries.front()->feature, entries.front()->option);
  }
  cstHandler_->ResolveChange(0, 0, "Printing", "START", *solutions);
  return true;
}

// Sets the entries in list order and skips null ones. It always answers true, because a refused
// option is not reported.
bool CDeviceModelMgr::ApplySolutions(CFinalSolutionsInfo* solutions) {
  if (!solutions) return true;
  for (const CstSettingRecord* entry : solutions->GetEntries())
    if (entry) SetCurrentOption(entry->feature, entry->option);
  return true;
}

// Moves the handler and replaces one that `other` already had. Afterwards this manager has none
// and makes a new one when it next needs it.
bool CDeviceModelMgr::MoveCstHandlerTo(CDeviceModelMgr* other) {
  if (!other || other == this || !cstHandler_) return false;
  other->cstHandler_ = std::move(cstHandler_);
  // Without this the handler would go on reading the features of the manager it came from.
  other->cstHandler_->BindDeviceModel(other);
  return true;
}

bool CDeviceModelMgr::ResolveConstraintsAfterLoad() {
  // Kind 4, without marking the settings as loaded and without the forced paper reset. This runs
  // before the constraint pass so that the rules see the loaded values, and those values stay when
  // a later step answers false.
  LoadSettings(printer_, 4, false, false);
  if (IsResolutionSuppressed() != 0) return false;
  CFinalSolutionsInfo solutions;
  if (!ComputeOutputBinSolutions(&solutions)) return false;
  ApplySolutions(&solutions);
  return true;
}

}  // namespace Qvpf
