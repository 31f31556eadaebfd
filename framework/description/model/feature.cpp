/*
 * Answers for one printer setting: which options it offers, which one is current, and how a new
 * one is written, live or inside a DEVMODE. The public calls of CFeature apply customisation
 * locks, caching and macro filtering, then hand over to overridable Read and Write steps that
 * reach the device models in the container. By default the current option goes through the
 * plug-in, core and public models in turn; a plug-in feature mapped to a core feature translates
 * option names both ways and works on the core model. System features answer from a fixed list and
 * a computed index, and refuse writes.
 */
#include "framework/description/model/feature.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/description/model/device_model_mgr_interface.h"
#include "framework/description/support/os_helpers.h"
#include "framework/description/support/scrambler.h"

namespace Qvpf {
namespace {

// Needs static storage because AnswerNone gives out its address; callers must treat the bytes as
// read-only although the pointer they get is not const.
const char kNone[] = "None";

// A null text matches nothing, so keywords and feature names can be tested without a check
// beforehand.
bool Is(LPCSTR text, const char* expected) { return text && std::strcmp(text, expected) == 0; }

// An 8-bit attribute answer as text, up to its first NUL and never beyond its size.
std::string AnswerText(const BYTE* data, DWORD size) {
  if (!data) return {};
  const char* text = reinterpret_cast<const char*>(data);
  // The answer may lack a NUL, so the scan stops at size: 3 bytes "Non" give "Non", while 8 bytes
  // that hold "None", a NUL and three more bytes give "None".
  return std::string(text, strnlen(text, size));
}

HRESULT AnswerNone(DWORD* type, BYTE** data, DWORD* size) {
  if (!data) return E_INVALIDARG;
  *data = reinterpret_cast<BYTE*>(const_cast<char*>(kNone));
  if (type) *type = kADT_ASCII;
  // The size counts the closing NUL, so "None" is reported as 5 bytes, in line with the sizes
  // GetAttribute gives for its other texts.
  if (size) *size = sizeof(kNone);
  return S_OK;
}

// True when the model lists options for the feature and `option` is not one of them (or there is
// no option at all).
bool ModelRefuses(CDeviceModel* model, LPCSTR feature, LPCSTR option) {
  if (!option) return true;
  LPCSTR* names = nullptr;
  DWORD count = 0;
  // A model that does not know the feature, or lists nothing for it, has no say and does not
  // refuse; the write itself then decides.
  if (!feature || model->EnumOptions(feature, &names, &count) != S_OK || count == 0 || !names) return false;
  for (DWORD i = 0; i < count; ++i)
    if (names[i] && std::strcmp(names[i], option) == 0) return false;
  return true;
}

}  // namespace

// The name is kept as a pointer, not copied, so its text must outlive the feature.
CFeature::CFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name, int modelIndex,
                   BOOL needUpdate)
    : container_(container), name_(name), modelIndex_(modelIndex), manager_(manager), needUpdate_(needUpdate) {
  LoadCustomization();
}

// Runs inside the base constructor, where virtual calls still reach CFeature's own versions. The
// keywords are therefore looked up by name in the model of modelIndex_, and nothing here may
// depend on members of a derived class, which are not built yet.
void CFeature::LoadCustomization() {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  // The state is still unset here, so GetAttribute does not answer from customizeFlag_; it gives
  // "None" for a driver that is not customised and otherwise asks the model.
  if (CFeature::GetAttribute("*CustomizeFlag:", &type, &data, &size) == S_OK && data) {
    customizeFlag_ = AnswerText(data, size);
    customizeState_.SetFromKeyword(customizeFlag_);
  }
  if (!customizeState_.HasCustomDefault()) return;
  data = nullptr;
  // If the model has no customised default, GetAttribute falls back to the model's ordinary
  // default, so a flagged feature can still get a value.
  if (CFeature::GetAttribute("*CustomizedDefault:", &type, &data, &size) != S_OK || !data) return;
  std::string value = AnswerText(data, size);
  BYTE* security = nullptr;
  DWORD securityType = 0, securitySize = 0;
  // An encrypted default is turned into plain text once, here, so that lock comparisons and later
  // answers all work on the readable value.
  if (CFeature::GetFeatureAttribute("*Security:", &securityType, &security, &securitySize) == S_OK &&
      AnswerText(security, securitySize) == "Encrypt")
    value = UnscrambleSettingValue(value);
  customizedDefault_ = std::move(value);
  customizedDefaultType_ = type;
  // Measured after unscrambling, since the length may no longer be the one the model reported; the
  // extra byte is the NUL, so "A4" gives 3.
  customizedDefaultSize_ = static_cast<DWORD>(customizedDefault_.size() + 1);
}

CFeature::~CFeature() = default;

// Null without a container or when the container has no such model; callers turn that into E_FAIL.
CDeviceModel* CFeature::OwnModel() const { return container_ ? container_->GetModel(modelIndex_) : nullptr; }

// Asks the plug-in, core and public models in that order and stops at the first S_OK. Success
// codes other than S_OK do not stop it. If none answers, the result is that of the last model
// asked, or E_FAIL when there was none.
template <class Call>
HRESULT CFeature::ModelsInTurn(Call&& call) const {
  HRESULT hr = E_FAIL;
  if (!container_) return hr;
  for (int id : {kPlugInModelId, kCoreModelId, kPublicModelId}) {
    CDeviceModel* model = container_->GetModel(id);
    if (!model) continue;
    hr = call(model);
    if (hr == S_OK) return hr;
  }
  return hr;
}

// Before each model writes, it checks all the pairs against its own option lists. A refusal ends
// the whole call with E_FAIL, even if a later model would have taken the value; only a failed
// write moves on to the next model.
template <class Call>
HRESULT CFeature::WriteThroughModels(const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, Call&& write) {
  if (!container_ || !pairs || pairCount == 0) return E_FAIL;
  const int inputType = GetInputType();
  // For types 2 (Integer) and 7 (Text) the listed options are not the full set of values, so a
  // typed "37" must not be refused for being absent from the list.
  const bool ownListIsValues = inputType != 2 && inputType != 7;
  HRESULT hr = E_FAIL;
  for (int id : {kPlugInModelId, kCoreModelId, kPublicModelId}) {
    CDeviceModel* model = container_->GetModel(id);
    if (!model) continue;
    for (DWORD i = 0; i < pairCount; ++i) {
      if (!pairs[i].pszOption) return E_FAIL;
      // The exemption covers just this feature in its own model; other features in the same call,
      // and other models, are still checked.
      const bool own = id == modelIndex_ && name_ && Is(pairs[i].pszFeature, name_);
      if ((ownListIsValues || !own) && ModelRefuses(model, pairs[i].pszFeature, pairs[i].pszOption)) return E_FAIL;
    }
    hr = write(model);
    if (hr == S_OK) return hr;
  }
  return hr;
}

// The list is read, stripped of duplicates, filtered and then cached, so later calls return the
// same array, which the feature owns. An empty result is not remembered and is worked out again at
// the next call.
HRESULT CFeature::GetOptionList(LPCSTR** names, DWORD* count, int) {
  if (!names || !count) return E_INVALIDARG;
  if (optionCache_.empty()) {
    LPCSTR* read = nullptr;
    DWORD readCount = 0;
    HRESULT hr = ReadOptionNames(&read, &readCount);
    if (FAILED(hr)) return E_FAIL;
    if (readCount != 0 && !read) return E_FAIL;
    // A name listed twice names one option (its attributes and its value are the first one's), so
    // it is offered once.
    std::vector<LPCSTR> unique;
    for (DWORD i = 0; i < readCount; ++i)
      if (read[i] &&
          std::none_of(unique.begin(), unique.end(), [&](LPCSTR kept) { return std::strcmp(kept, read[i]) == 0; }))
        unique.push_back(read[i]);
    std::vector<LPCSTR> filtered;
    // The filter writes to a separate vector, so a failure leaves the cache empty and the next
    // call starts afresh.
    if (FAILED(FilterOptionsByMacro(unique.data(), static_cast<DWORD>(unique.size()), filtered))) return E_FAIL;
    optionCache_ = std::move(filtered);
  }
  *names = optionCache_.data();
  *count = static_cast<DWORD>(optionCache_.size());
  return S_OK;
}

HRESULT CFeature::GetFeatureData(void* buffer, DWORD size) { return ReadFeatureData(buffer, size); }

// A locked feature accepts exactly its customised default: with "A4" fixed, "A4" may be written
// again, while "A3" and a null option are refused.
bool CFeature::RefusedByLock(LPCSTR option) const {
  return customizeState_.IsLocked() && (!option || customizedDefault_ != option);
}

// The read must succeed before the lock matters: a failed read stays a failure, and a successful
// one is replaced by the customised default. The pointer then leads into customizedDefault_, which
// the feature owns.
HRESULT CFeature::GetCurrentOption(LPCSTR* option) {
  HRESULT hr = ReadCurrentOption(option);
  if (hr == S_OK && option && customizeState_.IsLocked()) *option = customizedDefault_.c_str();
  return hr;
}

HRESULT CFeature::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  HRESULT hr = ReadOptionFromDevmode(devmode, size, option);
  if (hr == S_OK && option && customizeState_.IsLocked()) *option = customizedDefault_.c_str();
  return hr;
}

HRESULT CFeature::SetOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                     const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                     DWORD* result) {
  // Only the first pair is held against the lock, so the caller must put this feature's own pair
  // first. The answer 1 is not a failure code, so a FAILED test does not notice a refusal.
  if (customizeState_.IsLocked() && (!pairs || pairCount == 0 || RefusedByLock(pairs[0].pszOption))) return 1;
  return WriteOptionInDevmode(devmode, size, resolveConflicts, pairs, pairCount, written, result);
}

HRESULT CFeature::SetFeatureData(const void* data, DWORD size) {
  // Raw bytes are not compared with the default text, so a lock refuses them all, with E_FAIL
  // rather than the 1 used for options.
  if (customizeState_.IsLocked()) return E_FAIL;
  return WriteFeatureData(data, size);
}

HRESULT CFeature::SetCurrentOption(LPCSTR option, DWORD* result) {
  if (RefusedByLock(option)) return 1;
  return WriteCurrentOption(option, result);
}

// Customisation answers come first, then the model, then the fallbacks for the customisation
// keywords. Pointers returned for the customised values lead into the feature's own strings and
// must not be freed.
HRESULT CFeature::GetAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  if (!keyword) return E_INVALIDARG;
  if (Is(keyword, "DefaultOption") && customizeState_.HasCustomDefault()) {
    if (!data) return E_INVALIDARG;
    *data = reinterpret_cast<BYTE*>(customizedDefault_.data());
    if (type) *type = customizedDefaultType_;
    if (size) *size = customizedDefaultSize_;
    return S_OK;
  }
  if (Is(keyword, "*CustomizeFlag:") && customizeState_.IsSet()) {
    if (!data) return E_INVALIDARG;
    *data = reinterpret_cast<BYTE*>(customizeFlag_.data());
    if (type) *type = kADT_ASCII;
    if (size) *size = static_cast<DWORD>(customizeFlag_.size() + 1);
    return S_OK;
  }
  const bool customized = manager_ && manager_->IsCustomizedDriver();
  if (Is(keyword, "*CustomizeFlag:") && !customized) return AnswerNone(type, data, size);
  // "*FactoryDefault:" goes to the model as "DefaultOption", past the customised answer above, so
  // the uncustomised default stays readable.
  LPCSTR asked = Is(keyword, "*FactoryDefault:") ? "DefaultOption" : keyword;
  HRESULT hr = GetFeatureAttribute(asked, type, data, size);
  if (hr == S_OK) return hr;
  // A customised driver need not flag each feature; a missing flag reads as "None" instead of a
  // failure.
  if (Is(keyword, "*CustomizeFlag:")) return AnswerNone(type, data, size);
  if (FAILED(hr) && Is(keyword, "*CustomizedDefault:")) return GetFeatureAttribute("DefaultOption", type, data, size);
  return hr;
}

HRESULT CFeature::GetFeatureAttributeValues(LPCSTR, CDDAttribute*) { return E_FAIL; }

HRESULT CFeature::GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  CDeviceModel* model = OwnModel();
  return model ? model->GetOptionAttribute(name_, option, keyword, type, data, size) : E_FAIL;
}

HRESULT CFeature::GetOptionAttributeValues(LPCSTR, LPCSTR, CDDAttribute*) { return E_FAIL; }

int CFeature::GetScope() { return 0; }

// Neither 2 nor 7, so WriteThroughModels holds new options against the feature's own list.
int CFeature::GetInputType() { return 11; }

LPCSTR CFeature::GetName() { return name_; }

HRESULT CFeature::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  // This keyword is answered from the feature's own flag and does not reach a model.
  if (Is(keyword, "NeedOptionUpdate")) return GetNeedOptionUpdate(type, data, size);
  CDeviceModel* model = OwnModel();
  return model ? model->GetFeatureAttribute(name_, keyword, type, data, size) : E_FAIL;
}

HRESULT CFeature::ReadFeatureData(void*, DWORD) { return E_FAIL; }

HRESULT CFeature::ReadCurrentOption(LPCSTR* option) {
  return ModelsInTurn([&](CDeviceModel* model) { return model->GetOption(name_, option); });
}

HRESULT CFeature::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  return ModelsInTurn([&](CDeviceModel* model) { return model->GetOptionFromDevmode(devmode, size, name_, option); });
}

HRESULT CFeature::WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                       const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                       DWORD* result) {
  return WriteThroughModels(pairs, pairCount, [&](CDeviceModel* model) {
    return model->SetOptions(devmode, size, resolveConflicts, pairs, pairCount, written, result);
  });
}

HRESULT CFeature::WriteFeatureData(const void*, DWORD) { return E_FAIL; }

HRESULT CFeature::WriteCurrentOption(LPCSTR option, DWORD* result) {
  PRINT_FEATURE_OPTION pair = {name_, option};
  return WriteThroughModels(&pair, 1, [&](CDeviceModel* model) { return model->SetOption(&pair, result); });
}

// The answer points at the member itself, so it is valid as long as the feature is, and writing
// through it would change the flag.
HRESULT CFeature::GetNeedOptionUpdate(DWORD* type, BYTE** data, DWORD* size) {
  if (!data) return E_INVALIDARG;
  *data = reinterpret_cast<BYTE*>(&needUpdate_);
  if (type) *type = kADT_BOOL;
  if (size) *size = 1;
  return S_OK;
}

HRESULT CFeature::GetFeatureAttributeData(LPCSTR keyword, BYTE** data) {
  DWORD type = 0, size = 0;
  return GetFeatureAttribute(keyword, &type, data, &size);
}

HRESULT CFeature::ReadOptionNames(LPCSTR** names, DWORD* count) {
  CDeviceModel* model = OwnModel();
  return model ? model->EnumOptions(name_, names, count) : E_FAIL;
}

// Keeps the names the macro lists, in their existing order: A4, A3, Letter with a macro of Letter
// and A4 leaves A4, Letter. An unknown macro changes nothing, but one that is found with an empty
// list removes every name.
void CFeature::KeepMacroOptions(const std::string& macro, std::vector<LPCSTR>& names) {
  std::vector<std::string> listed;
  if (!manager_ || !manager_->QueryDeviceMacro(macro, name_ ? name_ : "", listed)) return;
  std::erase_if(names,
                [&](LPCSTR name) { return !name || std::find(listed.begin(), listed.end(), name) == listed.end(); });
}

// Keeps the options listed by "@CM_" plus the suffix and drops the others; the result is S_OK
// whether or not the macro exists.
HRESULT CFeature::RemoveMacroOptions(const std::string& suffix, std::vector<LPCSTR>& names) {
  KeepMacroOptions("@CM_" + suffix, names);
  return S_OK;
}

// The macro is named after the feature, so "PageSize" is filtered by "@CM_PageSize". Only the
// pointers are copied; the texts still belong to whoever supplied them.
HRESULT CFeature::FilterOptionsByMacro(const LPCSTR* names, DWORD count, std::vector<LPCSTR>& out) {
  out.clear();
  if (count != 0 && !names) return E_FAIL;
  out.assign(names, names + count);
  KeepMacroOptions(std::string("@CM_") + (name_ ? name_ : ""), out);
  return S_OK;
}

// True if at least one bit of the mask is set in the field, which the public model gives as
// decimal text: "3" with mask 2 is true, with mask 4 false. A failed read also gives false, so it
// looks the same as an unset bit.
bool CFeature::TestDmFields(const DEVMODEW* devmode, DWORD size, DWORD mask) {
  CDeviceModel* model = container_ ? container_->GetModel(kPublicModelId) : nullptr;
  LPCSTR text = nullptr;
  if (!model || model->GetOptionFromDevmode(devmode, size, "DMFields", &text) != S_OK || !text) return false;
  return (static_cast<DWORD>(std::atol(text)) & mask) != 0;
}

CFeature_GpdPpd::CFeature_GpdPpd(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name)
    : CFeature(manager, container, name, kCoreModelId, FALSE) {}

// Gives 2 for a feature in the "InstallableOptions" group, the same value CFeature_PlugIn gives
// for a printer property, and 1 for other groups or when the group cannot be read.
int CFeature_GpdPpd::GetScope() {
  CDeviceModel* model = OwnModel();
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (!model || model->GetFeatureAttribute(name_, "OpenGroupType", &type, &data, &size) != S_OK || !data) return 1;
  const char* text = reinterpret_cast<const char*>(data);
  return std::string_view(text, strnlen(text, size)) == "InstallableOptions" ? 2 : 1;
}

int CFeature_GpdPpd::GetInputType() { return 6; }

// The base constructor has already loaded the customisation by name before entry_ is set. Only
// then is the entry asked for its core feature; without one, the option map stays empty.
CFeature_PlugIn::CFeature_PlugIn(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                                 const DxdNodeHandle& entry, BOOL needUpdate)
    : CFeature(manager, container, name, kPlugInModelId, needUpdate), entry_(entry) {
  CDeviceModel* model = PlugInModel();
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (!model || model->GetFeatureEntryAttribute(entry_, MapKeyword(), &type, &data, &size) != S_OK || !data) return;
  coreFeature_ = AnswerText(data, size);
  if (!coreFeature_.empty()) LoadKeywordMap(container_);
}

CDeviceModel* CFeature_PlugIn::PlugInModel() const {
  return container_ ? container_->GetModel(kPlugInModelId) : nullptr;
}

CDeviceModel* CFeature_PlugIn::CoreModel() const { return container_ ? container_->GetModel(kCoreModelId) : nullptr; }

// GPD and PPD drivers name core features under different keywords; without a container the PPD one
// is used.
const char* CFeature_PlugIn::MapKeyword() const {
  return container_ && container_->IsGpd() ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
}

// Builds the table from own option names to core option names that both mapping directions rely
// on.
HRESULT CFeature_PlugIn::LoadKeywordMap(CDeviceModelContainer* container) {
  CDeviceModel* model = container ? container->GetModel(kPlugInModelId) : nullptr;
  if (!model) return E_FAIL;
  LPCSTR* options = nullptr;
  DWORD count = 0;
  HRESULT hr = model->GetOptionEntries(entry_, &options, &count);
  if (FAILED(hr)) return hr;
  if (count != 0 && !options) return E_FAIL;
  const char* keyword = container->IsGpd() ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
  for (DWORD i = 0; i < count; ++i) {
    if (!options[i]) continue;
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    // An option without a map keyword is left out of the table and later goes to the core under
    // its own name.
    if (model->GetOptionEntryAttribute(entry_, options[i], keyword, &type, &data, &size) != S_OK || !data) continue;
    optionMap_.emplace(options[i], AnswerText(data, size));  // a name already there keeps its first value
  }
  return S_OK;
}

// The text is usable whatever the result: with "Long" mapped to "DuplexNoTumble", "Long" gives
// "DuplexNoTumble" and true, while an unmapped "None" stays "None" with false. Null becomes an
// empty text.
bool CFeature_PlugIn::MapToCoreOption(LPCSTR option, std::string& text) {
  text = option ? option : "";
  auto it = optionMap_.find(text);
  if (it == optionMap_.end()) return false;
  text = it->second;
  return true;
}

// Looks the table up backwards. If two own options share a core option, the first in map order is
// returned, so a written option can read back under the other name. An unmapped core name is
// passed through; the pointer otherwise leads into optionMap_.
LPCSTR CFeature_PlugIn::MapFromCoreOption(LPCSTR option) const {
  if (!option) return option;
  for (const auto& [own, core] : optionMap_)
    if (core == option) return own.c_str();
  return option;
}

const std::string& CFeature_PlugIn::GetCoreFeatureName() { return coreFeature_; }

bool CFeature_PlugIn::IsCurrentOption(const std::string& feature, const std::string& text) {
  std::string current;
  return manager_ && manager_->GetCurrentOption(feature, current) == S_OK && current == text;
}

HRESULT CFeature_PlugIn::GetFeatureAttributeValues(LPCSTR keyword, CDDAttribute* block) {
  CDeviceModel* model = PlugInModel();
  return model ? model->GetEntryKeywordBlock(entry_, keyword, block) : E_FAIL;
}

HRESULT CFeature_PlugIn::GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  CDeviceModel* model = PlugInModel();
  HRESULT hr = model ? model->GetOptionEntryAttribute(entry_, option, keyword, type, data, size) : E_FAIL;
  // The plug-in's entry comes first; a mapped feature then asks the core under the translated
  // names, and the core's result replaces the plug-in's failure.
  if (hr == S_OK || !IsMapped()) return hr;
  CDeviceModel* core = CoreModel();
  if (!core) return hr;
  std::string coreOption;
  MapToCoreOption(option, coreOption);
  return core->GetOptionAttribute(coreFeature_.c_str(), coreOption.c_str(), keyword, type, data, size);
}

HRESULT CFeature_PlugIn::GetOptionAttributeValues(LPCSTR option, LPCSTR keyword, CDDAttribute* block) {
  CDeviceModel* model = PlugInModel();
  return model ? model->GetOptionEntryKeywordBlock(entry_, option, keyword, block) : E_FAIL;
}

int CFeature_PlugIn::GetScope() {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (GetAttribute("*Featuretype:", &type, &data, &size) != S_OK || !data) return 1;
  return AnswerText(data, size) == "PRINTER_PROPERTY" ? 2 : 1;
}

// An "*InputType:" entry decides first: Integer gives 2, Text 7, other texts 6. Without it, an
// "*Action:" entry gives 8 and its absence 6. WriteThroughModels relies on 2 and 7 to let typed
// values past the option list.
int CFeature_PlugIn::GetInputType() {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (GetAttribute("*InputType:", &type, &data, &size) == S_OK && data) {
    const std::string input = AnswerText(data, size);
    if (input == "Integer") return 2;
    if (input == "Text") return 7;
    return 6;
  }
  // Cleared so that a pointer left by the first query cannot pass for an "*Action:" answer.
  data = nullptr;
  return GetAttribute("*Action:", &type, &data, &size) == S_OK && data ? 8 : 6;
}

HRESULT CFeature_PlugIn::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  if (Is(keyword, "NeedOptionUpdate")) return GetNeedOptionUpdate(type, data, size);
  CDeviceModel* model = PlugInModel();
  return model ? model->GetFeatureEntryAttribute(entry_, keyword, type, data, size) : E_FAIL;
}

HRESULT CFeature_PlugIn::ReadFeatureData(void* buffer, DWORD size) {
  CDeviceModel* model = PlugInModel();
  return model ? model->GetFeatureData(name_, buffer, size) : E_FAIL;
}

// A mapped feature reads from the core model alone and translates the name back, with no fallback
// to the other models. An S_OK without a text counts as a failure, so callers get no null option
// on success.
HRESULT CFeature_PlugIn::ReadCurrentOption(LPCSTR* option) {
  if (!IsMapped()) return CFeature::ReadCurrentOption(option);
  CDeviceModel* core = CoreModel();
  if (!core || !option) return E_FAIL;
  LPCSTR read = nullptr;
  HRESULT hr = core->GetOption(coreFeature_.c_str(), &read);
  if (hr != S_OK) return hr;
  if (!read) return E_FAIL;
  *option = MapFromCoreOption(read);
  return S_OK;
}

HRESULT CFeature_PlugIn::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  if (!IsMapped()) return CFeature::ReadOptionFromDevmode(devmode, size, option);
  CDeviceModel* core = CoreModel();
  if (!core || !option) return E_FAIL;
  LPCSTR read = nullptr;
  HRESULT hr = core->GetOptionFromDevmode(devmode, size, coreFeature_.c_str(), &read);
  if (hr != S_OK) return hr;
  if (!read) return E_FAIL;
  *option = MapFromCoreOption(read);
  return S_OK;
}

// A mapped feature writes just the first pair to the core, under the translated names; further
// pairs reach a model only through the fallback at the end.
HRESULT CFeature_PlugIn::WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                              const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                              DWORD* result) {
  if (!IsMapped())
    return CFeature::WriteOptionInDevmode(devmode, size, resolveConflicts, pairs, pairCount, written, result);
  if (!pairs || pairCount == 0 || !pairs[0].pszOption) return E_FAIL;
  CDeviceModel* core = CoreModel();
  HRESULT hr = E_FAIL;
  if (core) {
    std::string coreOption;
    MapToCoreOption(pairs[0].pszOption, coreOption);
    const PRINT_FEATURE_OPTION pair = {coreFeature_.c_str(), coreOption.c_str()};
    hr = core->SetOptions(devmode, size, resolveConflicts, &pair, 1, written, result);
  }
  // A PPD driver, or a successful write, ends here. For a GPD driver a failed core write is tried
  // again with the original, untranslated pairs through all the models.
  if (!container_ || !container_->IsGpd() || hr == S_OK) return hr;
  return CFeature::WriteOptionInDevmode(devmode, size, resolveConflicts, pairs, pairCount, written, result);
}

HRESULT CFeature_PlugIn::WriteFeatureData(const void* data, DWORD size) {
  CDeviceModel* model = PlugInModel();
  return model ? model->SetFeatureData(name_, data, size) : E_FAIL;
}

// The live counterpart of WriteOptionInDevmode, with the same GPD-only fallback under the
// feature's own names.
HRESULT CFeature_PlugIn::WriteCurrentOption(LPCSTR option, DWORD* result) {
  if (!IsMapped()) return CFeature::WriteCurrentOption(option, result);
  if (!option) return E_FAIL;
  CDeviceModel* core = CoreModel();
  HRESULT hr = E_FAIL;
  if (core) {
    std::string coreOption;
    MapToCoreOption(option, coreOption);
    const PRINT_FEATURE_OPTION pair = {coreFeature_.c_str(), coreOption.c_str()};
    hr = core->SetOption(&pair, result);
  }
  if (!container_ || !container_->IsGpd() || hr == S_OK) return hr;
  return CFeature::WriteCurrentOption(option, result);
}

HRESULT CFeature_PlugIn::ReadOptionNames(LPCSTR** names, DWORD* count) {
  return IsMapped() ? ReadMappedOptionNames(names, count) : ReadOwnOptionNames(names, count);
}

HRESULT CFeature_PlugIn::ReadOwnOptionNames(LPCSTR** names, DWORD* count) {
  if (!names || !count) return E_INVALIDARG;
  // Filled at the first successful read; an empty list is asked for again each time. The cache
  // holds the model's pointers, not copies of the texts.
  if (ownOptionCache_.empty()) {
    CDeviceModel* model = PlugInModel();
    LPCSTR* read = nullptr;
    DWORD readCount = 0;
    if (!model || FAILED(model->GetOptionEntries(entry_, &read, &readCount)) || (readCount != 0 && !read))
      return E_FAIL;
    ownOptionCache_.assign(read, read + readCount);
  }
  *names = ownOptionCache_.data();
  *count = static_cast<DWORD>(ownOptionCache_.size());
  return S_OK;
}

// Offers the own options whose core counterpart the core model really lists. With own "A4" and
// "Tabloid" mapped to "A4" and "11x17", and a core list of "A4" and "Letter", only "A4" remains.
HRESULT CFeature_PlugIn::ReadMappedOptionNames(LPCSTR** names, DWORD* count) {
  if (!names || !count) return E_INVALIDARG;
  if (ownOptionCache_.empty()) {
    CDeviceModel* core = CoreModel();
    CDeviceModel* model = PlugInModel();
    LPCSTR* coreOptions = nullptr;
    DWORD coreCount = 0;
    if (!core || core->EnumOptions(coreFeature_.c_str(), &coreOptions, &coreCount) != S_OK ||
        (coreCount != 0 && !coreOptions))
      return E_FAIL;
    LPCSTR* own = nullptr;
    DWORD ownCount = 0;
    // If the description gives no options of its own, the core's names are offered unchanged.
    if (!model || FAILED(model->GetOptionEntries(entry_, &own, &ownCount)) || ownCount == 0 || !own) {
      ownOptionCache_.assign(coreOptions, coreOptions + coreCount);
    } else {
      const char* keyword = MapKeyword();
      for (DWORD i = 0; i < ownCount; ++i) {
        if (!own[i]) continue;
        DWORD type = 0, size = 0;
        BYTE* data = nullptr;
        // An option without a mapping is compared under its own name, as MapToCoreOption does when
        // writing.
        const std::string coreName = GetOptionAttribute(own[i], keyword, &type, &data, &size) == S_OK && data
                                         ? AnswerText(data, size)
                                         : std::string(own[i]);
        if (std::any_of(coreOptions, coreOptions + coreCount,
                        [&](LPCSTR candidate) { return candidate && coreName == candidate; }))
          ownOptionCache_.push_back(own[i]);
      }
    }
  }
  *names = ownOptionCache_.data();
  *count = static_cast<DWORD>(ownOptionCache_.size());
  return S_OK;
}

// The list holds bare pointers, so the texts must outlive the feature; the derived classes here
// pass string literals.
CFeature_System::CFeature_System(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                                 std::vector<LPCSTR> options)
    : CFeature(manager, container, name, kPlugInModelId, FALSE), options_(std::move(options)) {}

HRESULT CFeature_System::ReadOptionNames(LPCSTR** names, DWORD* count) {
  if (!names || !count) return E_INVALIDARG;
  *names = options_.data();
  *count = static_cast<DWORD>(options_.size());
  return S_OK;
}

HRESULT CFeature_System::ReadCurrentOption(LPCSTR* option) {
  if (!option) return E_INVALIDARG;
  int index = CurrentIndex();
  // CurrentIndex gives -1 for an unknown system, which becomes a failed read rather than an access
  // outside the list.
  if (index < 0 || index >= static_cast<int>(options_.size())) return E_FAIL;
  *option = options_[index];
  return S_OK;
}

// The DEVMODE is ignored, because the value describes the running system and not the document.
HRESULT CFeature_System::ReadOptionFromDevmode(const DEVMODEW*, DWORD, LPCSTR* option) {
  return ReadCurrentOption(option);
}

HRESULT CFeature_System::WriteOptionInDevmode(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*,
                                              DWORD*) {
  return E_FAIL;
}
HRESULT CFeature_System::WriteCurrentOption(LPCSTR, DWORD*) { return E_FAIL; }
HRESULT CFeature_System::ReadFeatureData(void*, DWORD) { return E_FAIL; }
HRESULT CFeature_System::WriteFeatureData(const void*, DWORD) { return E_FAIL; }
// Attributes are not looked up in a model; GetAttribute still turns this failure into "None" for
// "*CustomizeFlag:" when no flag was loaded.
HRESULT CFeature_System::GetFeatureAttribute(LPCSTR, DWORD*, BYTE**, DWORD*) { return E_FAIL; }
HRESULT CFeature_System::GetOptionAttribute(LPCSTR, LPCSTR, DWORD*, BYTE**, DWORD*) { return E_FAIL; }

// The order of the names must match the class numbers CurrentIndex converts, so a new name may
// only go in together with its number.
CFeature_OSType::CFeature_OSType(IDeviceModelMgr* manager, CDeviceModelContainer* container)
    : CFeature_System(manager, container, "OSType",
                      {"Windows2000", "WindowsXP", "Windows2003", "WindowsVista", "Windows10OrLater"}) {}

int CFeature_OSType::CurrentIndex() {
  int osClass = GetOsVersionClass();
  // Classes 1 to 5 become indexes 0 to 4, so 3 gives "Windows2003"; 0 or 6 gives -1 and the read
  // fails.
  return osClass >= 1 && osClass <= 5 ? osClass - 1 : -1;
}

CFeature_CPUType::CFeature_CPUType(IDeviceModelMgr* manager, CDeviceModelContainer* container)
    : CFeature_System(manager, container, "CPUType", {"Intelx86", "AMD64"}) {}

// The indexes follow the constructor's list: kind 1 is "Intelx86" and kind 2 "AMD64"; other kinds
// make the read fail.
int CFeature_CPUType::CurrentIndex() {
  switch (GetProcessorKind()) {
    case 1: return 0;
    case 2: return 1;
    default: return -1;
  }
}

CFeature_PluginType::CFeature_PluginType(IDeviceModelMgr* manager, CDeviceModelContainer* container)
    : CFeature_System(manager, container, "PluginType", {"PScript", "UniDrv"}) {}

// Skips the base class's macro filter and cache, so both names are offered whatever the
// description's macros say.
HRESULT CFeature_PluginType::GetOptionList(LPCSTR** names, DWORD* count, int) { return ReadOptionNames(names, count); }

// A GPD container selects "UniDrv"; a PPD one, or no container at all, selects "PScript", so this
// index stays inside the list.
int CFeature_PluginType::CurrentIndex() { return container_ && container_->IsGpd() ? 1 : 0; }

}  // namespace Qvpf
