#include "render/plugin/support/extended_hook_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/description/support/scrambler.h"
#include "platform/machine/knobs.h"
#include "render/plugin/support/tests/render_plugin_fixture.h"

namespace {

class ExtendedHookHostTest : public qv::test::RenderPluginTest {};

TEST_F(ExtendedHookHostTest, KnownHostsByTheirFirstEightCharacters) {
  struct Case {
    const char* commandLine;
    bool extended;
  } cases[] = {
      {"\"C:\\Program Files\\QV\\qvpagemaker.exe\"", true},
      {"C:\\Program Files\\QV\\qvpagemaker.exe", false},  // unquoted, the program is "Program"
      {"\"C:\\Program Files\\QV\\QVPAGEMAKER.EXE\" /print doc.qvp", true},
      {"C:\\Apps\\qvpagema", true},  // eight characters are compared, no more
      {"C:\\Apps\\qvpagemaster.exe", true},
      {"C:\\Apps\\qvdraw.exe", true},
      {"C:\\Apps\\qvdraw.ex", true},
      {"C:\\Apps\\qvdraw", false},  // the ninth-byte terminator differs
      {"C:\\Apps\\qvpagem.exe", false},
      {"C:\\Windows\\System32\\spoolsv.exe", false},
      {"C:\\Windows\\splwow64.exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    machine().SetKnob(qv::knob::kProcessCommandLine, c.commandLine);
    EXPECT_EQ(IsExtendedHookHost() != FALSE, c.extended);
  }
}

// The scrambler and Base64 over the 18 bytes given: what the encoded name must be.
std::string EncodeBytes(const std::vector<BYTE>& bytes) {
  EXPECT_EQ(bytes.size(), 18u);
  BYTE scrambled[18] = {};
  int scrambledLength = 0;
  EXPECT_EQ(Qvpf::XorScramble(bytes.data(), 18, scrambled, &scrambledLength, 18), kScrambleOk);
  char text[32] = {};
  int textLength = 0;
  EXPECT_EQ(Qvpf::Base64Encode(scrambled, scrambledLength, text, &textLength, 32), kScrambleOk);
  return std::string(text, static_cast<std::size_t>(textLength));
}

TEST(EncodeHostNameTest, EncodesTheUpperCasedUtf16LittleEndianBytes) {
  // "QVDRAW.E" and the terminator, low byte first.
  const std::vector<BYTE> drawing = {'Q', 0, 'V', 0, 'D', 0, 'R', 0, 'A', 0, 'W', 0, '.', 0, 'E', 0, 0, 0};
  EXPECT_EQ(EncodeHostName(u"qvdraw.exe"), EncodeBytes(drawing));
  // U+3042 has no case; its low byte comes first; the unused characters are zeros.
  const std::vector<BYTE> kana = {0x42, 0x30, 'B', 0, 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(EncodeHostName(u"\u3042bc"), EncodeBytes(kana));
}

TEST(EncodeHostNameTest, NameBecomesTwentyFourCharactersOfBase64) {
  EXPECT_EQ(EncodeHostName(u"qvpagemaker.exe").size(), 24u);
  EXPECT_EQ(EncodeHostName(u"qvpagemaker.exe"), EncodeHostName(u"QVPAGEMA"));
  EXPECT_NE(EncodeHostName(u"qvdraw"), EncodeHostName(u"qvdraw.e"));
  EXPECT_EQ(EncodeHostName(u"").size(), 24u);
}

}  // namespace
