/*
 * Gives the process's graphics state to one drawing at a time, with its fields guarded by one
 * mutex. Start numbers the drawing, Join hands that number to callers on the owning thread, and
 * DrawingDC trades it for the HDC until Stop clears both. A refused Start raises a per-thread
 * count, which EndRefused has to lower on the same thread.
 */
#include "ui/docevents/minigdi/gs_token.h"

#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/xdriver.h"

namespace Qvpf {

namespace {

// Refused drawings alive on this thread: objects made meanwhile belong to them.
thread_local int t_refused = 0;

}  // namespace

CGSToken& CGSToken::Instance() {
  static CGSToken token;
  return token;
}

bool CGSToken::Start(const CDC* dc, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // The thread that holds the state would wait for itself: it is refused at once.
  if (state_ == kStarted && owner_ != std::this_thread::get_id())
    stopped_.wait_for(lock, wait, [this] { return state_ != kStarted; });
  if (state_ == kStarted || !dc) {
    ++t_refused;
    return false;
  }
  state_ = kStarted;
  current_ = dc;
  hdc_ = dc->GetHDC();
  owner_ = std::this_thread::get_id();
  // Numbers only grow, so one kept from an ended drawing never matches a later one: with drawing 2
  // running, DrawingDC(1) is null.
  drawing_ = ++lastDrawing_;
  return true;
}

void CGSToken::Stop(const CDC* dc) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != kStarted || current_ != dc) return;
    state_ = kNotStarted;
    current_ = nullptr;
    hdc_ = nullptr;
    owner_ = std::thread::id();
    drawing_ = 0;
  }
  stopped_.notify_all();
}

void CGSToken::EndRefused() {
  if (t_refused > 0) --t_refused;
}

bool CGSToken::IsStarted() const {
  std::lock_guard lock(mutex_);
  return state_ == kStarted;
}

std::uint64_t CGSToken::Join() const {
  std::lock_guard lock(mutex_);
  if (state_ != kStarted || owner_ != std::this_thread::get_id() || t_refused > 0) return 0;
  return drawing_;
}

HDC CGSToken::DrawingDC(std::uint64_t drawing) const {
  std::lock_guard lock(mutex_);
  return drawing != 0 && drawing == drawing_ ? hdc_ : nullptr;
}

}  // namespace Qvpf
