// Help on a worker thread: HtmlHelpW of the HTML Help library ("hhctrl.ocx", found by name on first
// use) runs on its own thread with COM initialised, owned by the desktop window, and the caller
// waits for it at most 10000 ms so that a hanging help viewer cannot block the sheet for long. The
// request and its result are shared by the caller and the thread: a caller that stops waiting
// leaves the thread everything it needs, and the help still opens later.
// A thread the caller gave up on runs on, detached, in the plug-in's code: the plug-in must stay
// loaded until it ends (the spooler keeps it loaded while a sheet or its process lives; a help
// viewer that never returns keeps its thread, as it would keep the caller without the wait).
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

inline constexpr DWORD kHtmlHelpWaitMs = 10000;

// The help window HtmlHelpW answered; null when the library or its entry is missing, the thread
// could not be started or did not end within the wait. `window` is not used.
HWND ShowHtmlHelpAsync(HWND window, const std::u16string& file, UINT command, DWORD_PTR data);

// Test seam: the wait in milliseconds (kHtmlHelpWaitMs again with 0), and the entry looked up again
// on the next call.
void SetHtmlHelpWaitForTest(DWORD waitMs);
// Test seam: returns once no help thread is running (the ones the wait gave up on included), so
// that a test ends only after the thread's last step.
void WaitForHtmlHelpThreadsForTest();

}  // namespace Qvpf
