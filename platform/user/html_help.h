// HtmlHelpW, a recording stand-in: nothing is shown. Every call is recorded (qv::user::Recorder) as
// "HtmlHelpW" with the texts: the file path, the caller window's handle and dwData (both as decimal
// numbers), and the command as its flags. The answer comes from the script "script.htmlhelp" (one
// answer a call, in order: a window handle as a number, 0 for null); with no script left the call
// answers null (no help window was made). Safe to call from any thread. The built-in module
// "hhctrl.ocx" exports it (comctl32.h).
#pragma once

#include "platform/base/win_types.h"

inline constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
inline constexpr UINT HH_HELP_CONTEXT = 0x000F;
inline constexpr UINT HH_CLOSE_ALL = 0x0012;

HWND HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData);

namespace qv::user {

inline constexpr const char* kHtmlHelpScript = "script.htmlhelp";

}  // namespace qv::user
