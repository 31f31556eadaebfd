// The user-interface plug-in's DLL entry points. qvui.dll exports DllCanUnloadNow,
// DllGetClassObject and Pr_NotStealModule (in that order, through its version script); DllMain is
// the module's entry point, found by the loader in the module's header, not among its exports.
// - DllMain: attach writes "UI Process attach.\n" to the debugger, keeps the module handle and sets
//   the run time's LC_CTYPE to the user's default; detach writes "UI Process detach.\n". TRUE.
// - DllGetClassObject: a COemUICF for CLSID_OEMUI or CLSID_OEMPTPROVIDER.
// - DllCanUnloadNow: before Windows 7, the first answer while no unload is pending loads the module
//   once more and starts the delayed-unload thread, which waits 2000 ms, clears the pending flag and
//   frees that reference while it ends (FreeLibraryAndExitThread). S_FALSE while an object is
//   alive or the server is locked, else S_OK.
// - Pr_NotStealModule: nothing.
#pragma once

#include "platform/base/win_types.h"
#include "platform/com/unknown.h"

#define QV_UI_EXPORT __attribute__((visibility("default")))

extern "C" {
QV_UI_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
QV_UI_EXPORT HRESULT DllCanUnloadNow();
QV_UI_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
QV_UI_EXPORT void Pr_NotStealModule();
}
