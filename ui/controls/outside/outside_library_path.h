// Where the plug-ins find the outside libraries that the device description names: beside the
// plug-in's own module file.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/kernel/modules.h"

namespace Qvpf {

// The module whose folder holds the outside libraries: the one set here, else the plug-in module
// that holds this code. A program that links the plug-in's code itself (qvhost, tests) has no such
// module and sets one; null goes back to the plug-in's own.
void SetOutsideLibraryModule(HMODULE module);

// The module's full path with everything after its last backslash replaced by `fileName`. Empty
// when the name is empty, the module's path cannot be read whole (at most 259 characters) or the
// result does not fit 259 characters: a path cut short would name another file.
std::u16string OutsideLibraryPath(std::u16string_view fileName);

// The library's entry `name` as the proxy calls it; null when the library lacks it.
template <class Proc>
Proc OutsideEntry(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

}  // namespace Qvpf
