// The loader's side of the stand-ins of outside libraries: the services table it hands to every
// shared object exporting QvStandInAttach (platform/outside/standin_host.h), and the two fault
// knobs that make outside libraries misbehave on purpose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// "fault.getprocaddress": "LIBRARY:ENTRY,..." - GetProcAddress of ENTRY in the module whose file
// name is LIBRARY (any letter case) answers ERROR_PROC_NOT_FOUND.
inline constexpr const char* kFaultGetProcAddressKnob = "fault.getprocaddress";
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

struct ProcFault {
  std::string library;
  std::string entry;
};
std::optional<std::vector<ProcFault>> ParseProcFaults(std::string_view text);

// True when the knob makes this lookup fail.
bool IsProcFaulted(std::u16string_view moduleFileName, std::string_view entry);

// Calls the object's QvStandInAttach, when it exports one, with the services table.
void AttachStandIn(void* dl);

}  // namespace qv
