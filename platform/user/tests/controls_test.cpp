/*
 * Drives the Edit, Button and Static controls with window messages and checks their text, state
 * and size and what they report to their parent. The controls are children of one popup dialog
 * window, whose dialog procedure turns each WM_COMMAND into a short note such as "change 7" in a
 * shared list. Tests of notifications compare that list in exact order, so they clear it just
 * before the step they look at. Setup empties the list and switches the logging of EN_UPDATE off
 * again, so no test sees another's notes.
 */
#include "platform/user/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/draw_objects.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/tests/user_fixture.h"
#include "platform/user/window.h"
#include "platform/user/window_dump.h"

namespace {

// Global because a dialog procedure has no pointer to the test object.
std::vector<std::string> g_notes;
bool g_logUpdates = false;  // EN_UPDATE is logged only by the tests that look at it

// Writes the code's name and the control's number, taken from the high and low word of wParam. One
// switch serves buttons and edits because their code values do not overlap. It returns FALSE
// throughout, so the default handling still runs.
INT_PTR Logger(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND) {
    if (HIWORD(wParam) == EN_UPDATE && !g_logUpdates) return FALSE;
    // A code without a name is still noted, as "?", so an unexpected notification makes a
    // comparison fail instead of passing unseen.
    const char* name = "?";
    switch (HIWORD(wParam)) {
      case EN_UPDATE: name = "update"; break;
      case BN_CLICKED: name = "clicked"; break;
      case EN_CHANGE: name = "change"; break;
      case EN_MAXTEXT: name = "maxtext"; break;
      case EN_SETFOCUS: name = "setfocus"; break;
      case EN_KILLFOCUS: name = "killfocus"; break;
    }
    g_notes.push_back(std::string(name) + " " + std::to_string(LOWORD(wParam)));
  }
  return FALSE;
}

class ControlsTest : public qv::test::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_notes.clear();
    g_logUpdates = false;
    parent_ = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                              nullptr);
    // The window is made straight from the dialog class without a template, so its dialog
    // procedure has to be set by hand, before the first control exists to send anything.
    SetWindowLongPtrW(parent_, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(Logger));
  }
  void TearDown() override {
    // The children go with their parent, so tests need not destroy their controls themselves.
    DestroyWindow(parent_);
    MachineTest::TearDown();
  }
  // For a child window the menu argument carries the control's number. Every control is 80 by 20,
  // the size the bitmap test expects when nothing resizes it.
  HWND Make(const char16_t* cls, const char16_t* text, DWORD style, int id) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 80, 20, parent_,
                           reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  }
  std::u16string Text(HWND hwnd) {
    // Holds 63 characters and the NUL; longer texts would come back cut off.
    char16_t buffer[64] = {};
    GetWindowTextW(hwnd, buffer, 64);
    return buffer;
  }
  void Type(HWND edit, std::u16string_view text) {
    // Sends the characters straight to the control, so it needs neither the focus nor key
    // messages.
    for (char16_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
  }
  HWND parent_ = nullptr;
};

TEST_F(ControlsTest, EditKeepsItsLimitAndReportsWhatWindowsReports) {
  HWND edit = Make(u"Edit", u"", 0, 7);
  SendMessageW(edit, EM_LIMITTEXT, 4, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 4);
  SetFocus(edit);
  Type(edit, u"abcdef");
  EXPECT_EQ(Text(edit), u"abcd");
  // The four characters that fit each report a change; "e" and "f" are refused one by one and each
  // reports the limit instead.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"setfocus 7", "change 7", "change 7", "change 7", "change 7",
                                               "maxtext 7", "maxtext 7"}));
  // Typing over a selection replaces it; backspace deletes it.
  g_notes.clear();
  // Selects the "bc" of "abcd", so typing X leaves "aXd".
  SendMessageW(edit, EM_SETSEL, 1, 3);
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 3u);
  Type(edit, u"X");
  EXPECT_EQ(Text(edit), u"aXd");
  // From 0 to -1 selects the whole text, and one backspace then removes it all.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  Type(edit, u"\b");
  EXPECT_EQ(Text(edit), u"");
  // One note for the X and one for the backspace: removing the selection is not reported as a
  // change of its own.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"change 7", "change 7"}));
  // A replacement beyond the limit keeps what fits; WM_SETTEXT ignores the limit.
  g_notes.clear();
  // Four of the six characters fit, so the change is reported first and the limit after it, in a
  // single call.
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"123456"));
  EXPECT_EQ(Text(edit), u"1234");
  EXPECT_EQ(g_notes, (std::vector<std::string>{"change 7", "maxtext 7"}));
  SetWindowTextW(edit, u"longer than four");
  EXPECT_EQ(Text(edit), u"longer than four");
  // Setting the text from outside also clears the modified flag that the typing had set.
  EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0) == FALSE);
  SetFocus(nullptr);
  EXPECT_EQ(g_notes.back(), "killfocus 7");
}

TEST_F(ControlsTest, EditSendsUpdateBeforeChangeAndUndoesItsLastChange) {
  HWND edit = Make(u"Edit", u"", 0, 8);
  g_logUpdates = true;
  EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
  Type(edit, u"ab");
  EXPECT_EQ(g_notes, (std::vector<std::string>{"update 8", "change 8", "update 8", "change 8"}));

  // A run of typing is one change: undo takes all of it back, a second undo puts it back again.
  struct Step {
    const char* what;
    UINT msg;
    // For EM_REPLACESEL this says whether the replacement can be undone.
    WPARAM wParam;
    const char16_t* replacement;
    const char16_t* text;
    bool canUndo;
    bool changed;  // EN_UPDATE and EN_CHANGE were sent
  } steps[] = {
      {"undo the typing", EM_UNDO, 0, nullptr, u"", true, true},
      {"undo the undo", EM_UNDO, 0, nullptr, u"ab", true, true},
      {"replace", EM_REPLACESEL, TRUE, u"X", u"abX", true, true},
      {"undo the replacement", EM_UNDO, 0, nullptr, u"ab", true, true},
      {"replace for good", EM_REPLACESEL, FALSE, u"Y", u"abY", false, true},
      {"nothing to undo", EM_UNDO, 0, nullptr, u"abY", false, false},
  };
  // The steps share one edit and each starts from the text the last one left, so their order
  // matters. "ab" is undone to "", comes back, becomes "abX", returns to "ab" and ends as "abY",
  // which can no longer be undone.
  for (const auto& step : steps) {
    g_notes.clear();
    SendMessageW(edit, step.msg, step.wParam, reinterpret_cast<LPARAM>(step.replacement));
    EXPECT_EQ(Text(edit), step.text) << step.what;
    EXPECT_EQ(SendMessageW(edit, EM_CANUNDO, 0, 0) != 0, step.canUndo) << step.what;
    // Stays empty for a step that changes nothing: an undo without anything to undo has to be
    // silent.
    std::vector<std::string> expected;
    if (step.changed) expected = {"update 8", "change 8"};
    EXPECT_EQ(g_notes, expected) << step.what;
  }

  // Typing after moving the caret is a new change; WM_SETTEXT and EM_EMPTYUNDOBUFFER forget it.
  SendMessageW(edit, EM_SETSEL, 0, 0);
  Type(edit, u"1");
  // Moves the caret behind "1abY", which ends the run of typing. The "2" is then a change of its
  // own, and undoing it leaves the "1" in place.
  SendMessageW(edit, EM_SETSEL, 4, 4);
  Type(edit, u"2");
  SendMessageW(edit, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(edit), u"1abY");
  // An undo can itself be undone, so the buffer still holds something here and has to be emptied
  // explicitly.
  SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
  Type(edit, u"3");
  SetWindowTextW(edit, u"new");
  EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
  EXPECT_EQ(g_notes.back(), "change 8");
}

TEST_F(ControlsTest, NumberAndReadOnlyEditsRefuseWhatTheyDoNotTake) {
  struct Case {
    DWORD style;
    const char16_t* typed;
    const char16_t* expected;
  } cases[] = {
      {ES_NUMBER, u"1a2-3", u"123"},
      {ES_READONLY, u"abc", u""},
      {0, u"a\tb\rc", u"abc"},
      {ES_MULTILINE, u"a\rb", u"a\r\nb"},
  };
  int id = 100;
  for (const auto& c : cases) {
    HWND edit = Make(u"Edit", u"", c.style, ++id);
    Type(edit, c.typed);
    EXPECT_EQ(Text(edit), c.expected) << c.style;
  }
}

TEST_F(ControlsTest, PasswordCharAndReadOnlyCanBeSwitchedAfterCreation) {
  HWND edit = Make(u"Edit", u"", 0, 120);
  // 0 means that the text is not masked.
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), 0);
  SendMessageW(edit, EM_SETPASSWORDCHAR, u'#', 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), u'#');
  EXPECT_EQ(SendMessageW(edit, EM_SETREADONLY, TRUE, 0), TRUE);
  Type(edit, u"abc");
  EXPECT_EQ(Text(edit), u"") << "a read-only field takes no typing";
  const std::string dump = qv::user::DumpWindows(edit);
  // The match includes the order, the mask character first and the read-only mark after it.
  EXPECT_NE(dump.find(" password '#' read-only"), std::string::npos) << dump;

  // Switched back, it takes typing and shows its text again; the text itself was never masked.
  SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
  SendMessageW(edit, EM_SETPASSWORDCHAR, 0, 0);
  Type(edit, u"abc");
  // Only the new typing is there: what was typed while the field was read-only has been dropped,
  // not held back.
  EXPECT_EQ(Text(edit), u"abc");
  const std::string plain = qv::user::DumpWindows(edit);
  EXPECT_EQ(plain.find("password"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("read-only"), std::string::npos) << plain;
  // A field made with ES_PASSWORD masks with '*'.
  HWND made = Make(u"Edit", u"", ES_PASSWORD, 121);
  EXPECT_EQ(SendMessageW(made, EM_GETPASSWORDCHAR, 0, 0), u'*');
}

TEST_F(ControlsTest, ButtonsCheckByKindAndKeepTheirImages) {
  struct Case {
    DWORD style;
    // The state after each of three clicks. BS_AUTO3STATE starts at 0 and goes round 1, 2, 0,
    // while an automatic radio button stays at 1 once it is set.
    std::vector<LRESULT> checksAfterClicks;
  } cases[] = {
      {BS_AUTOCHECKBOX, {1, 0, 1}},    {BS_AUTO3STATE, {1, 2, 0}},
      {BS_CHECKBOX, {0, 0, 0}},  // the owner checks a plain check box itself
      {BS_AUTORADIOBUTTON, {1, 1, 1}}, {BS_PUSHBUTTON, {0, 0, 0}},
      {BS_OWNERDRAW, {0, 0, 0}},
  };
  int id = 200;
  for (const auto& c : cases) {
    HWND button = Make(u"Button", u"B", c.style, ++id);
    g_notes.clear();
    for (LRESULT expected : c.checksAfterClicks) {
      SendMessageW(button, BM_CLICK, 0, 0);
      EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), expected) << c.style;
    }
    std::string clicked = "clicked " + std::to_string(id);
    // Every kind reports each click, whether or not its check state changed, because the parent
    // may have to act on it.
    EXPECT_EQ(g_notes, (std::vector<std::string>{clicked, clicked, clicked})) << c.style;
  }
  HWND group = Make(u"Button", u"Group", BS_GROUPBOX, 300);
  g_notes.clear();
  // A group box is only a frame, so even a direct BM_CLICK reports nothing.
  SendMessageW(group, BM_CLICK, 0, 0);
  EXPECT_TRUE(g_notes.empty());

  HWND icon = Make(u"Button", u"", BS_PUSHBUTTON | BS_ICON, 301);
  // Plain numbers will do as handles, because the test looks only at what the controls store and
  // give back.
  auto first = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1000));
  auto second = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x2000));
  EXPECT_EQ(SendMessageW(icon, BM_SETIMAGE, 1, reinterpret_cast<LPARAM>(first)), 0);
  // Setting an image returns the one it replaces, so the caller can free it; the first call
  // returned 0 because there was none.
  EXPECT_EQ(SendMessageW(icon, BM_SETIMAGE, 1, reinterpret_cast<LPARAM>(second)), reinterpret_cast<LRESULT>(first));
  EXPECT_EQ(SendMessageW(icon, BM_GETIMAGE, 1, 0), reinterpret_cast<LRESULT>(second));
  HWND picture = Make(u"Static", u"", SS_ICON, 302);
  EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, 1, reinterpret_cast<LPARAM>(first)), 0);
  EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, 1, reinterpret_cast<LPARAM>(second)), reinterpret_cast<LRESULT>(first));
  EXPECT_EQ(SendMessageW(picture, STM_GETIMAGE, 1, 0), reinterpret_cast<LRESULT>(second));
}

TEST_F(ControlsTest, CheckRadioButtonSetsOneOfARange) {
  // These are not automatic buttons, so CheckRadioButton alone is responsible for the states
  // below.
  for (int id = 401; id <= 403; ++id) Make(u"Button", u"R", BS_RADIOBUTTON, id);
  EXPECT_TRUE(CheckRadioButton(parent_, 401, 403, 402));
  EXPECT_EQ(IsDlgButtonChecked(parent_, 401), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(parent_, 402), BST_CHECKED);
  // Moving the check to 403 also has to clear 402, since the call sets one button and unchecks the
  // rest of the range.
  EXPECT_TRUE(CheckRadioButton(parent_, 401, 403, 403));
  EXPECT_EQ(IsDlgButtonChecked(parent_, 402), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(parent_, 403), BST_CHECKED);
}

// A bitmap static takes its picture's size unless it centres the picture or keeps its own size;
// other statics, other image types and taking the picture off leave the size alone.
TEST_F(ControlsTest, ABitmapStaticSizesItselfToItsPicture) {
  constexpr DWORD kCentre = 0x200, kRealSize = 0x40;
  struct Case {
    DWORD style;
    WPARAM type;
    bool picture;
    // Either the bitmap's 30 by 12 or the 80 by 20 that Make gives, which means that the static
    // was not resized.
    SIZE size;
  };
  const Case cases[] = {
      {SS_BITMAP, IMAGE_BITMAP, true, {30, 12}},
      {SS_BITMAP | kCentre, IMAGE_BITMAP, true, {80, 20}},
      {SS_BITMAP | kRealSize, IMAGE_BITMAP, true, {80, 20}},
      {SS_BITMAP, IMAGE_BITMAP, false, {80, 20}},
      {SS_BITMAP, IMAGE_ICON, true, {80, 20}},
      {0, IMAGE_BITMAP, true, {80, 20}},
  };
  HBITMAP bitmap = CreateBitmap(30, 12, 1, 32, nullptr);
  ASSERT_NE(bitmap, nullptr);
  int id = 500;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + (c.picture ? " with a picture" : " without"));
    HWND picture = Make(u"Static", u"", c.style, ++id);
    // The icon case passes the same bitmap under another type, so it shows that the image type
    // decides and not the handle.
    SendMessageW(picture, STM_SETIMAGE, c.type, reinterpret_cast<LPARAM>(c.picture ? bitmap : nullptr));
    RECT r{};
    GetWindowRect(picture, &r);
    // Differences of the edges, because GetWindowRect answers in screen coordinates.
    EXPECT_EQ(r.right - r.left, c.size.cx);
    EXPECT_EQ(r.bottom - r.top, c.size.cy);
    // Takes the picture off before the window goes, since all cases share the one bitmap, which
    // the test itself deletes at the end.
    SendMessageW(picture, STM_SETIMAGE, c.type, 0);
    DestroyWindow(picture);
  }
  DeleteObject(bitmap);
}

}  // namespace
