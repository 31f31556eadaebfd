#include "framework/description/support/text_convert.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/machine_fixture.h"

using Qvpf::AnsiToUtf8;
using Qvpf::AnsiToWide;
using Qvpf::MultiByteToWideAlloc;
using Qvpf::MultiByteToWideString;
using Qvpf::WideToAnsi;
using Qvpf::WideToMultiByteString;
using Qvpf::WideToUtf8;

namespace {

class TextConvertTest : public qv::test::MachineTest {};

TEST_F(TextConvertTest, Utf8RoundTripsEveryPlane) {
  const std::u16string wide = u"A4 \u00e9\u4e2d\U0001F5A8";
  const std::string utf8 = "A4 \xc3\xa9\xe4\xb8\xad\xf0\x9f\x96\xa8";
  EXPECT_EQ(WideToUtf8(wide), utf8);
  EXPECT_EQ(qv::Utf8ToUtf16(utf8), wide);
  EXPECT_EQ(qv::Utf8ToUtf16(""), u"");
  EXPECT_EQ(WideToUtf8(u""), "");
}

TEST_F(TextConvertTest, AnsiFollowsTheMachineCodePage) {
  EXPECT_EQ(AnsiToWide("caf\xe9"), u"caf\u00e9");
  EXPECT_EQ(WideToAnsi(u"caf\u00e9"), "caf\xe9");
  EXPECT_EQ(AnsiToUtf8("caf\xe9"), "caf\xc3\xa9");
  EXPECT_EQ(WideToAnsi(u"\u4e2d"), "?");  // no mapping in 1252

  machine().SetKnob("acp", "932");
  EXPECT_EQ(AnsiToWide("\x93\xfa\x96\x7b"), u"\u65e5\u672c");
  EXPECT_EQ(WideToAnsi(u"\u65e5\u672c"), "\x93\xfa\x96\x7b");
  EXPECT_EQ(AnsiToUtf8("\x93\xfa"), "\xe6\x97\xa5");
}

TEST_F(TextConvertTest, NamedCodePagesAndFailures) {
  EXPECT_EQ(MultiByteToWideString("\x80", 1252), u"\u20ac");
  EXPECT_EQ(WideToMultiByteString(u"\u20ac", 1252), "\x80");
  EXPECT_EQ(MultiByteToWideString("abc", 12345), u"");  // unknown code page
  EXPECT_EQ(WideToMultiByteString(u"abc", 12345), "");

  WCHAR* wide = nullptr;
  EXPECT_EQ(MultiByteToWideAlloc("Tr\xc3\xa4y", 65001, &wide), 4);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide), u"Tr\u00e4y");
  delete[] wide;
  wide = reinterpret_cast<WCHAR*>(1);
  EXPECT_EQ(MultiByteToWideAlloc(nullptr, 65001, &wide), 0);
  EXPECT_EQ(wide, nullptr);
  EXPECT_EQ(MultiByteToWideAlloc("x", 12345, &wide), 0);
  EXPECT_EQ(wide, nullptr);
}

}  // namespace
