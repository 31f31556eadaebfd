// Help on a worker thread: HtmlHelpW runs on its own thread with COM initialised, and the caller
// waits for it at most 10000 ms. The thread owns copies of its arguments, so the caller (a control
// that may be destroyed meanwhile) can go before the thread ends.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

inline constexpr DWORD kHtmlHelpWaitMs = 10000;

// False when the thread could not be started or did not end within the wait.
bool ShowHtmlHelpAsync(HWND owner, const std::u16string& path, UINT command, DWORD_PTR data);

}  // namespace Qvpf
