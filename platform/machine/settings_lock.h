// The machine-wide lock of stored settings.
#pragma once

namespace qv {

// Held across a read-modify-write of stored settings (a printer's DEVMODE, its printer data), so that
// a change another process stores meanwhile is not overwritten by one made from an older copy. An
// exclusive lock on the file "settings.lock" of the current machine's root, which every process of
// the machine takes; re-entrant within a process (threads wait for each other). Without a current
// machine, or on a machine this process cannot write (it stores nothing), the lock is not taken.
class SettingsLock {
 public:
  SettingsLock();
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

 private:
  bool held_ = false;
};

}  // namespace qv
