// Module loading. A module file holds either a compiled resource file (a data module: resources
// only) or an ELF shared object (opened with dlopen; exports found with dlsym). Module handles are
// opaque 32-bit values from the loader's own table, never host addresses.
#pragma once

#include <cstdint>

#include <optional>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/kernel/builtin_modules.h"

// LoadLibraryExW flags the driver passes.
inline constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;

// DllMain reasons.
inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

// A shared object may export `extern "C" BOOL DllMain(HINSTANCE, DWORD, LPVOID)`; the loader calls
// it with DLL_PROCESS_ATTACH on the first load (not for DONT_RESOLVE_DLL_REFERENCES) and with
// DLL_PROCESS_DETACH when the last reference is freed. FALSE from the attach call fails the load.
using DllMainProc = BOOL (*)(HINSTANCE, DWORD, LPVOID);
// Before that attach call, a shared object that exports QvStandInAttach (a stand-in of an outside
// library) gets the loader's services table (platform/outside/standin_host.h).

// Name lookup: a path with a folder is taken as given (relative paths from C:\). A bare name is first
// matched against the loaded modules (built-in ones such as KERNEL32 included), then searched in the
// documented order: the application's folder (the folder of the program in the process's command
// line), C:\Windows\System32, C:\Windows\System, C:\Windows, the current folder, then each folder
// of %PATH%. Which module makes the call plays no part. A name without an extension gets ".dll".
// LOAD_WITH_ALTERED_SEARCH_PATH with a full path takes that path; the modules the loaded one imports
// are then searched with its folder in place of the application's. Errors: ERROR_MOD_NOT_FOUND (no
// file), ERROR_BAD_EXE_FORMAT (neither a resource file nor a shared object), ERROR_BAD_FORMAT (a
// broken resource file), ERROR_NOT_ENOUGH_MEMORY (a resource file over 1 GiB, not read),
// ERROR_DLL_INIT_FAILED (DllMain refused), ERROR_INVALID_PARAMETER (an unsupported flag).
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags);
// Drops one reference; the module is unloaded (DllMain detach, dlclose) with the last one.
BOOL FreeLibrary(HMODULE module);
// The loaded module of that name or path, without adding a reference; NULL with
// ERROR_MOD_NOT_FOUND when none is loaded.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
HMODULE GetModuleHandleA(LPCSTR moduleName);
// An export by name (or by ordinal through MAKEINTRESOURCE, which no module here has);
// ERROR_PROC_NOT_FOUND when missing, for every data module, and when the knob
// "fault.getprocaddress" names the module's file and the export (proc_faults.h).
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// The Windows path the module was loaded from. A buffer too small gets size-1 characters and a
// NUL; the result is then `size` with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

struct QvStandInHost;

namespace qv {

class ResFile;

// The services table the loader hands to stand-ins (made by the kernel's standin_services).
void SetStandInHost(const QvStandInHost* host);

// The resources of a loaded module; null with *error ERROR_INVALID_HANDLE for an unknown handle
// or ERROR_RESOURCE_DATA_NOT_FOUND for a module without resources (a built-in, a shared object
// without a ".rsrc" section).
std::shared_ptr<const ResFile> ModuleResources(HMODULE module, DWORD* error);

// The resources of a module file read as data, as LOAD_LIBRARY_AS_DATAFILE reads them: nothing is
// loaded or run (a loaded module answers its own). The name is found as LoadLibraryW finds it. Null
// with *error ERROR_MOD_NOT_FOUND, ERROR_BAD_EXE_FORMAT, ERROR_BAD_FORMAT, ERROR_NOT_ENOUGH_MEMORY
// (a resource file over 1 GiB), or ERROR_RESOURCE_DATA_NOT_FOUND for a file without resources.
std::shared_ptr<const ResFile> FileResources(std::u16string_view fileName, DWORD* error);

// The loaded shared object that holds `address` (code or data of a plug-in), or NULL. This is how
// code inside a plug-in finds its own module without having kept the handle DllMain gave it.
HMODULE ModuleFromAddress(const void* address);

}  // namespace qv
