// The user-interface plug-in's process-wide state: the module handle DllMain keeps, the server lock
// count, the live-object count, the unload-pending flag of the delayed unload, and the once-computed
// answer whether the system is older than Windows 7. Counts and the flag change only through
// interlocked operations. The core-driver kind is the framework's CoreDriverKindFlag.
#pragma once

#include <functional>

#include "platform/base/win_types.h"

namespace Qvpf {

struct UiPluginState {
  HINSTANCE module = nullptr;
  volatile LONG serverLocks = 0;
  volatile LONG liveObjects = 0;
  volatile LONG unloadPending = 0;
  // -1 not yet computed, then 1 when older than Windows 7, else 0.
  volatile LONG olderThanWindows7 = -1;
};

UiPluginState& UiState();

// Every IOemUI raises the live-object count when made and lowers it when destroyed.
void NoteUiObjectMade();
void NoteUiObjectDestroyed();

// How the delayed-unload thread waits its 2000 ms: Sleep unless a test puts its own wait in.
using UnloadSleep = std::function<void(DWORD milliseconds)>;
void SetUnloadSleepForTest(UnloadSleep sleep);
void UnloadSleepFor(DWORD milliseconds);

// Back to a freshly loaded plug-in for tests: counts and pending flag 0, the version answer
// forgotten, the core-driver kind 2 (not yet known), the description cache and the DEVMODE
// handler's once-per-process module check, the support log's state and the watermark stores dropped,
// the real Sleep. The module handle stays.
void ResetUiPluginStateForTest();

}  // namespace Qvpf
