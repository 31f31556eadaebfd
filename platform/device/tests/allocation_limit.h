// A ceiling on any single allocation of the test program (the replacement operator new lives in
// image_data_test.cpp): a request above it fails as out of memory would, so that reading a claimed
// size into one allocation shows up as an exception instead of gigabytes of zeros. The same operator
// counts the bytes held, so that a test can weigh what a reading keeps against its input.
#pragma once

#include <atomic>
#include <cstddef>

namespace qv::device::test_memory {

extern std::atomic<std::size_t> largestAllowed;

struct AllocationLimit {
  explicit AllocationLimit(std::size_t bytes) { largestAllowed = bytes; }
  ~AllocationLimit() { largestAllowed = 0; }
};

// Bytes the program holds through operator new now, and the most it has held since a meter began.
extern std::atomic<std::size_t> bytesHeld, mostBytesHeld;

// The most memory held at once, above what was held when the meter began.
struct PeakMeter {
  std::size_t start = bytesHeld.load();
  PeakMeter() { mostBytesHeld = start; }
  std::size_t Growth() const { return mostBytesHeld.load() - start; }
};

}  // namespace qv::device::test_memory
