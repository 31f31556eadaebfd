// Owner drawing: what an owner-drawn control asks its parent to draw, and the colour questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/user/tests/controls_dialog.h"
#include "platform/user/window_dump.h"
#include "platform/user/window_paint.h"

namespace {

class OwnerDrawTest : public qv::test::ControlsDialogTest {
 protected:
  HWND Make(const char16_t* cls, DWORD style, int id, int height = 20) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, height, dialog_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
};

TEST_F(OwnerDrawTest, ADroppedListHasEachItemDrawnTheSelectedOneAsSelected) {
  Open();
  qv::test::g_controlNotes.measuredHeight = 18;
  HWND box = Make(u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 1330, 120);
  Fill(box, {u"Tray 1", u"Tray 2", u"Tray 3"});
  SendMessageW(box, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"WM_MEASUREITEM 1330 3 0"}));  // once, as it was made
  Notes().clear();
  ASSERT_TRUE(Step("drop:#1330"));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"CBN_KILLFOCUS 1200", "CBN_SETFOCUS 1330", "CBN_DROPDOWN 1330", "WM_CTLCOLOR 0x134 1330",
                                               "WM_DRAWITEM 1330 0 0x1 0x0", "WM_DRAWITEM 1330 1 0x1 0x1",
                                               "WM_DRAWITEM 1330 2 0x1 0x0"}));
  // Picking an item draws the selection field with the new item.
  Notes().clear();
  ASSERT_TRUE(Step("cancel"));  // the dialog is modeless: cancel only tells it
  SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
  ASSERT_TRUE(Step("select:#1330=#2"));
  auto drawn = std::find(Notes().begin(), Notes().end(), "WM_DRAWITEM 1330 2 0x1 0x1011");
  EXPECT_NE(drawn, Notes().end()) << ::testing::PrintToString(Notes());
  std::string dump = qv::user::DumpWindows(box);
  EXPECT_NE(dump.find(" drawn "), std::string::npos) << dump;
}

TEST_F(OwnerDrawTest, PaintingAsksColoursOrOwnerDrawingByKindAndSelectionRedrawsChangedItems) {
  Open();
  HWND button = Make(u"Button", BS_OWNERDRAW, 1331);
  HWND label = Make(u"Static", SS_OWNERDRAW, 1332);
  HWND plain = Make(u"Static", SS_LEFT, 1333);
  HWND list = Make(u"ListBox", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOTIFY, 1334, 60);
  Notes().clear();
  Fill(list, {u"A", u"B"}, false);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"WM_MEASUREITEM 1334 2 0", "WM_MEASUREITEM 1334 2 1"}));
  Notes().clear();
  for (HWND h : {button, label, plain, list}) ASSERT_TRUE(RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"WM_DRAWITEM 1331 0 0x1 0x0", "WM_DRAWITEM 1332 0 0x1 0x0",
                                               "WM_CTLCOLOR 0x138 1333", "WM_CTLCOLOR 0x134 1334",
                                               "WM_DRAWITEM 1334 0 0x1 0x0", "WM_DRAWITEM 1334 1 0x1 0x0"}));
  Notes().clear();
  ASSERT_TRUE(Step("select:#1334=#0"));
  ASSERT_TRUE(Step("select:#1334=#1"));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"CBN_KILLFOCUS 1200", "LBN_SETFOCUS 1334", "WM_DRAWITEM 1334 0 0x2 0x1",
                                               "LBN_SELCHANGE 1334", "WM_DRAWITEM 1334 0 0x2 0x0",
                                               "WM_DRAWITEM 1334 1 0x2 0x1", "LBN_SELCHANGE 1334"}));
  // A press and a release redraw an owner-drawn button.
  Notes().clear();
  ASSERT_TRUE(Step("click:#1331"));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"LBN_KILLFOCUS 1334", "WM_DRAWITEM 1331 0 0x2 0x11", "WM_DRAWITEM 1331 0 0x2 0x10",
                                               "BN_CLICKED 1331"}));
  EXPECT_FALSE(UpdateWindow(nullptr));
}

}  // namespace
