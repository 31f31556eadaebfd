// The plug-in-side checks EnablePDEV runs on the settings of a new device context: the combined
// settings check of the render side with its per-application overrides, and the RAW-only printer
// test. (The private-DEVMODE check is in oem_pdev.h.)
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class CDeviceModelMgr;

// The passes that keep the model in step with the application's public DEVMODE ("TrueTypeFont",
// "InputBin", ICM method, colour taken from the public DEVMODE, zoom); on the Unidrv host also the
// per-application overrides for the process's program. True when every pass succeeded.
bool RunRenderSettingsCheck(CDeviceModelMgr* model);
// The overrides alone, for a program name (compared without case). Answers how many were set.
int ApplyApplicationOverrides(CDeviceModelMgr* model, const std::u16string& program);
// The printer's level-2 attributes carry PRINTER_ATTRIBUTE_RAW_ONLY; 0 when they cannot be read.
BOOL IsRawOnlyPrinter(HANDLE printer);

}  // namespace Qvpf
