// A mark of what the machine stores (the registry, the spooler's records, the knobs): two marks are
// equal only while none of it changed in between, whoever wrote (another process or this one), on the
// same machine. For caches of what was read from it.
#pragma once

#include <cstdint>
#include <optional>

namespace qv {

struct MachineStateMark {
  unsigned machine = 0;
  std::uint64_t data = 0;

  bool operator==(const MachineStateMark&) const = default;
};

// The mark now; nullopt when no machine is open.
std::optional<MachineStateMark> CurrentMachineStateMark();

}  // namespace qv
