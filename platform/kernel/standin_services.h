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

// "standin.<key>.fail": "ENTRY[#N]=RESULT,..." - the Nth call of ENTRY in this process (every call
// without #N) answers RESULT and does nothing.
inline constexpr const char* kStandInKnobPrefix = "standin.";

struct StandInFailure {
  std::string entry;
  std::uint64_t nth = 0;  // 0: every call
  std::int64_t result = 0;
};
// nullopt when the text does not parse.
std::optional<std::vector<StandInFailure>> ParseStandInFailures(std::string_view text);

}  // namespace qv
