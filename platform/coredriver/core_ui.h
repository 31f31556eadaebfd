// IPrintCoreUI2: the user-interface helper the PScript5 core offers its settings plug-in while the
// property sheets are open. The stand-in serves only SetOptions, the one call the plug-in makes.
#pragma once

#include "platform/base/win_types.h"
#include "platform/com/unknown.h"
#include "platform/coredriver/core_helper.h"
#include "platform/coredriver/oem_ids.h"

// The core's object for one open sheet; the plug-in passes it back unchanged.
struct OEMUIOBJ;
using POEMUIOBJ = OEMUIOBJ*;

inline constexpr DWORD SETOPTIONS_FLAG_RESOLVE_CONFLICT = 1;
inline constexpr DWORD SETOPTIONS_FLAG_KEEP_CONFLICT = 2;

struct IPrintCoreUI2 : IUnknown {
  // Sets feature/option pairs given as a multi-string ("feature", NUL, "option", NUL, ..., NUL) of
  // `size` bytes; `result` receives a SETOPTIONS_RESULT_* value.
  virtual HRESULT SetOptions(POEMUIOBJ uiObject, DWORD flags, LPCSTR featureOptionBuffer, DWORD size,
                             DWORD* result) = 0;

 protected:
  ~IPrintCoreUI2() = default;
};
