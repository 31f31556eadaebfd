// UTF-8 <-> UTF-16 conversion for the platform's own use (paths, database text, host output).
// Invalid input never fails: an unpaired surrogate or a broken UTF-8 sequence becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace qv {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Strict forms: false (and the output untouched) when the input is not well-formed.
bool TryUtf8ToUtf16(std::string_view text, std::u16string& out);
bool TryUtf16ToUtf8(std::u16string_view text, std::string& out);

}  // namespace qv
