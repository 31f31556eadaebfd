// CGSToken: the mini-GDI's process-wide state, "started" while a drawing (CGraphics) is in progress.
// One drawing at a time in the process: the state is taken under a lock, a second drawing (on any
// thread) is not given it, and only the drawing that took it ends it.
// - The drawing belongs to the thread that started it. Objects made on that thread join it, unless a
//   refused drawing lives there (then they are that drawing's). Objects made on other threads or
//   for a refused drawing hold no context: they draw and record nothing.
// - An object reaches its drawing's context only while that drawing lasts: the context handle is
//   copied under the lock, never a pointer to the CDC, which its owner may free at any time.
// - A drawing that must not be lost (a job's page) may wait a bounded time for the state: a preview
//   painting on another thread gives it back within moments.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/base/win_types.h"

namespace Qvpf {

class CDC;

class CGSToken {
 public:
  static constexpr std::int32_t kStarted = 0;
  static constexpr std::int32_t kNotStarted = 1;

  virtual ~CGSToken() = default;

  // The one instance, made on first use in the state "not started".
  static CGSToken& Instance();

  // Takes the state for a drawing on `dc`; false when a drawing is already in progress (the caller
  // is then a refused drawing until it calls EndRefused).
  // `wait` is the longest it waits for a drawing of another thread to end.
  bool Start(const CDC* dc, std::chrono::milliseconds wait = {});
  // Gives the state back; only the context that took it may.
  void Stop(const CDC* dc);
  void EndRefused();
  bool IsStarted() const;
  // The drawing an object made now joins: its number, or 0 when it joins none.
  std::uint64_t Join() const;
  // The context of drawing `drawing` while it is the one in progress, else null.
  HDC DrawingDC(std::uint64_t drawing) const;

 private:
  CGSToken() = default;

  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::int32_t state_ = kNotStarted;
  const CDC* current_ = nullptr;
  HDC hdc_ = nullptr;
  std::thread::id owner_;
  std::uint64_t drawing_ = 0;
  std::uint64_t lastDrawing_ = 0;
};

}  // namespace Qvpf
