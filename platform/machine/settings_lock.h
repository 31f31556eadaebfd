// The machine-wide lock of stored settings.
#pragma once

#include <mutex>

namespace qv {

// Held across one read-modify-write of stored settings (a printer's DEVMODE, its printer data), so
// that a change another process stores meanwhile is not overwritten by one made from an older copy.
// An exclusive lock on the file "settings.lock" of the current machine's root, which every writing
// process of the machine takes; threads of one process wait for each other. Not re-entrant: a
// thread takes it once per change. Throws std::system_error when it cannot be taken (no current
// machine, a lock file that cannot be opened or locked): a change made without it could be lost.
class SettingsLock {
 public:
  SettingsLock();
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

 private:
  std::unique_lock<std::mutex> threads_;
  int fd_ = -1;
};

}  // namespace qv
