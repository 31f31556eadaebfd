// The knob "fault.spooler" makes spooler calls fail as a printer that refuses them would, so that a
// caller's handling of each refusal can be tried: "CALL,..." with CALL one of "OpenPrinterW",
// "GetPrinterW:LEVEL" (only that level fails), "StartDocPrinterW" and "StartPagePrinter". A failed
// call answers as such calls fail (FALSE or 0) with ERROR_INVALID_PRINTER_STATE.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace qv::spooler {

inline constexpr const char* kFaultSpoolerKnob = "fault.spooler";

// The calls the knob's text names; nullopt for a text that names anything else.
std::optional<std::vector<std::string>> ParseSpoolerFaults(std::string_view text);

// Whether the knob of the open machine makes `call` fail ("GetPrinterW:5" for a level).
bool SpoolerCallFails(std::string_view call);

}  // namespace qv::spooler
