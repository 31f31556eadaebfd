#include "framework/description/support/scrambler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using Qvpf::Base64Decode;
using Qvpf::Base64Encode;
using Qvpf::ScrambleSettingValue;
using Qvpf::UnscrambleSettingValue;
using Qvpf::XorByteScramble;
using Qvpf::XorByteScrambleU;
using Qvpf::XorScramble;

namespace {

std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

std::string Encode(const std::string& plain) {
  std::string out(4 * ((plain.size() + 2) / 3) + 1, '\0');
  int outLength = -1;
  EXPECT_EQ(Base64Encode(reinterpret_cast<const BYTE*>(plain.data()), static_cast<int>(plain.size()), out.data(),
                         &outLength, static_cast<int>(out.size())),
            kScrambleOk);
  out.resize(static_cast<size_t>(outLength));
  return out;
}

// Decodes from a buffer of exactly the text's length (no terminator behind it), so a read past the
// end shows up under the address sanitizer.
std::string Decode(const std::string& text, int* result = nullptr) {
  std::vector<char> exact(text.begin(), text.end());
  std::vector<BYTE> out(3 * ((text.size() + 3) / 4) + 3, 0xEE);
  int outLength = -1;
  const int r =
      Base64Decode(exact.data(), static_cast<int>(exact.size()), out.data(), &outLength, static_cast<int>(out.size()));
  if (result) *result = r;
  return std::string(out.begin(), out.begin() + std::max(outLength, 0));
}

// The scrambled form of every value is fixed for all time: it is stored in printer data, the
// registry and descriptions, and must read back in either plug-in and after any update.
TEST(ScramblerTest, ScramblesToFixedStoredForm) {
  struct Case {
    std::string plain;
    std::string scrambled;
  } cases[] = {
      {"A", "MA=="},
      {"abc", "EBQI"},
      {"Secret", "IhMIBRQC"},
      {"password123", "ARcYBAYZGRNARFg="},
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       "NgSowbLpDg=="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(ScrambleSettingValue(c.plain), c.scrambled);
    EXPECT_EQ(UnscrambleSettingValue(c.scrambled), c.plain);
  }
}

TEST(ScramblerTest, PaddingFollowsValueLength) {
  EXPECT_THAT(ScrambleSettingValue("x"), ::testing::MatchesRegex("^[A-Za-z0-9+/]{2}==$"));
  EXPECT_THAT(ScrambleSettingValue("xy"), ::testing::MatchesRegex("^[A-Za-z0-9+/]{3}=$"));
  EXPECT_THAT(ScrambleSettingValue("xyz"), ::testing::MatchesRegex("^[A-Za-z0-9+/]{4}$"));
}

TEST(ScramblerTest, RoundTripsEveryByteValueAndLength) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (size_t length = 1; length <= all.size(); ++length) {
    const std::string plain = all.substr(all.size() - length);
    const std::string scrambled = ScrambleSettingValue(plain);
    ASSERT_FALSE(scrambled.empty()) << length;
    ASSERT_EQ(UnscrambleSettingValue(scrambled), plain) << length;
  }
}

TEST(ScramblerTest, EmptyAndUnreadableValuesGiveEmptyText) {
  EXPECT_EQ(ScrambleSettingValue(""), "");
  EXPECT_EQ(UnscrambleSettingValue(""), "");
  EXPECT_EQ(UnscrambleSettingValue("   \r\n"), "");  // nothing to decode
  EXPECT_EQ(UnscrambleSettingValue("Q"), "");        // a group of one character decodes to nothing
}

TEST(ScramblerTest, UnscrambledValueEndsAtFirstNul) {
  const std::string withNul("ab\0cd", 5);
  std::vector<BYTE> xored(5);
  int n = 0;
  ASSERT_EQ(XorScramble(reinterpret_cast<const BYTE*>(withNul.data()), 5, xored.data(), &n, 5), kScrambleOk);
  const std::string text = Encode(std::string(xored.begin(), xored.end()));
  EXPECT_EQ(UnscrambleSettingValue(text), "ab");
}

TEST(ScramblerTest, Base64MatchesStandardVectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},          {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"},
  };
  for (const auto& [plain, text] : vectors) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(Encode(plain), text);
    EXPECT_EQ(Decode(text), plain);
  }
}

TEST(ScramblerTest, Base64EncodeNeedsRoomForLengthTimesFourThirdsPlusOne) {
  struct Case {
    int length;
    int capacity;
    int result;
  } cases[] = {
      {1, 3, kScrambleNoRoom}, {1, 4, kScrambleOk},     {2, 3, kScrambleNoRoom},
      {2, 4, kScrambleOk},     {3, 4, kScrambleNoRoom},  // the encoding fits, but the rule asks for 3 * 4 / 3 + 1 = 5
      {3, 5, kScrambleOk},     {6, 8, kScrambleNoRoom}, {6, 9, kScrambleOk},
  };
  const BYTE input[6] = {1, 2, 3, 4, 5, 6};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << "/" << c.capacity);
    std::vector<char> out(static_cast<size_t>(c.capacity));
    int outLength = -1;
    EXPECT_EQ(Base64Encode(input, c.length, out.data(), &outLength, c.capacity), c.result);
    if (c.result == kScrambleOk) {
      EXPECT_EQ(outLength, 4 * ((c.length + 2) / 3));
    }
  }
}

TEST(ScramblerTest, Base64DecodeSkipsBlanksAndStopsAtShortGroup) {
  struct Case {
    std::string text;
    std::string plain;
  } cases[] = {
      {" \tZm9v\r\nYmFy\n", "foobar"},
      {"Zm 9v Ym\vFy", "foobar"},
      {"Zm9", "f"},       // three characters without padding give one byte
      {"Zm", ""},         // two characters give nothing
      {"Zg==Zm9v", "f"},  // decoding stops after the first group that gives fewer than three
      {"Zm8=Zm9v", "fo"},
      {"Zm9vY", "foo"},  // a trailing single character decodes to nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int result = 1;
    EXPECT_EQ(Decode(c.text, &result), c.plain);
    EXPECT_EQ(result, kScrambleOk);
  }
  // A NUL in the middle of the text, given with its full length.
  const std::string withNul("Zm9v\0Zm9v", 9);
  EXPECT_EQ(Decode(withNul), "foo");
}

TEST(ScramblerTest, Base64DecodeNeedsThreeBytesPerFourCharacters) {
  const char text[] = "Zm9vYmE=";
  BYTE out[6];
  int outLength = -1;
  EXPECT_EQ(Base64Decode(text, 8, out, &outLength, 5), kScrambleNoRoom);
  EXPECT_EQ(Base64Decode(text, 8, out, &outLength, 6), kScrambleOk);
  EXPECT_EQ(outLength, 5);
  EXPECT_EQ(Base64Decode(text, 5, out, &outLength, 5), kScrambleNoRoom);  // ceil(5/4) groups of three
}

TEST(ScramblerTest, RoutinesRejectMissingPointersAndEmptyLengths) {
  BYTE in[4] = {1, 2, 3, 4};
  BYTE out[16] = {};
  char text[16] = "Zm9v";
  int outLength = 0;
  struct Case {
    const char* what;
    int result;
    int expected;
  } cases[] = {
      {"xor null input", XorScramble(nullptr, 4, out, &outLength, 16), kScrambleNullPointer},
      {"xor null output", XorScramble(in, 4, nullptr, &outLength, 16), kScrambleNullPointer},
      {"xor null length", XorScramble(in, 4, out, nullptr, 16), kScrambleNullPointer},
      {"xor zero length", XorScramble(in, 0, out, &outLength, 16), kScrambleBadLength},
      {"xor negative length", XorScramble(in, -1, out, &outLength, 16), kScrambleBadLength},
      {"xor zero capacity", XorScramble(in, 4, out, &outLength, 0), kScrambleBadLength},
      {"encode null input", Base64Encode(nullptr, 4, text, &outLength, 16), kScrambleNullPointer},
      {"encode null output", Base64Encode(in, 4, nullptr, &outLength, 16), kScrambleNullPointer},
      {"encode zero length", Base64Encode(in, 0, text, &outLength, 16), kScrambleBadLength},
      {"encode negative capacity", Base64Encode(in, 4, text, &outLength, -8), kScrambleBadLength},
      {"decode null text", Base64Decode(nullptr, 4, out, &outLength, 16), kScrambleNullPointer},
      {"decode null length", Base64Decode(text, 4, out, nullptr, 16), kScrambleNullPointer},
      {"decode zero length", Base64Decode(text, 0, out, &outLength, 16), kScrambleBadLength},
      {"decode zero capacity", Base64Decode(text, 4, out, &outLength, 0), kScrambleBadLength},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(ScramblerTest, XorScrambleIsItsOwnInverse) {
  const std::string plain = "The quick brown fox";
  std::vector<BYTE> once(plain.size()), twice(plain.size());
  int n1 = 0, n2 = 0;
  const int len = static_cast<int>(plain.size());
  ASSERT_EQ(XorScramble(Bytes(plain).data(), len, once.data(), &n1, len), kScrambleOk);
  EXPECT_EQ(n1, len);
  EXPECT_NE(std::string(once.begin(), once.end()), plain);
  ASSERT_EQ(XorScramble(once.data(), n1, twice.data(), &n2, len), kScrambleOk);
  EXPECT_EQ(std::string(twice.begin(), twice.end()), plain);
}

TEST(ScramblerTest, XorScrambleReportsBytesWrittenBeforeRunningOutOfRoom) {
  struct Case {
    int length;
    int capacity;
    int written;
  } cases[] = {{10, 6, 4}, {10, 9, 8}, {6, 5, 4}, {3, 2, 0}, {8, 7, 4}};
  const BYTE input[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << "/" << c.capacity);
    std::vector<BYTE> out(static_cast<size_t>(c.capacity));
    int outLength = -1;
    EXPECT_EQ(XorScramble(input, c.length, out.data(), &outLength, c.capacity), kScrambleNoRoom);
    EXPECT_EQ(outLength, c.written);
  }
}

TEST(ScramblerTest, ByteScrambleUsesFixedKeyAndRoundTrips) {
  const BYTE input[4] = {0x00, 0x01, 0xFF, 0xA7};
  const BYTE expected[4] = {0xA7, 0xA6, 0x58, 0x00};
  BYTE out[4] = {};
  BYTE back[4] = {};
  int n = 0;
  ASSERT_TRUE(XorByteScramble(input, 4, out, &n));
  EXPECT_EQ(n, 4);
  EXPECT_THAT(out, ::testing::ElementsAreArray(expected));
  UINT un = 0;
  ASSERT_TRUE(XorByteScrambleU(out, 4u, back, &un));
  EXPECT_EQ(un, 4u);
  EXPECT_THAT(back, ::testing::ElementsAreArray(input));
}

TEST(ScramblerTest, ByteScrambleOfNothingFailsAndChangesNothing) {
  BYTE in[2] = {1, 2};
  BYTE out[2] = {9, 9};
  int n = 7;
  UINT un = 7;
  EXPECT_FALSE(XorByteScramble(in, 0, out, &n));
  EXPECT_FALSE(XorByteScrambleU(in, 0u, out, &un));
  EXPECT_FALSE(XorByteScramble(in, -2, out, &n));
  EXPECT_FALSE(XorByteScramble(nullptr, 2, out, &n));
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(out[1], 9);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(un, 7u);
}

// Runs the scrambler in a separate program and returns its output lines.
std::vector<std::string> RunTool(const std::string& args) {
  const std::string command = std::string(QV_SCRAMBLE_TOOL) + " " + args;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  EXPECT_TRUE(pipe);
  std::vector<std::string> lines;
  if (!pipe) return lines;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Values scrambled by one plug-in are read by the other, in another process: the keys must be the
// same constants there, not anything made per process.
TEST(ScramblerTest, SeparateProcessesProduceTheSameBytes) {
  const std::vector<std::string> values = {"A", "PIN-0042", "secret passphrase"};
  const std::string args = "'A' 'PIN-0042' 'secret passphrase'";
  const auto first = RunTool("scramble " + args);
  const auto second = RunTool("scramble " + args);
  ASSERT_EQ(first.size(), values.size());
  EXPECT_EQ(first, second);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(first[i], ScrambleSettingValue(values[i]));

  const auto plain = RunTool("unscramble " + ScrambleSettingValue("secret passphrase"));
  EXPECT_EQ(plain, std::vector<std::string>{"secret passphrase"});

  const auto bytesFirst = RunTool("bytes 0001ffa7");
  EXPECT_EQ(bytesFirst, RunTool("bytes 0001ffa7"));
  EXPECT_EQ(bytesFirst, std::vector<std::string>{"a7a65800"});
}

}  // namespace
