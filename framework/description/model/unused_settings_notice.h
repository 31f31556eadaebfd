// Saved settings whose features the description lost (edited after the printer was installed)
// leave the job without them; the job's side of the driver says so on the debug output, one line
// each, so that whoever watches the job learns why it differs from what was saved.
#pragma once

#include <string>
#include <string_view>

#include "framework/description/model/device_model_mgr.h"

namespace Qvpf {

// The line `who` says of the unused saved setting of `feature` (UTF-8): "who: the saved setting
// of ...\n", wide; `held` as CPrinterDriverSettings::IsSettingHeld says.
std::u16string UnusedSavedSettingLine(std::string_view who, const std::string& feature, bool held);

// Says every unused saved setting of the settings `model` loaded, each in a line of its own.
void SayUnusedSavedSettings(CDeviceModelMgr& model, std::string_view who);

}  // namespace Qvpf
