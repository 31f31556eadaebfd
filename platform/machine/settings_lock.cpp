#include "platform/machine/settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/machine/machine.h"

namespace qv {

namespace {

// The process's hold on the settings lock: the file stays locked while any SettingsLock lives.
std::recursive_mutex g_settingsMutex;
int g_settingsDepth = 0;
int g_settingsFd = -1;

}  // namespace

SettingsLock::SettingsLock() {
  if (!Machine::IsOpen()) return;
  g_settingsMutex.lock();
  held_ = true;
  if (g_settingsDepth++ > 0) return;
  const std::filesystem::path file = Machine::Current().Root() / "settings.lock";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    return;
  }
  g_settingsFd = fd;
}

SettingsLock::~SettingsLock() {
  if (!held_) return;
  if (--g_settingsDepth == 0 && g_settingsFd >= 0) {
    ::flock(g_settingsFd, LOCK_UN);
    ::close(g_settingsFd);
    g_settingsFd = -1;
  }
  g_settingsMutex.unlock();
}

}  // namespace qv
