// ShellExecuteW: nothing is started. The call is recorded and answers from the shell-execute script
// (see recorder.h); the default answer is 42, a success (above 32).
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"  // the SW_ show commands

// Recorded texts: verb, file, parameters, directory (absent ones empty); flags: nShowCmd.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                        INT nShowCmd);
