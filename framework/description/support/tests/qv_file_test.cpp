#include "framework/description/support/qv_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/machine_fixture.h"

using Qvpf::DeleteFilePath;
using Qvpf::GetFileSizeByName;
using Qvpf::PathExists;

namespace {

class QvFileTest : public qv::test::MachineTest {
 protected:
  std::filesystem::path HostPath(const char* name) { return machine().DriveC() / "data" / name; }
  void SetUp() override {
    MachineTest::SetUp();
    std::filesystem::create_directories(machine().DriveC() / "data");
  }
};

TEST_F(QvFileTest, WritesThenReadsByteByByteToTheEnd) {
  CQvFile file;
  ASSERT_TRUE(file.Open(u"C:\\Data\\new.bin", CQvFile::kModeWrite));
  EXPECT_EQ(file.Write("ab\xff", 3), 3u);
  EXPECT_NE(file.Close(), 0);
  EXPECT_EQ(file.Close(), 0);  // nothing open any more

  ASSERT_TRUE(file.Open(u"c:\\data\\NEW.BIN", CQvFile::kModeRead));
  EXPECT_EQ(file.GetSize(), 3u);
  EXPECT_FALSE(file.AtEnd());
  EXPECT_EQ(file.ReadByte(), 'a');
  EXPECT_EQ(file.GetSize(), 3u);  // the position stays
  EXPECT_EQ(file.ReadByte(), 'b');
  EXPECT_EQ(file.ReadByte(), 0xff);
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(file.ReadByte(), -1);
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, 4), 0u);
}

TEST_F(QvFileTest, WriteModeTruncatesAndReadModeNeedsAnExistingFile) {
  std::ofstream(HostPath("old.txt")) << "longer old content";
  CQvFile file;
  ASSERT_TRUE(file.Open(u"C:\\data\\old.txt", CQvFile::kModeWrite));
  EXPECT_EQ(file.Write("new", 3), 3u);
  file.Close();
  EXPECT_EQ(std::filesystem::file_size(HostPath("old.txt")), 3u);

  EXPECT_FALSE(file.Open(u"C:\\data\\missing.txt", CQvFile::kModeRead));
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(file.GetSize(), 0u);
  EXPECT_EQ(file.ReadByte(), -1);
  EXPECT_EQ(file.Write("x", 1), 0u);
}

TEST_F(QvFileTest, ReadersShareButAWriterIsRefusedWhileOneReads) {
  std::ofstream(HostPath("shared.txt")) << "text";
  CQvFile first, second, writer;
  ASSERT_TRUE(first.Open(u"C:\\data\\shared.txt", CQvFile::kModeRead));
  EXPECT_TRUE(second.Open(u"C:\\data\\shared.txt", CQvFile::kModeRead));
  EXPECT_FALSE(writer.Open(u"C:\\data\\shared.txt", CQvFile::kModeWrite));
}

TEST_F(QvFileTest, PathQueries) {
  std::ofstream(HostPath("five.txt")) << "12345";
  EXPECT_TRUE(PathExists(u"C:\\data\\five.txt"));
  EXPECT_TRUE(PathExists(u"C:\\data"));
  EXPECT_FALSE(PathExists(u"C:\\data\\none.txt"));
  EXPECT_EQ(GetFileSizeByName(u"C:\\data\\FIVE.txt"), 5u);
  EXPECT_EQ(GetFileSizeByName(u"C:\\data\\none.txt"), 0u);
  DeleteFilePath(u"C:\\data\\five.txt");
  DeleteFilePath(u"C:\\data\\five.txt");  // a second delete is harmless
  EXPECT_FALSE(PathExists(u"C:\\data\\five.txt"));
}

}  // namespace
