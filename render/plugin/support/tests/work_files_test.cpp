#include "render/plugin/support/work_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/memory.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/kernel/system_folders.h"
#include "render/plugin/support/tests/render_plugin_fixture.h"

namespace {

class WorkFilesTest : public qv::test::RenderPluginTest {};

TEST_F(WorkFilesTest, TempFileNameHasThePrefixAndTheFileExists) {
  char16_t path[260] = {};
  ASSERT_TRUE(CreateTempFileName(path, 260, nullptr));
  std::u16string name(path);
  const std::u16string file = name.substr(name.rfind(u'\\') + 1);
  EXPECT_EQ(file.substr(0, 3), u"QVP");
  EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);

  char16_t second[260] = {};
  ASSERT_TRUE(CreateTempFileName(second, 260, u"ab"));
  EXPECT_NE(std::u16string(second), name);  // two jobs never share one file
  const std::u16string other(second);
  EXPECT_EQ(other.substr(other.rfind(u'\\') + 1, 2), u"ab");
  EXPECT_FALSE(CreateTempFileName(second, 259, nullptr));
}

TEST_F(WorkFilesTest, TempFileNameDefaultsToOneArgument) {
  char16_t path[260] = {};
  ASSERT_TRUE(CreateTempFileName(path));
  const std::u16string name(path);
  EXPECT_EQ(name.substr(name.rfind(u'\\') + 1, 3), u"QVP");
  EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WorkFilesTest, TempFileNameFallsBackToTheWindowsFolder) {
  // The temporary folder names a folder that does not exist: the Windows folder comes next.
  machine().SetKnob("env.TMP", "C:\\nope");
  char16_t temp[260] = {};
  ASSERT_GT(GetTempPathW(260, temp), 0u);
  ASSERT_EQ(std::u16string(temp), u"C:\\nope\\");
  char16_t path[260] = {};
  ASSERT_TRUE(CreateTempFileName(path, 260, nullptr));
  const std::u16string name(path);
  EXPECT_EQ(name.substr(0, 14), u"C:\\Windows\\QVP") << qv::Utf16ToUtf8(name);
  EXPECT_EQ(name.find(u'\\', 11), std::u16string::npos) << "not in a folder below the Windows folder";
  EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WorkFilesTest, TempFileNameFailsWhenNoFolderGivesOne) {
  // A file where the system drive's folder should be: no folder can hold a temporary file.
  std::filesystem::remove_all(machine().DriveC());
  std::ofstream(machine().DriveC()) << "not a folder";
  char16_t path[260] = {u'#'};
  EXPECT_FALSE(CreateTempFileName(path, 260, nullptr));
  EXPECT_EQ(path[0], u'\0') << qv::Utf16ToUtf8(path);
}

TEST_F(WorkFilesTest, WorkFileReadWriteAndSeek) {
  char16_t path[260] = {};
  ASSERT_TRUE(CreateTempFileName(path, 260, nullptr));
  HANDLE file = OpenWorkFile(path, kWorkFileCreateAlways);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD count = 99;
  EXPECT_TRUE(WriteWorkFile(file, "abcdef", 6, &count));
  EXPECT_EQ(count, 6u);
  EXPECT_TRUE(WriteWorkFile(file, nullptr, 0, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(SeekWorkFileEnd(file, -2), 4);
  char buffer[8] = {};
  EXPECT_TRUE(ReadWorkFile(file, buffer, 8, &count));
  EXPECT_EQ(std::string(buffer, count), "ef");
  EXPECT_EQ(SeekWorkFile(file, 1), 1);
  EXPECT_TRUE(ReadWorkFile(file, buffer, 2, &count));
  EXPECT_EQ(std::string(buffer, count), "bc");
  EXPECT_EQ(SeekWorkFile(file, -1), -1);
  // No sharing: a second open of the same file fails while the first is open.
  EXPECT_EQ(OpenWorkFile(path, 0), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseWorkFile(file));

  HANDLE readOnly = OpenWorkFile(path, kWorkFileReadOnly);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteWorkFile(readOnly, "x", 1, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(ReadWorkFile(readOnly, buffer, 8, &count));
  EXPECT_EQ(std::string(buffer, count), "abcdef");  // open-always keeps the contents
  EXPECT_TRUE(CloseWorkFile(readOnly));
  EXPECT_TRUE(DeleteWorkFile(path));
  EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
}

// A write cut short by a full disk tells how much reached the file, so that it is not written twice.
TEST_F(WorkFilesTest, AWriteStoppedPartWayCountsWhatWasWritten) {
  char16_t path[260] = {};
  ASSERT_TRUE(CreateTempFileName(path, 260, nullptr));
  machine().SetKnob(qv::kFaultWriteFileKnob, "QVP*.tmp:1:2");
  HANDLE file = OpenWorkFile(path, kWorkFileCreateAlways);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD count = 99;
  EXPECT_FALSE(WriteWorkFile(file, "abcdef", 6, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(WriteWorkFile(file, "cdef", 4, &count));
  EXPECT_EQ(SeekWorkFile(file, 0), 0);
  char buffer[8] = {};
  EXPECT_TRUE(ReadWorkFile(file, buffer, 8, &count));
  EXPECT_EQ(std::string(buffer, count), "abcdef");
  EXPECT_TRUE(CloseWorkFile(file));
}

TEST_F(WorkFilesTest, InvalidHandlesAreRefused) {
  DWORD count = 5;
  char buffer[4];
  EXPECT_FALSE(ReadWorkFile(INVALID_HANDLE_VALUE, buffer, 4, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(WriteWorkFile(INVALID_HANDLE_VALUE, buffer, 4, &count));
  EXPECT_FALSE(ReadWorkFile(INVALID_HANDLE_VALUE, buffer, 0, &count));
  EXPECT_FALSE(CloseWorkFile(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(CloseWorkFile(nullptr));
  EXPECT_EQ(SeekWorkFile(INVALID_HANDLE_VALUE, 0), -1);
  EXPECT_EQ(SeekWorkFileEnd(nullptr, 0), -1);
  EXPECT_FALSE(DeleteWorkFile(nullptr));
  EXPECT_EQ(OpenWorkFile(nullptr, 0), INVALID_HANDLE_VALUE);
}

TEST_F(WorkFilesTest, GlobalFreeHelpersAcceptNull) {
  const std::size_t before = qv::LiveLocalGlobalBlocks();
  EXPECT_TRUE(GlobalFreeIfSet(nullptr));
  GlobalFreeString(nullptr);
  EXPECT_TRUE(GlobalFreeIfSet(GlobalAlloc(GPTR, 8)));
  GlobalFreeString(GlobalAlloc(GPTR, 8));
  EXPECT_EQ(qv::LiveLocalGlobalBlocks(), before);
}

}  // namespace
