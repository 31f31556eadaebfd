// The services table the module loader hands to every shared object exporting QvStandInAttach
// (platform/outside/standin_host.h), registered with the loader when the kernel loads, and the knob
// that makes a stand-in's entry fail on purpose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// "standin.<key>.fail": "ENTRY[#N]=RESULT,..." - the Nth call of ENTRY (every call without #N)
// answers RESULT and does nothing. Calls are counted on the current machine from when the knob got
// its text: a fresh machine, or a new text, counts from 1 again.
inline constexpr const char* kStandInKnobPrefix = "standin.";

struct StandInFailure {
  std::string entry;
  std::uint64_t nth = 0;  // 0: every call
  std::int64_t result = 0;
};
// nullopt when the text does not parse.
std::optional<std::vector<StandInFailure>> ParseStandInFailures(std::string_view text);

}  // namespace qv
