// Owner drawing: what an owner-drawn control asks its parent to draw, and the colour questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/shapes.h"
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

TEST_F(OwnerDrawTest, WhatTheOwnerDrawsThroughTheItemsDcShowsInTheControl) {
  Open();
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  qv::test::g_controlNotes.onDrawItem = [green, blue](const DRAWITEMSTRUCT& d) {
    FillRect(d.hDC, &d.rcItem, d.itemID == 1 ? blue : green);
  };
  HWND button = Make(u"Button", BS_OWNERDRAW, 1335);
  HWND list = Make(u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 1336, 60);
  Fill(list, {u"A", u"B"}, false);
  for (HWND h : {button, list}) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  auto at = [](HWND h, int x, int y) {
    HDC dc = GetDC(h);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(h, dc);
    return c;
  };
  EXPECT_EQ(at(button, 50, 10), RGB(0, 255, 0));
  RECT second{};
  ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)), LB_ERR);
  EXPECT_EQ(at(list, 50, second.top), RGB(0, 0, 255));
  EXPECT_EQ(at(list, 50, second.top - 1), RGB(0, 255, 0));
  DeleteObject(green);
  DeleteObject(blue);
}

TEST_F(OwnerDrawTest, VariableHeightItemsTakeTheHeightsTheirOwnerAnswered) {
  Open();
  // Item i is 10 + 5i high; an answer out of 1 to 255 leaves the font's height.
  qv::test::g_controlNotes.heightOf = [](UINT item) -> UINT { return item == 4 ? 300 : 10 + 5 * item; };
  std::vector<RECT> drawn(5);
  qv::test::g_controlNotes.onDrawItem = [&drawn](const DRAWITEMSTRUCT& d) {
    if (d.itemID < drawn.size()) drawn[d.itemID] = d.rcItem;
  };
  HWND list = Make(u"ListBox", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOTIFY, 1340, 200);
  Fill(list, {u"A", u"B", u"C", u"D", u"E"}, false);
  const int font = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 4, 0));
  EXPECT_NE(font, 300);
  const int tops[] = {0, 10, 25, 45, 70};
  const int heights[] = {10, 15, 20, 25, font};
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  for (int i = 0; i < 5; ++i) {
    RECT r{};
    ASSERT_EQ(SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)), TRUE) << i;
    EXPECT_EQ(r.top, tops[i]) << i;
    EXPECT_EQ(r.bottom, tops[i] + heights[i]) << i;
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, static_cast<WPARAM>(i), 0), heights[i]) << i;
    EXPECT_EQ(drawn[static_cast<std::size_t>(i)].top, r.top) << i;  // painting draws each item in its own row
    EXPECT_EQ(drawn[static_cast<std::size_t>(i)].bottom, r.bottom) << i;
  }
  // A click lands on the item whose row holds it.
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 44));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 45));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
  ASSERT_TRUE(Step("select:#1340=#1"));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  // LB_SETITEMHEIGHT sets one item's height; the rows below it move.
  EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, 1, 30), LB_OKAY);
  RECT r{};
  SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, 9, 30), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMRECT, 9, reinterpret_cast<LPARAM>(&r)), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMRECT, 0, 0), LB_ERR);
}

TEST_F(OwnerDrawTest, AVariableComboDropsItsItemsAtTheirHeights) {
  Open();
  qv::test::g_controlNotes.heightOf = [](UINT item) -> UINT { return 10 + 5 * item; };
  std::vector<RECT> drawn(3);
  qv::test::g_controlNotes.onDrawItem = [&drawn](const DRAWITEMSTRUCT& d) {
    if (!(d.itemState & ODS_COMBOBOXEDIT) && d.itemID < drawn.size()) drawn[d.itemID] = d.rcItem;
  };
  HWND box = Make(u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS, 1341, 150);
  Fill(box, {u"A", u"B", u"C"});
  EXPECT_EQ(SendMessageW(box, CB_GETITEMHEIGHT, 2, 0), 20);
  ASSERT_TRUE(Step("drop:#1341"));
  const int tops[] = {0, 10, 25};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(drawn[static_cast<std::size_t>(i)].top, tops[i]) << i;
    EXPECT_EQ(drawn[static_cast<std::size_t>(i)].bottom, tops[i] + 10 + 5 * i) << i;
  }
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetComboBoxInfo(box, &info));
  RECT list{};
  GetClientRect(info.hwndList, &list);
  EXPECT_EQ(list.bottom, 45 + 2);  // the dropped list holds the three rows
  SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
  ASSERT_TRUE(Step("select:#1341=#2"));
  EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 2);
}

}  // namespace
