// Byte sinks of the encoder's tests and benchmark: one that keeps every byte in a vector, and one
// that refuses chosen writes (counted from 1) and keeps what it takes.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "render/engine/record/byte_sink.h"

namespace qv::render::test {

class VectorSink : public IByteSink {
 public:
  int32_t WriteBytes(const uint8_t* data, uint32_t length) override {
    bytes.insert(bytes.end(), data, data + length);
    return 0;
  }
  std::vector<uint8_t> bytes;
};

class RefusingSink : public IByteSink {
 public:
  explicit RefusingSink(std::set<int> refused) : refused_(std::move(refused)) {}
  int32_t WriteBytes(const uint8_t* data, uint32_t length) override {
    if (refused_.count(++calls)) return -1;
    bytes.insert(bytes.end(), data, data + length);
    return 0;
  }
  int calls = 0;
  std::vector<uint8_t> bytes;

 private:
  std::set<int> refused_;
};

}  // namespace qv::render::test
