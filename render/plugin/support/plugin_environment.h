// render/plugin/support: the rendering plug-in's lowest layer, below the device data and the engine:
// its environment, system questions, texts, output sink, DDI trace log, fax cover and QPIF ticket.
//
// What the render engine and the rendering plug-in learn about their surroundings: the plug-in's
// own folder, the host process, the logged-on user, the debug-log folder, and a few number and
// text helpers. Texts handed out are new zero-filled global blocks (GlobalAlloc) that the caller
// frees with GlobalFree. Every service answers 0 or null on failure and caches nothing then.
#pragma once

#include <cstddef>

#include "platform/base/win_types.h"

// Kept at DLL attach; the folder and the trace switch are found through it.
void SetPluginModule(HMODULE module);

// The plug-in's folder with its trailing '\' (under 260 characters), cached on first success.
// Fails (0) for a buffer below 520 bytes or when the module's file name cannot be read; the copy
// is cut to the buffer and always terminated.
BOOL GetPluginFolder(LPWSTR buffer, DWORD sizeInBytes);

// The logged-on user's name. GetUserNameW first; "System" (any case) or a failure falls back to
// HKLM "...\Winlogon" "DefaultUserName" when it fits the buffer; an empty name or one of blanks
// only (U+0020, U+3000) becomes "UnknownUser". `size` holds the buffer's characters in and the
// name's length out. Answers that length; 0 (and an empty buffer) for a missing buffer or size or
// when the name does not fit.
DWORD GetLogonUserName(LPWSTR buffer, LPDWORD size);

// a >= b, unsigned.
BOOL IsAtLeast(DWORD a, DWORD b);
// Both offsets of the device data are 0; 1, or 0 without an output.
BOOL GetZeroOffsetPair(const void* record, LONG pair[2]);

// "0x"/"0X" and at least one hexadecimal digit, or decimal digits only. Anything else, an empty
// text, a null argument or a value above 32 bits gives 0 and leaves `value` untouched.
BOOL ParseNumberW(LPCWSTR text, DWORD* value);
// The run-time's wide-to-integer reading: blanks, a sign, digits up to the first other character;
// out-of-range values give INT_MAX or INT_MIN; null gives 0.
int WideToInt(LPCWSTR text);

// A code page the system does not know, or 0, means the ANSI code page.
UINT CheckCodePage(UINT codePage);
// Converts into a new block; `length` excludes the terminator. 1, or 0 with no block left.
BOOL WideToMultiByteAlloc(LPCWSTR text, LPSTR* out, DWORD* length, UINT codePage);
// The reverse; `length` counts the terminator.
BOOL MultiByteToWideGlobal(LPCSTR text, LPWSTR* out, DWORD* length, UINT codePage);

// The process's program name (after the last '\' of the first command-line argument) in a new
// block; null when the command line cannot be split.
LPWSTR GetProcessExeNameAlloc();
// The program is "splwow64" or "splwow64.exe" in any case.
BOOL IsSplwow64Process();

// "<drive of the Windows folder>\DEBUG_LOG\WIN2000" into a buffer of `chars` characters (at least
// 260), making each folder that is missing. 0 and an empty buffer when a folder cannot be made or
// the text does not fit.
BOOL GetDebugLogFolder(LPWSTR buffer, DWORD chars);
// The same folder's path, making nothing.
BOOL GetDebugLogFolderName(LPWSTR buffer, DWORD chars);

// Characters (or bytes) before the terminator, at most `limit`; 0 for null.
std::size_t WideStrLenBounded(LPCWSTR text, std::size_t limit);
std::size_t StrLenBounded(LPCSTR text, std::size_t limit);
