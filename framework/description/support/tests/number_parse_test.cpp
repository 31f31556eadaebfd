#include "framework/description/support/number_parse.h"

#include <gtest/gtest.h>

#include "platform/testing/machine_fixture.h"

using Qvpf::ParseHexDigitsA;
using Qvpf::ParseSignedDecimalA;
using Qvpf::ParseUnsignedDecimalA;
using Qvpf::StringToNumberA;
using Qvpf::TryParseNumberA;
using Qvpf::TryParseUnsignedNumberA;

namespace {

class NumberParseTest : public qv::test::MachineTest {};

TEST_F(NumberParseTest, SignedDecimalCoversTheWholeIntRange) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"-0007", true, -7},
      {"-", true, 0},
      {"", true, 0},
      {"+5", false, 0},
      {"12a", false, 0},
      {" 1", false, 0},
  };
  for (const auto& c : cases) {
    int value = 12345;
    EXPECT_EQ(ParseSignedDecimalA(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  int value = 1;
  EXPECT_TRUE(ParseSignedDecimalA(nullptr, &value));
  EXPECT_EQ(value, 0);
}

TEST_F(NumberParseTest, UnsignedAndHexRejectOverflowAndStrayCharacters) {
  unsigned value = 0;
  EXPECT_TRUE(ParseUnsignedDecimalA("4294967295", &value));
  EXPECT_EQ(value, 4294967295u);
  EXPECT_FALSE(ParseUnsignedDecimalA("4294967296", &value));
  EXPECT_FALSE(ParseUnsignedDecimalA("-1", &value));
  EXPECT_TRUE(ParseHexDigitsA("fFfFfFfF", &value));
  EXPECT_EQ(value, 0xFFFFFFFFu);
  EXPECT_FALSE(ParseHexDigitsA("123456789", &value));
  EXPECT_FALSE(ParseHexDigitsA("12G", &value));
}

TEST_F(NumberParseTest, TryParseChoosesHexOnlyAfterAPrefixWithDigits) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"0x1F", true, 31},       {"0X0101", true, 257}, {"0x", false, 0},  {"0x123456789", false, 0},
      {"0xFFFFFFFF", true, -1}, {"-12", true, -12},    {"12x", false, 0},
  };
  for (const auto& c : cases) {
    int value = 0;
    EXPECT_EQ(TryParseNumberA(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  unsigned u = 0;
  EXPECT_TRUE(TryParseUnsignedNumberA("0x0007", &u));
  EXPECT_EQ(u, 7u);
  EXPECT_FALSE(TryParseNumberA(nullptr, nullptr));
}

TEST_F(NumberParseTest, StringToNumberStopsAtTheFirstForeignCharacter) {
  EXPECT_EQ(StringToNumberA("0x10"), 16);
  EXPECT_EQ(StringToNumberA("0X1g"), 1);
  EXPECT_EQ(StringToNumberA("12abc"), 12);
  EXPECT_EQ(StringToNumberA("-7"), -7);
  EXPECT_EQ(StringToNumberA("abc"), 0);
  EXPECT_EQ(StringToNumberA(""), 0);
}

TEST_F(NumberParseTest, LenientConversionsStopAtTheEndsOfAThirtyTwoBitLong) {
  // What the C library's strtol and atol give where long has 32 bits: the nearest end of the range.
  const struct {
    const char* text;
    LONG number;  // StringToNumberA
    LONG atol;    // AsciiToLongA
  } cases[] = {
      {"0xFFFFFFFF", 2147483647, 0},
      {"0x7FFFFFFF", 2147483647, 0},
      {"4294967295", 2147483647, 2147483647},
      {"-4294967295", -2147483647 - 1, -2147483647 - 1},
      {"-1", -1, -1},
      {"  +42x", 42, 42},
      {"2147483648", 2147483647, 2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringToNumberA(c.text), c.number) << c.text;
    EXPECT_EQ(Qvpf::AsciiToLongA(c.text), c.atol) << c.text;
  }
}

}  // namespace
