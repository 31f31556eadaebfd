#include "framework/jobheader/job_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

class JobInfoTest : public qv::test::MachineTest {};

// Writes `units` UTF-16 units of `text` into a slot, without a terminator.
void Fill(std::vector<BYTE>& block, std::size_t at, const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) qv::StoreLE<std::uint16_t>(block.data() + at + 2 * i, text[i]);
}

TEST_F(JobInfoTest, ItemsKeepTheirKindAndCapacity) {
  CJobInfo record;
  EXPECT_TRUE(record.SetStringA(kJobInfoJobType, "SecurePrint"));
  EXPECT_STREQ(record.GetStringA(kJobInfoJobType), "SecurePrint");
  EXPECT_EQ(record.GetValueSize(kJobInfoJobType), 12u);
  EXPECT_STREQ(record.GetStringA(kJobInfoUserName), "");  // unset
  EXPECT_EQ(record.GetValueSize(kJobInfoUserName), 0u);

  // Too long for the item: refused, the stored text stays.
  EXPECT_FALSE(record.SetStringA(kJobInfoJobType, std::string(CJobInfo::CapacityOf(kJobInfoJobType) + 1, 'x')));
  EXPECT_STREQ(record.GetStringA(kJobInfoJobType), "SecurePrint");
  // Kinds are kept apart.
  EXPECT_FALSE(record.SetShort(kJobInfoJobType, 1));
  EXPECT_FALSE(record.SetStringA(kJobInfoPagesPerSheet, "4"));
  EXPECT_TRUE(record.SetShort(kJobInfoPagesPerSheet, 4));
  EXPECT_EQ(record.GetShort(kJobInfoPagesPerSheet), 4);
  EXPECT_STREQ(record.GetStringA(kJobInfoPagesPerSheet), "");
  EXPECT_FALSE(record.SetBytes(kJobInfoAccountBlock, std::vector<BYTE>(537).data(), 537));
  EXPECT_FALSE(record.SetStringA(0, "x"));
  EXPECT_FALSE(record.SetStringA(34, "x"));
  EXPECT_STREQ(record.GetStringA(34), "");

  // The wide read needs room for the whole text and its terminator.
  std::u16string wide = u"untouched";
  EXPECT_FALSE(record.GetStringW(kJobInfoJobType, wide, 23));
  EXPECT_EQ(wide, u"untouched");
  EXPECT_TRUE(record.GetStringW(kJobInfoJobType, wide, 24));
  EXPECT_EQ(wide, u"SecurePrint");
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
  ASSERT_TRUE(record.SetBytes(kJobInfoAccountBlock, block.data(), block.size()));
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
  ASSERT_TRUE(record.SetBytes(kJobInfoAccountBlock, block.data(), block.size()));
  EXPECT_EQ(record.GetAccountBlock().sets[0][AccountBlock::kOwner], u"ow");
  EXPECT_EQ(record.GetAccountBlock().sets[0][AccountBlock::kDepartmentId], std::u16string(33, u'b'));

  // A block of another size is not read at all.
  CJobInfo shortBlock;
  ASSERT_TRUE(shortBlock.SetBytes(kJobInfoAccountBlock, block.data(), 100));
  EXPECT_EQ(shortBlock.GetAccountBlock().sets[0][AccountBlock::kOwner], u"");
}

TEST_F(JobInfoTest, PopupTextsNeedTheirFlag) {
  CJobInfo record;
  for (int item = kJobInfoPopupOwner; item <= kJobInfoPopupAccountName; ++item)
    ASSERT_TRUE(record.SetStringA(item, "v" + std::to_string(item)));
  std::u16string text;
  EXPECT_FALSE(record.GetAccountStringW(kJobInfoPopupOwner, text, 512));  // no flags at all
  ASSERT_TRUE(record.SetDword(kJobInfoAccountPopupFlags, 0x7F & ~0x2u));
  EXPECT_TRUE(record.GetAccountStringW(kJobInfoPopupOwner, text, 512));
  EXPECT_EQ(text, u"v27");
  EXPECT_FALSE(record.GetAccountStringW(kJobInfoPopupOwnerPassword, text, 512));
  EXPECT_TRUE(record.GetAccountStringW(kJobInfoPopupAccountName, text, 512));
  EXPECT_EQ(text, u"v33");
  EXPECT_FALSE(record.GetAccountStringW(kJobInfoAccountPopupFlags, text, 512));

  // A negative account flags word turns off items 27 to 31, not 32 and 33.
  AccountBlock block;
  block.flags = 0x80000000u;
  const auto bytes = block.Serialize();
  ASSERT_TRUE(record.SetBytes(kJobInfoAccountBlock, bytes.data(), bytes.size()));
  EXPECT_FALSE(record.GetAccountStringW(kJobInfoPopupOwner, text, 512));
  EXPECT_FALSE(record.GetAccountStringW(kJobInfoPopupDepartmentId, text, 512));
  EXPECT_TRUE(record.GetAccountStringW(kJobInfoPopupUserName, text, 512));
}

}  // namespace
}  // namespace Qvpf
