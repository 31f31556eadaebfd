#include "platform/user/html_help.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "platform/base/utf.h"
#include "platform/user/tests/user_fixture.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"

namespace {

using qv::user::Recorder;

class HtmlHelpTest : public qv::test::UserTest {};

TEST_F(HtmlHelpTest, RecordsEveryCallWithItsPathCallerCommandAndDataFromAnyThread) {
  Recorder::Clear();
  EXPECT_EQ(HtmlHelpW(GetDesktopWindow(), u"C:\\Drv\\qv.chm::/paper.htm", HH_DISPLAY_TOPIC, 0), nullptr);
  std::thread worker([] { HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0x12345678u); });
  worker.join();
  auto calls = Recorder::MachineCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].function, "HtmlHelpW");
  std::u16string desktop = qv::Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(GetDesktopWindow())));
  EXPECT_EQ(calls[0].texts, (std::vector<std::u16string>{u"C:\\Drv\\qv.chm::/paper.htm", desktop, u"0"}));
  EXPECT_EQ(calls[0].flags, HH_DISPLAY_TOPIC);
  EXPECT_EQ(calls[0].result, 0);
  EXPECT_EQ(calls[1].texts, (std::vector<std::u16string>{u"", u"0", u"305419896"}));
  EXPECT_EQ(calls[1].flags, HH_CLOSE_ALL);
}

TEST_F(HtmlHelpTest, AnswersComeFromTheScriptInOrderThenNull) {
  Recorder::Clear();
  Recorder::SetScript(qv::user::kHtmlHelpScript, "65538,0");
  EXPECT_EQ(HtmlHelpW(nullptr, u"a.chm", HH_HELP_CONTEXT, 7), reinterpret_cast<HWND>(std::uintptr_t{65538}));
  EXPECT_EQ(HtmlHelpW(nullptr, u"a.chm", HH_HELP_CONTEXT, 7), nullptr);
  EXPECT_EQ(HtmlHelpW(nullptr, u"a.chm", HH_HELP_CONTEXT, 7), nullptr);  // the script is spent
  auto calls = Recorder::Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].result, 65538);
  EXPECT_EQ(calls[1].result, 0);
  EXPECT_EQ(calls[0].texts[2], u"7");
  EXPECT_THROW(Recorder::SetScript(qv::user::kHtmlHelpScript, "window"), std::invalid_argument);
}

}  // namespace
