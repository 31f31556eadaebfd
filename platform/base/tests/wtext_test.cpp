#include "platform/base/wtext.h"

#include <gtest/gtest.h>

#include "platform/testing/machine_fixture.h"

namespace {

class WTextTest : public qv::test::MachineTest {};

TEST_F(WTextTest, CaseInsensitiveCompareFoldsDocumentedRanges) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int sign;
  } cases[] = {
      {u"PaperSize", u"papersize", 0},
      {u"\u00C9T\u00C9", u"\u00E9t\u00E9", 0},  // Latin-1
      {u"\u00FF", u"\u0178", 0},                // y with diaeresis pairs outside Latin-1
      {u"\u00D7", u"\u00F7", -1},               // multiply and divide signs are not a pair
      {u"\u0391\u0392", u"\u03B1\u03B2", 0},    // Greek
      {u"\u0416\u0401", u"\u0436\u0451", 0},    // Cyrillic
      {u"\uFF21\uFF22", u"\uFF41\uFF42", 0},    // full-width Latin
      {u"A_B", u"AAB", -1},                     // '_' sorts before letters
      {u"abc", u"ABCD", -1},
      {u"abd", u"ABC", 1},
      {u"", u"", 0},
  };
  for (const Case& c : cases) {
    int r = lstrcmpiW(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << qv::WLen(c.a);
    EXPECT_EQ(qv::EqualsNoCase(c.a, c.b), c.sign == 0);
  }
  EXPECT_LT(lstrcmpiW(nullptr, u""), 0);
  EXPECT_EQ(lstrcmpiW(nullptr, nullptr), 0);
  EXPECT_NE(lstrcmpW(u"PaperSize", u"papersize"), 0);
  EXPECT_EQ(lstrcmpiA("SPLWOW64.EXE", "splwow64.exe"), 0);
  EXPECT_NE(lstrcmpiA("\xC9", "\xE9"), 0) << "narrow text folds ASCII only";
}

TEST_F(WTextTest, CaseMappingRoundTripsAndLeavesOthersAlone) {
  char16_t text[] = u"Stra\u00DFe \u00E9t\u00E9 \u0436 \uFF41 \u4E00 1-_";
  CharUpperW(text);
  EXPECT_EQ(std::u16string(text), u"STRA\u00DFE \u00C9T\u00C9 \u0416 \uFF21 \u4E00 1-_");
  CharLowerBuffW(text, 4);
  EXPECT_EQ(std::u16string(text).substr(0, 6), u"stra\u00DFE");
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(std::uintptr_t{u'q'}))), u'Q');
  EXPECT_EQ(qv::ToLower(std::u16string_view(u"\u0178\u0400")), u"\u00FF\u0450");
}

TEST_F(WTextTest, BoundedCopiesTruncateAndAlwaysTerminate) {
  char16_t buffer[6];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(StringCchCopyW(buffer, 6, u"Hello"), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"Hello");
  EXPECT_EQ(StringCchCopyW(buffer, 6, u"Hello!"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), u"Hello");
  EXPECT_EQ(StringCchCopyW(buffer, 3, u"abcdef"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), u"ab");
  EXPECT_EQ(StringCchCatW(buffer, 6, u"cdefg"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), u"abcde");
  EXPECT_EQ(StringCchCopyNW(buffer, 6, u"xyz", 2), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"xy");

  EXPECT_EQ(lstrcpynW(buffer, u"abcdefgh", 4), buffer);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(lstrcpynW(buffer, u"abc", 0), nullptr);
  EXPECT_EQ(lstrcpynW(nullptr, u"abc", 4), nullptr);

  EXPECT_EQ(wcscpy_s(buffer, 6, u"toolong"), QV_ERANGE);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(wcscpy_s(buffer, 6, u"fits!"), 0);
  char narrow[4];
  EXPECT_EQ(strcpy_s(narrow, sizeof narrow, "abc"), 0);
  EXPECT_EQ(strcpy_s(narrow, sizeof narrow, "abcd"), QV_ERANGE);
  EXPECT_EQ(narrow[0], '\0');
  EXPECT_EQ(StringCchCopyA(narrow, sizeof narrow, "abcd"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(narrow, "abc");
}

TEST_F(WTextTest, BadArgumentsReportInvalidParameter) {
  char16_t buffer[4] = u"abc";
  EXPECT_EQ(StringCchCopyW(nullptr, 4, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchCopyW(buffer, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchCopyW(buffer, STRSAFE_MAX_CCH + 1, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(std::u16string(buffer), u"abc") << "nothing written for a bad capacity";
  EXPECT_EQ(StringCchCopyW(buffer, 4, nullptr), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(buffer[0], u'\0');
  char16_t unterminated[3] = {u'a', u'b', u'c'};
  EXPECT_EQ(StringCchCatW(unterminated, 3, u"d"), STRSAFE_E_INVALID_PARAMETER);
  std::size_t length = 99;
  EXPECT_EQ(StringCchLengthW(unterminated, 3, &length), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(StringCchLengthW(u"abc", 4, &length), S_OK);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(wcscpy_s(nullptr, 4, u"x"), QV_EINVAL);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(qv::WLen(unterminated, 3), 3u);
}

TEST_F(WTextTest, NarrowingInTheCLocaleFailsOnCharactersAboveLatin1) {
  char out[8] = "keep";
  std::size_t written = 99;
  EXPECT_EQ(wcstombs_s(&written, out, sizeof out, u"Caf\u00E9", _TRUNCATE), 0);
  EXPECT_STREQ(out, "Caf\xE9");
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(wcstombs_s(&written, out, sizeof out, u"A\u3042", _TRUNCATE), QV_EILSEQ);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(wcstombs_s(&written, nullptr, 0, u"abcdefghij", _TRUNCATE), 0);
  EXPECT_EQ(written, 11u) << "size query counts the terminator";
  EXPECT_EQ(wcstombs_s(&written, out, sizeof out, u"abcdefghij", _TRUNCATE), STRUNCATE);
  EXPECT_STREQ(out, "abcdefg");
  EXPECT_EQ(wcstombs_s(&written, out, sizeof out, u"abcdefghij", 10), QV_ERANGE);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(wcstombs_s(&written, out, sizeof out, u"abcdefghij", 3), 0);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(wcstombs_s(&written, out, sizeof out, nullptr, 3), QV_EINVAL);
  EXPECT_EQ(wcstombs_s(&written, out, 0, u"a", 3), QV_EINVAL);
}

}  // namespace
