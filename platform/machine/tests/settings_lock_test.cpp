#include "platform/machine/settings_lock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/testing/machine_fixture.h"

namespace {

using SettingsLockTest = qv::test::MachineTest;

// Whether another holder could take the lock file now.
bool OthersCouldLock(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return taken;
}

TEST_F(SettingsLockTest, HoldsTheMachinesLockFileOnlyWhileItLives) {
  const std::filesystem::path file = machine().Root() / "settings.lock";
  {
    qv::SettingsLock lock;
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(OthersCouldLock(file));
  }
  EXPECT_TRUE(OthersCouldLock(file));
  // Taken again after its release.
  qv::SettingsLock again;
  EXPECT_FALSE(OthersCouldLock(file));
}

TEST_F(SettingsLockTest, ALockThatCannotBeTakenIsAnError) {
  // A folder where the lock file belongs cannot be opened as one.
  const std::filesystem::path root = machine().Root();
  std::filesystem::create_directory(root / "settings.lock");
  EXPECT_THROW(qv::SettingsLock(), std::system_error);
  std::filesystem::remove(root / "settings.lock");
  qv::Machine::Close();
  EXPECT_THROW(qv::SettingsLock(), std::system_error) << "no machine";
  qv::Machine::Open(root);
}

}  // namespace
