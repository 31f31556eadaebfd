// A stand-in outside library for the module loader's tests: exports found by name, a DllMain that
// keeps its module handle, and calls back into the loader the way a plug-in does.
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"

namespace {
HINSTANCE g_instance = nullptr;
int g_attachCount = 0;
int* g_detachCounter = nullptr;
}  // namespace

extern "C" {

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Lets a test see a library that refuses to start.
    if (std::getenv("QV_FAKE_MODULE_REFUSE")) return FALSE;
    g_instance = instance;
    ++g_attachCount;
  } else if (reason == DLL_PROCESS_DETACH && g_detachCounter) {
    ++*g_detachCounter;
  }
  return TRUE;
}

int32_t FakeAdd(int32_t a, int32_t b) { return a + b; }

HINSTANCE FakeInstance() { return g_instance; }
int32_t FakeAttachCount() { return g_attachCount; }
// The counter DllMain bumps on process detach (it outlives the library).
void FakeSetDetachCounter(int* counter) { g_detachCounter = counter; }

// The library's own path, as a plug-in reads it from the handle DllMain gave it.
DWORD FakeOwnPath(LPWSTR buffer, DWORD size) { return GetModuleFileNameW(g_instance, buffer, size); }

// Loads a library by bare name from inside the plug-in: a one-line call the compiler may make a tail call.
HMODULE FakeLoadByName(LPCWSTR name) { return LoadLibraryW(name); }

// The same load from a worker thread of the plug-in.
HMODULE FakeLoadByNameOnThread(LPCWSTR name) {
  HMODULE module = nullptr;
  DWORD error = 0;
  std::thread worker([&] {
    module = LoadLibraryW(name);
    error = GetLastError();
  });
  worker.join();
  SetLastError(error);
  return module;
}
}
