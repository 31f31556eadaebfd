#include "ui/docevents/minigdi/gs_token.h"

namespace Qvpf {

CGSToken& CGSToken::Instance() {
  static CGSToken token;
  return token;
}

bool CGSToken::Start(const CDC* dc) {
  std::lock_guard lock(mutex_);
  if (state_ == kStarted) return false;
  state_ = kStarted;
  current_ = dc;
  return true;
}

void CGSToken::Stop(const CDC* dc) {
  std::lock_guard lock(mutex_);
  if (state_ != kStarted || current_ != dc) return;
  state_ = kNotStarted;
  current_ = nullptr;
}

bool CGSToken::IsStarted() const {
  std::lock_guard lock(mutex_);
  return state_ == kStarted;
}

const CDC* CGSToken::CurrentDC() const {
  std::lock_guard lock(mutex_);
  return current_;
}

}  // namespace Qvpf
