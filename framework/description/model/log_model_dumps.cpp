// The model dumps of the support log: the private settings of a device model manager or of the
// plug-in model, written through the CLog of the support library.
#include <string>

#include "framework/description/model/device_model.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/log.h"

namespace Qvpf {
namespace {

// The feature value of an attribute answer, up to its first NUL and never beyond its size.
std::string AnswerText(const BYTE* data, DWORD size) {
  if (!data) return {};
  std::size_t length = 0;
  while (length < size && data[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(data), length);
}

constexpr const char* kPrivateFeatures[] = {"OutputBin", "OutputMethod", "OutputColor", "BypassPaperType"};

}  // namespace

template <typename Reader, typename DefaultReader>
void CLog::DumpPrivate(Reader readOption, DefaultReader readPdlDefault) {
  *this << "<PrivateDevmode>" << std::endl;
  std::string pdlDefault;
  const bool postScript = readPdlDefault(pdlDefault) && pdlDefault == "PS";
  for (const char* feature : kPrivateFeatures) {
    if (postScript && std::string(feature) == "BypassPaperType") continue;
    LPCSTR option = nullptr;
    if (readOption(feature, &option) != S_OK || !option) {
      *this << "Failed to get the setting of " << feature << std::endl;
    } else {
      Field(feature, option);
    }
  }
}

void CLog::DumpPrivateDevmode(CDeviceModelMgr* manager) {
  if (!manager) return;
  DumpPrivate([manager](LPCSTR feature, LPCSTR* option) { return manager->GetCurrentOptionA(feature, option); },
              [manager](std::string& value) {
                DWORD type = 0, size = 0;
                BYTE* data = nullptr;
                if (manager->GetFeatureAttribute("PDLKind", "DefaultOption", &type, &data, &size) != S_OK) return false;
                value = AnswerText(data, size);
                return true;
              });
}

void CLog::DumpPrivateSettingsOfModel(CDeviceModel* model) {
  if (!model) return;
  DumpPrivate([model](LPCSTR feature, LPCSTR* option) { return model->GetOption(feature, option); },
              [model](std::string& value) {
                DWORD type = 0, size = 0;
                BYTE* data = nullptr;
                if (model->GetFeatureAttribute("PDLKind", "DefaultOption", &type, &data, &size) != S_OK) return false;
                value = AnswerText(data, size);
                return true;
              });
}

void LogPrivateDump(CDeviceModelMgr* manager) {
  if (!manager || !IsLogOn(kLogPrivateDevmode)) return;
  CLog log;
  log.DumpPrivateDevmode(manager);
  log << std::endl;
}

void LogPrivateDump(CDeviceModel* model) {
  if (!model || !IsLogOn(kLogPrivateDevmode)) return;
  CLog log;
  log.DumpPrivateSettingsOfModel(model);
  log << std::endl;
}

}  // namespace Qvpf
