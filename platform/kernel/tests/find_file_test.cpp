#include "platform/kernel/find_file.h"
#include "platform/kernel/wildcard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/testing/machine_fixture.h"

namespace {

class FindFileTest : public qv::test::MachineTest {
 protected:
  void Put(const std::string& relative, std::size_t size) {
    auto host = machine().DriveC() / relative;
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << std::string(size, 'x');
  }
  // Every name a search yields, in order.
  static std::vector<std::u16string> Names(const char16_t* pattern) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      names.emplace_back(data.cFileName);
    } while (FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  }
};

using NameList = std::vector<std::u16string>;

TEST_F(FindFileTest, ReportsSizesTimesAndAttributes) {
  Put("Drivers/Model.DXD", 1234);
  std::filesystem::create_directories(machine().DriveC() / "Drivers/Sub");
  // A known last-write time, set the way the driver restores one.
  FILETIME stamp{0x12345600, 0x01D5A000};
  HANDLE file = CreateFileW(u"C:\\Drivers\\Model.DXD", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &stamp));
  CloseHandle(file);

  WIN32_FIND_DATAW data;
  std::memset(&data, 0xCC, sizeof(data));
  HANDLE h = FindFirstFileW(u"c:\\drivers\\model.dxd", &data);  // found in any case, named as stored
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"Model.DXD");
  EXPECT_EQ(data.cAlternateFileName[0], 0);
  EXPECT_EQ(data.nFileSizeLow, 1234u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, stamp.dwHighDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, stamp.dwLowDateTime);
  EXPECT_EQ(data.dwReserved0, 0u);
  EXPECT_FALSE(FindNextFileW(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  h = FindFirstFileW(u"C:\\Drivers\\SUB", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(data.nFileSizeLow, 0u);
  FindClose(h);
  EXPECT_EQ(qv::OpenHandleCount(), 0u);
}

TEST_F(FindFileTest, WildcardsMatchWithoutRegardToCase) {
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    bool matches;
  } cases[] = {
      {u"*", u"anything.txt", true},
      {u"*.*", u"noextension", true},
      {u"*.TXT", u"read.me.txt", true},
      {u"*.txt", u"txt", false},
      {u"a?c", u"ABC", true},
      {u"a?c", u"ac", false},
      {u"a?c", u"abbc", false},
      {u"*b*", u"abc", true},
      {u"*b*", u"acd", false},
      {u"qv*.tmp", u"QV1A2B.TMP", true},
      {u"qv*.tmp", u"qv1a2b.tmpx", false},
      {u"**a", u"bba", true},
      {u"exact", u"EXACT", true},
      {u"exact", u"exactly", false},
      {u"?", u"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qv::MatchesWildcard(c.pattern, c.name), c.matches)
        << qv::Utf16ToUtf8(c.pattern) << " / " << qv::Utf16ToUtf8(c.name);
}

TEST_F(FindFileTest, ListsAFolderInNameOrderWithItsDotEntries) {
  Put("Drivers/b.dxd", 1);
  Put("Drivers/A.dxd", 2);
  Put("Drivers/c.CFG", 3);
  std::filesystem::create_directories(machine().DriveC() / "Drivers/Dir");
  EXPECT_EQ(Names(u"C:\\Drivers\\*"), (NameList{u".", u"..", u"A.dxd", u"b.dxd", u"c.CFG", u"Dir"}));
  EXPECT_EQ(Names(u"C:\\DRIVERS\\*.DXD"), (NameList{u"A.dxd", u"b.dxd"}));
  EXPECT_EQ(Names(u"C:\\Drivers\\?.cfg"), (NameList{u"c.CFG"}));
  // The drive's root has no dot entries.
  NameList root = Names(u"C:\\*");
  EXPECT_TRUE(std::find(root.begin(), root.end(), u"Drivers") != root.end());
  EXPECT_TRUE(std::find(root.begin(), root.end(), u".") == root.end());

  WIN32_FIND_DATAW data;
  struct Case {
    const char16_t* pattern;
    DWORD error;
  } failures[] = {
      {u"C:\\Drivers\\*.none", ERROR_FILE_NOT_FOUND}, {u"C:\\Drivers\\missing.dxd", ERROR_FILE_NOT_FOUND},
      {u"C:\\Nowhere\\*", ERROR_PATH_NOT_FOUND},      {u"C:\\Nowhere\\x.dxd", ERROR_PATH_NOT_FOUND},
      {u"C:\\Drivers\\", ERROR_FILE_NOT_FOUND},       {u"", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& f : failures) {
    SetLastError(0);
    EXPECT_EQ(FindFirstFileW(f.pattern, &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), f.error);
  }
  EXPECT_EQ(qv::OpenHandleCount(), 0u);
}

}  // namespace
