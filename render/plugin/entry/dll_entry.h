// The rendering plug-in's DLL entry points. qvrender.dll exports DllGetClassObject and
// DllCanUnloadNow; DllMain is the loader's entry.
// - DllMain attach keeps the module, makes the device-data open lock and the glyph-set lock
//   (plugin_locks.h) and sets
//   the run-time's character-type locale to the user's default; detach frees the device fonts'
//   two glyph sets under its lock and deletes both locks. Always TRUE.
// - DllGetClassObject makes the class factory of CLSID_OEMRENDER only.
// - DllCanUnloadNow: S_OK only while no plug-in object was ever made and no lock is held. The
//   object count is never lowered, so once an object was made the library stays loaded.
#pragma once

#include "platform/base/win_types.h"
#include "platform/com/unknown.h"

// The plug-in is built with hidden symbols; these three are the ones the loader may see.
#define QV_RENDER_EXPORT __attribute__((visibility("default")))

extern "C" {
QV_RENDER_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
QV_RENDER_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
QV_RENDER_EXPORT HRESULT DllCanUnloadNow();
}
