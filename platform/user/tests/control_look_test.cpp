// How the standard controls look once painted: their bevels, boxes and texts read back from the
// window's picture, and the colours a parent answers.
#include "platform/user/control_look.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/gdi/gdi_objects.h"
#include "platform/user/tests/controls_dialog.h"

namespace {

// Opens the dialog before each test, because Make creates its controls as children of that window.
class ControlLookTest : public qv::test::ControlsDialogTest {
 protected:
  void SetUp() override {
    ControlsDialogTest::SetUp();
    Open();
  }
};

// One control per case, a pixel of it and the colour that shows there once it has painted.
struct LookCase {
  const char* what;
  const char16_t* cls;
  DWORD style;
  int width, height;
  std::function<void(HWND)> prepare;  // may be null
  // In client coordinates, counted from 0, so the far corner of a 75 by 23 button is {74, 22}.
  POINT at;
  // An index for GetSysColor, not a colour, so the cases hold whatever the system colours are.
  int sysColour;
};

TEST_F(ControlLookTest, EachKindPaintsItsBevelsAndBoxes) {
  // Sets the state directly instead of clicking, so the case depends on the painting alone.
  auto check = [](HWND h) { SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0); };
  // A name starting with "..." looks at another pixel of the same kind of control as the case
  // before it; every case still gets a control of its own.
  const LookCase cases[] = {
      {"a push button is raised", u"Button", BS_PUSHBUTTON, 75, 23, nullptr, {0, 0}, COLOR_BTNHIGHLIGHT},
      {"... its far corner in the dark shadow", u"Button", BS_PUSHBUTTON, 75, 23, nullptr, {74, 22}, COLOR_3DDKSHADOW},
      {"the default push button is framed", u"Button", BS_DEFPUSHBUTTON, 75, 23, nullptr, {0, 0}, COLOR_WINDOWFRAME},
      {"... and raised inside the frame", u"Button", BS_DEFPUSHBUTTON, 75, 23, nullptr, {1, 1}, COLOR_BTNHIGHLIGHT},
      {"a checked box shows its tick", u"Button", BS_AUTOCHECKBOX, 80, 16, check, {7, 7}, COLOR_WINDOWTEXT},
      {"an unchecked box is empty", u"Button", BS_AUTOCHECKBOX, 80, 16, nullptr, {7, 7}, COLOR_WINDOW},
      {"a checked radio button shows its dot", u"Button", BS_AUTORADIOBUTTON, 80, 16, check, {6, 8}, COLOR_WINDOWTEXT},
      {"a group box's frame meets at its far corner",
       u"Button",
       BS_GROUPBOX,
       80,
       40,
       nullptr,
       {79, 39},
       COLOR_BTNHIGHLIGHT},
      {"an edit with a border is sunken", u"Edit", WS_BORDER, 60, 23, nullptr, {0, 0}, COLOR_BTNSHADOW},
      {"... and white inside", u"Edit", WS_BORDER, 60, 23, nullptr, {30, 11}, COLOR_WINDOW},
      {"a read-only edit is in the button face",
       u"Edit",
       WS_BORDER | ES_READONLY,
       60,
       23,
       nullptr,
       {30, 11},
       COLOR_BTNFACE},
      {"an etched line is shadow over highlight", u"Static", 0x10, 60, 2, nullptr, {5, 0}, COLOR_BTNSHADOW},
      {"... highlight under", u"Static", 0x10, 60, 2, nullptr, {5, 1}, COLOR_BTNHIGHLIGHT},
      {"a list box with a border is sunken", u"ListBox", WS_BORDER, 60, 40, nullptr, {0, 0}, COLOR_BTNSHADOW},
      {"a combo box's button shows its arrow",
       u"ComboBox",
       CBS_DROPDOWNLIST,
       100,
       100,
       nullptr,
       {0, 0},
       COLOR_BTNSHADOW},
  };
  int id = 1400;
  for (const LookCase& c : cases) {
    HWND h = Make(c.cls, c.style, ++id, c.width, c.height);
    ASSERT_NE(h, nullptr) << c.what;
    if (c.prepare) c.prepare(h);
    // Paints at once, after any preparation, so the pixel read next comes from a finished picture
    // and not from a pending one.
    Repaint(h);
    EXPECT_EQ(Pixel(h, c.at.x, c.at.y), GetSysColor(c.sysColour)) << c.what;
    // Every control is made at the dialog's top left corner, so one left behind would lie under
    // the next.
    DestroyWindow(h);
  }
}

TEST_F(ControlLookTest, ACombosArrowSitsInTheMiddleOfItsButton) {
  HWND box = Make(u"ComboBox", CBS_DROPDOWNLIST, 1410, 100, 100);
  COMBOBOXINFO info{};
  // The caller has to fill in the structure's size before the call.
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetComboBoxInfo(box, &info));
  Repaint(box);
  // The button's place is asked from the control, so the test does not depend on the width of the
  // arrow button.
  const int cx = (info.rcButton.left + info.rcButton.right) / 2, cy = (info.rcButton.top + info.rcButton.bottom) / 2;
  EXPECT_EQ(Pixel(box, cx, cy), GetSysColor(COLOR_BTNTEXT));
  // Six pixels to the left is past the arrow but still on the button, so the face has to show
  // there.
  EXPECT_EQ(Pixel(box, cx - 6, cy), GetSysColor(COLOR_BTNFACE));
}

TEST_F(ControlLookTest, TextsUseTheColoursTheParentAnswersAndGreyWhenDisabled) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Answers for statics only. A null brush for the other messages leaves those controls with their
  // standard colours, which the push button below relies on.
  qv::test::g_controlNotes.onColour = [red](UINT msg, HDC dc, HWND) -> HBRUSH {
    if (msg != WM_CTLCOLORSTATIC) return nullptr;
    // The control draws its text with this same device context, so the colour set here is the one
    // its text gets.
    SetTextColor(dc, RGB(0, 0, 255));
    return red;
  };
  HWND label = Make(u"Static", SS_LEFT, 1420, 80, 20, u"Hello");
  Repaint(label);
  // The last pixel of the 80 by 20 label, well clear of the short text at the left.
  EXPECT_EQ(Pixel(label, 79, 19), RGB(255, 0, 0));  // the brush answered fills the background
  // A lower bound, because the exact number of text pixels depends on the font's shapes.
  EXPECT_GT(CountOf(label, RGB(0, 0, 255)), 10);    // the text in the colour the parent set
  EXPECT_EQ(CountOf(label, GetSysColor(COLOR_WINDOWTEXT)), 0);

  // A push button asks WM_CTLCOLORBTN, which this parent leaves alone: its text is the button text,
  // or grey once the button is disabled.
  HWND button = Make(u"Button", BS_PUSHBUTTON, 1421, 75, 23, u"Apply");
  Repaint(button);
  EXPECT_GT(CountOf(button, GetSysColor(COLOR_BTNTEXT)), 10);
  EnableWindow(button, FALSE);
  // The picture is read only after another repaint, so it has to show the disabled state.
  Repaint(button);
  EXPECT_EQ(CountOf(button, GetSysColor(COLOR_BTNTEXT)), 0);
  EXPECT_GT(CountOf(button, GetSysColor(COLOR_GRAYTEXT)), 10);
  DeleteObject(red);
}

TEST_F(ControlLookTest, AFocusedEditShowsItsSelectionHighlighted) {
  HWND edit = Make(u"Edit", WS_BORDER, 1430, 120, 23, u"Letter");
  SetFocus(edit);
  // Selects characters 0 up to but not including 3, the "Let" of "Letter", so both highlight
  // colours have something to show on.
  SendMessageW(edit, EM_SETSEL, 0, 3);
  Repaint(edit);
  EXPECT_GT(CountOf(edit, GetSysColor(COLOR_HIGHLIGHT)), 20);
  EXPECT_GT(CountOf(edit, GetSysColor(COLOR_HIGHLIGHTTEXT)), 5);
  // Without the focus nothing is highlighted.
  SetFocus(dialog_);
  // The test leaves the selection as it was, so the lost focus alone has to take the highlight
  // away.
  Repaint(edit);
  EXPECT_EQ(CountOf(edit, GetSysColor(COLOR_HIGHLIGHT)), 0);
}

}  // namespace
