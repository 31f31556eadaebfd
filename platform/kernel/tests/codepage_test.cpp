#include "platform/kernel/codepage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace {

class CodePageTest : public qv::test::MachineTest {};

std::string Narrow(UINT cp, const std::u16string& text, BOOL* used, LPCSTR defaultChar = nullptr, DWORD flags = 0) {
  int n = WideCharToMultiByte(cp, flags, text.c_str(), static_cast<int>(text.size()), nullptr, 0, defaultChar, used);
  std::string out(n, '\0');
  EXPECT_EQ(
      WideCharToMultiByte(cp, flags, text.c_str(), static_cast<int>(text.size()), out.data(), n, defaultChar, used), n);
  return out;
}

std::u16string Wide(UINT cp, const std::string& text, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(n, u'\0');
  if (n) {
    EXPECT_EQ(MultiByteToWideChar(cp, flags, text.data(), static_cast<int>(text.size()), out.data(), n), n);
  }
  return out;
}

TEST_F(CodePageTest, Cp932ReportsCharactersWithoutMapping) {
  BOOL used = -1;
  EXPECT_EQ(Narrow(932, u"\u65E5\u672C\u8A9E", &used), "\x93\xFA\x96\x7B\x8C\xEA");
  EXPECT_EQ(used, FALSE);
  EXPECT_EQ(Narrow(932, u"A\u00E9\uFF76", &used, nullptr, WC_NO_BEST_FIT_CHARS), "A?\xB6")
      << "e-acute has no exact CP932 mapping";
  EXPECT_EQ(used, TRUE);
  EXPECT_EQ(Narrow(932, u"\u00E9\U0001F600x", &used, "*"), "e*x") << "a surrogate pair is one character";
  EXPECT_EQ(used, TRUE);
  EXPECT_EQ(Narrow(932, u"\xD800x", &used), "?x") << "an unpaired surrogate has no mapping";

  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  EXPECT_EQ(Narrow(CP_ACP, u"\u00E9", &used, nullptr, WC_NO_BEST_FIT_CHARS), "?");
  EXPECT_EQ(used, TRUE);
  EXPECT_EQ(Wide(CP_ACP, "\x93\xFA\x96\x7B"), u"\u65E5\u672C");
}

// Without WC_NO_BEST_FIT_CHARS a character without an exact mapping becomes its look-alike from the
// published best-fit table; only what has neither becomes the default character.
TEST_F(CodePageTest, BestFitFollowsThePublishedTablesUnlessRefused) {
  struct Case {
    UINT cp;
    std::u16string text;
    std::string bestFit;
    bool bestFitUsedDefault;
    std::string exactOnly;  // with WC_NO_BEST_FIT_CHARS
    bool exactOnlyUsedDefault;
  } cases[] = {
      {1252, u"\u0100\u0141\u0131", "ALi", false, "???", true},  // Latin letters lose their marks
      {1252, u"\u221E\u2212\u2264", "8-=", false, "???", true},  // the documented infinity as 8
      {1252, u"\uFF21\uFF5E\u3000", "A~ ", false, "???", true},  // fullwidth forms and the ideographic space
      {1252, u"\u2013\u20AC\u0178", "\x96\x80\x9F", false, "\x96\x80\x9F", false},  // exact mappings stay
      {1252, u"\u4E00x", "?x", true, "?x", true},                                   // no best fit either
      {932, u"\u00E9\u00C0\u00DF", "eAs", false, "???", true},
      {932, u"\u00A5\u00A2\u00B7", "\x5C\x81\x91\x81\x45", false, "???", true},
      {932, u"\u3094", "\x83\x94", false, "?", true},
      // iconv writes look-alikes for these; Windows' table has no mapping for them at all.
      {932, u"\u2014\u203E\u301C\u2212", "????", true, "????", true},
      {932, u"\u2015\uFF5E\u00A7\u0080\uF8F0\uF8F3", "\x81\x5C\x81\x60\x81\x98\x80\xA0\xFF", false,
       "\x81\x5C\x81\x60\x81\x98\x80\xA0\xFF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cp << " case " << (&c - cases));
    BOOL used = -1;
    EXPECT_EQ(Narrow(c.cp, c.text, &used), c.bestFit);
    EXPECT_EQ(used != FALSE, c.bestFitUsedDefault);
    EXPECT_EQ(Narrow(c.cp, c.text, &used, nullptr, WC_NO_BEST_FIT_CHARS), c.exactOnly);
    EXPECT_EQ(used != FALSE, c.exactOnlyUsedDefault);
  }
}

// The single bytes of 932 outside its characters decode as the published table gives them, and back.
TEST_F(CodePageTest, Cp932SingleBytesFollowThePublishedTable) {
  struct Case {
    char byte;
    char16_t wide;
  } cases[] = {{'\x80', u'\u0080'}, {'\xA0', u'\uF8F0'}, {'\xFD', u'\uF8F1'}, {'\xFE', u'\uF8F2'}, {'\xFF', u'\uF8F3'}};
  for (const auto& c : cases) {
    std::string bytes = std::string(1, c.byte) + "z";
    EXPECT_EQ(Wide(932, bytes), std::u16string(1, c.wide) + u"z") << int(static_cast<unsigned char>(c.byte));
    EXPECT_EQ(Wide(932, bytes, MB_ERR_INVALID_CHARS), std::u16string(1, c.wide) + u"z");
    BOOL used = -1;
    EXPECT_EQ(Narrow(932, std::u16string(1, c.wide), &used, nullptr, WC_NO_BEST_FIT_CHARS), std::string(1, c.byte));
    EXPECT_EQ(used, FALSE);
  }
}

// ASCII text is not the same bytes in every code page: EBCDIC ones put "A" at 0xC1.
TEST_F(CodePageTest, AsciiGoesThroughTheCodePageWhereItDiffers) {
  CPINFO info{};
  if (!GetCPInfo(500, &info)) GTEST_SKIP() << "iconv has no CP500 here";
  BOOL used = TRUE;
  EXPECT_EQ(Narrow(500, u"A1 ", &used), "\xC1\xF1\x40");
  EXPECT_EQ(used, FALSE);
  EXPECT_EQ(Wide(500, "\xC1\xF1\x40"), u"A1 ");
  EXPECT_EQ(Narrow(1252, u"A1 ", &used), "A1 ");
}

TEST_F(CodePageTest, Cp1252UpperHalfRoundTrips) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string byte(1, static_cast<char>(b));
    std::u16string wide = Wide(1252, byte);
    ASSERT_EQ(wide.size(), 1u) << b;
    BOOL used = TRUE;
    EXPECT_EQ(Narrow(1252, wide, &used), byte) << b;
    EXPECT_EQ(used, FALSE) << b;
  }
  EXPECT_EQ(Wide(1252, "\x80\x81\x9F\xFF"), u"\u20AC\u0081\u0178\u00FF");
}

// The symbol page holds a symbol font's glyphs: U+F020-U+F0FF as single bytes, the controls as
// they are, anything else the default character.
TEST_F(CodePageTest, SymbolCodePageMapsThePrivateUseRange) {
  BOOL used = TRUE;
  EXPECT_EQ(Narrow(CP_SYMBOL, u"\uF020\uF041\uF0FF\u0009", &used), "\x20\x41\xFF\x09");
  EXPECT_EQ(used, FALSE);
  EXPECT_EQ(Narrow(CP_SYMBOL, u"A\uF01F\u00E9", &used), "???");
  EXPECT_EQ(used, TRUE);
  EXPECT_EQ(Wide(CP_SYMBOL, "\x41\xFF\x0A"), u"\uF041\uF0FF\u000A");
  // Windows takes no flags for the symbol page, in either direction.
  char byte = 0;
  WCHAR wide = 0;
  const WCHAR symbol = 0xF041;
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_SYMBOL, WC_NO_BEST_FIT_CHARS, &symbol, 1, &byte, 1, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_SYMBOL, MB_PRECOMPOSED, "A", 1, &wide, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  CPINFO info{};
  ASSERT_TRUE(GetCPInfo(CP_SYMBOL, &info));
  EXPECT_EQ(info.MaxCharSize, 1u);
  EXPECT_FALSE(IsDBCSLeadByteEx(CP_SYMBOL, 0x81));
}

TEST_F(CodePageTest, AnsiCodePageFollowsTheMachineKnob) {
  struct Case {
    const char* knob;
    UINT acp;
  } cases[] = {{nullptr, 1252}, {"932", 932}, {"1252", 1252}, {"abc", 1252}, {"", 1252}, {"0", 1252}};
  for (const Case& c : cases) {
    if (c.knob) machine().SetKnob(qv::knob::kAnsiCodePage, c.knob);
    else machine().ClearKnob(qv::knob::kAnsiCodePage);
    EXPECT_EQ(GetACP(), c.acp) << (c.knob ? c.knob : "(unset)");
  }
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  qv::Machine::Close();
  EXPECT_EQ(GetACP(), 1252u) << "no machine open";
  EXPECT_FALSE(IsDBCSLeadByte(0x81));
}

TEST_F(CodePageTest, TerminatedInputIsCountedAndSizesAreChecked) {
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
  char16_t wide[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 4), 4);
  EXPECT_EQ(std::u16string(wide), u"abc");
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcd", -1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  char narrow[3];
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65E5", -1, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65E5", -1, narrow, 3, nullptr, nullptr), 3);
  EXPECT_STREQ(narrow, "\x93\xFA");
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65E5", -1, narrow, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(CodePageTest, Utf8HandlesSurrogatePairsAndInvalidInput) {
  EXPECT_EQ(Wide(CP_UTF8, "x\xF0\x9F\x98\x80"), u"x\U0001F600");
  EXPECT_EQ(Narrow(CP_UTF8, u"\U0001F600", nullptr), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Wide(CP_UTF8, "a\xC3(b"), u"a\uFFFD(b");
  EXPECT_EQ(Narrow(CP_UTF8, u"a\xDC00", nullptr), "a\xEF\xBF\xBD");
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3(b", 4, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST_F(CodePageTest, UndefinedDoubleByteInputBecomesTheUnicodeDefault) {
  EXPECT_EQ(Wide(932, "a\x85\x40z"), u"a\u30FBz") << "an undefined pair is one character";
  EXPECT_EQ(Wide(932, "a\x81"), u"a\u30FB") << "a lead byte without its trail";
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x81", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST_F(CodePageTest, BadArgumentsReportErrorsWithoutWriting) {
  char16_t wide[8] = {};
  char narrow[8] = {};
  struct Case {
    const char* what;
    std::function<int()> call;
    DWORD error;
  } cases[] = {
      {"null input", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"zero input length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"input length below -1", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", -2, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"negative output size", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, -1); },
       ERROR_INVALID_PARAMETER},
      {"null output with size", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 8); },
       ERROR_INVALID_PARAMETER},
      {"unknown code page", [&] { return MultiByteToWideChar(12345, 0, "abc", 3, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"unsupported flags", [&] { return MultiByteToWideChar(1252, 0x100, "abc", 3, wide, 8); }, ERROR_INVALID_FLAGS},
      {"overlapping buffers", [&] { return MultiByteToWideChar(1252, 0, reinterpret_cast<char*>(wide), 4, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"wide null input", [&] { return WideCharToMultiByte(1252, 0, nullptr, 3, narrow, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide output size", [&] { return WideCharToMultiByte(1252, 0, u"abc", 3, narrow, -5, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"default char with UTF-8", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, narrow, 8, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide unknown code page",
       [&] { return WideCharToMultiByte(CP_OEMCP + 100000, 0, u"abc", 3, narrow, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide bad flags",
       [&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"abc", 3, narrow, 8, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(wide[0], u'\0');
  EXPECT_EQ(narrow[0], '\0');
}

TEST_F(CodePageTest, CodePageInformationListsLeadByteRanges) {
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(932, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
  const BYTE ranges[6] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
  EXPECT_TRUE(std::equal(ranges, ranges + 6, info.LeadByte));
  EXPECT_EQ(info.DefaultChar[0], '?');
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 1u);
  EXPECT_EQ(info.LeadByte[0], 0);
  EXPECT_FALSE(GetCPInfo(12345, &info));
  EXPECT_FALSE(GetCPInfo(932, nullptr));
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0));
  EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, 0xE3));
}

}  // namespace

namespace {

// Arbitrary input in either direction converts without reading or writing past the buffers, and
// the size query always matches the conversion.
TEST_F(CodePageTest, ArbitraryInputConvertsWithinItsBuffers) {
  std::uint32_t seed = 7;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (UINT cp : {932u, 1252u, CP_UTF8}) {
    for (int round = 0; round < 300; ++round) {
      std::size_t length = 1 + next() % 40;
      auto bytes = std::make_unique<char[]>(length);
      for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(next());
      int n = MultiByteToWideChar(cp, 0, bytes.get(), static_cast<int>(length), nullptr, 0);
      ASSERT_GT(n, 0);
      auto wide = std::make_unique<char16_t[]>(n);
      ASSERT_EQ(MultiByteToWideChar(cp, 0, bytes.get(), static_cast<int>(length), wide.get(), n), n);

      auto units = std::make_unique<char16_t[]>(length);
      for (std::size_t i = 0; i < length; ++i)
        units[i] = static_cast<char16_t>(next() % 3 ? next() % 0x3100 : 0xD800 + next() % 0x800);
      BOOL usedFlag = FALSE;
      BOOL* used = cp == CP_UTF8 ? nullptr : &usedFlag;  // UTF-8 takes no default character
      int m = WideCharToMultiByte(cp, 0, units.get(), static_cast<int>(length), nullptr, 0, nullptr, used);
      ASSERT_GT(m, 0);
      auto narrow = std::make_unique<char[]>(m);
      ASSERT_EQ(WideCharToMultiByte(cp, 0, units.get(), static_cast<int>(length), narrow.get(), m, nullptr, used), m);
    }
  }
}

}  // namespace
