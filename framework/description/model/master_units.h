// Unidrv descriptions give dimensions in the device's master units ("*MasterUnits:", units per
// inch, as a pair "(x, y)"); the driver works in micrometres.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class IDeviceModelMgr;

inline constexpr DWORD kDefaultMasterUnits = 1200;

// "(a, b)": the text between the first '(' and the next ',', and between that ',' and the next ')',
// each a decimal integer (leading blanks and a sign allowed, reading stops at the first other
// character). False when a delimiter or a number is missing.
bool ParseNumberPair(const std::string& text, long* first, long* second);
// v x 254 / (units / 100) in unsigned arithmetic, both divisions truncating. Units below 100 would
// divide by zero and are taken as 1200.
DWORD MasterUnitsToMicrometres(DWORD value, DWORD units);
// The first number of the device's "*MasterUnits:"; 1200 when it is missing, unreadable or below 100.
DWORD ReadMasterUnits(IDeviceModelMgr* manager);

}  // namespace Qvpf
