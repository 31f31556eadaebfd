// Plain substitution into texts the description gives (display names used as formats). Nothing of a
// formatter runs over them: only the named inserts are replaced, every other "%" sequence stays as
// written, and the result is cut to a maximum length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Qvpf {

// Each "%s" takes the next text in order; a "%s" without a text left becomes empty.
std::u16string InsertTexts(std::u16string_view format, const std::vector<std::u16string>& texts,
                           std::size_t maxLength);
// Only the first "%s" takes `text`; a format without one comes back as it is.
std::u16string InsertFirstText(std::u16string_view format, std::u16string_view text, std::size_t maxLength);
// "%1" to "%9" take the texts by number, as far as there are texts; a "!...!" after them is not read
// as a width: it stays as text.
std::u16string InsertNumberedTexts(std::u16string_view format, const std::vector<std::u16string>& texts,
                                   std::size_t maxLength);

}  // namespace Qvpf
