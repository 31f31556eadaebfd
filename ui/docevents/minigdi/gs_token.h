// CGSToken: the mini-GDI's process-wide state, "started" while a drawing (CGraphics) is in progress,
// with that drawing's context. One drawing at a time in the process: the state is taken under a
// lock, a second drawing (on any thread) is not given it, and only the drawing that took it ends it.
#pragma once

#include <cstdint>
#include <mutex>

namespace Qvpf {

class CDC;

class CGSToken {
 public:
  static constexpr std::int32_t kStarted = 0;
  static constexpr std::int32_t kNotStarted = 1;

  virtual ~CGSToken() = default;

  // The one instance, made on first use in the state "not started".
  static CGSToken& Instance();

  // Takes the state for a drawing on `dc`; false when a drawing is already in progress.
  bool Start(const CDC* dc);
  // Gives the state back; only the context that took it may.
  void Stop(const CDC* dc);
  bool IsStarted() const;
  // The context of the drawing in progress, or null.
  const CDC* CurrentDC() const;

 private:
  CGSToken() = default;

  mutable std::mutex mutex_;
  std::int32_t state_ = kNotStarted;
  const CDC* current_ = nullptr;
};

}  // namespace Qvpf
