// The platform's own modules (KERNEL32 and the like): the components that answer for them register
// their exports here, below the loader that finds them (modules.h), as a window class is registered.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Windows declares FARPROC as returning INT_PTR; `void (*)()` is the form GCC lets code cast to its
// real signature without a warning, and nothing calls a FARPROC without casting it first.
using FARPROC = void (*)();

namespace qv {

// A module that lives in the platform itself (as KERNEL32 does on Windows): loadable and found by
// name, always loaded, with the given exports. Registering a name again adds to its exports
// (an export of the same name is replaced), so other components can add their KERNEL32 functions.
void RegisterBuiltinModule(std::u16string_view name, std::vector<std::pair<std::string, FARPROC>> exports);

}  // namespace qv
