#include "framework/description/support/core_driver_kind.h"

#include <atomic>

namespace Qvpf {
namespace {

std::atomic<DWORD> g_coreDriverKind{kCoreDriverKindUnknown};

}  // namespace

DWORD GetCoreDriverKindFlag() { return g_coreDriverKind.load(); }
void SetCoreDriverKindFlag(DWORD kind) { g_coreDriverKind.store(kind); }

}  // namespace Qvpf
