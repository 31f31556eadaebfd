// Texts of the resource library and of the description used as formats. They are filled without
// printf: only the placeholders the caller expects are replaced, so a stray "%" in a translated
// text is shown as written and can never read an argument that is not there.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace Qvpf {

// `format` with its first "%s" sequences replaced by `inserts` in order and each "%%" written as
// "%", as FillNumber does; any other "%" stays.
std::u16string FillStrings(std::u16string_view format, std::initializer_list<std::u16string_view> inserts);

// `format` with its first "%d" replaced by `value` in decimal and each "%%" written as "%"; any
// other "%" stays.
std::u16string FillNumber(std::u16string_view format, int value);

// Cuts `text` to at most `limit` UTF-16 units, one unit less where the cut would split a surrogate
// pair: a filled text is bounded without leaving half a character.
void CutText(std::u16string& text, std::size_t limit);

}  // namespace Qvpf
