// Reading a caller's form name with a bound on its length.
#pragma once

#include <string>

namespace qv::spooler::forms_names {

// Reads a caller's NUL-terminated name of at most `maxUnits` units; false when it is null, empty or
// longer (nothing past maxUnits + 1 units is read).
bool ReadName(const char16_t* text, std::size_t maxUnits, std::u16string& out);

}  // namespace qv::spooler::forms_names
