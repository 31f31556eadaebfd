/*
 * Forwards UTF-8 and wide text conversions straight to the platform's converters.
 */
#include "framework/description/text_convert.h"

#include "platform/base/utf.h"

std::u16string Utf8ToWide(std::string_view text) { return qv::Utf8ToUtf16(text); }

std::string WideToUtf8(std::u16string_view text) { return qv::Utf16ToUtf8(text); }
