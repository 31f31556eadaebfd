// A ceiling on any single allocation of the test program (the replacement operator new lives in
// image_data_test.cpp): a request above it fails as out of memory would, so that reading a claimed
// size into one allocation shows up as an exception instead of gigabytes of zeros.
#pragma once

#include <atomic>
#include <cstddef>

namespace qv::device::test_memory {

extern std::atomic<std::size_t> largestAllowed;

struct AllocationLimit {
  explicit AllocationLimit(std::size_t bytes) { largestAllowed = bytes; }
  ~AllocationLimit() { largestAllowed = 0; }
};

}  // namespace qv::device::test_memory
