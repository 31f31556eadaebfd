#include "platform/machine/settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/machine/machine.h"

namespace qv {

namespace {

// A lock on a file is shared by the threads of its process: they take turns here first.
std::mutex g_settingsThreads;

}  // namespace

SettingsLock::SettingsLock() : threads_(g_settingsThreads) {
  if (!Machine::IsOpen())
    throw std::system_error(std::make_error_code(std::errc::no_such_device), "no machine to lock the settings of");
  const std::filesystem::path file = Machine::Current().Root() / "settings.lock";
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd_);
    throw std::system_error(error, std::generic_category(), "cannot lock " + file.string());
  }
}

SettingsLock::~SettingsLock() {
  // Closing the descriptor releases its lock.
  ::close(fd_);
}

}  // namespace qv
