#include "platform/user/up_down.h"

#include <gtest/gtest.h>

#include "platform/base/utf.h"
#include "platform/user/tests/controls_dialog.h"

namespace {

using Strings = std::vector<std::string>;
using qv::test::g_controlNotes;

class UpDownTest : public qv::test::ControlsDialogTest {
 protected:
  void SetUp() override {
    ControlsDialogTest::SetUp();
    ASSERT_TRUE(Open());
    spin_ = Item(IDC_SPIN);
    buddy_ = Item(IDC_COPIES);
  }
  int Pos(BOOL* error = nullptr) {
    return static_cast<int>(SendMessageW(spin_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
  }
  HWND spin_ = nullptr;
  HWND buddy_ = nullptr;
};

TEST_F(UpDownTest, RefusedStepLeavesPositionAndBuddyAcceptedStepMovesBothAndScrolls) {
  SendMessageW(spin_, UDM_SETRANGE32, 0, 10);
  SendMessageW(spin_, UDM_SETPOS32, 0, 5);
  EXPECT_EQ(Text(buddy_), u"5");
  Notes().clear();

  g_controlNotes.onNotify = [](NMHDR*) -> LRESULT { return 1; };
  EXPECT_TRUE(Step("spin:#1204=up"));
  EXPECT_EQ(Notes(), (Strings{"UDN_DELTAPOS 1204 5 1"}));
  EXPECT_EQ(Pos(), 5);
  EXPECT_EQ(Text(buddy_), u"5");

  Notes().clear();
  g_controlNotes.onNotify = [](NMHDR*) -> LRESULT { return 0; };
  EXPECT_TRUE(Step("spin:#1204=up"));
  EXPECT_EQ(Notes(), (Strings{"UDN_DELTAPOS 1204 5 1", "EN_UPDATE 1203", "EN_CHANGE 1203", "WM_VSCROLL 1204 4 6",
                              "WM_VSCROLL 1204 8"}));
  EXPECT_EQ(Pos(), 6);
  EXPECT_EQ(Text(buddy_), u"6");

  // The parent may change the step.
  Notes().clear();
  g_controlNotes.onNotify = [](NMHDR* header) -> LRESULT {
    reinterpret_cast<NMUPDOWN*>(header)->iDelta = -4;
    return 0;
  };
  EXPECT_TRUE(Step("spin:#1204=up"));
  EXPECT_EQ(Pos(), 2);
  EXPECT_EQ(Notes(), (Strings{"UDN_DELTAPOS 1204 6 1", "EN_UPDATE 1203", "EN_CHANGE 1203", "WM_VSCROLL 1204 4 2",
                              "WM_VSCROLL 1204 8"}));
}

TEST_F(UpDownTest, TakesThePreviousItemAsBuddyAndSitsOnItsRightEdge) {
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin_, UDM_GETBUDDY, 0, 0)), buddy_);
  RECT edit{10, 55, 50, 69}, spin{50, 55, 60, 69};  // as the template gives them, in dialog units
  MapDialogRect(dialog_, &edit);
  MapDialogRect(dialog_, &spin);
  LONG width = spin.right - spin.left;
  RECT e{}, s{};
  GetWindowRect(buddy_, &e);
  GetWindowRect(spin_, &s);
  EXPECT_EQ(e.right - e.left, edit.right - edit.left - width);
  EXPECT_EQ(s.left, e.right);
  EXPECT_EQ(s.right - s.left, width);
  EXPECT_EQ(s.top, e.top);
  EXPECT_EQ(s.bottom, e.bottom);
}

TEST_F(UpDownTest, RangeGivenHighBeforeLowRunsTheArrowsTheOtherWay) {
  SendMessageW(spin_, UDM_SETRANGE32, 10, 1);
  int low = 0, high = 0;
  SendMessageW(spin_, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(SendMessageW(spin_, UDM_SETPOS32, 0, 0), 0);  // the previous position; 0 lies outside: kept at 1
  EXPECT_EQ(Pos(), 1);
  Notes().clear();
  EXPECT_TRUE(Step("spin:#1204=up"));  // toward the maximum, 1: nothing moves, nothing scrolls
  EXPECT_EQ(Pos(), 1);
  EXPECT_TRUE(Step("spin:#1204=down"));
  EXPECT_EQ(Pos(), 2);
  EXPECT_EQ(Notes(), (Strings{"UDN_DELTAPOS 1204 1 1", "UDN_DELTAPOS 1204 1 -1", "EN_UPDATE 1203", "EN_CHANGE 1203",
                              "WM_VSCROLL 1204 4 2", "WM_VSCROLL 1204 8"}));
  SetWindowLongPtrW(spin_, GWL_STYLE, GetWindowLongPtrW(spin_, GWL_STYLE) | UDS_WRAP);
  EXPECT_TRUE(Step("spin:#1204=up"));
  EXPECT_TRUE(Step("spin:#1204=up"));
  EXPECT_EQ(Pos(), 10);  // wrapped from the maximum to the minimum
}

TEST_F(UpDownTest, ReadsItsPositionBackFromTheBuddysText) {
  SendMessageW(spin_, UDM_SETRANGE32, 0, 5000);
  SendMessageW(spin_, UDM_SETPOS32, 0, 2500);
  EXPECT_EQ(Text(buddy_), u"2,500");
  struct Case {
    const char16_t* text;
    int pos;
    BOOL error;
  };
  const Case cases[] = {{u"1,234", 1234, FALSE}, {u"17", 17, FALSE}, {u"abc", 17, TRUE},        {u"9999", 17, TRUE},
                        {u"", 17, TRUE},         {u"-3", 17, TRUE},  {u"99999999999", 17, TRUE}};
  for (const Case& c : cases) {
    SetWindowTextW(buddy_, c.text);
    BOOL error = 2;
    EXPECT_EQ(Pos(&error), c.pos) << qv::Utf16ToUtf8(c.text);
    EXPECT_EQ(error, c.error) << qv::Utf16ToUtf8(c.text);
  }
  SetWindowLongPtrW(spin_, GWL_STYLE, GetWindowLongPtrW(spin_, GWL_STYLE) | UDS_NOTHOUSANDS);
  SendMessageW(spin_, UDM_SETPOS32, 0, 4321);
  EXPECT_EQ(Text(buddy_), u"4321");
}

TEST_F(UpDownTest, ThousandsSeparatorIsTheUsersOwn) {
  machine().SetKnob("locale.LOCALE_STHOUSAND", ".");
  SendMessageW(spin_, UDM_SETRANGE32, 0, 5000);
  SendMessageW(spin_, UDM_SETPOS32, 0, 2500);
  EXPECT_EQ(Text(buddy_), u"2.500");
  SetWindowTextW(buddy_, u"1.234");
  BOOL error = TRUE;
  EXPECT_EQ(Pos(&error), 1234);
  EXPECT_FALSE(error);
  SetWindowTextW(buddy_, u"1,234");  // another locale's separator is no number here
  EXPECT_EQ(Pos(&error), 1234);
  EXPECT_TRUE(error);
}

TEST_F(UpDownTest, HorizontalControlStepsWithItsRightAndLeftHalvesAndScrollsHorizontally) {
  HWND across = CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE | UDS_HORZ, 120, 60, 30, 14, dialog_,
                                reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(1300)), nullptr, nullptr);
  ASSERT_NE(across, nullptr);
  SendMessageW(across, UDM_SETRANGE32, 0, 10);
  Notes().clear();
  EXPECT_TRUE(Step("spin:#1300=up"));
  EXPECT_TRUE(Step("spin:#1300=up"));
  EXPECT_TRUE(Step("spin:#1300=down"));
  EXPECT_EQ(SendMessageW(across, UDM_GETPOS32, 0, 0), 1);
  EXPECT_EQ(Notes(), (Strings{"UDN_DELTAPOS 1300 0 1", "WM_HSCROLL 1300 4 1", "WM_HSCROLL 1300 8",
                              "UDN_DELTAPOS 1300 1 1", "WM_HSCROLL 1300 4 2", "WM_HSCROLL 1300 8",
                              "UDN_DELTAPOS 1300 2 -1", "WM_HSCROLL 1300 4 1", "WM_HSCROLL 1300 8"}));
}

TEST_F(UpDownTest, BuddyDestroyedFirstIsForgotten) {
  SendMessageW(spin_, UDM_SETRANGE32, 0, 10);
  DestroyWindow(buddy_);
  EXPECT_EQ(SendMessageW(spin_, UDM_GETBUDDY, 0, 0), 0);
  EXPECT_TRUE(Step("spin:#1204=up"));
  BOOL error = TRUE;
  EXPECT_EQ(Pos(&error), 1);
  EXPECT_FALSE(error);
  EXPECT_EQ(SendMessageW(spin_, UDM_SETBUDDY, 0, 0), 0);
}

}  // namespace
