#include "framework/description/support/kernel_loader.h"

#include "platform/kernel/modules.h"

namespace Qvpf {

bool KernelLoaderFunctions::Bind() {
  if (load && free && find) return true;
  if (HMODULE kernel = GetModuleHandleA("KERNEL32")) {
    load = reinterpret_cast<HMODULE (*)(LPCSTR, HANDLE, DWORD)>(GetProcAddress(kernel, "LoadLibraryExA"));
    free = reinterpret_cast<BOOL (*)(HMODULE)>(GetProcAddress(kernel, "FreeLibrary"));
    find = reinterpret_cast<FARPROC (*)(HMODULE, LPCSTR)>(GetProcAddress(kernel, "GetProcAddress"));
  }
  if (load && free && find) return true;
  load = nullptr;
  free = nullptr;
  find = nullptr;
  return false;
}

}  // namespace Qvpf
