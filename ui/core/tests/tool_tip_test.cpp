// The page's tooltip: the size of its tool records by the system, the tools it adds and updates as
// the tip shows them; and help on its worker thread, in time and past the wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/proc_faults.h"
#include "platform/kernel/sync.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/comctl32.h"
#include "platform/user/dialog_script.h"
#include "platform/user/html_help.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/html_help_async.h"
#include "ui/core/ctrlbase/tool_tip.h"

namespace Qvpf {
namespace {

class ToolTipTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    page_ = CreateWindowExW(0, u"Static", u"Page", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                            nullptr, nullptr);
    item_ = CreateWindowExW(0, u"Static", u"Item", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, page_,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1010)), nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(page_);
    MachineTest::TearDown();
  }
  // The tip shown as the mouse moves to (x, y) of the page: over the item, or a rectangle tool.
  std::u16string TipAt(CToolTip& tip, int x, int y) {
    MSG move{page_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), 0, {x, y}};
    if (x >= 10 && x < 110 && y >= 10 && y < 30) move = MSG{item_, WM_MOUSEMOVE, 0, MAKELPARAM(x - 10, y - 10), 0, {}};
    SendMessageW(tip.Window(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    if (!IsWindowVisible(tip.Window())) return u"";
    WCHAR text[128] = {};
    GetWindowTextW(tip.Window(), text, 128);
    return text;
  }

  HWND page_ = nullptr;
  HWND item_ = nullptr;
};

TEST_F(ToolTipTest, ToolRecordsAreShortOnWindows2000AndWholeLater) {
  struct Case {
    const char* version;
    UINT size;
  };
  for (const Case c : {Case{"5.0.2195", TTTOOLINFOW_V2_SIZE}, Case{"5.1.2600", sizeof(TTTOOLINFOW)},
                       Case{"6.1.7601", sizeof(TTTOOLINFOW)}, Case{"10.0.19045", sizeof(TTTOOLINFOW)}}) {
    SCOPED_TRACE(c.version);
    machine().SetKnob(qv::knob::kWindowsVersion, c.version);
    CToolTip tip;
    EXPECT_EQ(tip.RecordSize(), 0u);
    ASSERT_TRUE(tip.Create(page_, 300));
    EXPECT_FALSE(tip.Create(page_, 300)) << "one window per tooltip";
    EXPECT_EQ(tip.RecordSize(), c.size);
    EXPECT_EQ(SendMessageW(tip.Window(), TTM_GETMAXTIPWIDTH, 0, 0), 300);
    EXPECT_TRUE(tip.AddToolText(item_, u"Item tip"));
    EXPECT_TRUE(tip.AddToolRect(7, RECT{200, 200, 250, 250}, u"Corner"));
    EXPECT_EQ(SendMessageW(tip.Window(), TTM_GETTOOLCOUNT, 0, 0), 2);
  }
}

// The record sizes the tooltip window receives, message by message.
std::vector<std::pair<UINT, UINT>> g_sizesSeen;
WNDPROC g_tooltipProc = nullptr;
LRESULT SizeWatcher(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == TTM_ADDTOOLW || message == TTM_UPDATETIPTEXTW || message == TTM_NEWTOOLRECTW) && lParam)
    g_sizesSeen.emplace_back(message, reinterpret_cast<const TTTOOLINFOW*>(lParam)->cbSize);
  return CallWindowProcW(g_tooltipProc, window, message, wParam, lParam);
}

TEST_F(ToolTipTest, TheToolWindowReceivesRecordsOfTheSystemsSize) {
  for (const auto& [version, size] : {std::pair<const char*, UINT>{"5.0.2195", TTTOOLINFOW_V2_SIZE},
                                      std::pair<const char*, UINT>{"6.1.7601", sizeof(TTTOOLINFOW)}}) {
    SCOPED_TRACE(version);
    machine().SetKnob(qv::knob::kWindowsVersion, version);
    CToolTip tip;
    ASSERT_TRUE(tip.Create(page_, 300));
    g_sizesSeen.clear();
    g_tooltipProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(tip.Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SizeWatcher)));
    ASSERT_NE(g_tooltipProc, nullptr);
    EXPECT_TRUE(tip.AddToolText(item_, u"Item tip"));
    EXPECT_TRUE(tip.AddToolCallback(page_));
    EXPECT_TRUE(tip.AddToolRect(7, RECT{200, 200, 250, 250}, u"Corner"));
    tip.UpdateToolResource(item_, u"Second");
    tip.UpdateToolText(7, u"Moved");
    tip.SetToolRect(7, RECT{0, 0, 5, 5});
    const std::vector<std::pair<UINT, UINT>> expected = {
        {TTM_ADDTOOLW, size},       {TTM_ADDTOOLW, size},       {TTM_ADDTOOLW, size},
        {TTM_UPDATETIPTEXTW, size}, {TTM_UPDATETIPTEXTW, size}, {TTM_NEWTOOLRECTW, size}};
    EXPECT_EQ(g_sizesSeen, expected);
    SetWindowLongPtrW(tip.Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_tooltipProc));
  }
}

TEST_F(ToolTipTest, TextsOfWindowAndRectangleToolsShowAndFollowTheirUpdates) {
  CToolTip tip;
  ASSERT_TRUE(tip.Create(page_, 0));
  EXPECT_EQ(SendMessageW(tip.Window(), TTM_GETMAXTIPWIDTH, 0, 0), -1) << "no width set for 0";
  ASSERT_TRUE(tip.AddToolText(item_, u"First"));
  ASSERT_TRUE(tip.AddToolRect(7, RECT{200, 200, 250, 250}, u"Corner"));
  EXPECT_EQ(TipAt(tip, 20, 20), u"First");
  EXPECT_EQ(TipAt(tip, 210, 210), u"Corner");

  tip.UpdateToolResource(item_, u"Second");
  tip.UpdateToolText(7, u"Moved corner");
  tip.SetToolRect(7, RECT{300, 0, 350, 50});
  EXPECT_EQ(TipAt(tip, 20, 20), u"Second");
  EXPECT_NE(TipAt(tip, 210, 210), u"Moved corner") << "the corner moved away";
  EXPECT_EQ(TipAt(tip, 310, 10), u"Moved corner");
  tip.UpdateToolResource(item_, u"");
  EXPECT_EQ(TipAt(tip, 20, 20), u"") << "an empty text shows no tip";
}

TEST_F(ToolTipTest, WithoutAWindowOrToolNothingIsAdded) {
  CToolTip tip;
  EXPECT_FALSE(tip.AddToolText(item_, u"x"));
  EXPECT_FALSE(tip.AddToolCallback(item_));
  EXPECT_FALSE(tip.AddToolRect(1, RECT{}, u"x"));
  tip.UpdateToolResource(item_, u"x");  // nothing to update, nothing breaks
  ASSERT_TRUE(tip.Create(page_, 0));
  EXPECT_FALSE(tip.AddToolCallback(nullptr));
  EXPECT_FALSE(tip.AddToolText(nullptr, u"x"));
}

// ---- help on its worker thread

std::vector<qv::user::RecordedCall> HelpCalls() {
  std::vector<qv::user::RecordedCall> calls;
  for (auto& call : qv::user::Recorder::Calls())
    if (call.function == "HtmlHelpW") calls.push_back(call);
  return calls;
}

class HtmlHelpAsyncTest : public qv::test::MachineTest {
 protected:
  void TearDown() override {
    WaitForHtmlHelpThreadsForTest();
    // The stand-in's own entry and the full wait again.
    qv::RegisterBuiltinModule(qv::user::kHtmlHelpModule, {{"HtmlHelpW", reinterpret_cast<FARPROC>(&HtmlHelpW)}});
    SetHtmlHelpWaitForTest(0);
    MachineTest::TearDown();
  }
};

TEST_F(HtmlHelpAsyncTest, HelpInTimeAnswersItsWindowOwnedByTheDesktop) {
  qv::user::Recorder::SetScript(qv::user::kHtmlHelpScript, "4242");
  const HWND answer = ShowHtmlHelpAsync(reinterpret_cast<HWND>(0x1234), u"C:\\help\\qv.chm::2010", HH_DISPLAY_TOPIC, 7);
  EXPECT_EQ(answer, reinterpret_cast<HWND>(4242));
  const auto calls = HelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].texts[0], u"C:\\help\\qv.chm::2010");
  EXPECT_EQ(calls[0].texts[1], qv::Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(GetDesktopWindow()))));
  EXPECT_EQ(calls[0].texts[2], u"7");
  EXPECT_EQ(ShowHtmlHelpAsync(nullptr, u"x.chm", 0, 0), nullptr) << "the script is spent: no help window";
}

TEST_F(HtmlHelpAsyncTest, AMissingHelpEntryShowsNothing) {
  machine().SetKnob(qv::kFaultGetProcAddressKnob, "hhctrl.ocx:HtmlHelpW");
  SetHtmlHelpWaitForTest(0);
  EXPECT_EQ(ShowHtmlHelpAsync(nullptr, u"x.chm", 0, 0), nullptr);
  EXPECT_TRUE(HelpCalls().empty());
}

// A help viewer that hangs until the test lets it go, then opens as the stand-in does.
HANDLE g_release = nullptr;
HANDLE g_opened = nullptr;
HWND HangingHelp(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
  WaitForSingleObject(g_release, INFINITE);
  HWND window = HtmlHelpW(caller, file, command, data);
  SetEvent(g_opened);
  return window;
}

TEST_F(HtmlHelpAsyncTest, HelpPastTheWaitAnswersNothingAndStillOpensLater) {
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  qv::RegisterBuiltinModule(qv::user::kHtmlHelpModule, {{"HtmlHelpW", reinterpret_cast<FARPROC>(&HangingHelp)}});
  SetHtmlHelpWaitForTest(20);
  qv::user::Recorder::SetScript(qv::user::kHtmlHelpScript, "99");
  {
    // The caller's text goes before the thread reads it.
    std::u16string file = u"C:\\help\\slow.chm::2014";
    EXPECT_EQ(ShowHtmlHelpAsync(nullptr, file, HH_DISPLAY_TOPIC, 0), nullptr);
    file.assign(file.size(), u'X');
  }
  EXPECT_TRUE(HelpCalls().empty());
  SetEvent(g_release);
  ASSERT_EQ(WaitForSingleObject(g_opened, INFINITE), WAIT_OBJECT_0);
  // The thread stores its answer and lets go of the request after the help opened: the test ends
  // (and the machine goes) only once it is through.
  WaitForHtmlHelpThreadsForTest();
  const auto calls = HelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].texts[0], u"C:\\help\\slow.chm::2014");
  EXPECT_EQ(calls[0].result, 99);
  CloseHandle(g_release);
  CloseHandle(g_opened);
}

}  // namespace
}  // namespace Qvpf
