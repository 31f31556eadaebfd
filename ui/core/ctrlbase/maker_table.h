// A process-wide table of makers by name, the seam through which the factories of the core reach
// the classes of the libraries above it (ctrl_makers.h, dsp_makers.h).
//
// - A name registered again takes the new maker (the last registration wins).
// - Registration and look-up are guarded, so libraries may register from any thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace Qvpf {

template <class Maker>
class CMakerTable {
 public:
  void Register(std::string_view name, Maker maker) {
    std::lock_guard lock(mutex_);
    makers_.insert_or_assign(std::string(name), maker);
  }
  // The maker of the name, compared whole; null when none is registered.
  Maker Find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto found = makers_.find(name);
    return found == makers_.end() ? nullptr : found->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Maker, std::less<>> makers_;
};

}  // namespace Qvpf
