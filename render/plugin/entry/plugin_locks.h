// The rendering plug-in's two process-wide locks: made at DLL attach, deleted at detach (dll_entry.h).
// The device-data open lock serialises opening the device-data pair; the glyph-set lock guards the
// device fonts' glyph-set cache.
#pragma once

#include "platform/kernel/sync.h"

namespace Qvpf {

// The locks; null outside attach and detach.
CRITICAL_SECTION* DeviceDataOpenLock();
CRITICAL_SECTION* GlyphSetLock();

// DllMain's attach makes both (once); its detach deletes them.
void MakePluginLocks();
void DeletePluginLocks();

}  // namespace Qvpf
