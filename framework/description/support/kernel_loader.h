// KERNEL32's library-loading functions, looked up by name the way the bindings of the outside
// libraries call them (the libraries are loaded and freed around each call).
#pragma once

#include "platform/base/win_types.h"
#include "platform/kernel/builtin_modules.h"

namespace Qvpf {

struct KernelLoaderFunctions {
  HMODULE (*load)(LPCSTR, HANDLE, DWORD) = nullptr;
  BOOL (*free)(HMODULE) = nullptr;
  FARPROC (*find)(HMODULE, LPCSTR) = nullptr;

  // Looks the three up once; true when all three are there. A partial set is dropped, so a binding
  // never calls a library it cannot free.
  bool Bind();
};

}  // namespace Qvpf
