// Test support: a preview's drawing on another thread that holds the process's mini-GDI graphics
// for a while (or until released), so that a job's drawing has to wait for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/graphics.h"

namespace Qvpf::test {

class BusyGraphics {
 public:
  explicit BusyGraphics(std::chrono::milliseconds hold = std::chrono::minutes(1)) {
    // The promise moves into the thread: the constructor may end while set_value is still inside
    // its notification, which must not find the promise gone.
    std::promise<bool> started;
    std::future<bool> running = started.get_future();
    thread_ = std::thread([this, hold, started = std::move(started)]() mutable {
      HDC memory = CreateCompatibleDC(nullptr);
      {
        CPrintDC dc(memory, nullptr, nullptr);
        CGraphics graphics(dc);
        started.set_value(!graphics.Refused());
        std::unique_lock lock(mutex_);
        released_.wait_for(lock, hold, [this] { return release_; });
      }
      if (memory) DeleteDC(memory);
    });
    holding_ = running.get();
  }
  ~BusyGraphics() { Release(); }
  BusyGraphics(const BusyGraphics&) = delete;
  BusyGraphics& operator=(const BusyGraphics&) = delete;

  // Whether the preview got the graphics (nothing else was drawing).
  bool Holding() const { return holding_; }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  bool holding_ = false;
  std::thread thread_;
};

}  // namespace Qvpf::test
