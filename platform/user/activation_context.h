// Activation contexts: which version of the common controls a module's windows use.
// - CreateActCtxW takes an ACTCTXW whose cbSize reaches lpResourceName (callers pass
//   sizeof(ACTCTXW), the size of this 64-bit layout with its pointer fields). It reads the manifest
//   (resource type 24, RT_MANIFEST) named by lpResourceName from the module file at lpSource
//   (ACTCTX_FLAG_RESOURCE_NAME_VALID is required; the processor and language flags are accepted and
//   ignored; any other flag answers ERROR_INVALID_PARAMETER). The manifest must be an assembly
//   manifest that depends on "Microsoft.Windows.Common-Controls" version 6: such a context is the
//   only kind this stand-in makes. Failures answer INVALID_HANDLE_VALUE with the last
//   error: ERROR_INVALID_PARAMETER (no ACTCTXW, a cbSize that does not reach lpResourceName),
//   ERROR_FILE_NOT_FOUND (no module file), ERROR_RESOURCE_DATA_NOT_FOUND (a module without resources,
//   such as a shared object without a ".rsrc" section), ERROR_RESOURCE_TYPE_NOT_FOUND (no manifest at all),
//   ERROR_RESOURCE_NAME_NOT_FOUND (no manifest of that id), ERROR_SXS_MANIFEST_PARSE_ERROR (a manifest
//   that is not well-formed XML), ERROR_SXS_CANT_GEN_ACTCTX (a manifest without common controls 6, or
//   the knob "fault.actctx.create" set to "1").
// - ActivateActCtx pushes a context (null for none) on the calling thread's stack and gives a cookie;
//   DeactivateActCtx pops it: the cookie must be the top one (ERROR_SXS_EARLY_DEACTIVATION for one
//   lower down unless DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION, which pops down to it;
//   ERROR_SXS_INVALID_DEACTIVATION for one not on the stack).
// - ReleaseActCtx drops a reference; a context lives while referenced, active or held by a window.
// - Windows made while a context is active remember it (qv::user::DumpWindows shows it) and hold a
//   reference on it until they are destroyed (after WM_NCDESTROY).
// - The module file is checked for the resource-module header before it is read whole, and a file
//   over 64 MiB answers ERROR_NOT_ENOUGH_MEMORY. A plug-in built as a shared object carries its
//   manifest in its ".rsrc" section (qv::SharedObjectResources); one without the section answers
//   ERROR_RESOURCE_DATA_NOT_FOUND.
#pragma once

#include "platform/base/win_types.h"

inline constexpr DWORD ACTCTX_FLAG_PROCESSOR_ARCHITECTURE_VALID = 0x001;
inline constexpr DWORD ACTCTX_FLAG_LANGID_VALID = 0x002;
inline constexpr DWORD ACTCTX_FLAG_RESOURCE_NAME_VALID = 0x008;
inline constexpr DWORD DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION = 0x1;

inline constexpr DWORD ERROR_SXS_CANT_GEN_ACTCTX = 14001;
inline constexpr DWORD ERROR_SXS_MANIFEST_PARSE_ERROR = 14010;
inline constexpr DWORD ERROR_SXS_EARLY_DEACTIVATION = 14084;
inline constexpr DWORD ERROR_SXS_INVALID_DEACTIVATION = 14085;

struct ACTCTXW {
  ULONG cbSize;
  DWORD dwFlags;
  LPCWSTR lpSource;
  USHORT wProcessorArchitecture;
  LANGID wLangId;
  LPCWSTR lpAssemblyDirectory;
  LPCWSTR lpResourceName;
  LPCWSTR lpApplicationName;
  HMODULE hModule;
};
using PCACTCTXW = const ACTCTXW*;

HANDLE CreateActCtxW(PCACTCTXW pActCtx);
void ReleaseActCtx(HANDLE hActCtx);
BOOL ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie);
BOOL DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie);

namespace qv::user {

inline constexpr const char* kFaultCreateActCtx = "fault.actctx.create";

}  // namespace qv::user
