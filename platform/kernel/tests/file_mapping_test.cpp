#include "platform/kernel/file_mapping.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/testing/machine_fixture.h"

namespace {

class FileMappingTest : public qv::test::MachineTest {
 protected:
  HANDLE OpenWith(const std::string& bytes, DWORD access = GENERIC_READ) {
    std::filesystem::create_directories(machine().DriveC() / "Data");
    std::ofstream(machine().DriveC() / "Data/model.ddd", std::ios::binary) << bytes;
    return CreateFileW(u"C:\\Data\\model.ddd", access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  }
};

TEST_F(FileMappingTest, ViewHoldsTheFileAndOutlivesItsHandles) {
  std::string content(70000, 'a');
  content.replace(65536, 5, "hello");
  HANDLE file = OpenWith(content);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  const char* whole = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(whole, nullptr);
  const char* tail = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 5));
  ASSERT_NE(tail, nullptr);
  CloseHandle(mapping);
  CloseHandle(file);

  // Truncating the file afterwards cannot make the views fault.
  std::filesystem::resize_file(machine().DriveC() / "Data/model.ddd", 0);
  EXPECT_EQ(std::string(whole, content.size()), content);
  EXPECT_EQ(std::string(tail, 5), "hello");
  EXPECT_TRUE(UnmapViewOfFile(whole));
  EXPECT_TRUE(UnmapViewOfFile(tail));
  EXPECT_FALSE(UnmapViewOfFile(tail));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  EXPECT_EQ(qv::OpenHandleCount(), 0u);
}

TEST_F(FileMappingTest, RefusesWhatItCannotMap) {
  HANDLE file = OpenWith("0123456789");
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  struct Case {
    const char* what;
    DWORD access, offsetLow;
    SIZE_T bytes;
    DWORD error;
  } views[] = {
      {"write", FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {"unaligned", FILE_MAP_READ, 4, 0, ERROR_MAPPED_ALIGNMENT},
      {"past the end", FILE_MAP_READ, 0, 11, ERROR_ACCESS_DENIED},
      {"offset past the end", FILE_MAP_READ, 65536, 1, ERROR_INVALID_PARAMETER},
  };
  for (const auto& v : views) {
    EXPECT_EQ(MapViewOfFile(mapping, v.access, 0, v.offsetLow, v.bytes), nullptr) << v.what;
    EXPECT_EQ(GetLastError(), v.error) << v.what;
  }
  EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 11, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 16, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(MapViewOfFile(file, FILE_MAP_READ, 0, 0, 0), nullptr);  // a file handle is no mapping
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(mapping);
  CloseHandle(file);

  HANDLE empty = OpenWith("");
  EXPECT_EQ(CreateFileMappingW(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(empty);
  HANDLE writeOnly = OpenWith("x", GENERIC_WRITE);
  EXPECT_EQ(CreateFileMappingW(writeOnly, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(writeOnly);
}

}  // namespace
