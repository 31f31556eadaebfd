// CMsgInfo: which item a message is about, and the page's refresh request posted once per message.
#include <gtest/gtest.h>

#include "platform/testing/machine_fixture.h"
#include "platform/user/messages.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/msg_info.h"

namespace Qvpf {
namespace {

// Builds a page window and one child control with id 1001 for each test, so expected answers can
// be written as either that id or that handle.
class MsgInfoTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    page_ = CreateWindowExW(0, u"Static", u"Page", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                            nullptr, nullptr);
    // With WS_CHILD the menu argument carries the control identifier, which is how 1001 becomes
    // the item's id.
    item_ = CreateWindowExW(0, u"Static", u"Item", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, page_,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1001)), nullptr, nullptr);
  }
  void TearDown() override {
    // Destroying the page destroys its child as well, so item_ needs no call of its own.
    DestroyWindow(page_);
    MachineTest::TearDown();
  }
  HWND page_ = nullptr;
  HWND item_ = nullptr;
};

TEST_F(MsgInfoTest, IdAndWindowByMessage) {
  NMHDR other{item_, 1001, static_cast<UINT>(-2)};
  // A tooltip notification can carry the window handle in idFrom while hwndFrom stays null. The
  // matching case therefore expects item_ as the window and the handle cut to a UINT as the id.
  NMHDR tip{nullptr, reinterpret_cast<UINT_PTR>(item_), TTN_GETDISPINFOW};
  HELPINFO help{};
  help.hItemHandle = item_;
  const auto item = reinterpret_cast<LPARAM>(item_);
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT id;
    HWND window;
  } cases[] = {
      {"command", WM_COMMAND, MAKEWPARAM(1001, 1), item, 1001, item_},
      {"notify", WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other), 1001, nullptr},
      {"tooltip text", WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip), static_cast<UINT>(tip.idFrom), item_},
      {"notify without header", WM_NOTIFY, 0, 0, 0, nullptr},
      {"draw item", WM_DRAWITEM, 1001, 0, 1001, nullptr},
      {"help", WM_HELP, 0, reinterpret_cast<LPARAM>(&help), 0, item_},
      {"help without record", WM_HELP, 0, 0, 0, nullptr},
      {"scroll", WM_HSCROLL, 0, item, 0, item_},
      {"static colour", WM_CTLCOLORSTATIC, 0, item, 0, item_},
      {"anything else", WM_SETFOCUS, 1001, item, 0, nullptr},
  };
  // Null records are part of the table: a WM_NOTIFY or WM_HELP with lParam 0 must answer id 0 and
  // no window instead of being dereferenced. An unrelated message answers the same even though its
  // parameters hold 1001 and item_.
  for (const Case& c : cases) {
    CMsgInfo info(c.message, c.wParam, c.lParam, page_);
    EXPECT_EQ(info.GetCtrlID(), c.id) << c.name;
    EXPECT_EQ(info.GetCtrlWindow(), c.window) << c.name;
  }
}

TEST_F(MsgInfoTest, AContextMenuIsAboutTheChildUnderThePointOrTheClickedWindow) {
  // The item covers x 10 to 59 and y 10 to 29 of the page, so (20, 15) hits it and (150, 150)
  // misses it.
  POINT onItem{20, 15};
  POINT onBackground{150, 150};
  ClientToScreen(page_, &onItem);
  ClientToScreen(page_, &onBackground);
  // WM_CONTEXTMENU packs screen coordinates into lParam, hence the ClientToScreen calls before the
  // packing.
  auto at = [](POINT p) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))); };
  HWND elsewhere = CreateWindowExW(0, u"Static", u"Other", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                   nullptr);
  struct Case {
    const char* name;
    HWND clicked;
    LPARAM point;
    HWND answer;
  } cases[] = {
      {"the page over its item", page_, at(onItem), item_},
      {"the page background", page_, at(onBackground), page_},
      {"the item itself", item_, at(onItem), item_},
      {"another window", elsewhere, at(onItem), elsewhere},
  };
  for (const Case& c : cases) {
    CMsgInfo info(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c.clicked), c.point, page_);
    EXPECT_EQ(info.GetCtrlWindow(), c.answer) << c.name;
  }
  DestroyWindow(elsewhere);
}

TEST_F(MsgInfoTest, TwoChangesOfOneMessagePostOneRefresh) {
  CMsgInfo info(WM_COMMAND, 0, 0, page_);
  info.PostUpdate();
  info.PostUpdate();
  MSG queued{};
  // The loop drains whatever the page has queued but counts just WM_APP + 1, so other posted
  // messages cannot disturb the result.
  int refreshes = 0;
  while (PeekMessageW(&queued, page_, 0, 0, PM_REMOVE)) refreshes += queued.message == WM_APP + 1;
  EXPECT_EQ(refreshes, 1);
  CMsgInfo nowhere(WM_COMMAND, 0, 0, nullptr);
  nowhere.PostUpdate();  // no window: nothing to post to
}

}  // namespace
}  // namespace Qvpf
