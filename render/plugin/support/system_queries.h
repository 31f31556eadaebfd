// System questions of the render engine (the Windows version as the engine codes it) and its text
// conversions between code pages and wide text. New blocks are zero-filled global memory that the
// caller frees with GlobalFree.
#pragma once

#include <cstddef>

#include "platform/base/win_types.h"

// Version code of a platform and version: Windows 9x family 257 for 4.0, 258 for 4.x above 4.0
// or any major above 4, 256 below; NT family 512 below 4, 513 for 4, 514 for 5 and later; 0 for
// any other platform.
WORD VersionCodeOf(DWORD platformId, DWORD major, DWORD minor);
// GetVersionExW's version code into `code`; 1, or -1 (code untouched) when the call fails.
int GetWindowsVersionCode(WORD* code);
// -1 when the version code cannot be read; 0 for 256, 257, 512 and 513; 1 otherwise.
int IsNewerWindows();
// VerifyVersionInfoW: the running Windows is at least major.minor.
BOOL IsWindowsAtLeast(DWORD major, DWORD minor);
// At least 5.1; asked once per process.
BOOL IsWindowsXpOrLater();

// Of the device attributes the render engine may ask to be described, only 36905 (0x9029) is:
// type 1, size 4, value 0, answer 0. Any other number answers 16 (not served); a missing output 1.
WORD GetDeviceAttributeDescription(DWORD attribute, DWORD* type, DWORD* size, DWORD* value);

// The bytes of the converted text. With size 0: those bytes plus 1. With a negative size, no
// buffer or no text: 0. Otherwise the text and its terminator must fit the buffer: it is converted
// and terminated and the byte count answered; when it does not fit, 0 and an empty buffer.
int WideToMultiByteCounted(UINT codePage, LPCWSTR text, LPSTR buffer, int size);
// A new block holding the conversion; null on failure.
LPSTR WideToMultiByteAllocZ(UINT codePage, LPCWSTR text);
// A new block of count + 1 characters holding the conversion, `count` being the wide characters
// it gave (a double-byte or UTF-8 sequence counts once); null (count 0) on failure.
LPWSTR MultiByteToWideAllocZ(UINT codePage, LPCSTR text, DWORD* count);
// Converts from the ANSI code page into at most `slots` characters, cutting the text and always
// ending with a terminator, also in the last slot. Answers the characters written before the
// terminator, or -1 (nothing written) for a slot count of 0 or less or a missing argument.
int MultiByteToWideBounded(LPWSTR buffer, LPCSTR text, int slots);
// Copies at most slots - 1 characters and fills the rest of the slots with zeros; 0 slots writes
// nothing; a null source copies nothing.
void CopyWideStringPadded(LPWSTR destination, LPCWSTR source, std::size_t slots);
