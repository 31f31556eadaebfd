#include "framework/description/support/text_format.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/machine_fixture.h"

using Qvpf::BytesToHexA;
using Qvpf::CompareNoCaseAsciiW;
using Qvpf::DecodeHexW;
using Qvpf::EncodeHexW;
using Qvpf::HasExtensionW;
using Qvpf::HexToBytesA;
using Qvpf::IntToStringA;
using Qvpf::NextMultiSzEntry;
using Qvpf::StripAccelerator;
using Qvpf::ToUpperAsciiA;
using Qvpf::UrlEncodeA;

namespace {

class TextFormatTest : public qv::test::MachineTest {};

TEST_F(TextFormatTest, HexTextRoundTripsAndStopsAtTheFirstBadDigit) {
  EXPECT_EQ(EncodeHexW(u"A\u00e9\u4e2d"), u"004100e94e2d");
  EXPECT_EQ(DecodeHexW(u"004100e94E2D"), u"A\u00e9\u4e2d");
  EXPECT_EQ(DecodeHexW(u"004100"), u"");     // not a multiple of four
  EXPECT_EQ(DecodeHexW(u"0041x042"), u"A");  // stops at the fifth character
  EXPECT_EQ(DecodeHexW(u""), u"");
  const unsigned char bytes[] = {0x00, 0x7f, 0xab, 0xff};
  EXPECT_EQ(BytesToHexA(bytes, sizeof bytes), "007fabff");
}

TEST_F(TextFormatTest, HexToBytesChecksDigitsAndBufferSize) {
  struct Case {
    const char* hex;
    HRESULT result;
    std::string bytes;
    DWORD size;
  };
  const Case cases[] = {
      {"0aFF10", S_OK, std::string("\x0a\xff\x10", 3), 3},
      {"abc", S_OK, std::string("\xab\x0c", 2), 2},  // a last single digit stands alone
      {"1g", S_OK, std::string("\x01", 1), 1},       // a piece reads up to its first non-digit
      {"0aXY", E_FAIL, "", 8},
      {"", S_OK, "", 0},
  };
  for (const auto& c : cases) {
    BYTE buffer[8] = {};
    DWORD size = sizeof buffer;
    EXPECT_EQ(HexToBytesA(c.hex, buffer, &size), c.result) << c.hex;
    EXPECT_EQ(size, c.size) << c.hex;
    if (c.result == S_OK) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), c.bytes) << c.hex;
    }
  }
  BYTE small[2] = {};
  DWORD size = sizeof small;
  EXPECT_EQ(HexToBytesA("010203", small, &size), E_OUTOFMEMORY);
  EXPECT_EQ(size, 3u);
}

TEST_F(TextFormatTest, StripAcceleratorRemovesGroupsAndSingleAmpersands) {
  EXPECT_EQ(StripAccelerator(u"Paper Size (&P)"), u"Paper Size ");
  EXPECT_EQ(StripAccelerator(u"&Duplex"), u"Duplex");
  EXPECT_EQ(StripAccelerator(u"Black && White"), u"Black & White");
  EXPECT_EQ(StripAccelerator(u"(&A)(&B)x&"), u"x");
}

TEST_F(TextFormatTest, UrlEncodeKeepsLettersAndDigitsOnly) {
  EXPECT_EQ(UrlEncodeA("a/b c"), "a%2Fb+c");
  EXPECT_EQ(UrlEncodeA("Z9-_.~\xc3\xa9"), "Z9%2D%5F%2E%7E%C3%A9");
}

TEST_F(TextFormatTest, AsciiCaseAndNumbers) {
  EXPECT_EQ(ToUpperAsciiA("abc-xyz\xe9"), "ABC-XYZ\xe9");
  EXPECT_EQ(IntToStringA(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(CompareNoCaseAsciiW(u"Qvres.DLL", u"qvRES.dll"), 0);
  EXPECT_EQ(CompareNoCaseAsciiW(u"\u00c9", u"\u00e9"), 1);  // only A-Z fold
  EXPECT_EQ(CompareNoCaseAsciiW(u"ab", u"abc"), 1);
}

TEST_F(TextFormatTest, MultiSzWalkAndExtensions) {
  const WCHAR list[] = u"C:\\d\\a.dxd\0C:\\d\\b.DXDT\0\0";
  const WCHAR* second = NextMultiSzEntry(list);
  EXPECT_EQ(std::u16string(second), u"C:\\d\\b.DXDT");
  const WCHAR* end = NextMultiSzEntry(second);
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(NextMultiSzEntry(end), end);
  EXPECT_TRUE(HasExtensionW(second, u".dxdt"));
  EXPECT_FALSE(HasExtensionW(second, u".dxd"));
  EXPECT_FALSE(HasExtensionW(u"noext", u".dxd"));
  EXPECT_TRUE(HasExtensionW(u"a.b.cfg", u".CFG"));
}

TEST_F(TextFormatTest, TraceTextIsBoundedAndShorterThan260Characters) {
  // The formatter writes into 262 characters: a longer text is cut there, never past it.
  struct Case {
    std::size_t length;
    bool fits;
  } cases[] = {{0, true}, {259, true}, {260, false}, {261, false}, {5000, false}};
  for (const Case& c : cases) {
    const std::u16string text(c.length, u'x');
    EXPECT_EQ(Qvpf::FormatTraceText(u"%s", text.c_str()), c.fits) << c.length;
  }
  EXPECT_TRUE(Qvpf::FormatTraceText(u"UICommand:%s entry.", u"CUICmd_OpenDialog::Execute"));
  EXPECT_FALSE(Qvpf::FormatTraceText(nullptr));
  EXPECT_FALSE(Qvpf::FormatTraceText(u"%n"));
}

}  // namespace
