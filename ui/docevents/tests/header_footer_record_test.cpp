/*
 * Checks the fixed-size header and footer record without a printer: the positional formatting of
 * its texts, its byte layout, and the lookups and strings that fill it. The formatting cases run
 * as one table. The layout tests write a record to bytes, look at single offsets and read the
 * bytes back, so a moved field shows up on either side. The tests of date, time and login name set
 * machine knobs, and registry values for the login name, before each call and expect the next call
 * to follow them.
 */
#include "ui/docevents/header_footer_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/kernel/clock.h"
#include "platform/registry/registry.h"
#include "platform/testing/machine_fixture.h"

namespace {

using Qvpf::FormatPositional;
using Qvpf::HeaderFooterRecord;
using Qvpf::PositionalArgument;

// One row of the table. In these rows size 0 sets no limit; any other size must stay greater than
// the length of the text, as if it counted a terminator.
struct FormatCase {
  const char* name;
  std::size_t size;
  std::u16string format;
  std::vector<PositionalArgument> arguments;
  std::u16string expected;
};

// 20 placeholders: the first 19 are formatted, the twentieth stays literal.
std::u16string TwentyPieces() {
  // Sixty characters that use the same argument again and again, so only the count of pieces can
  // stop the formatting.
  std::u16string format;
  for (int i = 0; i < 20; ++i) format += u"%1s";
  return format;
}

// "Page 7" has 6 characters: size 7 takes it, while size 6 drops the whole piece "7" and leaves
// "Page ". The date's 10 characters likewise fit size 11.
TEST(FormatPositionalTest, FormatsPlaceholdersByNumberTypeAndLimit) {
  const std::vector<FormatCase> cases = {
      {"page number", 0, u"Page %d", {7}, u"Page 7"},
      {"numbered arguments", 0, u"%2s-%1s", {u"a", u"b"}, u"b-a"},
      {"unnumbered take their order", 0, u"%s/%s", {u"x", u"y"}, u"x/y"},
      {"percent", 0, u"100%%", {}, u"100%"},
      {"capital takes an argument, prints nothing", 0, u"%D%s", {1, u"z"}, u"z"},
      {"unknown type stays literal", 0, u"%x %5", {1}, u"%x %5"},
      {"trailing percent", 0, u"a%", {}, u"a%"},
      {"missing argument prints nothing", 0, u"[%3d]", {1}, u"[]"},
      {"wrong type prints nothing", 0, u"[%d]", {u"text"}, u"[]"},
      {"negative number", 0, u"%d", {-42}, u"-42"},
      {"printf syntax is no placeholder", 0, u"%n%p%08x", {1}, u"%n%p%08x"},
      {"19 pieces then literal", 0, TwentyPieces(), {u"q"}, std::u16string(19, u'q') + u"%1s"},
      {"a piece fits while shorter than the size", 7, u"Page %d", {7}, u"Page 7"},
      {"a piece that reaches the size ends the text", 6, u"Page %d", {7}, u"Page "},
      {"date field", 11, u"%2s/%3s/%1d", {2024, u"03", u"02"}, u"03/02/2024"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(FormatPositional(c.size, c.format, c.arguments), c.expected) << c.name;
}

TEST(HeaderFooterRecordTest, FieldsSitAtTheirOffsetsAndTextsAreCutToTheirFields) {
  HeaderFooterRecord record;
  record.active = 1;
  record.positions = {0x101, 0x201, 0x301, 0x103, 0x203, -1};
  // The texts are longer than their fields on purpose: 70 characters for 63, 300 for 260, 11 for
  // 10 and 8 for 6.
  record.userName = std::u16string(70, u'n');
  record.userId = u"id";
  record.documentName = std::u16string(300, u'd');
  record.pageNumber = 0xBEEF;
  record.date = u"2024/03/02x";
  record.time = u"14:05xyz";
  const auto bytes = record.ToBytes();
  EXPECT_EQ(qv::LoadLE<std::uint32_t>(bytes.data()), 1u);
  EXPECT_EQ(qv::LoadLE<std::uint16_t>(bytes.data() + 4), 0x101);
  // The sixth position lies at 4 + 2 * 5 = 14, and -1 is stored there as 0xFFFF.
  EXPECT_EQ(qv::LoadLE<std::uint16_t>(bytes.data() + 14), 0xFFFF);
  EXPECT_EQ(qv::LoadLE<std::uint16_t>(bytes.data() + 16 + 2 * 62), u'n');
  // The last unit of a text field is kept for the terminator: the name's 64 units start at 16 and
  // end at 144, where the user id begins.
  EXPECT_EQ(qv::LoadLE<std::uint16_t>(bytes.data() + 16 + 2 * 63), 0);
  EXPECT_EQ(qv::LoadLE<std::uint16_t>(bytes.data() + 144), u'i');
  EXPECT_EQ(qv::LoadLE<std::uint16_t>(bytes.data() + 208 + 2 * 259), u'd');
  EXPECT_EQ(qv::LoadLE<std::uint16_t>(bytes.data() + 208 + 2 * 260), 0);
  EXPECT_EQ(qv::LoadLE<std::uint16_t>(bytes.data() + 730), 0xBEEF);
  EXPECT_EQ(qv::LoadLE<std::uint16_t>(bytes.data() + 732 + 2 * 9), u'2');
  EXPECT_EQ(qv::LoadLE<std::uint16_t>(bytes.data() + 732 + 2 * 10), 0);
  EXPECT_EQ(qv::LoadLE<std::uint16_t>(bytes.data() + 754 + 2 * 5), u'x');
  EXPECT_EQ(qv::LoadLE<std::uint16_t>(bytes.data() + 754 + 2 * 6), 0);

  const HeaderFooterRecord back = HeaderFooterRecord::FromBytes(bytes);
  EXPECT_EQ(back.positions, record.positions);
  EXPECT_EQ(back.userName, std::u16string(63, u'n'));
  EXPECT_EQ(back.documentName, std::u16string(260, u'd'));
  EXPECT_EQ(back.date, u"2024/03/02");
  EXPECT_EQ(back.time, u"14:05x");
  EXPECT_EQ(back.pageNumber, 0xBEEF);
}

TEST(HeaderFooterRecordTest, ARecordWithoutTerminatorsReadsWithinItsFields) {
  // Each 16-bit unit becomes 0x4141, so no terminator turns up; each text must stop one unit short
  // of its field's end.
  std::array<BYTE, HeaderFooterRecord::kSize> bytes;
  bytes.fill(0x41);
  const HeaderFooterRecord record = HeaderFooterRecord::FromBytes(bytes);
  EXPECT_EQ(record.userName.size(), 63u);
  EXPECT_EQ(record.userId.size(), 31u);
  EXPECT_EQ(record.documentName.size(), 260u);
  EXPECT_EQ(record.date.size(), 10u);
  EXPECT_EQ(record.time.size(), 6u);
}

// One table holds positions and account names, so a code that is found need not be a place on the
// page. An unknown name gives nullopt, an unknown colour 0.
TEST(HeaderFooterRecordTest, NamesOutsideTheTablesAreNoPositionAndBlack) {
  EXPECT_EQ(Qvpf::HeaderFooterCode("Bottom"), 0x203);
  EXPECT_EQ(Qvpf::HeaderFooterCode("OwnerNameForAllUser"), 7);
  EXPECT_EQ(Qvpf::HeaderFooterCode("HeaderLeft"), std::nullopt);
  EXPECT_EQ(Qvpf::HeaderFooterColor("Blue"), 0xCC6633u);
  EXPECT_EQ(Qvpf::HeaderFooterColor("Purple"), 0x93518Du);
  EXPECT_EQ(Qvpf::HeaderFooterColor("Gray"), 0u);
}

class RecordTextTest : public qv::test::MachineTest {};

TEST_F(RecordTextTest, DateFollowsTheLocaleOrder) {
  // The third value is the day of the week, 6 for Saturday; the fourth is the day of the month, 2.
  const SYSTEMTIME time{2024, 3, 6, 2, 14, 5, 0, 0};
  const std::vector<std::pair<const char*, std::u16string>> cases = {
      {"0", u"03/02/2024"}, {"1", u"02/03/2024"}, {"2", u"2024/03/02"}};
  for (const auto& [order, expected] : cases) {
    machine().SetKnob("locale.LOCALE_IDATE", order);
    EXPECT_EQ(Qvpf::FormatRecordDate(time), expected) << order;
  }
  EXPECT_EQ(Qvpf::FormatRecordTime(time), u"14:05");
}

TEST_F(RecordTextTest, LoginNameFallsBackFromSystemToTheWinlogonDefault) {
  machine().SetKnob("user", "user1");
  EXPECT_EQ(Qvpf::GetLoginUserName(), u"user1");
  // A name of nothing but blanks, the wide one included, counts as empty and not as missing.
  machine().SetKnob("user", "\xE3\x80\x80 ");  // U+3000 and a space
  EXPECT_EQ(Qvpf::GetLoginUserName(), u"UnknownUser");

  machine().SetKnob("user", "SYSTEM");
  // SYSTEM is not accepted as a user, and no DefaultUserName exists yet to stand in for it.
  EXPECT_EQ(Qvpf::GetLoginUserName(), std::nullopt);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and includes the terminator, hence (length + 1) * 2.
  auto set = [key](const std::u16string& value) {
    ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * 2)),
              ERROR_SUCCESS);
  };
  set(u"winlogon");
  EXPECT_EQ(Qvpf::GetLoginUserName(), u"winlogon");
  set(u"");
  // An empty default gives the placeholder name, whereas a missing or unreadable one gives no name
  // at all.
  EXPECT_EQ(Qvpf::GetLoginUserName(), u"UnknownUser");
  set(std::u16string(600, u'w'));  // 1202 bytes: more than the read takes
  EXPECT_EQ(Qvpf::GetLoginUserName(), std::nullopt);
  RegCloseKey(key);
}

// A text of exactly 31 characters still fits; a longer one is emptied, not cut.
TEST(ToAnsiAndBackTest, TooLongBecomesEmptyAndUnmappedBecomesTheDefault) {
  EXPECT_EQ(Qvpf::ToAnsiAndBack(u"user1", 31), u"user1");
  EXPECT_EQ(Qvpf::ToAnsiAndBack(std::u16string(31, u'a'), 31), std::u16string(31, u'a'));
  EXPECT_EQ(Qvpf::ToAnsiAndBack(std::u16string(40, u'a'), 31), u"");
  EXPECT_EQ(Qvpf::ToAnsiAndBack(u"\x4E00x", 31), u"?x");
}

}  // namespace
