#include "ui/specialpages/summary/special_pages_stream_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui/specialpages/summary/tools/special_pages_summary_builder.h"

namespace {

using Qvpf::CSPStreamReader;
using Qvpf::SpecialPagesRecord;
using Qvpf::sp::Media;
using Qvpf::sp::SummaryBuilder;

DWORD Parse(CSPStreamReader& reader, const std::vector<std::uint8_t>& bytes) {
  return reader.Parse(bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Every stored field lands at its place in the parsed record; the media part starts at byte 4 of a
// cover and byte 2 of an insert or exception, and an exception's inserter reads 256.
TEST(SPStreamReaderTest, RecordsOfEachKindAreParsedFieldByField) {
  const Media coverMedia{0x0109, 2, 3, 7, 1, 2970, 2100};
  const Media insertMedia{0x0201, 4, 5, 1, 2, 1000, 2000};
  const Media exceptionMedia{9, 6, 7, 0, 3, 300, 400};
  const auto bytes = SummaryBuilder()
                         .Cover(Qvpf::kSpecialPageBackCover, 11, 12, coverMedia)
                         .Insert(2, 0x0304, 5, insertMedia)
                         .Exception(5, 0x0106, 2, exceptionMedia)
                         .Bytes();
  CSPStreamReader reader;
  ASSERT_EQ(Parse(reader, bytes), Qvpf::kSpecialPagesSummarySize);
  EXPECT_EQ(reader.RecordCount(), 3u);

  SpecialPagesRecord cover, insert, exception;
  ASSERT_EQ(reader.PeekKind(), Qvpf::kSpecialPageBackCover);
  ASSERT_TRUE(reader.ReadCover(&cover));
  EXPECT_EQ(cover.Byte(1), 11);
  EXPECT_EQ(cover.Byte(2), 12);
  EXPECT_EQ(cover.Word(4), 0x0109);
  EXPECT_EQ(cover.Word(6), 2970);
  EXPECT_EQ(cover.Word(8), 2100);
  EXPECT_EQ(cover.Byte(10), 3);
  EXPECT_EQ(cover.Byte(11), 2);
  EXPECT_EQ(cover.Word(12), 7);
  EXPECT_EQ(cover.Byte(14), 1);

  ASSERT_EQ(reader.PeekKind(), Qvpf::kSpecialPageInsert);
  ASSERT_TRUE(reader.ReadItem(&insert));
  EXPECT_EQ(insert.Byte(1), 2);
  EXPECT_EQ(insert.Word(2), 0x0201);
  EXPECT_EQ(insert.Word(4), 1000);
  EXPECT_EQ(insert.Word(6), 2000);
  EXPECT_EQ(insert.Byte(8), 5);
  EXPECT_EQ(insert.Byte(9), 4);
  EXPECT_EQ(insert.Word(10), 1);
  EXPECT_EQ(insert.Byte(12), 2);
  EXPECT_EQ(insert.Word(14), 0x0304);
  EXPECT_EQ(insert.Word(16), 5);

  ASSERT_TRUE(reader.ReadItem(&exception));
  EXPECT_EQ(exception.Kind(), Qvpf::kSpecialPageException);
  EXPECT_EQ(exception.Word(2), 9);
  EXPECT_EQ(exception.Word(4), 300);
  EXPECT_EQ(exception.Word(6), 400);
  EXPECT_EQ(exception.Byte(8), 7);
  EXPECT_EQ(exception.Byte(9), 6);
  EXPECT_EQ(exception.Word(10), 256);
  EXPECT_EQ(exception.Byte(12), 2);
  EXPECT_EQ(exception.Byte(13), 3);
  EXPECT_EQ(exception.Word(14), 5);
  EXPECT_EQ(exception.Word(16), 0x0106);

  // The end record, then nothing more.
  EXPECT_EQ(reader.PeekKind(), Qvpf::kSpecialPageEnd);
  SpecialPagesRecord end;
  EXPECT_TRUE(reader.ReadItem(&end));
  EXPECT_FALSE(reader.ReadItem(&end));
  EXPECT_FALSE(reader.ReadCover(&end));
  EXPECT_EQ(reader.PeekKind(), 0);
}

// The count at offset 0 is not read: the records and the end mark decide.
TEST(SPStreamReaderTest, TheStoredCountIsNotRead) {
  auto bytes = SummaryBuilder().Insert(2, 3, 1, {}).Insert(2, 3, 1, {}).Bytes();
  bytes[0] = 3;
  CSPStreamReader reader;
  EXPECT_EQ(Parse(reader, bytes), bytes.size());
  EXPECT_EQ(reader.RecordCount(), 2u);
}

// A record may say it is longer than its kind: the next one is read where its length byte points.
TEST(SPStreamReaderTest, ALongerLengthByteMovesTheNextRecordOn) {
  std::vector<std::uint8_t> cover = {1, 16, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE};
  const auto bytes = SummaryBuilder().Raw(cover).Exception(5, 9, 1, {}).Bytes();
  CSPStreamReader reader;
  ASSERT_NE(Parse(reader, bytes), 0u);
  ASSERT_EQ(reader.RecordCount(), 2u);
  EXPECT_EQ(reader.Records()[1].Kind(), Qvpf::kSpecialPageException);
  EXPECT_EQ(reader.Records()[1].Word(16), 9);
}

struct BadValue {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

// Values the reader refuses whole: nothing of what came before the fault is kept.
TEST(SPStreamReaderTest, BrokenValuesGiveAnEmptyParse) {
  const auto good = SummaryBuilder().Cover(1, 0, 1, {}).Bytes();
  auto truncated = SummaryBuilder().Cover(1, 0, 1, {}).Insert(2, 3, 1, {}).Bytes();
  truncated.resize(4 + 14 + 10);
  auto noEnd = SummaryBuilder().Cover(1, 0, 1, {}).Bytes();
  noEnd.resize(4 + 14);
  const std::vector<BadValue> cases = {
      {"shorter than 5 bytes", {1, 0, 0, 0}},
      {"an unknown kind after a good record", SummaryBuilder().Cover(1, 0, 1, {}).Raw({5, 14}).Bytes()},
      {"a record past the size", truncated},
      {"no end mark inside the size", noEnd},
      {"a length byte running past the size",
       SummaryBuilder().Raw({3, 250, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Bytes(0)},
  };
  for (const auto& c : cases) {
    CSPStreamReader reader;
    ASSERT_NE(Parse(reader, good), 0u);
    EXPECT_EQ(Parse(reader, c.bytes), 0u) << c.what;
    EXPECT_TRUE(reader.Records().empty()) << c.what;
    EXPECT_EQ(reader.RecordCount(), 0u) << c.what;
    EXPECT_EQ(reader.PeekKind(), 0) << c.what;
  }
}

// An empty list (the count 0 and the end mark at offset 4) reads no record.
TEST(SPStreamReaderTest, AnEmptyListReadsNoRecord) {
  CSPStreamReader reader;
  EXPECT_EQ(Parse(reader, SummaryBuilder().Bytes()), 0u);
  EXPECT_EQ(reader.RecordCount(), 0u);
  EXPECT_EQ(reader.PeekKind(), Qvpf::kSpecialPageEnd);
}

// A length byte below its kind's record length would read the next record inside this one, and a 0
// would stay on one record for ever: such a value is refused, and the parse ends.
TEST(SPStreamReaderTest, ALengthByteShorterThanItsKindIsRefused) {
  for (const std::uint8_t length : {0, 1, 13}) {
    std::vector<std::uint8_t> cover = {1, length, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    const auto bytes = SummaryBuilder().Raw(cover).Bytes();
    CSPStreamReader reader;
    EXPECT_EQ(Parse(reader, bytes), 0u) << int{length};
    EXPECT_TRUE(reader.Records().empty()) << int{length};
  }
  std::vector<std::uint8_t> insert(17, 0);
  insert[0] = 3;
  insert[1] = 16;
  CSPStreamReader reader;
  EXPECT_EQ(Parse(reader, SummaryBuilder().Raw(insert).Bytes()), 0u);
  std::vector<std::uint8_t> exception(16, 0);
  exception[0] = 4;
  exception[1] = 15;
  EXPECT_EQ(Parse(reader, SummaryBuilder().Raw(exception).Bytes()), 0u);
}

}  // namespace
