#include "render/plugin/entry/escape_base.h"

namespace Qvpf {

ULONG CEscapeBase::Dispatch(ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }

}  // namespace Qvpf
