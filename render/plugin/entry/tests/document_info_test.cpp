/*
 * Checks how a DocumentInfoUni takes job data in from raw byte layouts and gives it back. Three
 * layouts feed the same numbered items behind JobInfo(): a fixed 850-byte account record, a blob
 * of a header followed by sized records, and a block of five UTF-16 job strings at fixed offsets.
 * The tests build these bytes by hand, pass them to a store or read call, then look at single
 * items by number or copy the layout out again and compare. Refused input is checked twice, by the
 * return value and by the items still being empty. The byte block test stands apart from the
 * items, and the last test feeds in what CJobInfo itself serialises.
 */
#include "render/plugin/entry/document_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/testing/machine_fixture.h"

namespace {

using Qvpf::DocumentInfoUni;

class DocumentInfoTest : public qv::test::MachineTest {};

void PutDword(std::vector<BYTE>& bytes, DWORD value) {
  BYTE b[4];
  qv::StoreLE<DWORD>(b, value);
  bytes.insert(bytes.end(), b, b + 4);
}

// A blob with the given header and records {id, bytes}.
std::vector<BYTE> Blob(DWORD signature, DWORD version, const std::vector<std::pair<DWORD, std::string>>& records,
                       DWORD count = 0xFFFFFFFF) {
  // The header takes 16 bytes: signature, version, record count and a zero. Each record adds 12
  // bytes, its id, a zero and its size, and then its bytes without padding, so a record's start
  // depends on the lengths of those before it.
  std::vector<BYTE> blob;
  PutDword(blob, signature);
  PutDword(blob, version);
  // 0xFFFFFFFF stands for the real number of records. Another count is written as given, so a
  // header can promise 2 records over a single one.
  PutDword(blob, count == 0xFFFFFFFF ? static_cast<DWORD>(records.size()) : count);
  PutDword(blob, 0);
  for (const auto& [id, bytes] : records) {
    PutDword(blob, id);
    PutDword(blob, 0);
    PutDword(blob, static_cast<DWORD>(bytes.size()));
    blob.insert(blob.end(), bytes.begin(), bytes.end());
  }
  return blob;
}

TEST_F(DocumentInfoTest, AnAccountRecordMustBeExactly850Bytes) {
  std::vector<BYTE> record(850, 0);
  qv::StoreLE<WORD>(record.data(), 0x0041);
  const char* texts[] = {"owner", "ownerpw", "account", "accountpw", "department", "login"};
  // The six texts sit in slots of 65 bytes after the leading WORD: slot 0 starts at 2 and slot 5
  // at 2 + 5 * 65 = 327. The zeroed record supplies their terminators.
  for (int i = 0; i < 6; ++i) std::memcpy(record.data() + 2 + i * 65, texts[i], std::strlen(texts[i]));
  std::memcpy(record.data() + 588, "Account Name", 12);
  for (DWORD size : {849u, 851u, 0u}) {
    DocumentInfoUni info;
    EXPECT_FALSE(info.StoreAccountRecord(size, record.data())) << size;
    // A refused record must leave nothing behind, so even item 26, the record's first field, stays
    // empty.
    EXPECT_EQ(info.JobInfo().GetValueSize(26), 0u);
  }
  DocumentInfoUni info;
  EXPECT_FALSE(info.StoreAccountRecord(850, nullptr));
  ASSERT_TRUE(info.StoreAccountRecord(850, record.data()));
  EXPECT_EQ(info.JobInfo().GetShort(26), 0x41);
  // Slot i becomes item 27 + i, so "owner" is item 27 and "login" item 32.
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(info.JobInfo().GetStringA(27 + i), texts[i]);
  EXPECT_STREQ(info.JobInfo().GetStringA(33), "Account Name");
  // Read back as it was given; not before one was stored, nor into another size.
  std::vector<BYTE> back(850, 0xEE);
  ASSERT_TRUE(info.ReadAccountRecord(850, back.data()));
  EXPECT_EQ(back, record);
  EXPECT_FALSE(info.ReadAccountRecord(849, back.data()));
  EXPECT_FALSE(info.ReadAccountRecord(850, nullptr));
  EXPECT_FALSE(DocumentInfoUni().ReadAccountRecord(850, back.data()));
}

TEST_F(DocumentInfoTest, AccountTextsStayInsideTheirSlotsAndTheRecord) {
  // No byte is NUL here, so only the reader's own limits can end a text.
  std::vector<BYTE> record(850, 'x');
  qv::StoreLE<WORD>(record.data(), 1);
  DocumentInfoUni info;
  ASSERT_TRUE(info.StoreAccountRecord(850, record.data()));
  // Unterminated slots give their first 64 bytes; the last text ends with the record.
  EXPECT_EQ(std::string(info.JobInfo().GetStringA(27)), std::string(64, 'x'));
  EXPECT_EQ(std::string(info.JobInfo().GetStringA(32)), std::string(64, 'x'));
  const std::string last = info.JobInfo().GetStringA(33);
  // The last text starts at 588, which leaves it at most 262 bytes before the record ends.
  EXPECT_LE(last.size(), 850u - 588u);
  EXPECT_EQ(last.find_first_not_of('x'), std::string::npos);
  // Read back, every text ends inside its slot.
  std::vector<BYTE> back(850, 0xEE);
  ASSERT_TRUE(info.ReadAccountRecord(850, back.data()));
  // These are the last bytes of the first slot (66), of the sixth slot (391) and of the whole
  // record (849). The terminator replaces the final byte, and the 64 characters before it survive.
  for (std::size_t end : {2u + 64u, 2u + 6u * 65u - 1u, 849u}) EXPECT_EQ(back[end], 0) << end;
  EXPECT_EQ(back[2 + 63], 'x');
}

TEST_F(DocumentInfoTest, TheJobInformationBlobIsReadOnlyWhenWhole) {
  struct Case {
    const char* name;
    std::vector<BYTE> blob;
    bool accepted;
  };
  std::vector<BYTE> truncated = Blob(0x51764A49, 2, {{2, "Report.doc"}});
  // The record still announces 10 bytes, but only 9 follow.
  truncated.pop_back();
  std::vector<BYTE> oversized = Blob(0x51764A49, 2, {{2, "Report.doc"}, {3, "alice"}});
  // This is the size field of the second record, at offset 46: 16 for the header, 12 + 10 for the
  // first record, and 8 for the second one's id and zero.
  qv::StoreLE<DWORD>(oversized.data() + 16 + 12 + 10 + 8, 0x7FFFFFFF);
  const std::vector<BYTE> empty = Blob(0x51764A49, 2, {});
  const Case cases[] = {
      {"version 2, no records", Blob(0x51764A49, 2, {}), true},
      {"version 1", Blob(0x51764A49, 1, {{2, "Report.doc"}}), false},
      {"wrong signature", Blob(0x51564650, 2, {{2, "Report.doc"}}), false},
      {"record past the end", truncated, false},
      {"second record's size past the end", oversized, false},
      {"count beyond the records", Blob(0x51764A49, 2, {{2, "Report.doc"}}, 2), false},
      {"header only half there", std::vector<BYTE>(empty.begin(), empty.begin() + 12), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentInfoUni info;
    EXPECT_EQ(info.ReadJobInfoBlob(static_cast<DWORD>(c.blob.size()), c.blob.data()) != FALSE, c.accepted);
    // In the cases with a bad second record or count, the first record is valid by itself. Item 2
    // must still be empty, so nothing may be stored before the whole blob has been checked.
    EXPECT_EQ(info.JobInfo().GetValueSize(2), 0u);
  }
  DocumentInfoUni info;
  // 16 is the size of a bare header, so the size alone would not be a reason to refuse.
  EXPECT_FALSE(info.ReadJobInfoBlob(16, nullptr));
}

TEST_F(DocumentInfoTest, BlobRecordsGoToTheirItemsAndOversizedOnesAreDropped) {
  // The length is given because the text holds a NUL; the two bytes are a little-endian 4.
  std::string pages("\x04\x00", 2);
  // "Report.doc" brings its NUL along and "alice" does not, yet both must read back as terminated
  // texts. "alice" comes last to show that reading goes on after the dropped records.
  const auto blob = Blob(0x51764A49, 2, {{2, std::string("Report.doc\0", 11)}, {8, pages}, {17, std::string(300, 'h')},
                                         {99, "ignored"}, {3, "alice"}});
  DocumentInfoUni info;
  ASSERT_TRUE(info.ReadJobInfoBlob(static_cast<DWORD>(blob.size()), blob.data()));
  EXPECT_STREQ(info.JobInfo().GetStringA(2), "Report.doc");
  EXPECT_EQ(info.JobInfo().GetShort(8), 4);
  EXPECT_STREQ(info.JobInfo().GetStringA(3), "alice");
  EXPECT_EQ(info.JobInfo().GetValueSize(17), 0u);
}

TEST_F(DocumentInfoTest, ANumberRecordLargerThanItsItemIsDropped) {
  // Items 8 and 26 hold 16 bits: a longer record is not cut down to its first bytes.
  const auto blob =
      Blob(0x51764A49, 2,
           {{8, std::string("\x04\x00\x01\x00", 4)}, {26, std::string("\x41\x00\x00\x00", 4)}});
  DocumentInfoUni info;
  ASSERT_TRUE(info.ReadJobInfoBlob(static_cast<DWORD>(blob.size()), blob.data()));
  // Cutting the records to two bytes would have given 4 and 0x41, so an empty item tells a drop
  // from a cut.
  EXPECT_EQ(info.JobInfo().GetValueSize(8), 0u);
  EXPECT_EQ(info.JobInfo().GetValueSize(26), 0u);
  const auto exact = Blob(0x51764A49, 2, {{8, std::string("\x04\x00", 2)}, {26, std::string("\x41\x00", 2)}});
  ASSERT_TRUE(info.ReadJobInfoBlob(static_cast<DWORD>(exact.size()), exact.data()));
  EXPECT_EQ(info.JobInfo().GetShort(8), 4);
  EXPECT_EQ(info.JobInfo().GetShort(26), 0x41);
}

TEST_F(DocumentInfoTest, AByteBlockOfSizeZeroKeepsTheOldOne) {
  DocumentInfoUni info;
  const BYTE first[] = {1, 2, 3};
  const BYTE second[] = {9, 8};
  EXPECT_TRUE(info.SetBlockC(3, first));
  // Size zero counts as success and changes nothing, whereas a null pointer with a size fails and
  // also keeps the old block.
  EXPECT_TRUE(info.SetBlockC(0, nullptr));
  EXPECT_EQ(info.BlockC().data, std::vector<BYTE>(first, first + 3));
  EXPECT_FALSE(info.SetBlockC(2, nullptr));
  EXPECT_EQ(info.BlockC().Size(), 3u);
  EXPECT_TRUE(info.SetBlockC(2, second));
  EXPECT_EQ(info.BlockC().data, std::vector<BYTE>(second, second + 2));
  EXPECT_TRUE(info.BlockD().Empty());
}

TEST_F(DocumentInfoTest, TheFiveJobStringsLandAtTheirOffsets) {
  DocumentInfoUni info;
  info.JobInfo().SetString(5, "HOST");
  info.JobInfo().SetString(2, "Doc");
  info.JobInfo().SetString(3, "alice");
  // The 0xEE fill makes slots that were not written recognisable.
  std::vector<BYTE> block(Qvpf::kJobStringsBlockSize, 0xEE);
  info.CopyJobStrings(block.data());
  auto text = [&](std::size_t offset) {
    std::u16string out;
    for (std::size_t i = offset; qv::LoadLE<WORD>(block.data() + i) != 0; i += 2)
      out += static_cast<char16_t>(qv::LoadLE<WORD>(block.data() + i));
    return out;
  };
  EXPECT_EQ(text(0), u"HOST");
  EXPECT_EQ(text(522), u"Doc");
  EXPECT_EQ(text(1076), u"alice");
  // Items that are not set leave their slots as they were.
  EXPECT_EQ(block[1044], 0xEE);
  EXPECT_EQ(block[1590], 0xEE);
}

// A block handed back (a reset device context took the job over) sets the five items again, each
// text up to the NUL of its slot, a full slot's text without one cut before the next slot.
TEST_F(DocumentInfoTest, TheFiveJobStringsComeBackFromTheirBlock) {
  std::vector<BYTE> block(Qvpf::kJobStringsBlockSize, 0);
  auto put = [&](std::size_t offset, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) qv::StoreLE<WORD>(block.data() + offset + 2 * i, text[i]);
  };
  put(0, u"HOST");
  put(522, u"Doc");
  put(1044, u"192.0.2.1234567");  // 15 units and the slot's last unit, no NUL
  // The slot at 1044 has 16 units, up to 1076. With X in the last one, a reader looking only for a
  // NUL would run on into "alice".
  put(1074, u"X");
  put(1076, u"alice");
  put(1590, u"QV Office");
  DocumentInfoUni info;
  info.StoreJobStrings(block.data());
  EXPECT_STREQ(info.JobInfo().GetStringA(5), "HOST");
  EXPECT_STREQ(info.JobInfo().GetStringA(2), "Doc");
  // One unit is kept for the terminator, so 15 units remain and the X is lost.
  EXPECT_STREQ(info.JobInfo().GetStringA(6), "192.0.2.1234567");
  EXPECT_STREQ(info.JobInfo().GetStringA(3), "alice");
  EXPECT_STREQ(info.JobInfo().GetStringA(4), "QV Office");
  std::vector<BYTE> again(Qvpf::kJobStringsBlockSize, 0);
  info.CopyJobStrings(again.data());
  // Only the first two slots are compared, because the lost X means the slot at 1044 cannot come
  // back identical.
  EXPECT_EQ(std::vector<BYTE>(again.begin(), again.begin() + 1044),
            std::vector<BYTE>(block.begin(), block.begin() + 1044));
}

}  // namespace

namespace {

TEST_F(DocumentInfoTest, TheDocumentEventsRecordComesBackWhole) {
  // What the document events serialise, every type and the longest fax text included.
  Qvpf::CJobInfo sent;
  ASSERT_TRUE(sent.SetLong(1, 4711));
  ASSERT_TRUE(sent.SetString(2, "Report.doc"));
  ASSERT_TRUE(sent.SetString(4, "QV Office"));
  ASSERT_TRUE(sent.SetString(6, "192.0.2.10"));
  ASSERT_TRUE(sent.SetShort(8, 4));
  ASSERT_TRUE(sent.SetString(11, "Mailbox No. 3"));
  Qvpf::AccountBlock account;
  account.flags = 0x80000003u;
  account.sets[0][0] = u"owner";
  account.sets[1][4] = std::u16string(17, u'p');
  ASSERT_TRUE(sent.SetAccountBlock(account));
  ASSERT_TRUE(sent.SetString(22, std::string(25711, 'f')));
  ASSERT_TRUE(sent.SetString(24, std::string(31, 'z')));
  ASSERT_TRUE(sent.SetShort(26, 0x41));
  const std::vector<BYTE> blob = sent.Serialise();
  ASSERT_EQ(blob.size(), sent.GetPackageSize());

  DocumentInfoUni info;
  ASSERT_TRUE(info.ReadJobInfoBlob(static_cast<DWORD>(blob.size()), blob.data()));
  const Qvpf::CJobInfo& read = info.JobInfo();
  for (int item = 1; item <= Qvpf::kJobInfoItemCount; ++item)
    EXPECT_EQ(read.GetValueSize(item), sent.GetValueSize(item)) << item;
  EXPECT_EQ(read.GetLong(1), 4711u);
  EXPECT_EQ(read.GetShort(8), 4);
  EXPECT_EQ(read.GetShort(26), 0x41);
  // Items 3 and 5 were never set, so this also checks that an unset item answers alike on both
  // sides.
  for (int item : {2, 3, 4, 5, 6, 11, 22, 24}) EXPECT_STREQ(read.GetStringA(item), sent.GetStringA(item)) << item;
  EXPECT_EQ(read.GetAccountBlock().Serialize(), account.Serialize());
  // Serialising again must give the same bytes, which covers record order and header fields that
  // the item checks above cannot see.
  EXPECT_EQ(read.Serialise(), blob);
}

}  // namespace
