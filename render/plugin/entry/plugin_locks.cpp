/*
 * Keeps both critical sections in static storage and gives out their addresses only while
 * g_locksMade is set, so callers must expect null.
 */
#include "render/plugin/entry/plugin_locks.h"

namespace {

CRITICAL_SECTION g_deviceDataOpenLock;
CRITICAL_SECTION g_glyphSetLock;
bool g_locksMade = false;

}  // namespace

namespace Qvpf {

CRITICAL_SECTION* DeviceDataOpenLock() { return g_locksMade ? &g_deviceDataOpenLock : nullptr; }
CRITICAL_SECTION* GlyphSetLock() { return g_locksMade ? &g_glyphSetLock : nullptr; }

void MakePluginLocks() {
  if (g_locksMade) return;
  InitializeCriticalSection(&g_deviceDataOpenLock);
  InitializeCriticalSection(&g_glyphSetLock);
  // Set only once both sections exist, since the accessors test nothing else.
  g_locksMade = true;
}

void DeletePluginLocks() {
  if (!g_locksMade) return;
  DeleteCriticalSection(&g_glyphSetLock);
  DeleteCriticalSection(&g_deviceDataOpenLock);
  g_locksMade = false;
}

}  // namespace Qvpf
