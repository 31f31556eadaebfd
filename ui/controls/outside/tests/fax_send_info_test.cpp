/*
 * Checks that CFaxSendInfo makes a self-contained copy of a library's 40-byte record and of the
 * strings its pointer tokens lead to. Each test fills a Record, hands its bytes to Copy and
 * compares the returned byte count and the one-line Dump with the expected ones. The counts are 40
 * for the record plus two bytes for each copied UTF-16 unit, terminators included.
 */
#include "ui/controls/outside/fax_send_info.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/kernel/handles.h"

namespace {

using Qvpf::CFaxSendInfo;
using Qvpf::kFaxSendInfoMaxUnits;

// A library's send information record: the number, three flags and eight pointer tokens.
struct Record {
  // The number is at offset 0, the flags at 4, 5 and 6, and the eight 4-byte tokens from 8 to 39.
  // A zero token stands for an absent string.
  std::array<BYTE, 40> bytes{};
  void Put(std::size_t offset, std::uint32_t value) {
    // Stores the value lowest byte first, so -5 becomes FB FF FF FF.
    for (int i = 0; i < 4; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
  }
  // Field 0 is the list, 1 to 7 the texts.
  std::uint32_t Point(std::size_t field, const void* text) {
    const std::uint32_t token = qv::TokenOf(text);
    // Field 7, the last text, lands at 8 + 28 = 36 and ends with the record.
    Put(8 + 4 * field, token);
    return token;
  }
};

// Everything the holder reads back, as one line.
std::string Dump(const CFaxSendInfo& info) {
  INT number = 0;
  BYTE f1 = 0, f2 = 0, f3 = 0;
  std::vector<std::u16string> list;
  // One failing getter is enough for "no copy", so a copy has to be readable as a whole.
  if (!info.GetNumber(number) || !info.GetFlag1(f1) || !info.GetFlag2(f2) || !info.GetFlag3(f3) || !info.GetList(list))
    return "no copy";
  std::u16string out = u"number " + qv::Utf8ToUtf16(std::to_string(number)) + u" flags " + char16_t(u'0' + f1) +
                       char16_t(u'0' + f2) + char16_t(u'0' + f3) + u" list";
  for (const auto& name : list) out += u" " + name;
  bool (CFaxSendInfo::*texts[])(std::u16string&)
      const = {&CFaxSendInfo::GetText1, &CFaxSendInfo::GetText2, &CFaxSendInfo::GetText3, &CFaxSendInfo::GetText4,
               &CFaxSendInfo::GetText5, &CFaxSendInfo::GetText6, &CFaxSendInfo::GetText7};
  for (auto text : texts) {
    // The preset word exposes a getter that answers true without writing its result.
    std::u16string value = u"unset";
    if (!(info.*text)(value)) value = u"false";
    out += u" [" + value + u"]";
  }
  return qv::Utf16ToUtf8(out);
}

TEST(FaxSendInfoTest, CopiesTheRecordAndItsStringsSoTheyOutliveTheLibrarysMemory) {
  // The explicit length of 9 is needed because the list holds NULs inside; a plain literal would
  // end after Ann.
  std::u16string list(u"Ann\0Bob\0\0", 9), to = u"To";
  Record record;
  record.Put(0, static_cast<std::uint32_t>(-5));
  record.bytes[4] = 1;
  record.bytes[5] = 2;
  record.bytes[6] = 3;
  const std::uint32_t tokens[] = {record.Point(0, list.data()), record.Point(1, to.data())};
  CFaxSendInfo info;
  // The list takes 9 units or 18 bytes, and "To" with its NUL takes 3 units or 6 bytes.
  EXPECT_EQ(info.Copy(record.bytes.data()), 40u + 18u + 6u);
  EXPECT_EQ(info.GetSize(), 64u);
  // The library frees its strings and the tokens die: the copy holds neither.
  for (std::uint32_t token : tokens) qv::ReleaseToken(token);
  // Overwriting at the same length changes the memory the record pointed to, so a holder that kept
  // pointers would read X here.
  list.assign(list.size(), u'X');
  to.assign(to.size(), u'X');
  EXPECT_EQ(Dump(info), "number -5 flags 123 list Ann Bob [To] [] [] [] [] [] []");

  // A list that is only its closing empty text: two bytes, no names.
  std::u16string empty(1, u'\0');
  Record bare;
  bare.Point(0, empty.data());
  EXPECT_EQ(info.Copy(bare.bytes.data()), 42u);
  EXPECT_EQ(Dump(info), "number 0 flags 000 list [] [] [] [] [] [] []");
}

TEST(FaxSendInfoTest, ASecondCopyReplacesTheFirst) {
  std::u16string list(u"Ann\0Bob\0\0", 9), to = u"To", last = u"Z";
  Record first;
  first.Point(0, list.data());
  first.Point(1, to.data());
  Record second;
  second.Put(0, 9);
  second.Point(7, last.data());
  CFaxSendInfo info;
  ASSERT_EQ(info.Copy(first.bytes.data()), 64u);
  // 40 bytes plus 4 for "Z" and its NUL. The dump then shows that the first copy's list and text
  // are gone.
  EXPECT_EQ(info.Copy(second.bytes.data()), 44u);
  EXPECT_EQ(Dump(info), "number 9 flags 000 list [] [] [] [] [] [] [Z]");
}

TEST(FaxSendInfoTest, ARecordThatCannotBeReadWholeLeavesNoCopy) {
  std::u16string list(u"Ann\0Bob\0\0", 9);
  // Terminators beyond the limit: the strings reach on, but the copy stops looking where the
  // library's memory may end.
  std::u16string unterminated(kFaxSendInfoMaxUnits, u'a');
  // The NUL sits at index kFaxSendInfoMaxUnits, one unit past the last one the copy may look at.
  unterminated += u'\0';
  std::u16string openList(u"Ann\0", 4);
  openList += std::u16string(kFaxSendInfoMaxUnits, u'b');
  openList += std::u16string(2, u'\0');
  const std::uint32_t released = qv::TokenOf(list.data());
  // The text is still in memory, so the refusal has to come from the dead token and not from
  // unreadable data.
  qv::ReleaseToken(released);
  struct Case {
    const char* name;
    std::size_t field;
    std::uint32_t token;
  };
  const Case cases[] = {
      {"a released token", 0, released},
      {"a token never given out", 3, 0xFFFFFFF0u},
      {"a text without its NUL in reach", 1, qv::TokenOf(unterminated.data())},
      {"a list without its closing empty text in reach", 0, qv::TokenOf(openList.data())},
  };
  for (const Case& c : cases) {
    Record record;
    record.Point(0, list.data());
    // Spoils one field of an otherwise good record; for field 0 the bad token replaces the valid
    // list.
    record.Put(8 + 4 * c.field, c.token);
    CFaxSendInfo info;
    Record good;
    good.Point(0, list.data());
    // The good copy comes first (40 + 18 bytes), so the checks below prove that a failed copy also
    // drops what was held before.
    ASSERT_EQ(info.Copy(good.bytes.data()), 58u);
    EXPECT_EQ(info.Copy(record.bytes.data()), 0u) << c.name;
    EXPECT_EQ(info.GetSize(), 0u) << c.name;
    EXPECT_EQ(Dump(info), "no copy") << c.name;
  }
  CFaxSendInfo info;
  EXPECT_EQ(info.Copy(nullptr), 0u);
  EXPECT_EQ(Dump(info), "no copy");

  // The longest text taken ends right at the limit.
  std::u16string longest(kFaxSendInfoMaxUnits - 1, u'c');
  Record record;
  record.Point(2, longest.data());
  // With its NUL the text fills exactly kFaxSendInfoMaxUnits units of two bytes each.
  EXPECT_EQ(info.Copy(record.bytes.data()), 40u + 2 * kFaxSendInfoMaxUnits);
  std::u16string text;
  EXPECT_TRUE(info.GetText2(text));
  EXPECT_EQ(text, longest);
}

}  // namespace
