// Text conversions of the render engine between the system ANSI code page and wide text, into new
// zero-filled global blocks that the caller frees with GlobalFree.
#pragma once

#include "platform/base/win_types.h"

// A new wide copy; `length` counts the terminator. Null (length 0) on failure.
LPWSTR AnsiToWideAlloc(LPCSTR text, DWORD* length);
// A new ANSI copy; `length` excludes the terminator. Null (length 0) on failure.
LPSTR WideToAnsiAlloc(LPCWSTR text, DWORD* length);
// Takes at most `maxBytes` bytes of `text` (a double-byte character is not split), converts them
// and stores the new wide text in slots[*used], counting it. False when every slot is taken or
// the conversion fails; nothing is stored then.
BOOL AppendAnsiTextSlot(LPCSTR text, DWORD maxBytes, LPWSTR* slots, DWORD slotCount, DWORD* used);
