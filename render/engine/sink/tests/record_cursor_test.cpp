/*
 * Checks how a cursor lays records among raw bytes in a work file and reads them back. A group is
 * a stretch of that file, and each record header in it holds a kind, a data length and the
 * distance to the next header, 0 for the last. The tests put raw bytes straight into the file
 * between cursor calls, then compare the whole file or read groups back. Raw bytes ahead of a
 * header must be read before that header.
 */
#include "render/engine/sink/record_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/engine/sink/tests/sink_fixture.h"

namespace qv::test {
namespace {

// Gives each test an empty, open work file. It is deleted before SinkTest::TearDown, which frees
// the module the file was set up with.
class RecordCursorTest : public SinkTest {
 protected:
  void SetUp() override {
    SinkTest::SetUp();
    InitWorkFile(&file_, false, module_);
    ASSERT_EQ(CreateWorkFile(&file_), 0);
  }
  void TearDown() override {
    CloseAndDeleteWorkFile(&file_);
    SinkTest::TearDown();
  }
  // Writes at the file's own position without telling the cursor, so a record's distance must also
  // count bytes the cursor was never given.
  void Put(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(WriteWorkFileData(&file_, bytes.data(), static_cast<uint32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
  }
  static std::vector<uint8_t> Header(uint16_t kind, uint16_t length, uint32_t next) {
    std::vector<uint8_t> bytes(kPageRecordHeaderSize);
    StorePageRecordHeader(bytes.data(), PageWorkFileRecord{kind, length, next});
    return bytes;
  }
  WorkFile file_;
  RecordCursor cursor_;
};

TEST_F(RecordCursorTest, WritesPatchEachDistanceToTheNextHeader) {
  Put({'x', 'y'});  // bytes of an earlier group
  ASSERT_EQ(CursorBeginWrite(&cursor_, &file_), 0);
  Put({'r', 'a', 'w'});
  ASSERT_EQ(CursorWriteRecord(&cursor_, &file_, 1, 0, nullptr), 0);
  Put({'m', 'o', 'r', 'e'});
  const uint8_t data[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(CursorWriteRecord(&cursor_, &file_, 3, 5, data), 0);
  ASSERT_EQ(CursorWriteRecord(&cursor_, &file_, 2, 0, nullptr), 0);
  int32_t first = 0;
  ASSERT_EQ(CursorEndWrite(&cursor_, &first), 0);
  // The group starts at 2, after "xy", and three raw bytes follow: 5 is an offset in the file, not
  // in the group.
  EXPECT_EQ(first, 5);
  EXPECT_EQ(CursorWriteRecord(&cursor_, &file_, 1, 0, nullptr), -1);  // not writing any more

  std::vector<uint8_t> all(static_cast<std::size_t>(GetWorkFileSize(&file_)));
  ASSERT_EQ(SeekWorkFilePos(&file_, 0), 0);
  ASSERT_EQ(ReadWorkFileData(&file_, all.data(), static_cast<uint32_t>(all.size())), static_cast<int32_t>(all.size()));
  std::vector<uint8_t> expected = {'x', 'y', 'r', 'a', 'w'};
  auto append = [&](const std::vector<uint8_t>& bytes) { expected.insert(expected.end(), bytes.begin(), bytes.end()); };
  append(Header(1, 0, 12));  // 8 header bytes and "more" to the next
  append({'m', 'o', 'r', 'e'});
  append(Header(3, 5, 13));
  append({1, 2, 3, 4, 5});
  append(Header(2, 0, 0));
  EXPECT_EQ(all, expected);
}

// A damaged page work file cannot make the reader leave the group: a header is trusted only when
// its distance stays inside the group and its data before the next header.
TEST_F(RecordCursorTest, DamagedHeadersFailTheRead) {
  struct Case {
    const char* what;
    std::vector<uint8_t> group;  // raw "ab", then a record at offset 2
    int32_t result;
  };
  auto group = [](std::vector<uint8_t> header, std::vector<uint8_t> rest) {
    std::vector<uint8_t> bytes = {'a', 'b'};
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
  };
  // The record's 8-byte header starts at offset 2. Third case: the group ends at 2 + 8 + 8 = 18,
  // and 2 + 17 = 19 lies past it. Fourth: header and data take 8 + 4 = 12 bytes, but the next
  // header is due after 10. Fifth: the data would end at 2 + 8 + 9 = 19 in a group of 13 bytes.
  const Case cases[] = {
      {"sound, last", group(Header(0, 2, 0), {7, 7, 'z'}), 0},
      {"sound, with a next", group(Header(1, 0, 8), Header(2, 0, 0)), 0},
      {"distance past the group's end", group(Header(1, 0, 17), Header(2, 0, 0)), -1},
      {"length beyond the distance", group(Header(0, 4, 10), {1, 2, 3, 4}), -1},
      {"length beyond the group's end", group(Header(0, 9, 0), {1, 2, 3}), -1},
      {"a distance shorter than a header", group(Header(1, 0, 4), Header(2, 0, 0)), -1},
  };
  for (const auto& c : cases) {
    // A new file for each case puts the group at offset 0, so its size is also its end.
    CloseAndDeleteWorkFile(&file_);
    ASSERT_EQ(CreateWorkFile(&file_), 0);
    CursorReset(&cursor_);
    Put(c.group);
    const uint32_t end = static_cast<uint32_t>(c.group.size());
    ASSERT_EQ(CursorBeginRead(&cursor_, &file_, 0, end, 2), 0) << c.what;
    PageWorkFileRecord header;
    EXPECT_EQ(CursorReadHeader(&cursor_, &file_, &header), -1) << c.what << ": raw bytes come first";
    uint8_t raw[4] = {};
    EXPECT_EQ(CursorReadRaw(&cursor_, &file_, 4, raw), 2) << c.what;
    EXPECT_EQ(CursorReadHeader(&cursor_, &file_, &header), c.result) << c.what;
  }
}

TEST_F(RecordCursorTest, ReadingChecksTheGroupAgainstTheFile) {
  Put({'a', 'b', 'c', 'd'});
  EXPECT_EQ(CursorBeginRead(&cursor_, &file_, 0, 5, -1), -1);  // past the file
  EXPECT_EQ(CursorBeginRead(&cursor_, &file_, 3, 2, -1), -1);
  EXPECT_EQ(CursorBeginRead(&cursor_, &file_, 2, 4, 1), -1);  // a first record before the start
  EXPECT_EQ(CursorBeginRead(&cursor_, &file_, 0, 4, 0), -1);  // no room for its header
  // The bounds take in offsets 1 and 2, and -1 stands for a group without a record, so the raw
  // read may run to the group's end.
  ASSERT_EQ(CursorBeginRead(&cursor_, &file_, 1, 3, -1), 0);
  uint8_t raw[8] = {};
  EXPECT_EQ(CursorReadRaw(&cursor_, &file_, 8, raw), 2);
  EXPECT_EQ(std::string(raw, raw + 2), "bc");
  EXPECT_EQ(CursorReadRaw(&cursor_, &file_, 8, raw), 0);
  PageWorkFileRecord header;
  EXPECT_EQ(CursorReadHeader(&cursor_, &file_, &header), kCursorGroupEnd);
  EXPECT_EQ(cursor_.state, 0);
  EXPECT_EQ(CursorBeginWrite(&cursor_, nullptr), -1);
}

}  // namespace
}  // namespace qv::test
