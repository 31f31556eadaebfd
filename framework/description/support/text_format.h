// Small text formats the framework uses everywhere: hexadecimal forms of texts and bytes, menu
// labels without accelerators, URL encoding, ASCII case, lists of NUL-terminated entries and file
// extensions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace Qvpf {

// Each UTF-16 unit as four lower-case hexadecimal digits, no separators.
std::u16string EncodeHexW(std::u16string_view text);
// The inverse of EncodeHexW: empty unless the length is a multiple of 4; stops at the first
// character that is not a hexadecimal digit and returns the units decoded so far.
std::u16string DecodeHexW(std::u16string_view hex);
// Two lower-case hexadecimal digits per byte.
std::string BytesToHexA(const void* bytes, std::size_t count);
// Reads the text two characters at a time (a last single character alone), keeping the low byte
// of each piece. E_FAIL when a piece starts without a hexadecimal digit; E_OUTOFMEMORY with the
// needed count in `size` when the buffer is too small; S_OK with the count in `size` otherwise.
HRESULT HexToBytesA(std::string_view hex, BYTE* buffer, DWORD* size);
// Removes every "(&x)" group, then every single '&'; "&&" becomes '&'.
std::u16string StripAccelerator(std::u16string_view label);
// Letters and digits stay, a space becomes '+', every other byte "%XX" (upper-case digits).
std::string UrlEncodeA(std::string_view text);
// a to z raised to A to Z; other bytes unchanged.
std::string ToUpperAsciiA(std::string_view text);
// Decimal text of `value`.
std::string IntToStringA(int value);
// 0 when the texts are equal with A-Z folded to a-z, else 1.
int CompareNoCaseAsciiW(std::u16string_view a, std::u16string_view b);
// The entry after `entry` in a double-NUL-terminated list, or `entry` itself at the final empty one.
const WCHAR* NextMultiSzEntry(const WCHAR* entry);
// True when the part of `name` from its last '.' equals `extension` (with its dot), ignoring ASCII case.
bool HasExtensionW(std::u16string_view name, std::u16string_view extension);

}  // namespace Qvpf

namespace Qvpf {

// The trace formatter of the plug-ins' entry lines: formats into 262 wide characters and drops the
// text. True when it is shorter than 260 characters; a text that does not fit is cut (never written
// past the buffer) and answers false, as does a format error.
bool FormatTraceText(const char16_t* format, ...);

}  // namespace Qvpf
