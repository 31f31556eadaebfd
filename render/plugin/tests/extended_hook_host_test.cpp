#include "render/plugin/extended_hook_host.h"

#include <gtest/gtest.h>

#include "platform/machine/knobs.h"
#include "render/plugin/tests/render_plugin_fixture.h"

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
      {"C:\\Apps\\qvpagema", true},         // eight characters are compared, no more
      {"C:\\Apps\\qvpagemaster.exe", true},
      {"C:\\Apps\\qvdraw.exe", true},
      {"C:\\Apps\\qvdraw.ex", true},
      {"C:\\Apps\\qvdraw", false},          // the ninth-byte terminator differs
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

TEST(EncodeHostNameTest, NameBecomesTwentyFourCharactersOfBase64) {
  EXPECT_EQ(EncodeHostName(u"qvpagemaker.exe").size(), 24u);
  EXPECT_EQ(EncodeHostName(u"qvpagemaker.exe"), EncodeHostName(u"QVPAGEMA"));
  EXPECT_NE(EncodeHostName(u"qvdraw"), EncodeHostName(u"qvdraw.e"));
  EXPECT_EQ(EncodeHostName(u"").size(), 24u);
}

}  // namespace
