#pragma once
// The one thing the QNT writers need of where their bytes go: an ordered write that either takes
// all of them or fails. The output sink implements it over the printer and its work files; tests
// write into a byte vector.
#include <cstdint>

namespace qv::render {

class IByteSink {
 public:
  virtual ~IByteSink() = default;
  // Writes `length` bytes of `data` in order. Answers 0 when all were taken, -1 otherwise; what was
  // written before a failure is not taken back.
  virtual int32_t WriteBytes(const uint8_t* data, uint32_t length) = 0;
};

}  // namespace qv::render
