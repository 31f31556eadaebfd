#include "framework/jobheader/job_info.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/base/byte_order.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

class JobInfoTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    qv::test::MachineTest::SetUp();
    machine().SetKnob(qv::knob::kUser, "user1");
    machine().SetKnob(qv::knob::kComputer, "QVPC");
  }
};

// Writes `text` into a slot, without a terminator.
void Fill(std::vector<BYTE>& block, std::size_t at, const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) qv::StoreLE<std::uint16_t>(block.data() + at + 2 * i, text[i]);
}

std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> out;
  for (int v : values) out.push_back(static_cast<BYTE>(v));
  return out;
}

std::vector<BYTE> Entry(DWORD item, DWORD kind, const std::vector<BYTE>& value) {
  std::vector<BYTE> out(12);
  qv::StoreLE<DWORD>(out.data(), item);
  qv::StoreLE<DWORD>(out.data() + 4, kind);
  qv::StoreLE<DWORD>(out.data() + 8, static_cast<DWORD>(value.size()));
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

TEST_F(JobInfoTest, FieldTableGivesEveryFieldItsTypeAndCapacity) {
  std::ostringstream table;
  for (int item = 0; item <= kJobInfoItemCount + 1; ++item)
    table << item << ":" << static_cast<int>(CJobInfo::KindOf(item)) << "/" << CJobInfo::CapacityOf(item) << " ";
  EXPECT_EQ(table.str(),
            "0:3/0 1:2/4 2:4/261 3:4/257 4:4/258 5:4/16 6:4/41 7:4/261 8:1/2 9:1/2 10:4/129 11:4/82 12:4/64 "
            "13:4/64 14:4/64 15:4/64 16:3/536 17:4/64 18:4/64 19:4/64 20:4/64 21:4/129 22:4/25712 23:4/32 "
            "24:4/32 25:4/82 26:1/2 27:4/65 28:4/65 29:4/65 30:4/65 31:4/65 32:4/261 33:4/261 34:3/0 ");
}

TEST_F(JobInfoTest, AResetRecordSerialisesUserHostAndAnEmptyAccountBlock) {
  CJobInfo record;
  ASSERT_EQ(record.GetPackageSize(), 599u);
  std::vector<BYTE> expected = Bytes({0x49, 0x4A, 0x76, 0x51, 2, 0, 0, 0, 3, 0, 0, 0, 0x47, 0x02, 0, 0});
  for (const auto& entry : {Entry(3, 4, Bytes({'u', 's', 'e', 'r', '1', 0})), Entry(5, 4, Bytes({'Q', 'V', 'P', 'C', 0})),
                            Entry(16, 3, std::vector<BYTE>(536, 0))})
    expected.insert(expected.end(), entry.begin(), entry.end());
  EXPECT_EQ(record.Serialise(), expected);
  std::vector<BYTE> small(598, 0xEE);
  EXPECT_EQ(record.Serialise(small.data(), small.size()), 0u);
  EXPECT_EQ(small, std::vector<BYTE>(598, 0xEE));
  EXPECT_EQ(record.Serialise(nullptr, 599), 0u);

  // Names the fields cannot hold in the ANSI code page leave the fallbacks (400 and 20 bytes);
  // Reset forgets every other field.
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  std::string kana;
  for (int i = 0; i < 200; ++i) kana += "\xE3\x81\x82";  // U+3042 in UTF-8
  machine().SetKnob(qv::knob::kUser, kana);
  machine().SetKnob(qv::knob::kComputer, kana.substr(0, 30));
  ASSERT_TRUE(record.SetString(kJobInfoJobType, "Fax"));
  record.Reset();
  EXPECT_STREQ(record.GetStringA(kJobInfoJobType), "");
  EXPECT_STREQ(record.GetStringA(kJobInfoUserName), "UnknownUser");
  EXPECT_STREQ(record.GetStringA(kJobInfoHostName), "UnknownHost");
}

TEST_F(JobInfoTest, TypedAccessRefusesOtherTypesAndOverlongTexts) {
  CJobInfo record;
  // Each setter serves its own type only, and each getter answers 0 or empty for another.
  EXPECT_FALSE(record.SetShort(kJobInfoJobId, 1));
  EXPECT_FALSE(record.SetLong(kJobInfoPagesPerSheet, 1));
  EXPECT_FALSE(record.SetString(kJobInfoPagesPerSheet, "4"));
  EXPECT_FALSE(record.SetStringW(kJobInfoAccountPopupFlags, u"4"));
  EXPECT_FALSE(record.SetBlock(kJobInfoJobType, "x", 1));
  EXPECT_FALSE(record.SetString(0, "x"));
  EXPECT_FALSE(record.SetString(34, "x"));
  EXPECT_FALSE(record.SetBlock(kJobInfoAccountBlock, std::vector<BYTE>(537).data(), 537));
  ASSERT_TRUE(record.SetLong(kJobInfoJobId, 0x12345678));
  ASSERT_TRUE(record.SetShort(kJobInfoPagesPerSheet, 4));
  ASSERT_TRUE(record.SetShort(kJobInfoAccountPopupFlags, 0x41));
  EXPECT_EQ(record.GetLong(kJobInfoJobId), 0x12345678u);
  EXPECT_EQ(record.GetShort(kJobInfoJobId), 0);
  EXPECT_EQ(record.GetLong(kJobInfoPagesPerSheet), 0u);
  EXPECT_EQ(record.GetShort(kJobInfoAccountPopupFlags), 0x41);
  EXPECT_STREQ(record.GetStringA(kJobInfoPagesPerSheet), "");
  EXPECT_STREQ(record.GetStringA(34), "");
  EXPECT_EQ(record.GetValueSize(kJobInfoJobId), 4u);
  EXPECT_EQ(record.GetValueSize(kJobInfoPagesPerSheet), 2u);
  EXPECT_EQ(record.GetValueSize(kJobInfoAccountBlock), 536u);
  EXPECT_EQ(record.GetValueSize(kJobInfoPrinterName), 0u);

  // A text fills its capacity with its NUL; one byte more is refused and the field keeps its text.
  const struct {
    int item;
    std::size_t capacity;
  } texts[] = {{kJobInfoDocumentName, 261}, {kJobInfoHostName, 16}, {kJobInfoJobType, 64}, {kJobInfoFaxLines, 25712}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.item);
    EXPECT_TRUE(record.SetString(t.item, std::string(t.capacity - 1, 'a')));
    EXPECT_EQ(record.GetValueSize(t.item), t.capacity);
    EXPECT_FALSE(record.SetString(t.item, std::string(t.capacity, 'b')));
    EXPECT_FALSE(record.SetStringW(t.item, std::u16string(t.capacity, u'b')));
    EXPECT_EQ(std::string(record.GetStringA(t.item)), std::string(t.capacity - 1, 'a'));
  }
  // A text ends at its first NUL; the wide form needs room for the whole text and its NUL.
  ASSERT_TRUE(record.SetString(kJobInfoJobType, std::string("Secure\0Print", 12)));
  EXPECT_STREQ(record.GetStringA(kJobInfoJobType), "Secure");
  std::u16string wide = u"untouched";
  EXPECT_FALSE(record.GetStringW(kJobInfoJobType, wide, 13));
  EXPECT_EQ(wide, u"untouched");
  EXPECT_TRUE(record.GetStringW(kJobInfoJobType, wide, 14));
  EXPECT_EQ(wide, u"Secure");
  // A short block is stored zero-filled to the capacity; a read needs room for all of it.
  ASSERT_TRUE(record.SetBlock(kJobInfoAccountBlock, "\x01\x02", 2));
  std::vector<BYTE> block(536, 0xEE);
  EXPECT_FALSE(record.GetBlock(kJobInfoAccountBlock, block.data(), 535));
  ASSERT_TRUE(record.GetBlock(kJobInfoAccountBlock, block.data(), block.size()));
  std::vector<BYTE> expected(536, 0);
  expected[0] = 1;
  expected[1] = 2;
  EXPECT_EQ(block, expected);
}

TEST_F(JobInfoTest, WideTextsAreStoredInTheAnsiCodePage) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  CJobInfo record;
  // Two bytes a character: 128 characters fill field 3's 257 bytes, 129 do not.
  const std::u16string kana(128, u'\u3042');
  ASSERT_TRUE(record.SetStringW(kJobInfoUserName, kana));
  EXPECT_EQ(record.GetValueSize(kJobInfoUserName), 257u);
  EXPECT_FALSE(record.SetStringW(kJobInfoUserName, kana + u'\u3042'));
  std::u16string back;
  ASSERT_TRUE(record.GetStringW(kJobInfoUserName, back, 2 * 257));
  EXPECT_EQ(back, kana);
  // A character the code page lacks becomes its default character rather than failing.
  ASSERT_TRUE(record.SetStringW(kJobInfoJobType, u"a\u00E9b"));
  EXPECT_EQ(std::string(record.GetStringA(kJobInfoJobType)).size(), 3u);
}

TEST_F(JobInfoTest, AccountFieldsAreReadWithinTheirSlotsEvenWithoutTerminators) {
  std::vector<BYTE> block(AccountBlock::kSize, 0);
  qv::StoreLE<DWORD>(block.data(), 0x2);
  // Every slot of both sets filled to its end, with no terminator anywhere.
  std::size_t at = AccountBlock::kFirstSet;
  const char16_t letters[2][5] = {{u'a', u'b', u'c', u'd', u'e'}, {u'A', u'B', u'C', u'D', u'E'}};
  for (int set = 0; set < 2; ++set) {
    for (std::size_t field = 0; field < 5; ++field) {
      Fill(block, at, std::u16string(AccountBlock::kSlotUnits[field], letters[set][field]));
      at += 2 * AccountBlock::kSlotUnits[field];
    }
  }
  ASSERT_EQ(at, AccountBlock::kSize);
  CJobInfo record;
  ASSERT_TRUE(record.SetBlock(kJobInfoAccountBlock, block.data(), block.size()));
  const AccountBlock read = record.GetAccountBlock();
  EXPECT_TRUE(read.UsesSecondAccountSet());
  for (int set = 0; set < 2; ++set)
    for (std::size_t field = 0; field < 5; ++field)
      EXPECT_EQ(read.sets[set][field], std::u16string(AccountBlock::kSlotUnits[field], letters[set][field]))
          << set << " " << field;
  EXPECT_EQ(read.Selected(AccountBlock::kOwnerPassword), std::u16string(17, u'C'));
  EXPECT_EQ(AccountBlock(read).Serialize(), block);

  // A terminator inside a slot ends that field only.
  Fill(block, AccountBlock::kFirstSet, std::u16string(u"ow\0ner", 6));
  ASSERT_TRUE(record.SetBlock(kJobInfoAccountBlock, block.data(), block.size()));
  EXPECT_EQ(record.GetAccountBlock().sets[0][AccountBlock::kOwner], u"ow");
  EXPECT_EQ(record.GetAccountBlock().sets[0][AccountBlock::kAccountId], std::u16string(33, u'b'));
}

TEST_F(JobInfoTest, PopupTextsNeedTheirFlagAndNoToolAnswer) {
  CJobInfo record;
  for (int item = kJobInfoPopupOwner; item <= kJobInfoPopupAccountName; ++item)
    ASSERT_TRUE(record.SetString(item, "v" + std::to_string(item)));
  std::u16string text;
  EXPECT_FALSE(record.GetAccountStringW(kJobInfoPopupOwner, text, 512));  // field 26 unset
  ASSERT_TRUE(record.SetShort(kJobInfoAccountPopupFlags, 0));
  EXPECT_FALSE(record.GetAccountStringW(kJobInfoPopupAccountName, text, 512));
  ASSERT_TRUE(record.SetShort(kJobInfoAccountPopupFlags, 0x7F & ~0x2));
  EXPECT_TRUE(record.GetAccountStringW(kJobInfoPopupOwner, text, 512));
  EXPECT_EQ(text, u"v27");
  EXPECT_FALSE(record.GetAccountStringW(kJobInfoPopupOwnerPassword, text, 512));
  EXPECT_TRUE(record.GetAccountStringW(kJobInfoPopupAccountName, text, 512));
  EXPECT_EQ(text, u"v33");
  EXPECT_FALSE(record.GetAccountStringW(kJobInfoAccountPopupFlags, text, 512));

  // The accounting tool's flag turns off 27 to 31, even with their bits set; 32 and 33 stay.
  AccountBlock block;
  block.flags = kAccountFlagFromTool;
  ASSERT_TRUE(record.SetAccountBlock(block));
  text.clear();
  EXPECT_FALSE(record.GetAccountStringW(kJobInfoPopupOwner, text, 512));
  EXPECT_FALSE(record.GetAccountStringW(kJobInfoPopupDepartmentId, text, 512));
  EXPECT_EQ(text, u"");
  EXPECT_TRUE(record.GetAccountStringW(kJobInfoPopupUserName, text, 512));
}

TEST_F(JobInfoTest, JobTypeFieldsComeFromTheBoundModel) {
  CJobInfo record;
  EXPECT_FALSE(record.SetJobTypeFields(1));  // nothing bound
  test::CScriptedModelMgr model;
  record.Bind(&model);
  ASSERT_TRUE(record.SetJobTypeFields(1));
  EXPECT_STREQ(record.GetStringA(kJobInfoJobType), "NormalPrint");
  EXPECT_EQ(record.GetValueSize(kJobInfoSecureUserId), 0u);

  CJobInfo secure;
  secure.Bind(&model);
  model.current = {{"JobType", "SecurePrint"}, {"SecurePrintUserID", "jdoe"}, {"SecurePrintPasscode", "4711"},
                   {"MailNotify", "Off"},      {"EMailAddress", "a@b.c"}};
  ASSERT_TRUE(secure.SetJobTypeFields(2));
  EXPECT_STREQ(secure.GetStringA(kJobInfoJobType), "SecurePrint");
  EXPECT_STREQ(secure.GetStringA(kJobInfoSecureUserId), "jdoe");
  EXPECT_STREQ(secure.GetStringA(kJobInfoSecurePasscode), "4711");
  EXPECT_EQ(secure.GetValueSize(kJobInfoMailAddress), 0u);
  // A job type already there stays; the mail address needs the notification on.
  model.current["MailNotify"] = "On";
  ASSERT_TRUE(record.SetJobTypeFields(1));
  EXPECT_STREQ(record.GetStringA(kJobInfoJobType), "NormalPrint");
  EXPECT_STREQ(record.GetStringA(kJobInfoMailAddress), "a@b.c");
}

}  // namespace
}  // namespace Qvpf
