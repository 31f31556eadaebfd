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

// A DEVMODE read from the store as CopyCallerDevmode would take it from a caller (its dmSize +
// dmDriverExtra bytes); nullopt for one it would refuse, so that every DEVMODE the spooler hands
// out can be handed back.
std::optional<std::vector<std::uint8_t>> StoredDevmode(std::vector<std::uint8_t> stored);

// The 8-bit form of a stored DEVMODEW (the device and form names in the ANSI code page, each field
// 32 bytes shorter, dmSize less 64, the driver's private part unchanged); empty when `devmodeW` is
// not a valid DEVMODEW.
std::vector<std::uint8_t> DevmodeWideToAnsi(const std::vector<std::uint8_t>& devmodeW);

}  // namespace qv::spooler
