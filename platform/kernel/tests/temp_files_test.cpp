#include "platform/kernel/temp_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"

namespace {

using TempFilesTest = qv::test::MachineTest;

TEST_F(TempFilesTest, ChosenNumbersGiveNewEmptyFilesWithDistinctNames) {
  std::set<std::u16string> names;
  for (int i = 0; i < 20; ++i) {
    WCHAR name[260];
    UINT number = GetTempFileNameW(u"C:\\Windows\\Temp", u"DXDLONG", 0, name);
    ASSERT_NE(number, 0u);
    std::string text = qv::Utf16ToUtf8(name);
    const std::string prefix = "C:\\Windows\\Temp\\DXD";
    ASSERT_THAT(text, testing::MatchesRegex(R"(C:\\Windows\\Temp\\DXD[0-9A-F]{1,4}\.tmp)"));
    EXPECT_EQ(std::stoul(text.substr(prefix.size(), text.size() - prefix.size() - 4), nullptr, 16), number);
    auto host = qv::HostPathFromWindows(name);
    ASSERT_TRUE(host && std::filesystem::is_regular_file(*host));
    EXPECT_EQ(std::filesystem::file_size(*host), 0u);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 20u);
}

TEST_F(TempFilesTest, GivenNumberOnlyMakesTheName) {
  WCHAR name[260];
  EXPECT_EQ(GetTempFileNameW(u"C:\\Windows\\Temp\\", u"qv", 0x1ABCD, name), 0xABCDu);
  EXPECT_EQ(std::u16string(name), u"C:\\Windows\\Temp\\qvABCD.tmp");
  EXPECT_FALSE(std::filesystem::exists(machine().DriveC() / "Windows/Temp/qvABCD.tmp"));
}

TEST_F(TempFilesTest, BadFoldersFailWithAClearError) {
  struct Case {
    std::u16string folder;
    DWORD error;
  } cases[] = {
      {u"C:\\NoSuchFolder", ERROR_DIRECTORY},
      {u"C:\\Windows\\win.ini", ERROR_DIRECTORY},
      {u"C:\\" + std::u16string(250, u'a'), ERROR_BUFFER_OVERFLOW},
      {u"C:\\" + std::u16string(400, u'a'), ERROR_BUFFER_OVERFLOW},
  };
  std::filesystem::create_directories(machine().DriveC() / std::string(250, 'a'));
  std::ofstream(machine().DriveC() / "Windows/win.ini") << "";
  for (const auto& c : cases) {
    WCHAR name[260] = {u'#'};
    SetLastError(0);
    EXPECT_EQ(GetTempFileNameW(c.folder.c_str(), u"qv", 0, name), 0u);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(name[0], u'#');
  }
}

}  // namespace
