/*
 * Checks the combo box control from outside, by sending it window messages and textual steps such
 * as "select:#1200=B" and then reading back its state and what its owner was told. Apart from one
 * test that builds its own windows, the tests call Open for a dialog of controls, often with a
 * callback that fills a box. Messages and notifications reaching the owner gather as strings in
 * Notes(), which tests compare whole, so both order and absence count. Tests clear that list when
 * only later events matter. Settings in g_controlNotes change how the owner answers and must be in
 * place before the event they affect.
 */
#include "platform/user/combo_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/user/tests/controls_dialog.h"

namespace {

using Strings = std::vector<std::string>;

// Adds nothing to its base; it only gives these tests a suite name of their own.
class UserComboBoxTest : public qv::test::ControlsDialogTest {};

TEST_F(UserComboBoxTest, PickingAnItemSendsTheFourNotificationsInOrderAndLeavesItCurrent) {
  // Neither filling the box nor the first focus may leave a note, since the list compared below
  // starts with CBN_DROPDOWN.
  ASSERT_TRUE(Open([](HWND dialog) { Fill(GetDlgItem(dialog, IDC_PAPER), {u"A", u"B", u"C"}); }));
  HWND combo = Item(IDC_PAPER);
  ASSERT_EQ(GetFocus(), combo);  // the first tab stop took the focus at WM_INITDIALOG

  // The lower-case "b" must match item "B" at index 1, so the step compares texts without regard
  // to case.
  EXPECT_TRUE(Step("select:#1200=b"));
  EXPECT_EQ(Notes(), (Strings{"CBN_DROPDOWN 1200", "WM_CTLCOLOR 0x134 1200", "CBN_SELCHANGE 1200", "CBN_SELENDOK 1200",
                              "CBN_CLOSEUP 1200"}));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Text(combo), u"B");
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);

  // cbSize has to be set before the call, because GetComboBoxInfo refuses a structure of another
  // size.
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  EXPECT_TRUE(IsWindow(info.hwndList));
  EXPECT_EQ(info.hwndCombo, combo);
  EXPECT_EQ(info.hwndItem, combo);  // a drop-down list box has no edit field
  EXPECT_FALSE(IsWindowVisible(info.hwndList));

  // By index; the list shows while dropped, and a second press closes it with a cancel.
  Notes().clear();
  EXPECT_TRUE(Step("select:#1200=#2"));
  EXPECT_EQ(Text(combo), u"C");
  // The first press at client point (190, 10) opens the list and the second closes it. No item is
  // picked in between, so the second round has CBN_SELENDCANCEL and no CBN_SELCHANGE, and index 2
  // stays current.
  SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(190, 10));
  EXPECT_TRUE(IsWindowVisible(info.hwndList));
  SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(190, 10));
  EXPECT_EQ(Notes(), (Strings{"CBN_DROPDOWN 1200", "WM_CTLCOLOR 0x134 1200", "CBN_SELCHANGE 1200", "CBN_SELENDOK 1200",
                              "CBN_CLOSEUP 1200", "CBN_DROPDOWN 1200", "WM_CTLCOLOR 0x134 1200",
                              "CBN_SELENDCANCEL 1200", "CBN_CLOSEUP 1200"}));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(UserComboBoxTest, ChoicesTheBoxDoesNotHoldFailAndSendNothing) {
  ASSERT_TRUE(Open([](HWND dialog) { Fill(GetDlgItem(dialog, IDC_PAPER), {u"A", u"B"}); }));
  // With two items the valid indexes are 0 and 1, so "#2" is the first one past the end. "Z" is a
  // text not in the list, "#x" is neither a usable index nor an item's text, and "spin" is an
  // action a combo box does not take.
  for (const char* step : {"select:#1200=#2", "select:#1200=Z", "select:#1200=#x", "select:#1002=A", "spin:#1200=up"})
    EXPECT_FALSE(Step(step)) << step;
  // A failing step must be turned down before the list opens, or CBN_DROPDOWN would be noted here.
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(SendMessageW(Item(IDC_PAPER), CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(UserComboBoxTest, AChoiceTheOwnerRefusesFailsSayingSoNotThatTheBoxLacksIt) {
  // Index 0 is made current beforehand so that the owner has a valid choice to return to.
  ASSERT_TRUE(Open([](HWND dialog) {
    Fill(GetDlgItem(dialog, IDC_PAPER), {u"A", u"B"});
    SendDlgItemMessageW(dialog, IDC_PAPER, CB_SETCURSEL, 0, 0);
  }));
  // The owner puts the selection back, as a page does with a choice its rules refuse.
  qv::test::g_controlNotes.onCommand = [](HWND dialog, WPARAM wParam) {
    // CBN_SELENDOK arrives after the box has moved to "B", so setting index 0 here undoes the pick
    // while the step is still running. The step can notice this only by looking at the selection
    // after the notifications.
    if (LOWORD(wParam) == IDC_PAPER && HIWORD(wParam) == CBN_SELENDOK)
      SendDlgItemMessageW(dialog, IDC_PAPER, CB_SETCURSEL, 0, 0);
  };
  EXPECT_FALSE(Step("select:#1200=B"));
  EXPECT_EQ(qv::user::StepProblem(), "the box did not keep \"B\": the choice was refused or undone");
  // The handler is removed so that the next failure can come only from the missing item, which
  // must give a different message.
  qv::test::g_controlNotes.onCommand = nullptr;
  EXPECT_FALSE(Step("select:#1200=Z"));
  EXPECT_EQ(qv::user::StepProblem(), "\"#1200\" holds no choice \"Z\"");
}

TEST_F(UserComboBoxTest, IndexesOutOfRangeAnswerCbErrAndChangeNothing) {
  ASSERT_TRUE(Open([](HWND dialog) { Fill(GetDlgItem(dialog, IDC_PAPER), {u"A", u"B"}); }));
  HWND combo = Item(IDC_PAPER);
  // Index 1 is selected, not 0, so that a bad index wrongly taken as 0 would show up as a changed
  // selection.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  char16_t buffer[8] = {};
  // One message with its arguments; CB_ERR is the expected answer for each row.
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  // The box holds two items, so reading or deleting fails from index 2, while inserting fails only
  // from 3, as 2 would append. The wide values catch truncation: cut to 32 bits, 0x100000000
  // becomes 0, a real index, and 0x1FFFFFFFF becomes -1, which the height messages take as the
  // selection field. This needs a 64-bit WPARAM, since a narrower one would drop the high bits
  // before the message is sent.
  const Case cases[] = {
      {CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buffer)},
      {CB_GETLBTEXTLEN, 2, 0},
      {CB_GETLBTEXTLEN, static_cast<WPARAM>(-1), 0},
      {CB_DELETESTRING, 2, 0},
      {CB_INSERTSTRING, 3, reinterpret_cast<LPARAM>(u"X")},
      {CB_GETITEMDATA, 5, 0},
      {CB_SETITEMDATA, 5, 7},
      {CB_SETITEMHEIGHT, 0, 0},
      {CB_SETITEMHEIGHT, 0, 256},
      {CB_GETITEMHEIGHT, 9, 0},
      {CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"Z")},
      {CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"Z")},
      {CB_LIMITTEXT, 5, 0},  // no edit field on a drop-down list box
      {CB_SETEDITSEL, 0, 0},
      // Indexes beyond INT_MAX are no indexes, even where their low 32 bits would be one.
      {CB_DELETESTRING, static_cast<WPARAM>(0x100000000ull), 0},
      {CB_DELETESTRING, static_cast<WPARAM>(0xFFFFFFFFull), 0},
      {CB_INSERTSTRING, static_cast<WPARAM>(0x100000000ull), reinterpret_cast<LPARAM>(u"X")},
      {CB_FINDSTRING, static_cast<WPARAM>(0x100000000ull), reinterpret_cast<LPARAM>(u"A")},
      {CB_FINDSTRINGEXACT, static_cast<WPARAM>(0x80000000ull), reinterpret_cast<LPARAM>(u"A")},
      {CB_SELECTSTRING, static_cast<WPARAM>(0x100000000ull), reinterpret_cast<LPARAM>(u"A")},
      {CB_GETITEMHEIGHT, static_cast<WPARAM>(0x1FFFFFFFFull), 0},
      {CB_SETITEMHEIGHT, static_cast<WPARAM>(0x1FFFFFFFFull), 20},
      {CB_GETLBTEXTLEN, static_cast<WPARAM>(0x100000000ull), 0},
      // A drop-down list box has no edit field: text cannot be set, even an item's.
      {WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"A")},
  };
  // Count and selection are checked after every row, so a message that reports an error but still
  // changes the box is caught at that row.
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageW(combo, c.msg, c.wParam, c.lParam), CB_ERR) << std::hex << c.msg;
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  }
  EXPECT_EQ(Text(combo), u"B");
  // A 32-bit -1 that was widened with zeros still names the selection field, unlike 0x1FFFFFFFF in
  // the table above.
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0xFFFFFFFFu, 0),
            SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  // CB_SETCURSEL out of range clears the selection, as Windows does.
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), CB_ERR);
  // This comes after the table because it loses the selection that the loop relies on.
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(Text(combo), u"");
  EXPECT_TRUE(Notes().empty());
}

TEST_F(UserComboBoxTest, KeepsItemsWithDataAndFindsThemInAnyCase) {
  HWND parent = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND sorted = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, 0, 0, 100, 80, parent,
                                nullptr, nullptr, nullptr);
  // Sorting ignores case: "legal" comes before "Letter" because g precedes t. Ordering by
  // character code would put the capital L first and give A4, Letter, legal.
  Fill(sorted, {u"Letter", u"A4", u"legal"});
  char16_t text[16] = {};
  std::vector<std::u16string> order;
  for (int i = 0; i < 3; ++i) {
    SendMessageW(sorted, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    order.push_back(text);
  }
  EXPECT_EQ(order, (std::vector<std::u16string>{u"A4", u"legal", u"Letter"}));
  // The search begins after the given index, so -1 starts at item 0. "LE" is a prefix of "legal"
  // at 1; starting from 1 finds "Letter" at 2, and starting from 2 wraps past "A4" to 1 again.
  EXPECT_EQ(SendMessageW(sorted, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"LE")), 1);
  EXPECT_EQ(SendMessageW(sorted, CB_FINDSTRING, 1, reinterpret_cast<LPARAM>(u"le")), 2);
  EXPECT_EQ(SendMessageW(sorted, CB_FINDSTRING, 2, reinterpret_cast<LPARAM>(u"le")), 1);  // round to the start
  EXPECT_EQ(SendMessageW(sorted, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"a4")), 0);
  // The exact search needs the whole text, so "Let" fails here although the prefix search in
  // CB_SELECTSTRING accepts it for "Letter".
  EXPECT_EQ(SendMessageW(sorted, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"Let")),
            CB_ERR);
  EXPECT_EQ(SendMessageW(sorted, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"let")), 2);
  EXPECT_EQ(SendMessageW(sorted, CB_SETITEMDATA, 2, 0x55), TRUE);
  // Deleting "A4" returns the remaining count, 2, and moves "Letter" from index 2 to 1. Its
  // selection and its data 0x55 must both move with it.
  EXPECT_EQ(SendMessageW(sorted, CB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessageW(sorted, CB_GETCURSEL, 0, 0), 1);  // the selection follows its item
  EXPECT_EQ(SendMessageW(sorted, CB_GETITEMDATA, 1, 0), 0x55);

  // Destroying the parent also destroys the child box.
  DestroyWindow(parent);
}

TEST_F(UserComboBoxTest, DataOnlyBoxesFindAndGiveTheirItemDataNeverReadingTextFromIt) {
  ASSERT_TRUE(Open());
  // Owner-drawn without CBS_HASSTRINGS: every argument is data (these values point nowhere).
  HWND drawn = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, 0, 0, 100, 80,
                               dialog_, nullptr, nullptr, nullptr);
  // 0x1234 is added twice so that the searches below can tell a first match from a later one.
  for (LPARAM data : {0x1234, 0x5678, 0x1234}) SendMessageW(drawn, CB_ADDSTRING, 0, data);
  EXPECT_EQ(SendMessageW(drawn, CB_GETITEMDATA, 0, 0), 0x1234);
  // start is the index the search begins after, and expected is the matching index or CB_ERR.
  struct Case {
    UINT msg;
    WPARAM start;
    LPARAM data;
    LRESULT expected;
  };
  const Case cases[] = {
      {CB_FINDSTRING, static_cast<WPARAM>(-1), 0x5678, 1},
      {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 0x1234, 0},
      {CB_FINDSTRINGEXACT, 0, 0x1234, 2},  // after the start, round to the beginning
      {CB_FINDSTRING, static_cast<WPARAM>(-1), 0x9999, CB_ERR},
      {CB_FINDSTRING, static_cast<WPARAM>(-1), 0, CB_ERR},
      {CB_SELECTSTRING, static_cast<WPARAM>(-1), 0x5678, 1},
  };
  // The row order matters: CB_SELECTSTRING is the only one that changes the selection, and its
  // result, index 1, is checked after the loop.
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageW(drawn, c.msg, c.start, c.data), c.expected) << std::hex << c.msg << " " << c.data;
  EXPECT_EQ(SendMessageW(drawn, CB_GETCURSEL, 0, 0), 1);
  // CB_GETLBTEXT copies the item data, and the length covers it.
  LRESULT length = SendMessageW(drawn, CB_GETLBTEXTLEN, 1, 0);
  // The length is counted in characters, not bytes: an 8-byte LONG_PTR gives 8 / 2 = 4.
  EXPECT_EQ(length, static_cast<LRESULT>(sizeof(LONG_PTR) / sizeof(char16_t)));
  // The extra element leaves room for a terminator beyond the reported length.
  std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
  EXPECT_EQ(SendMessageW(drawn, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer.data())), length);
  LONG_PTR copied = 0;
  // The buffer holds the raw bytes of the value, not text, so they are copied into an integer
  // before comparing.
  std::memcpy(&copied, buffer.data(), sizeof(copied));
  EXPECT_EQ(copied, 0x5678);
  // A variable-height box asks its owner for each item as it is added (its id is 0 here).
  EXPECT_EQ(Notes(), (std::vector<std::string>{"WM_MEASUREITEM 0 3 0", "WM_MEASUREITEM 0 3 1", "WM_MEASUREITEM 0 3 2"}));

  // With CBS_HASSTRINGS the same box keeps and finds texts.
  HWND texts = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                               0, 0, 100, 80, dialog_, nullptr, nullptr, nullptr);
  // "by" matches "Bypass" at index 1, and its length is now the 6 characters of the text rather
  // than the size of the item data.
  Fill(texts, {u"Tray", u"Bypass"});
  EXPECT_EQ(SendMessageW(texts, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"by")), 1);
  EXPECT_EQ(SendMessageW(texts, CB_GETLBTEXTLEN, 1, 0), 6);
}

TEST_F(UserComboBoxTest, FixedOwnerDrawnBoxAsksItsOwnerForTheItemHeightOnceAsItIsMade) {
  ASSERT_TRUE(Open());
  // The height must be set before the box is created, because the owner is asked during
  // CreateWindowExW.
  qv::test::g_controlNotes.measuredHeight = 24;
  // For a child window the menu argument carries the control id, here 1300, which then appears in
  // the owner's note.
  HWND drawn = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 0, 0, 100, 80,
                               dialog_, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(1300)), nullptr, nullptr);
  EXPECT_EQ(Notes(), (Strings{"WM_MEASUREITEM 1300 3 0"}));
  EXPECT_EQ(SendMessageW(drawn, CB_GETITEMHEIGHT, 0, 0), 24);
  SendMessageW(drawn, WM_SETFONT, SendMessageW(dialog_, WM_GETFONT, 0, 0), FALSE);
  EXPECT_EQ(SendMessageW(drawn, CB_GETITEMHEIGHT, 0, 0), 24);  // a new font keeps the owner's height
  SendMessageW(drawn, CB_ADDSTRING, 0, 7);
  // Still one note: unlike a variable-height box, a fixed one does not ask again when an item is
  // added.
  EXPECT_EQ(Notes().size(), 1u);
}

TEST_F(UserComboBoxTest, DropDownBoxTypesIntoItsEditFieldAndSelectionsSetItQuietly) {
  ASSERT_TRUE(Open([](HWND dialog) { Fill(GetDlgItem(dialog, IDC_NAME), {u"Office", u"Home"}); }));
  HWND combo = Item(IDC_NAME);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  // A CBS_DROPDOWN style box has a separate edit window, so hwndItem differs from the box itself.
  ASSERT_NE(info.hwndItem, combo);
  EXPECT_EQ(GetDlgCtrlID(info.hwndItem), 1001);

  EXPECT_TRUE(Step("type:#1201=Hi"));
  EXPECT_EQ(Text(combo), u"Hi");
  // Typing first moves the focus from box 1200 to 1201. Each of the two characters then sends its
  // own CBN_EDITUPDATE and CBN_EDITCHANGE pair.
  EXPECT_EQ(Notes(), (Strings{"CBN_KILLFOCUS 1200", "CBN_SETFOCUS 1201", "CBN_EDITUPDATE 1201", "CBN_EDITCHANGE 1201",
                              "CBN_EDITUPDATE 1201", "CBN_EDITCHANGE 1201"}));
  Notes().clear();
  EXPECT_TRUE(Step("select:#1201=Home"));
  EXPECT_EQ(Text(combo), u"Home");
  // The field now reads "Home", yet no CBN_EDITUPDATE or CBN_EDITCHANGE appears: those report
  // typing, not text set by a selection. The focus was already here, so no focus notes come
  // either.
  EXPECT_EQ(Notes(), (Strings{"CBN_DROPDOWN 1201", "WM_CTLCOLOR 0x134 1201", "CBN_SELCHANGE 1201", "CBN_SELENDOK 1201",
                              "CBN_CLOSEUP 1201"}));

  // The caret goes where CB_SETEDITSEL puts it; CB_LIMITTEXT reaches the edit field.
  EXPECT_EQ(SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(4, 4)), TRUE);
  // Both start at 9, a value the caret is not at, so a message that wrote nothing back would be
  // noticed.
  DWORD start = 9, end = 9;
  EXPECT_EQ(SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)),
            MAKELONG(4, 4));
  EXPECT_EQ(start, 4u);
  EXPECT_EQ(SendMessageW(combo, CB_LIMITTEXT, 5, 0), TRUE);
  EXPECT_EQ(SendMessageW(info.hwndItem, EM_GETLIMITTEXT, 0, 0), 5);
  // Emptying the list empties the field.
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(Text(combo), u"");
}

TEST_F(UserComboBoxTest, HeightFollowsTheSelectionFieldAndTheListTakesTheDroppedWidth) {
  ASSERT_TRUE(Open());
  HWND combo = Item(IDC_PAPER);
  LRESULT item = SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0);
  LRESULT field = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  EXPECT_GT(item, 0);
  // The selection field is 2 pixels taller than a list item, and the window adds 6 more, 3 above
  // and 3 below.
  EXPECT_EQ(field, item + 2);
  RECT r{};
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.bottom - r.top, field + 6);
  LONG width = r.right - r.left;

  // Setting the field height resizes the window at once: 30 + 6 = 36. The field then runs from 3
  // to 33, and the button ends 3 pixels from the right edge.
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 30), CB_OKAY);
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.bottom - r.top, 36);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  EXPECT_EQ(info.rcItem.left, 3);
  EXPECT_EQ(info.rcButton.right, width - 3);
  EXPECT_EQ(info.rcItem.right, info.rcButton.left);
  EXPECT_EQ(info.rcItem.bottom, 33);
  // A wrong size must make the call fail and leave the structure alone, since info.hwndList is
  // still used below.
  info.cbSize = 8;
  EXPECT_FALSE(GetComboBoxInfo(combo, &info));

  // Until a dropped width is set, the list is as wide as the box.
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), width);
  EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 400, 0), 400);
  Fill(combo, {u"A", u"B", u"C"});
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  RECT list{};
  GetWindowRect(info.hwndList, &list);
  EXPECT_EQ(list.right - list.left, 400);
  // The list is just tall enough for its three items, plus 2 pixels in all for its frame.
  EXPECT_EQ(list.bottom - list.top, 3 * item + 2);
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  // Closing by message sends only CBN_CLOSEUP, with neither CBN_SELENDOK nor CBN_SELENDCANCEL
  // before it.
  EXPECT_EQ(Notes(), (Strings{"CBN_DROPDOWN 1200", "WM_CTLCOLOR 0x134 1200", "CBN_CLOSEUP 1200"}));
  EXPECT_EQ(SendMessageW(combo, CB_SETMINVISIBLE, 10, 0), TRUE);
  EXPECT_EQ(SendMessageW(combo, CB_GETMINVISIBLE, 0, 0), 10);
  EXPECT_EQ(SendMessageW(combo, CB_SETMINVISIBLE, 0, 0), FALSE);
}

}  // namespace

namespace {

using Strings = std::vector<std::string>;

// Also empty; it groups the tests on focus, the list window and subclassing under a second suite
// name.
class ComboBoxFocusTest : public qv::test::ControlsDialogTest {};

TEST_F(ComboBoxFocusTest, FocusMovingBetweenTheBoxAndItsEditFieldSendsNothing) {
  ASSERT_TRUE(Open());
  HWND combo = Item(IDC_NAME);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  // The focus starts in box 1200, so this call accounts for the first two notes in the list below.
  SetFocus(combo);  // passed on to the edit field
  EXPECT_EQ(GetFocus(), info.hwndItem);
  SetFocus(combo);  // from the edit field to the box and back
  SetFocus(info.hwndItem);
  SetFocus(Item(IDC_COPIES));
  // The moves between the box and its own edit window leave no trace; the owner sees one gain and,
  // when the focus goes to 1203, one loss.
  EXPECT_EQ(Notes(), (Strings{"CBN_KILLFOCUS 1200", "CBN_SETFOCUS 1201", "CBN_KILLFOCUS 1201", "EN_SETFOCUS 1203"}));
}

TEST_F(ComboBoxFocusTest, FocusLeavingADroppedBoxCancelsAndClosesItFirst) {
  ASSERT_TRUE(Open([](HWND dialog) { Fill(GetDlgItem(dialog, IDC_PAPER), {u"A", u"B"}); }));
  HWND combo = Item(IDC_PAPER);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  SetFocus(Item(IDC_COPIES));
  // The cancel and close notes must come before CBN_KILLFOCUS, so the owner never sees a box
  // without focus that is still dropped.
  EXPECT_EQ(Notes(), (Strings{"CBN_DROPDOWN 1200", "WM_CTLCOLOR 0x134 1200", "CBN_SELENDCANCEL 1200",
                              "CBN_CLOSEUP 1200", "CBN_KILLFOCUS 1200", "EN_SETFOCUS 1203"}));
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(ComboBoxFocusTest, PressingOkOrCancelClosesADroppedListFirst) {
  for (const char* step : {"ok", "cancel"}) {
    // Each step gets a fresh dialog, because pressing a button may end the previous one.
    ASSERT_TRUE(Open([](HWND dialog) { Fill(GetDlgItem(dialog, IDC_PAPER), {u"A", u"B"}); }));
    HWND combo = Item(IDC_PAPER);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    ASSERT_TRUE(Step("drop:#1200"));
    // Clearing after the drop makes the closing notes the first two entries.
    Notes().clear();
    Step(step);
    // Without this check, begin() + 2 below could run past the end of the list.
    ASSERT_GE(Notes().size(), 2u) << step;
    // Only the first two notes are compared, since what the button itself causes may follow them.
    EXPECT_EQ(Strings(Notes().begin(), Notes().begin() + 2), (Strings{"CBN_SELENDCANCEL 1200", "CBN_CLOSEUP 1200"}))
        << step;
    // The step may have destroyed the dialog along with the box, so its state is read only while
    // the window exists.
    if (IsWindow(combo)) {
      EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE) << step;
      EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1) << step;
    }
    DestroyWindow(dialog_);
  }
}

TEST_F(ComboBoxFocusTest, ListWindowAnswersListBoxQuestionsFromTheBoxsItems) {
  ASSERT_TRUE(Open([](HWND dialog) { Fill(GetDlgItem(dialog, IDC_PAPER), {u"A4", u"Letter"}); }));
  HWND combo = Item(IDC_PAPER);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  // The list window stores nothing the test put there: the items were added to the combo box, and
  // these LB_ messages must give the same count, selection and texts.
  EXPECT_EQ(SendMessageW(info.hwndList, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(info.hwndList, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(info.hwndList, LB_GETTEXTLEN, 1, 0), 6);
  char16_t text[16] = {};
  EXPECT_EQ(SendMessageW(info.hwndList, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 2);
  EXPECT_EQ(std::u16string(text), u"A4");
  EXPECT_EQ(
      SendMessageW(info.hwndList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"letter")), 1);
  EXPECT_EQ(SendMessageW(info.hwndList, LB_GETTEXT, 5, reinterpret_cast<LPARAM>(text)), LB_ERR);
}

// These are globals because a window procedure is a plain function and cannot carry state of its
// own.
WNDPROC g_comboProc = nullptr;
std::vector<UINT> g_comboSeen;
LRESULT ComboSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_comboSeen.push_back(msg);
  // The earlier procedure has to be called through CallWindowProcW, as the value SetWindowLongPtrW
  // returned may be a handle and not a plain function address.
  return CallWindowProcW(g_comboProc, hwnd, msg, wParam, lParam);
}

TEST_F(ComboBoxFocusTest, SelectStepGoesThroughTheBoxsCurrentProcedure) {
  ASSERT_TRUE(Open([](HWND dialog) { Fill(GetDlgItem(dialog, IDC_PAPER), {u"A", u"B"}); }));
  HWND combo = Item(IDC_PAPER);
  // The list outlives a test, so messages from an earlier run must not count.
  g_comboSeen.clear();
  g_comboProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboSubclass)));
  // The step has to reach the box by sending messages to its window. If it called the control's
  // code directly, a program that subclasses the box would miss the lookup and the mouse press
  // checked below.
  EXPECT_TRUE(Step("select:#1200=B"));
  EXPECT_NE(std::find(g_comboSeen.begin(), g_comboSeen.end(), WM_LBUTTONDOWN), g_comboSeen.end());
  EXPECT_NE(std::find(g_comboSeen.begin(), g_comboSeen.end(), UINT{CB_FINDSTRINGEXACT}), g_comboSeen.end());
  EXPECT_EQ(Notes(), (Strings{"CBN_DROPDOWN 1200", "WM_CTLCOLOR 0x134 1200", "CBN_SELCHANGE 1200", "CBN_SELENDOK 1200",
                              "CBN_CLOSEUP 1200"}));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  // The earlier procedure is put back so that messages sent while the dialog closes no longer pass
  // through the recorder.
  SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_comboProc));
}

}  // namespace
