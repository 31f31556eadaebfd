// How much the process has read from printer data: benchmarks report the reads one operation costs,
// which stays comparable where times swing with the machine's load.
#pragma once

#include <cstdint>

namespace qv::spooler {

// GetPrinterDataExW calls made by this process, answered or not.
std::uint64_t PrinterDataReadCount();

}  // namespace qv::spooler
