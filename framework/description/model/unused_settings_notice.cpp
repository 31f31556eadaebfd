#include "framework/description/model/unused_settings_notice.h"

#include "framework/description/model/device_model_container.h"
#include "framework/description/model/device_model_plug_in.h"
#include "framework/settings/stores/printer_driver_settings.h"
#include "platform/base/utf.h"
#include "platform/user/debug_output.h"

namespace Qvpf {

std::u16string UnusedSavedSettingLine(std::string_view who, const std::string& feature, bool held) {
  // Feature names are UTF-8: a name outside ASCII keeps its letters.
  return qv::Utf8ToUtf16(std::string(who) + ": " + CPrinterDriverSettings::UnusedSettingText(feature, held) + "\n");
}

void SayUnusedSavedSettings(CDeviceModelMgr& model, std::string_view who) {
  auto* plugIn = dynamic_cast<CDeviceModel_PlugIn*>(model.Models().GetModel(kPlugInModelId));
  const CPrinterDriverSettings* settings = plugIn ? plugIn->Settings() : nullptr;
  if (!settings) return;
  for (const std::string& feature : settings->SettingsOfMissingFeatures())
    OutputDebugStringW(UnusedSavedSettingLine(who, feature, settings->IsSettingHeld(feature)).c_str());
}

}  // namespace Qvpf
