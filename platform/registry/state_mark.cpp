#include "platform/registry/state_mark.h"

#include <mutex>
#include <stdexcept>

#include "platform/machine/machine.h"

namespace qv::registry {

std::optional<StateMark> CurrentStateMark() {
  try {
    Machine& machine = Machine::Current();
    MachineDb& db = machine.Db();
    std::lock_guard lock(db.Mutex());
    return StateMark{machine.Generation(), db.DataStamp()};
  } catch (const std::logic_error&) {
    return std::nullopt;  // no machine open
  }
}

}  // namespace qv::registry
