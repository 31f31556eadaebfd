#include "platform/kernel/locale_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace {

using LocaleInfoTest = qv::test::MachineTest;

std::u16string Text(LCTYPE type) {
  WCHAR buffer[16] = {};
  int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 16);
  return n > 0 ? std::u16string(buffer) : u"<failed>";
}

TEST_F(LocaleInfoTest, AnswersUnitedStatesValuesUntilTheMachineSaysOtherwise) {
  EXPECT_EQ(Text(LOCALE_IPAPERSIZE), u"1");
  EXPECT_EQ(Text(LOCALE_IMEASURE), u"1");
  EXPECT_EQ(Text(LOCALE_ICOUNTRY), u"1");
  EXPECT_EQ(Text(LOCALE_IDATE), u"0");
  EXPECT_EQ(Text(LOCALE_SDECIMAL), u".");
  EXPECT_EQ(Text(LOCALE_STHOUSAND), u",");
  EXPECT_EQ(GetUserDefaultLCID(), 1033u);

  machine().SetKnob("locale", "1031");
  machine().SetKnob("locale.LOCALE_IPAPERSIZE", "9");
  machine().SetKnob("locale.LOCALE_IMEASURE", "0");
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "49");
  machine().SetKnob("locale.LOCALE_IDATE", "1");
  machine().SetKnob("locale.LOCALE_SDECIMAL", ",");
  machine().SetKnob("locale.LOCALE_STHOUSAND", ".");
  EXPECT_EQ(Text(LOCALE_IPAPERSIZE), u"9");
  EXPECT_EQ(Text(LOCALE_IMEASURE), u"0");
  EXPECT_EQ(Text(LOCALE_ICOUNTRY), u"49");
  EXPECT_EQ(Text(LOCALE_IDATE), u"1");
  EXPECT_EQ(Text(LOCALE_SDECIMAL), u",");
  EXPECT_EQ(Text(LOCALE_STHOUSAND), u".");
  EXPECT_EQ(GetUserDefaultLCID(), 1031u);
  EXPECT_EQ(GetUserDefaultLangID(), 1031u);
  WCHAR buffer[8];
  EXPECT_GT(GetLocaleInfoW(1031, LOCALE_ICOUNTRY, buffer, 8), 0);
  EXPECT_EQ(GetLocaleInfoW(1041, LOCALE_ICOUNTRY, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(LocaleInfoTest, MalformedKnobsGiveTheDefault) {
  struct Case {
    const char* knob;
    const char* value;
    LCTYPE type;
    std::u16string expected;
  } cases[] = {
      {"locale.LOCALE_ICOUNTRY", "", LOCALE_ICOUNTRY, u"1"},
      {"locale.LOCALE_ICOUNTRY", "4x", LOCALE_ICOUNTRY, u"1"},
      {"locale.LOCALE_ICOUNTRY", "-7", LOCALE_ICOUNTRY, u"1"},
      {"locale.LOCALE_ICOUNTRY", "12345678", LOCALE_ICOUNTRY, u"1"},
      {"locale.LOCALE_SDECIMAL", "", LOCALE_SDECIMAL, u"."},
      {"locale.LOCALE_SDECIMAL", "1", LOCALE_SDECIMAL, u"."},
      {"locale.LOCALE_SDECIMAL", "long", LOCALE_SDECIMAL, u"."},
      {"locale.LOCALE_SDECIMAL", "\xc2\xb7", LOCALE_SDECIMAL, u"\u00b7"},
      {"locale.LOCALE_STHOUSAND", "9", LOCALE_STHOUSAND, u","},
      {"locale.LOCALE_STHOUSAND", " ", LOCALE_STHOUSAND, u" "},
  };
  for (const auto& c : cases) {
    machine().SetKnob(c.knob, c.value);
    EXPECT_EQ(Text(c.type), c.expected) << c.knob << "=" << c.value;
  }
  machine().SetKnob("locale", "english");
  EXPECT_EQ(GetUserDefaultLCID(), 1033u);
}

TEST_F(LocaleInfoTest, SizesTruncationAndNumbers) {
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "359");
  // Size query, then a buffer one short.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0), 4);
  WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buffer, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The paper size fits a buffer of two characters.
  WCHAR two[2];
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, two, 2), 2);
  EXPECT_EQ(std::u16string(two), u"1");

  DWORD number = 0;
  EXPECT_EQ(
      GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number), 2),
      2);
  EXPECT_EQ(number, 359u);
  EXPECT_EQ(
      GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number), 1),
      0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(
      GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number), 2),
      0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7777, buffer, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

}  // namespace

namespace {

using PreferredLanguagesTest = qv::test::MachineTest;

TEST_F(PreferredLanguagesTest, ListsTheLanguageOfTheUsersLocaleAsADoubleNulList) {
  machine().SetKnob("locale", "1031");
  ULONG count = 0, length = 0;
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &length));
  EXPECT_EQ(length, 7u);
  std::u16string buffer(length, u'x');
  ULONG tooShort = length - 1;
  EXPECT_FALSE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &tooShort));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &length));
  EXPECT_EQ(buffer, std::u16string(u"de-DE\0\0", 7));
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_ID, &count, buffer.data(), &length));
  EXPECT_EQ(buffer.substr(0, 6), std::u16string(u"0407\0\0", 6));
}

}  // namespace
