#include "platform/base/wformat.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/base/utf.h"
#include "platform/testing/machine_fixture.h"

namespace {

class WFormatTest : public qv::test::MachineTest {};

// Formats one integer into a roomy buffer.
std::u16string W(const char16_t* format, long long value, bool wide64 = false) {
  char16_t buffer[128];
  int n = wide64 ? swprintf_s(buffer, 128, format, value) : swprintf_s(buffer, 128, format, static_cast<int>(value));
  EXPECT_GE(n, 0) << qv::Utf16ToUtf8(format);
  return n < 0 ? u"<error>" : std::u16string(buffer, n);
}

TEST_F(WFormatTest, IntegersHave32BitSemanticsAndHonourFlags) {
  struct Case {
    const char16_t* format;
    long long value;
    const char16_t* expected;
  } cases[] = {
      {u"%d", -5, u"-5"},
      {u"%i", INT_MIN, u"-2147483648"},
      {u"%u", -1, u"4294967295"},
      {u"%x", -1, u"ffffffff"},
      {u"%08X", 0xBEEF, u"0000BEEF"},
      {u"0x%08X", -2147024809LL, u"0x80070057"},
      {u"%ld", -7, u"-7"},
      {u"%lu", 3000000000LL, u"3000000000"},
      {u"%lx", 0xABCDEF, u"abcdef"},
      {u"%04x", 0x3042, u"3042"},
      {u"%02x", 0xA, u"0a"},
      {u"[%5d]", 42, u"[   42]"},
      {u"[%-5d]", 42, u"[42   ]"},
      {u"[%05d]", -42, u"[-0042]"},
      {u"[%+d]", 42, u"[+42]"},
      {u"[% d]", 42, u"[ 42]"},
      {u"[%5.3d]", 7, u"[  007]"},
      {u"[%.0d]", 0, u"[]"},
      {u"%#x", 255, u"0xff"},
      {u"%#o", 8, u"010"},
      {u"%hd", 70000, u"4464"},
      {u"%hhu", 300, u"44"},
      {u"%d%%", 50, u"50%"},
  };
  for (const Case& c : cases) EXPECT_EQ(W(c.format, c.value), c.expected) << qv::Utf16ToUtf8(c.format);
  EXPECT_EQ(W(u"%I64d", -9000000000LL, true), u"-9000000000");
  EXPECT_EQ(W(u"%lld", 9000000000LL, true), u"9000000000");
  EXPECT_EQ(W(u"%I64X", 0x123456789ALL, true), u"123456789A");
}

TEST_F(WFormatTest, StringsFollowTheFormatWidth) {
  char16_t wide[64];
  ASSERT_GE(swprintf_s(wide, 64, u"@PJL SET %s=%S", u"JOBNAME", "abc\xE9"), 0);
  EXPECT_EQ(std::u16string(wide), u"@PJL SET JOBNAME=abc\u00E9") << "narrow bytes map to U+0000..U+00FF";
  ASSERT_GE(swprintf_s(wide, 64, u"%hs|%ls|%ws|%c%C", "n", u"w", u"w", u'\u3042', 'z'), 0);
  EXPECT_EQ(std::u16string(wide), u"n|w|w|\u3042z");

  char narrow[64];
  ASSERT_GE(_snprintf(narrow, 64, "@PJL SET %s=%S", "HOLD", u"ON\u00E9\u65E5"), 0);
  EXPECT_STREQ(narrow, "@PJL SET HOLD=ON\xE9?") << "wide text above U+00FF prints as '?'";
  ASSERT_GE(sprintf_s(narrow, 64, "[%-6s][%6.2s][%s][%.3s]", "ab", "xyz", static_cast<const char*>(nullptr),
                      static_cast<const char*>(nullptr)),
            0);
  EXPECT_STREQ(narrow, "[ab    ][    xy][(null)][(nu]");
  ASSERT_GE(sprintf_s(narrow, 64, "%s,%d", "DME", 1), 0);
  EXPECT_STREQ(narrow, "DME,1");
  ASSERT_GE(sprintf_s(narrow, 64, "[%*d][%-*d][%.*s]", 4, 7, 3, 8, 2, "abc"), 0);
  EXPECT_STREQ(narrow, "[   7][8  ][ab]");
}

TEST_F(WFormatTest, FloatingPointUsesCRuntimeDigits) {
  char narrow[64];
  ASSERT_GE(sprintf_s(narrow, 64, "%lf|%.2f|%e|%g", static_cast<double>(0.1f), 2.345, 12345.678, 0.0001), 0);
  EXPECT_STREQ(narrow, "0.100000|2.35|1.234568e+04|0.0001");
  char16_t wide[32];
  ASSERT_GE(swprintf_s(wide, 32, u"%8.3f", -1.5), 0);
  EXPECT_EQ(std::u16string(wide), u"  -1.500");
}

TEST_F(WFormatTest, TooSmallBufferTruncatesTerminatesAndFails) {
  char16_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(swprintf_s(buffer, 8, u"%S=%d", "value", 12), -1);
  EXPECT_EQ(buffer[0], u'\0') << "swprintf_s leaves an empty text";

  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(_snwprintf(buffer, 6, u"%S=%d", "value", 12), -1);
  EXPECT_EQ(std::u16string(buffer), u"value");
  EXPECT_EQ(buffer[6], u'#') << "nothing written past the count";
  EXPECT_EQ(_snwprintf(buffer, 6, u"%S", "abcdef"), -1) << "no room for the terminator is a failure";
  EXPECT_EQ(std::u16string(buffer), u"abcde");
  EXPECT_EQ(_snwprintf(buffer, 6, u"%S", "abcde"), 5);

  EXPECT_EQ(StringCchPrintfW(buffer, 8, u"%s %08X", u"Ret", 0x1234u), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), u"Ret 000");
  EXPECT_EQ(StringCchPrintfW(buffer, 8, u"%s=%d", u"Ret", 100), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"Ret=100");

  char narrow[4];
  EXPECT_EQ(StringCchPrintfA(narrow, 4, "%d", 12345), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(narrow, "123");
  EXPECT_EQ(_snprintf(narrow, 4, "%d", 123), 3);
  EXPECT_EQ(sprintf_s(narrow, 4, "%d", 1234), -1);
  EXPECT_STREQ(narrow, "");
}

TEST_F(WFormatTest, FormatErrorsAndBadBuffersAreRefused) {
  char16_t buffer[16] = u"keep";
  int count = 0;
  const char16_t* bad[] = {u"%n", u"%q", u"ends with %", u"%999999999d", u"%.999999999s", u"%\u3042"};
  for (const char16_t* format : bad) {
    buffer[0] = u'k';
    EXPECT_EQ(swprintf_s(buffer, 16, format, &count), -1) << qv::Utf16ToUtf8(format);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(StringCchPrintfW(buffer, 16, format, &count), STRSAFE_E_INVALID_PARAMETER);
  }
  EXPECT_EQ(count, 0) << "%n never writes";
  EXPECT_EQ(swprintf_s(nullptr, 16, u"x"), -1);
  EXPECT_EQ(swprintf_s(buffer, 0, u"x"), -1);
  EXPECT_EQ(swprintf_s(buffer, 16, nullptr), -1);
  EXPECT_EQ(StringCchPrintfW(buffer, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchPrintfW(buffer, STRSAFE_MAX_CCH + 1, u"x"), STRSAFE_E_INVALID_PARAMETER);
}

TEST_F(WFormatTest, ArraySourceStopsAtItsEnd) {
  const char16_t* name = u"Tray 1";
  DWORD_PTR values[] = {reinterpret_cast<DWORD_PTR>(name), 42};
  qv::ArrayArgs args(values);
  EXPECT_EQ(qv::FormatWide(u"%s: %d", args), u"Tray 1: 42");
  qv::ArrayArgs shortArgs(values);
  EXPECT_FALSE(qv::FormatWide(u"%s %d %d", shortArgs)) << "a third argument is never read";
  qv::ArrayArgs noDoubles(values, 1);
  EXPECT_FALSE(qv::FormatWide(u"%f", noDoubles));
}

}  // namespace
