// OutputDebugStringW: the text goes to no debugger; it is recorded (see recorder.h) so tests and
// qvhost can read what the driver traced.
#pragma once

#include "platform/base/win_types.h"

void OutputDebugStringW(LPCWSTR lpOutputString);
