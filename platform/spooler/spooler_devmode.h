// Copies a DEVMODE that a caller hands to the spooler, checking its sizes first.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct DEVMODEW;

namespace qv::spooler {

// The dmSize + dmDriverExtra bytes of a caller's DEVMODE; nullopt when dmSize is smaller than the
// fixed part up to dmFields or larger than a whole DEVMODEW.
std::optional<std::vector<std::uint8_t>> CopyCallerDevmode(const DEVMODEW* devmode);

}  // namespace qv::spooler
