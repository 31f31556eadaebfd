/*
 * Pairs the open machine's generation with its database's data stamp.
 */
#include "platform/machine/state_mark.h"

#include <mutex>

#include "platform/machine/machine.h"

namespace qv {

std::optional<MachineStateMark> CurrentMachineStateMark() {
  if (!Machine::IsOpen()) return std::nullopt;
  Machine& machine = Machine::Current();
  std::lock_guard lock(machine.Db().Mutex());
  // Each Open starts a new stamp count, so the generation tells equal stamps apart.
  return MachineStateMark{machine.Generation(), machine.Db().DataStamp()};
}

}  // namespace qv
