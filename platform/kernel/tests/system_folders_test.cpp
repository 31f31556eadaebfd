#include "platform/kernel/system_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/win_errors.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace {

using SystemFoldersTest = qv::test::MachineTest;

TEST_F(SystemFoldersTest, FixedFoldersAnswerLengthOrNeededSize) {
  struct Case {
    UINT (*call)(LPWSTR, UINT);
    std::u16string folder;
  } cases[] = {{GetWindowsDirectoryW, u"C:\\Windows"}, {GetSystemDirectoryW, u"C:\\Windows\\System32"}};
  for (const auto& c : cases) {
    WCHAR buffer[260];
    EXPECT_EQ(c.call(buffer, 260), c.folder.size());
    EXPECT_EQ(std::u16string(buffer), c.folder);
    buffer[0] = u'#';
    EXPECT_EQ(c.call(buffer, static_cast<UINT>(c.folder.size())), c.folder.size() + 1);
    EXPECT_EQ(buffer[0], u'#');
  }
  WCHAR current[4];
  EXPECT_EQ(GetCurrentDirectoryW(4, current), 3u);
  EXPECT_EQ(std::u16string(current), u"C:\\");
}

TEST_F(SystemFoldersTest, TempPathIsTheUsersTempFolderWithABackslash) {
  machine().SetKnob(qv::knob::kUser, "Carol");
  WCHAR buffer[260];
  DWORD n = GetTempPathW(260, buffer);
  std::u16string expected = u"C:\\Users\\Carol\\AppData\\Local\\Temp\\";
  EXPECT_EQ(n, expected.size());
  EXPECT_EQ(std::u16string(buffer), expected);
  EXPECT_TRUE(std::filesystem::is_directory(*qv::HostPathFromWindows(buffer)));
  EXPECT_EQ(GetTempPathW(5, buffer), expected.size() + 1);

  // TMP, then TEMP, then the profile, then the Windows folder.
  machine().SetKnob("env.TMP", "");
  machine().SetKnob("env.TEMP", "C:\\Windows\\Temp\\");
  GetTempPathW(260, buffer);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Windows\\Temp\\");
  machine().SetKnob("env.TEMP", "");
  GetTempPathW(260, buffer);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Users\\Carol\\");
  machine().SetKnob("env.USERPROFILE", "");
  GetTempPathW(260, buffer);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Windows\\");

  // A machine whose temporary folder cannot be found.
  machine().SetKnob(qv::knob::kFaultTempPath, "1");
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetTempPathW(260, buffer), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  machine().SetKnob(qv::knob::kFaultTempPath, "0");
  EXPECT_EQ(GetTempPathW(260, buffer), 11u);
}

TEST_F(SystemFoldersTest, DocumentFoldersExist) {
  machine().SetKnob(qv::knob::kUser, "Dave");
  WCHAR path[260];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\Dave\\Documents");
  EXPECT_TRUE(std::filesystem::is_directory(*qv::HostPathFromWindows(path)));
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\Public\\Documents");
  EXPECT_TRUE(std::filesystem::is_directory(*qv::HostPathFromWindows(path)));
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x1234, nullptr, 0, path), E_INVALIDARG);
}

}  // namespace
