// The translation between the 16-bit setting ids that outside applications and the security-marking
// library use (interface ids) and the ids of the DEVMODE adapters. The table is 16 id ranges, each
// with its (interface id, adapter id) pairs; no id occurs twice on either side.
#pragma once

#include <cstdint>
#include <span>

namespace Qvpf {

// A run of consecutive interface ids mapped onto consecutive adapter ids.
struct DdmIdRun {
  std::uint16_t first;
  std::uint16_t last;
  std::uint16_t target;  // adapter id of `first`
};

struct DdmIdRange {
  std::uint16_t low;
  std::uint16_t high;
  std::span<const DdmIdRun> runs;
};

// The ranges in table order.
std::span<const DdmIdRange> DdmIdRanges();

// The adapter id of an interface id: the first range that holds the id, then its pair there; 0 when
// no range holds it or the range has no pair for it.
std::uint16_t MapDdmFunctionId(std::uint16_t interfaceId);
// The interface id paired with an adapter id (pairs searched in table order); 0 when none is.
std::uint16_t MapDdmAdapterId(std::uint16_t adapterId);

}  // namespace Qvpf
