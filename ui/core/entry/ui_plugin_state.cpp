/*
 * Keeps the plug-in's process-wide state in one function-local static, built at its first use. The
 * live-object count moves by interlocked calls and so needs no lock, while the replaceable wait of
 * the delayed unload is a std::function and has a mutex of its own. The test reset writes the
 * counters first and then drops the kept answers and caches, dependents before what they read.
 */
#include "ui/core/entry/ui_plugin_state.h"

#include <mutex>
#include <utility>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/log.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "platform/kernel/sync.h"
#include "ui/core/devcaps/dev_caps_kept_answers.h"
#include "ui/core/devcaps/dev_caps_kept_set_ups.h"
#include "ui/dialogs/ui_cmd_favorite.h"
#include "ui/dialogs/watermark_list.h"

namespace Qvpf {

namespace {

std::mutex g_sleepMutex;
UnloadSleep g_sleep;

}  // namespace

UiPluginState& UiState() {
  static UiPluginState state;
  return state;
}

void NoteUiObjectMade() { InterlockedIncrement(&UiState().liveObjects); }
void NoteUiObjectDestroyed() { InterlockedDecrement(&UiState().liveObjects); }

void SetUnloadSleepForTest(UnloadSleep sleep) {
  std::lock_guard lock(g_sleepMutex);
  g_sleep = std::move(sleep);
}

void UnloadSleepFor(DWORD milliseconds) {
  // The wait is copied under the lock and called after its release, so a long wait does not hold
  // up SetUnloadSleepForTest, and a wait that installs another one does not deadlock.
  UnloadSleep sleep;
  {
    std::lock_guard lock(g_sleepMutex);
    sleep = g_sleep;
  }
  if (sleep) sleep(milliseconds);
  else Sleep(milliseconds);
}

void ResetUiPluginStateForTest() {
  UiPluginState& state = UiState();
  InterlockedExchange(&state.serverLocks, 0);
  InterlockedExchange(&state.liveObjects, 0);
  InterlockedExchange(&state.unloadPending, 0);
  InterlockedExchange(&state.olderThanWindows7, -1);
  SetCoreDriverKindFlag(kCoreDriverKindUnknown);
  // The kept models read the description: they go first.
  CDevCapsKeptSetUps::Instance().Forget();
  CDevCapsKeptSetUps::Instance().SetOnForTest(true);
  ResetDescriptionCacheForTest();
  CDevCapsKeptAnswers::Instance().Forget();
  CDevmodeHandler::ForgetModuleCheck();
  ResetLogStateForTest();
  SetUnloadSleepForTest(nullptr);
  // The list with the two stores it points at.
  ResetWaterMarkListForTest();
  ResetFavoriteSavedFeaturesForTest();
}

}  // namespace Qvpf
