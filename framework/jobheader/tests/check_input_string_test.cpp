#include "framework/jobheader/check_input_string.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/clock.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

class CheckInputStringTest : public qv::test::MachineTest {};

TEST_F(CheckInputStringTest, LengthAndBlankRulesByFlags) {
  const struct {
    const char* text;
    DWORD flags;
    int minimum;
    int maximum;
    int passes;
    int errorClass;  // -1: not set
    const char* after;
  } rows[] = {
      {"", 0xE000F, 0, 64, 0, kInputEmpty, ""},
      {"", 0x1000F, 0, 64, 0, kInputEmpty, ""},
      {"host", 0x8000F, 0, 32, 1, -1, "host"},
      {"abcdef", 0x8000F, 0, 4, 0, kInputTooLong, "abcdef"},  // no cut without 0x20000
      {"abcdef", 0xE000F, 0, 4, 1, -1, "abcd"},               // cut, then passes
      {"   ", 0xC000F, 0, 32, 0, kInputBlank, "   "},
      {"\x81\x40 ", 0xC000F, 0, 32, 0, kInputBlank, "\x81\x40 "},
      {"   ", 0x8000F, 0, 32, 1, -1, "   "},               // blanks pass without 0x40000
      {"   ", 0x40000, 0, 32, 1, -1, "   "},               // 0x40000 needs a non-zero low word
      {"      x", 0xE000F, 0, 4, 0, kInputBlank, "    "},  // the cut leaves only blanks
      {"ab", 0x8000F, 3, 32, 0, kInputTooShort, "ab"},
      {"abcdef", 0x1000F, 10, 32, 1, -1, "abcdef"},  // only the maximum is tested
      {"abcdef", 0x1000F, 0, 3, 0, kInputTooLong, "abcdef"},
      {"abcdef", 0xE000F, 0, 0, 1, -1, "abcdef"},  // maximum 0: no maximum
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    std::string text = r.text;
    int errorClass = -1;
    EXPECT_EQ(CheckInputString(text, r.flags, r.minimum, r.maximum, &errorClass), r.passes);
    EXPECT_EQ(errorClass, r.errorClass);
    EXPECT_EQ(text, r.after);
  }
}

TEST_F(CheckInputStringTest, ACutKeepsDoubleByteCharactersWholeWithBit8) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  // "a" + two double-byte characters: a cut at 4 bytes would split the second one.
  const std::string kanji = "a\x88\x9f\x88\xa0";
  std::string keep = kanji;
  EXPECT_EQ(CheckInputString(keep, 0xE000F, 0, 4, nullptr), 1);
  EXPECT_EQ(keep, "a\x88\x9f");
  std::string split = kanji;
  EXPECT_EQ(CheckInputString(split, 0xE0007, 0, 4, nullptr), 1);
  EXPECT_EQ(split, "a\x88\x9f\x88");
}

TEST_F(CheckInputStringTest, WideTextIsCheckedInTheAnsiCodePageAndCutBack) {
  std::u16string name = u"Quarterly report";
  EXPECT_EQ(CheckInputStringW(name, 0xE000F, 0, 9, nullptr), 1);
  EXPECT_EQ(name, u"Quarterly");

  // A character the ANSI code page (1252) cannot hold fails; a look-alike is never used.
  std::u16string foreign = u"\u4e00abc";
  int errorClass = -1;
  EXPECT_EQ(CheckInputStringW(foreign, 0xE000F, 0, 64, &errorClass), 0);
  EXPECT_EQ(errorClass, kInputBlank);
  std::u16string lookAlike = u"\u0100bc";
  EXPECT_EQ(CheckInputStringW(lookAlike, 0xE000F, 0, 64, nullptr), 0);
  EXPECT_EQ(lookAlike, u"\u0100bc");

  std::u16string empty;
  EXPECT_EQ(CheckInputStringW(empty, 0xE000F, 0, 64, &errorClass), 0);
  EXPECT_EQ(errorClass, kInputEmpty);
}

TEST_F(CheckInputStringTest, BlankTexts) {
  const struct {
    const char* text;
    int answer;
    DWORD blank;
  } rows[] = {{"", 0, 1}, {"  ", 0, 1}, {"\x81\x40", 0, 1}, {" a ", 1, 0}, {"\x81", 1, 0}, {"\t", 1, 0}};
  for (const auto& r : rows) {
    DWORD blank = 9;
    EXPECT_EQ(IsBlankString(r.text, &blank), r.answer) << r.text;
    EXPECT_EQ(blank, r.blank) << r.text;
  }
}

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

TEST_F(CheckInputStringTest, NextTimeOfDayIsTodayUntilItsMinuteHasPassed) {
  const struct {
    SYSTEMTIME now;
    int hour, minute;
    SYSTEMTIME expected;
  } rows[] = {
      {At(2026, 12, 12, 10, 30, 45), 10, 30, At(2026, 12, 12, 10, 30)},  // the same minute is today
      {At(2026, 12, 12, 10, 30, 45), 10, 29, At(2026, 12, 13, 10, 29)},  // a minute earlier: tomorrow
      {At(2026, 12, 12, 10, 30), 23, 59, At(2026, 12, 12, 23, 59)},
      {At(2026, 12, 31, 22, 0), 6, 0, At(2027, 1, 1, 6, 0)},  // over the year's end
      {At(2028, 2, 28, 12, 0), 0, 0, At(2028, 2, 29, 0, 0)},  // leap day
  };
  for (const auto& r : rows) {
    const auto next = GetNextTimeOfDay(r.now, r.minute, r.hour);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(qv::FormatClockText(*next), qv::FormatClockText(r.expected));
  }
  EXPECT_FALSE(GetNextTimeOfDay(At(2026, 12, 12, 10, 30), 60, 10).has_value());
  EXPECT_FALSE(GetNextTimeOfDay(At(2026, 12, 12, 10, 30), 0, 24).has_value());
  EXPECT_FALSE(GetNextTimeOfDay(At(2026, 13, 12, 10, 30), 0, 10).has_value());
}

}  // namespace
}  // namespace Qvpf
