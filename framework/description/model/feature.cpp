#include "framework/description/model/feature.h"

#include <cstdlib>
#include <cstring>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/os_helpers.h"
#include "framework/description/support/scrambler.h"

namespace Qvpf {
namespace {

const char kNone[] = "None";

bool Is(LPCSTR text, const char* expected) { return text && std::strcmp(text, expected) == 0; }

// An 8-bit attribute answer as text, up to its first NUL and never beyond its size.
std::string AnswerText(const BYTE* data, DWORD size) {
  if (!data) return {};
  const char* text = reinterpret_cast<const char*>(data);
  return std::string(text, strnlen(text, size));
}

HRESULT AnswerNone(DWORD* type, BYTE** data, DWORD* size) {
  if (!data) return E_INVALIDARG;
  *data = reinterpret_cast<BYTE*>(const_cast<char*>(kNone));
  if (type) *type = kADT_ASCII;
  if (size) *size = sizeof(kNone);
  return S_OK;
}

// True when the model lists options for the feature and `option` is not one of them (or there is
// no option at all).
bool ModelRefuses(CDeviceModel* model, LPCSTR feature, LPCSTR option) {
  if (!option) return true;
  LPCSTR* names = nullptr;
  DWORD count = 0;
  if (!feature || model->EnumOptions(feature, &names, &count) != S_OK || count == 0 || !names) return false;
  for (DWORD i = 0; i < count; ++i)
    if (names[i] && std::strcmp(names[i], option) == 0) return false;
  return true;
}

}  // namespace

CFeature::CFeature(CDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name, int modelIndex,
                   BOOL needUpdate)
    : container_(container), name_(name), modelIndex_(modelIndex), manager_(manager), needUpdate_(needUpdate) {
  LoadCustomization();
}

void CFeature::LoadCustomization() {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (CFeature::GetAttribute("*CustomizeFlag:", &type, &data, &size) == S_OK && data) {
    customizeFlag_ = AnswerText(data, size);
    customizeState_.SetFromKeyword(customizeFlag_);
  }
  if (!customizeState_.HasCustomDefault()) return;
  data = nullptr;
  if (CFeature::GetAttribute("*CustomizedDefault:", &type, &data, &size) != S_OK || !data) return;
  std::string value = AnswerText(data, size);
  BYTE* security = nullptr;
  DWORD securityType = 0, securitySize = 0;
  if (CFeature::GetFeatureAttribute("*Security:", &securityType, &security, &securitySize) == S_OK &&
      AnswerText(security, securitySize) == "Encrypt")
    value = UnscrambleSettingValue(value);
  customizedDefault_ = std::move(value);
  customizedDefaultType_ = type;
  customizedDefaultSize_ = static_cast<DWORD>(customizedDefault_.size() + 1);
}

CFeature::~CFeature() = default;

CDeviceModel* CFeature::OwnModel() const { return container_ ? container_->GetModel(modelIndex_) : nullptr; }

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

template <class Call>
HRESULT CFeature::WriteThroughModels(const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, Call&& write) const {
  if (!container_ || !pairs || pairCount == 0) return E_FAIL;
  HRESULT hr = E_FAIL;
  for (int id : {kPlugInModelId, kCoreModelId, kPublicModelId}) {
    CDeviceModel* model = container_->GetModel(id);
    if (!model) continue;
    for (DWORD i = 0; i < pairCount; ++i)
      if (ModelRefuses(model, pairs[i].pszFeature, pairs[i].pszOption)) return E_FAIL;
    hr = write(model);
    if (hr == S_OK) return hr;
  }
  return hr;
}

HRESULT CFeature::GetOptionList(LPCSTR** names, DWORD* count, int) {
  if (!names || !count) return E_INVALIDARG;
  if (optionCache_.empty()) {
    LPCSTR* read = nullptr;
    DWORD readCount = 0;
    HRESULT hr = ReadOptionNames(&read, &readCount);
    if (FAILED(hr)) return E_FAIL;
    if (readCount != 0 && !read) return E_FAIL;
    optionCache_.assign(read, read + readCount);
  }
  *names = optionCache_.data();
  *count = static_cast<DWORD>(optionCache_.size());
  return S_OK;
}

HRESULT CFeature::GetFeatureData(void* buffer, DWORD size) { return ReadFeatureData(buffer, size); }

HRESULT CFeature::GetCurrentOption(LPCSTR* option) { return ReadCurrentOption(option); }

HRESULT CFeature::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  return ReadOptionFromDevmode(devmode, size, option);
}

HRESULT CFeature::SetOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                     const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                     DWORD* result) {
  return WriteOptionInDevmode(devmode, size, resolveConflicts, pairs, pairCount, written, result);
}

HRESULT CFeature::SetFeatureData(const void* data, DWORD size) { return WriteFeatureData(data, size); }

HRESULT CFeature::SetCurrentOption(LPCSTR option, DWORD* result) { return WriteCurrentOption(option, result); }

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
  LPCSTR asked = Is(keyword, "*FactoryDefault:") ? "DefaultOption" : keyword;
  HRESULT hr = GetFeatureAttribute(asked, type, data, size);
  if (hr == S_OK) return hr;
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

int CFeature::GetInputType() { return 11; }

LPCSTR CFeature::GetName() { return name_; }

HRESULT CFeature::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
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

bool CFeature::TestDmFields(const DEVMODEW* devmode, DWORD size, DWORD mask) {
  CDeviceModel* model = container_ ? container_->GetModel(kPublicModelId) : nullptr;
  LPCSTR text = nullptr;
  if (!model || model->GetOptionFromDevmode(devmode, size, "DMFields", &text) != S_OK || !text) return false;
  return (static_cast<DWORD>(std::atol(text)) & mask) != 0;
}

CFeature_GpdPpd::CFeature_GpdPpd(CDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name)
    : CFeature(manager, container, name, kCoreModelId, FALSE) {}

int CFeature_GpdPpd::GetScope() {
  CDeviceModel* model = OwnModel();
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (!model || model->GetFeatureAttribute(name_, "OpenGroupType", &type, &data, &size) != S_OK || !data) return 1;
  const char* text = reinterpret_cast<const char*>(data);
  return std::string_view(text, strnlen(text, size)) == "InstallableOptions" ? 2 : 1;
}

int CFeature_GpdPpd::GetInputType() { return 6; }

CFeature_System::CFeature_System(CDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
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
  if (index < 0 || index >= static_cast<int>(options_.size())) return E_FAIL;
  *option = options_[index];
  return S_OK;
}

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
HRESULT CFeature_System::GetFeatureAttribute(LPCSTR, DWORD*, BYTE**, DWORD*) { return E_FAIL; }
HRESULT CFeature_System::GetOptionAttribute(LPCSTR, LPCSTR, DWORD*, BYTE**, DWORD*) { return E_FAIL; }

CFeature_OSType::CFeature_OSType(CDeviceModelMgr* manager, CDeviceModelContainer* container)
    : CFeature_System(manager, container, "OSType",
                      {"Windows2000", "WindowsXP", "Windows2003", "WindowsVista", "Windows10OrLater"}) {}

int CFeature_OSType::CurrentIndex() {
  int osClass = GetOsVersionClass();
  return osClass >= 1 && osClass <= 5 ? osClass - 1 : -1;
}

CFeature_CPUType::CFeature_CPUType(CDeviceModelMgr* manager, CDeviceModelContainer* container)
    : CFeature_System(manager, container, "CPUType", {"Intelx86", "AMD64"}) {}

int CFeature_CPUType::CurrentIndex() {
  switch (GetProcessorKind()) {
    case 1: return 0;
    case 2: return 1;
    default: return -1;
  }
}

CFeature_PluginType::CFeature_PluginType(CDeviceModelMgr* manager, CDeviceModelContainer* container)
    : CFeature_System(manager, container, "PluginType", {"PScript", "UniDrv"}) {}

HRESULT CFeature_PluginType::GetOptionList(LPCSTR** names, DWORD* count, int) { return ReadOptionNames(names, count); }

int CFeature_PluginType::CurrentIndex() { return container_ && container_->IsGpd() ? 1 : 0; }

}  // namespace Qvpf
