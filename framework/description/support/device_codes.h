// Device and job questions that need only the description or the environment: the device-code
// groups of model ids, the description's model id, tray numbers, and the program this process runs.
// The questions that read settings are in framework/description/model/device_job_helpers.h.
#pragma once

#include <string>

#include "platform/base/win_types.h"

class CDeviceDescription_PlugIn;

namespace Qvpf {

// The program's file name of this process: the first argument of its command line after its last
// '\'. False when the command line cannot be read or split.
bool GetProcessExeName(std::u16string& name);
// The process is the 64-bit spooler's host for 32-bit applications ("splwow64", with or without
// ".exe", in any case of A to Z).
bool IsSplwow64Host();

// Device codes are model ids with their low four bits cleared.
bool IsDeviceCodeGroup1(WORD code);
bool IsDeviceCodeGroup2(WORD code);
bool IsDeviceCodeGroup3(WORD code);
bool IsDeviceCodeInGroups(WORD code);
// The root "*ModelID:" as a number (hexadecimal after "0x"), low four bits cleared; 0 when missing.
DWORD GetDescriptionModelId(CDeviceDescription_PlugIn* description);

// The device's tray number for a tray number of the settings, with or without the four-tray
// high-capacity composition.
int MapTrayNumber(bool fourTrayHighCapacity, int tray);

}  // namespace Qvpf
