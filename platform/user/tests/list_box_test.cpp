#include "platform/user/list_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/utf.h"

#include "platform/user/tests/controls_dialog.h"

namespace {

using Strings = std::vector<std::string>;

class ListBoxTest : public qv::test::ControlsDialogTest {
 protected:
  HWND MakeList(DWORD style, int id) {
    return CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | style, 10, 80, 100, 60, dialog_,
                           reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  }
};

TEST_F(ListBoxTest, MultipleSelectionTogglesClickedItemsAndReportsEachChange) {
  ASSERT_TRUE(Open([](HWND dialog) { Fill(GetDlgItem(dialog, IDC_TRAYS), {u"Tray 1", u"Tray 2", u"Bypass"}, false); }));
  HWND list = Item(IDC_TRAYS);
  EXPECT_TRUE(Step("select:#1202=Bypass"));
  EXPECT_TRUE(Step("select:#1202=#0"));
  EXPECT_TRUE(Step("select:#1202=bypass"));
  EXPECT_EQ(Notes(), (Strings{"CBN_KILLFOCUS 1200", "LBN_SETFOCUS 1202", "LBN_SELCHANGE 1202", "LBN_SELCHANGE 1202",
                              "LBN_SELCHANGE 1202"}));
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 1);
  int selected[4] = {-1, -1, -1, -1};
  EXPECT_EQ(SendMessageW(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 1);
  EXPECT_EQ(selected[0], 0);
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 2);
  // Single-selection messages are refused here.
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"Tray")), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, -1), LB_OKAY);
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 3);
}

TEST_F(ListBoxTest, ExtendedSelectionClickSelectsTheClickedItemAlone) {
  ASSERT_TRUE(Open());
  HWND list = MakeList(LBS_NOTIFY | LBS_EXTENDEDSEL, 1300);
  Fill(list, {u"A", u"B", u"C"}, false);
  SendMessageW(list, LB_SETSEL, TRUE, -1);
  Notes().clear();
  EXPECT_TRUE(Step("select:#1300=C"));
  EXPECT_TRUE(Step("select:#1300=C"));
  EXPECT_EQ(Notes(), (Strings{"CBN_KILLFOCUS 1200", "LBN_SETFOCUS 1300", "LBN_SELCHANGE 1300"}));
  int selected[4] = {};
  EXPECT_EQ(SendMessageW(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 1);
  EXPECT_EQ(selected[0], 2);
}

TEST_F(ListBoxTest, SingleSelectionNotifiesOnlyChangesAndOnlyWithLbsNotify) {
  ASSERT_TRUE(Open());
  HWND noisy = MakeList(LBS_NOTIFY, 1300);
  HWND quiet = MakeList(0, 1301);
  Fill(noisy, {u"A", u"B"}, false);
  Fill(quiet, {u"A", u"B"}, false);
  EXPECT_TRUE(Step("select:#1300=B"));
  EXPECT_TRUE(Step("select:#1300=B"));
  EXPECT_TRUE(Step("select:#1301=B"));
  EXPECT_EQ(Notes(), (Strings{"CBN_KILLFOCUS 1200", "LBN_SETFOCUS 1300", "LBN_SELCHANGE 1300", "LBN_KILLFOCUS 1300"}));
  EXPECT_EQ(SendMessageW(noisy, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(quiet, LB_GETCURSEL, 0, 0), 1);
  LRESULT height = SendMessageW(noisy, LB_GETITEMHEIGHT, 0, 0);
  Notes().clear();
  SendMessageW(noisy, WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, static_cast<WORD>(height / 2)));
  EXPECT_EQ(Notes(), (Strings{"LBN_DBLCLK 1300"}));
  EXPECT_EQ(SendMessageW(noisy, LB_SETITEMHEIGHT, 0, 20), LB_OKAY);
  EXPECT_EQ(SendMessageW(noisy, LB_GETITEMHEIGHT, 0, 0), 20);
}

TEST_F(ListBoxTest, IndexesOutOfRangeAnswerLbErrAndChangeNothing) {
  ASSERT_TRUE(Open());
  HWND list = MakeList(LBS_NOTIFY, 1300);
  Fill(list, {u"A", u"B"}, false);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  char16_t buffer[8] = {};
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Case cases[] = {
      {LB_GETTEXT, 2, reinterpret_cast<LPARAM>(buffer)},
      {LB_GETTEXTLEN, static_cast<WPARAM>(-1), 0},
      {LB_DELETESTRING, 7, 0},
      {LB_INSERTSTRING, 3, reinterpret_cast<LPARAM>(u"X")},
      {LB_GETITEMDATA, 2, 0},
      {LB_SETITEMDATA, 2, 1},
      {LB_GETSEL, 2, 0},
      {LB_SETSEL, TRUE, 0},  // single selection
      {LB_GETSELCOUNT, 0, 0},
      {LB_SETITEMHEIGHT, 0, 300},
      {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"C")},
      // Indexes beyond INT_MAX are no indexes, even where their low 32 bits would be one.
      {LB_DELETESTRING, static_cast<WPARAM>(0x100000000ull), 0},
      {LB_DELETESTRING, static_cast<WPARAM>(0xFFFFFFFFull), 0},
      {LB_INSERTSTRING, static_cast<WPARAM>(0x100000001ull), reinterpret_cast<LPARAM>(u"X")},
      {LB_FINDSTRING, static_cast<WPARAM>(0x100000000ull), reinterpret_cast<LPARAM>(u"A")},
      {LB_SELECTSTRING, static_cast<WPARAM>(0x80000000ull), reinterpret_cast<LPARAM>(u"B")},
      {LB_GETTEXTLEN, static_cast<WPARAM>(0x100000000ull), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageW(list, c.msg, c.wParam, c.lParam), LB_ERR) << std::hex << c.msg;
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  }
  EXPECT_FALSE(Step("select:#1300=#2"));
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 2, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_TRUE(Notes().empty());
  // Items insert before others, and the selection follows its item.
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"Z")), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"End")), 3);
}

TEST_F(ListBoxTest, DataOnlyListsFindTheirItemDataAndGiveItForText) {
  ASSERT_TRUE(Open());
  HWND list = MakeList(LBS_OWNERDRAWVARIABLE, 1300);
  for (LPARAM data : {0x1111, 0x2222}) SendMessageW(list, LB_ADDSTRING, 0, data);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 0x2222), 1);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 0x3333), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), 0x1111), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  LRESULT length = SendMessageW(list, LB_GETTEXTLEN, 1, 0);
  EXPECT_EQ(length, static_cast<LRESULT>(sizeof(LONG_PTR) / sizeof(char16_t)));
  std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
  EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer.data())), length);
  LONG_PTR copied = 0;
  std::memcpy(&copied, buffer.data(), sizeof(copied));
  EXPECT_EQ(copied, 0x2222);

  // A fixed-height owner-drawn list asks its owner once, as it is made.
  qv::test::g_controlNotes.measuredHeight = 30;
  Notes().clear();
  HWND fixed = MakeList(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 1301);
  EXPECT_EQ(Notes(), (Strings{"WM_MEASUREITEM 1301 2 0"}));
  EXPECT_EQ(SendMessageW(fixed, LB_GETITEMHEIGHT, 0, 0), 30);
  Fill(fixed, {u"Tray"}, false);
  EXPECT_EQ(SendMessageW(fixed, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"tr")), 0);
}

TEST_F(ListBoxTest, CurrentSelectionAndCaretFollowTheKindOfList) {
  ASSERT_TRUE(Open());
  HWND multiple = MakeList(LBS_MULTIPLESEL, 1300);
  Fill(multiple, {u"A", u"B", u"C"}, false);
  // A multiple-selection list answers 0 while nothing is selected, else its caret.
  EXPECT_EQ(SendMessageW(multiple, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(multiple, LB_SETSEL, TRUE, 2), LB_OKAY);
  EXPECT_EQ(SendMessageW(multiple, LB_SETCARETINDEX, 1, 0), LB_OKAY);
  EXPECT_EQ(SendMessageW(multiple, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(multiple, LB_GETCARETINDEX, 0, 0), 1);
  EXPECT_EQ(SendMessageW(multiple, LB_SETSEL, FALSE, 2), LB_OKAY);
  EXPECT_EQ(SendMessageW(multiple, LB_GETCURSEL, 0, 0), 0);

  // A single-selection list moves its caret only while nothing is selected.
  HWND single = MakeList(0, 1301);
  Fill(single, {u"A", u"B", u"C"}, false);
  EXPECT_EQ(SendMessageW(single, LB_GETCARETINDEX, 0, 0), 0);
  EXPECT_EQ(SendMessageW(single, LB_SETCARETINDEX, 2, 0), LB_OKAY);
  EXPECT_EQ(SendMessageW(single, LB_GETCARETINDEX, 0, 0), 2);
  EXPECT_EQ(SendMessageW(single, LB_GETCURSEL, 0, 0), LB_ERR);  // the caret selects nothing
  SendMessageW(single, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessageW(single, LB_SETCARETINDEX, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(single, LB_GETCARETINDEX, 0, 0), 1);
  EXPECT_EQ(SendMessageW(single, LB_SETCARETINDEX, 3, 0), LB_ERR);
}

TEST_F(ListBoxTest, SelectStepFailsWhenItsClickCannotReachTheItem) {
  ASSERT_TRUE(Open());
  HWND list = MakeList(LBS_NOTIFY, 1300);
  SendMessageW(list, LB_SETITEMHEIGHT, 0, 255);
  for (int i = 0; i < 200; ++i) {
    std::u16string text = u"Item " + qv::Utf8ToUtf16(std::to_string(i));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  EXPECT_TRUE(Step("select:#1300=#100"));  // 100 x 255 lies within a click's reach
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 100);
  EXPECT_FALSE(Step("select:#1300=#150"));  // 150 x 255 does not: the click lands on another item
  EXPECT_NE(SendMessageW(list, LB_GETCURSEL, 0, 0), 150);
}

}  // namespace
