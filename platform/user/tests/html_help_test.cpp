#include "platform/user/html_help.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"

namespace {

using qv::user::Recorder;

class HtmlHelpTest : public qv::test::MachineTest {};

TEST_F(HtmlHelpTest, RecordsEveryCallWithItsPathAndCommandFromAnyThread) {
  Recorder::Clear();
  EXPECT_EQ(HtmlHelpW(GetDesktopWindow(), u"C:\\Drv\\qv.chm::/paper.htm", HH_DISPLAY_TOPIC, 0), nullptr);
  std::thread worker([] { HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0); });
  worker.join();
  auto calls = Recorder::MachineCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].function, "HtmlHelpW");
  EXPECT_EQ(calls[0].texts, (std::vector<std::u16string>{u"C:\\Drv\\qv.chm::/paper.htm"}));
  EXPECT_EQ(calls[0].flags, HH_DISPLAY_TOPIC);
  EXPECT_EQ(calls[0].result, 0);
  EXPECT_EQ(calls[1].texts, (std::vector<std::u16string>{u""}));
  EXPECT_EQ(calls[1].flags, HH_CLOSE_ALL);
}

}  // namespace
