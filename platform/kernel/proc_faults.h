// The knob "fault.getprocaddress": "LIBRARY:ENTRY,..." makes GetProcAddress of ENTRY in the module
// whose file name is LIBRARY (any letter case) answer ERROR_PROC_NOT_FOUND, as a library of another
// version without that export would. With the entry-name check the stand-ins' fail knob shares.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr const char* kFaultGetProcAddressKnob = "fault.getprocaddress";

struct ProcFault {
  std::string library;
  std::string entry;
};
// nullopt when the text does not parse.
std::optional<std::vector<ProcFault>> ParseProcFaults(std::string_view text);
// True when the knob makes this lookup fail.
bool IsProcFaulted(std::u16string_view moduleFileName, std::string_view entry);

// An export's name: letters, digits and '_'.
bool IsEntryName(std::string_view name);

}  // namespace qv
