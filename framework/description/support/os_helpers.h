// Questions about the operating system and the process around the plug-in: the Windows version,
// the processor, the browser's protected mode and the kind of window that shows the printing
// preferences. Only cached answers are kept; no device model is involved.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

// VerifyVersionInfoW: the running Windows is at least major.minor.
bool IsOsVersionAtLeast(DWORD major, DWORD minor);
// Cached for the life of the process (see ResetOsVersionCacheForTest).
bool IsOsXpOrLater();
bool IsOsVistaOrLater();
bool IsOsWin7OrLater();
bool IsOsWin10OrLater();

// 0 unknown or too old, 1 Windows 2000, 2 XP, 3 Server 2003, 4 Vista to 8.1, 5 Windows 10 and later.
int GetOsVersionClass();
bool IsBetween1And3(int value);

// 1 x86, 2 x64, 0 anything else; the machine's own processor even in a 32-bit process.
int GetProcessorKind();

// Asks "IEIsProtectedModeProcess" in "ieframe.dll"; false when the library or its export is missing.
bool IsIEProtectedModeProcess();

// `title` contains `word`; when `extra` is given and contains `word` too, `title` must contain it a
// second time after the first.
bool TitleMatches(const std::u16string& word, const std::u16string& title, const std::u16string* extra);

// The printing-defaults window title of the user's interface language, from printui's string
// tables. False (and `title` untouched) when no usable title could be loaded.
bool GetPrintUILocalizedTitle(std::u16string& title);

// Steps 2 to 4 of classifying the preferences host window, given the text of its highest window
// below the top-level one: 3 when it matches printui's printing-defaults title, 2 when it matches
// a built-in one, else 1. Answers true only for kind 1.
bool ClassifyHostWindowTitle(const std::u16string& windowTitle, const std::u16string* extra, int& kind);
// Whether the top-level window above `window` (following GetParent) belongs to the module whose file
// name without folder and extension is exactly "SHELL32". False for no window.
bool IsShellParentWindow(HWND window);
// Classifies the window that shows the preferences pages by the text of its highest window below
// the top-level one (empty for a missing window or one without a parent), as
// ClassifyHostWindowTitle does.
bool ClassifyHostWindow(HWND window, int& kind, const std::u16string* extra);
// The kind of dialog a request comes from: request 0 gives 0; 1 gives 1 in the printing defaults
// and 2 elsewhere (ClassifyHostWindow); 2, 3 and 4 give 3, 4 and 5; any other 9. Before Windows XP
// a window outside the shell is taken as request 2, and the shell's request 2 as request 1.
// `detail`, when given, gets the window's kind of ClassifyHostWindow for request 1 (3 printui's
// title, 2 a built-in title, 1 neither) and 0 for any other request.
void GetHostDialogKind(HWND window, const std::u16string* extra, int request, int& kind, int* detail = nullptr);

// Forgets the cached version answers, as unloading the plug-in would.
void ResetOsVersionCacheForTest();

}  // namespace Qvpf
