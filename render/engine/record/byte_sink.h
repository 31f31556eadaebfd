#pragma once
// Where the QNT writers' bytes go: an ordered write that either takes all of its bytes or fails.
// The writers hand over every operand on its own, so a write must cost little more than the copy:
// the sink lends them a window of its buffer, and a write that fits is copied there inline; only a
// write the window has no room for reaches the sink's own code (to flush to the printer and lend a
// new window, or to refuse). The output sink implements it over the printer and its work files;
// tests write into a byte vector.
#include <cstdint>
#include <cstring>

namespace qv::render {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes `length` bytes of `data` in order. Answers 0 when all were taken, -1 otherwise; a
  // refused write takes nothing, and what was written before it is not taken back.
  int32_t WriteBytes(const uint8_t* data, uint32_t length) {
    if (length <= room_ && length != 0) {
      std::memcpy(next_, data, length);
      next_ += length;
      room_ -= length;
      return 0;
    }
    return Overflow(data, length);
  }
  // For a writer of many short parts (a polyline's numbers): the window's free bytes, which it may
  // fill and then take with Take(n), n at most `room`. Parts taken so are writes that succeeded;
  // what the window cannot hold goes through WriteBytes.
  uint8_t* Window(uint32_t* room) const {
    *room = room_;
    return next_;
  }
  void Take(uint32_t n) {
    next_ += n;
    room_ -= n;
  }

 protected:
  // A write the window cannot hold (or an empty one): take it all, making room and lending a new
  // window as needed, or refuse it whole with -1.
  virtual int32_t Overflow(const uint8_t* data, uint32_t length) = 0;
  // Lends `room` bytes from `next` to the writes that follow; SetWindow(nullptr, 0) takes it back.
  void SetWindow(uint8_t* next, uint32_t room) {
    next_ = next;
    room_ = room;
  }
  // Where the next inline write goes: the bytes before it are taken.
  uint8_t* WindowNext() const { return next_; }

 private:
  uint8_t* next_ = nullptr;
  uint32_t room_ = 0;
};

}  // namespace qv::render
