// The rendering plug-in's process-wide values, kept in one place so that the plug-in's one test
// hook can put them all back as a fresh load of the plug-in finds them. Only the plug-in's own
// sources include this header; everything else reaches the values through the services.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace qvrender {

inline constexpr BYTE kRegionUnknown = 255;     // not computed yet
inline constexpr BYTE kRegionUnreadable = 254;  // the locale could not be read

struct PluginState {
  HMODULE module = nullptr;  // the plug-in's own module, kept at DLL attach
  std::u16string folder;     // its folder with the trailing '\'; empty until first asked
  HMODULE stringLibrary = nullptr;
  DWORD stringLibraryLoads = 0;
  BYTE regionClass = kRegionUnknown;  // raw class of the user's country
  BYTE regionFlag = kRegionUnknown;
  WORD paperRegion = 0;  // 0: not computed yet
  int xpOrLater = -1;    // -1: not asked yet

  bool traceLoaded = false;
  DWORD traceWord = 0;
  std::vector<WORD> traceIds;
  std::u16string traceLogPath;  // empty until built

  DWORD dddFormat = 0;  // format number of the device-data main file opened last

  // COM server counts: every plug-in object made (never lowered) and the class factory's locks.
  LONG liveObjects = 0;
  LONG serverLocks = 0;
};

// The one instance. The host calls the services from its rendering thread; nothing here locks.
PluginState& State();

}  // namespace qvrender

// Puts every process-wide value of the rendering plug-in back to its state after loading: frees
// the resource-string library, forgets the module, folder, region caches, version answer, trace
// switch, ids and log path, the format number of the last device-data main file and the COM
// server counts. Tests and tools call it; the plug-in itself never does.
void ResetRenderPluginForTest();
