// Conversions between 8-bit and wide text. Every conversion returns a new string; one that fails
// returns an empty string. UTF-8 text becomes wide through the platform's qv::Utf8ToUtf16.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/utf.h"
#include "platform/base/win_types.h"

namespace Qvpf {

std::string WideToUtf8(std::u16string_view text);
// Through the machine's ANSI code page (CP_ACP).
std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
std::string AnsiToUtf8(std::string_view text);
// Through the code page the caller names.
std::u16string MultiByteToWideString(std::string_view text, UINT codePage);
std::string WideToMultiByteString(std::u16string_view text, UINT codePage);
// Converts the NUL-terminated `text` into a new[]-allocated, NUL-terminated wide text that the
// caller delete[]s. Returns the character count (terminator excluded), 0 on failure (`*out` null).
int MultiByteToWideAlloc(const char* text, UINT codePage, WCHAR** out);

}  // namespace Qvpf
