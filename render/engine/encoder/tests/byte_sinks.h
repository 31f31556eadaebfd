// Byte sinks of the encoder's tests: one that keeps every byte in a vector, one that refuses chosen
// writes (counted from 1) and keeps what it takes with the length of each write, one that lends
// the writers a window of a fixed buffer and refuses what no longer fits, and one that lends a new
// window of a fixed size whenever the last one is full, as the output sink does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "render/engine/record/byte_sink.h"

namespace qv::render::test {

class VectorSink : public ByteSink {
 public:
  std::vector<uint8_t> bytes;

 protected:
  int32_t Overflow(const uint8_t* data, uint32_t length) override {
    bytes.insert(bytes.end(), data, data + length);
    return 0;
  }
};

class RefusingSink : public ByteSink {
 public:
  explicit RefusingSink(std::set<int> refused = {}) : refused_(std::move(refused)) {}
  int calls = 0;
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> taken;  // the length of each write taken, in order

 protected:
  int32_t Overflow(const uint8_t* data, uint32_t length) override {
    if (refused_.count(++calls)) return -1;
    bytes.insert(bytes.end(), data, data + length);
    taken.push_back(length);
    return 0;
  }

 private:
  std::set<int> refused_;
};

class BoundedSink : public ByteSink {
 public:
  explicit BoundedSink(size_t capacity) : buffer_(capacity) {
    SetWindow(buffer_.data(), static_cast<uint32_t>(capacity));
  }
  std::vector<uint8_t> Bytes() const { return {buffer_.begin(), buffer_.begin() + (WindowNext() - buffer_.data())}; }

 protected:
  int32_t Overflow(const uint8_t*, uint32_t length) override { return length == 0 ? 0 : -1; }

 private:
  std::vector<uint8_t> buffer_;
};

class WindowedSink : public ByteSink {
 public:
  explicit WindowedSink(size_t window) : buffer_(window) { Lend(); }
  std::vector<uint8_t> Bytes() {
    Keep();
    Lend();
    return bytes_;
  }

 protected:
  // Takes the write whole after what the window holds, then lends a fresh window.
  int32_t Overflow(const uint8_t* data, uint32_t length) override {
    Keep();
    bytes_.insert(bytes_.end(), data, data + length);
    Lend();
    return 0;
  }

 private:
  void Keep() { bytes_.insert(bytes_.end(), buffer_.data(), WindowNext()); }
  void Lend() {
    std::fill(buffer_.begin(), buffer_.end(), 0xEE);
    SetWindow(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
  }

  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> bytes_;
};

}  // namespace qv::render::test
