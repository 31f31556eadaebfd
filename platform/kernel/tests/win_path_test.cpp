#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/win_errors.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"

namespace {

using WinPathTest = qv::test::MachineTest;

TEST_F(WinPathTest, MapsDriveCAndFindsExistingEntriesWithoutRegardToCase) {
  auto drive = machine().DriveC();
  std::filesystem::create_directories(drive / "Program Files/Qv");
  std::ofstream(drive / "Program Files/Qv/Sample.DXD") << "x";
  EXPECT_EQ(qv::HostPathFromWindows(u"c:\\PROGRAM FILES\\qv\\sample.dxd"), drive / "Program Files/Qv/Sample.DXD");
  EXPECT_EQ(qv::HostPathFromWindows(u"C:/Windows/Temp/new.tmp"), drive / "Windows/Temp/new.tmp");
  EXPECT_EQ(qv::HostPathFromWindows(u"\\Windows\\..\\Users"), drive / "Users");
  EXPECT_EQ(qv::WindowsPathFromHost(drive / "Windows/Temp"), u"C:\\Windows\\Temp");
  EXPECT_FALSE(qv::WindowsPathFromHost(machine().Root() / "machine.db").has_value());
}

TEST_F(WinPathTest, TakesTheExactSpellingFirstAndMatchesEachOtherNameWithoutRegardToCase) {
  auto drive = machine().DriveC();
  std::filesystem::create_directories(drive / "Drv/Sub");
  std::ofstream(drive / "Drv/Sub/a.txt") << "lower";
  std::ofstream(drive / "Drv/Sub/A.txt") << "upper";
  const struct {
    const char16_t* windows;
    const char* host;
  } cases[] = {
      {u"C:\\Drv\\Sub\\A.txt", "Drv/Sub/A.txt"},  // both spellings exist: the exact one
      {u"C:\\Drv\\Sub\\a.txt", "Drv/Sub/a.txt"},
      {u"C:\\drv\\SUB\\A.txt", "Drv/Sub/A.txt"},      // the folders' spelling differs, the file's does not
      {u"C:\\DRV\\sub\\new.txt", "Drv/Sub/new.txt"},  // a file about to be created, in existing folders
      {u"C:\\Drv\\Missing\\y.txt", "Drv/Missing/y.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::HostPathFromWindows(c.windows), drive / c.host) << c.host;
  // As spelled: no name is looked up.
  EXPECT_EQ(qv::HostPathAsSpelled(u"c:\\drv\\SUB\\..\\.\\SUB\\A.txt"), drive / "drv/SUB/A.txt");
}

TEST_F(WinPathTest, RejectsPathsOutsideTheDrive) {
  struct Case {
    std::u16string path;
    DWORD error;
  } cases[] = {
      {u"", ERROR_PATH_NOT_FOUND},
      {u"D:\\data", ERROR_PATH_NOT_FOUND},
      {u"\\\\server\\share\\x", ERROR_BAD_PATHNAME},
      {u"C:\\..\\..\\etc\\passwd", ERROR_PATH_NOT_FOUND},
      {u"C:\\" + std::u16string(300, u'a'), ERROR_FILENAME_EXCED_RANGE},
      {u"C:\\Temp\\a*b", ERROR_INVALID_NAME},
      {u"C:\\Temp\\what?", ERROR_INVALID_NAME},
      {u"C:\\Temp\\x:stream", ERROR_INVALID_NAME},
      {u"C:\\Temp\\a<b>|\"", ERROR_INVALID_NAME},
      {std::u16string(u"C:\\Temp\\nul\0here", 16), ERROR_INVALID_NAME},
      {u"C:\\Temp\\tab\tname", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(qv::HostPathFromWindows(c.path).has_value());
    EXPECT_EQ(GetLastError(), c.error);
    SetLastError(0);
    EXPECT_FALSE(qv::HostPathAsSpelled(c.path).has_value());
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(WinPathWithoutMachineTest, FailsCleanlyWhenNoMachineIsOpen) {
  ASSERT_FALSE(qv::Machine::IsOpen());
  SetLastError(0);
  EXPECT_FALSE(qv::HostPathFromWindows(u"C:\\Windows").has_value());
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
