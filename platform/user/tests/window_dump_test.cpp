#include "platform/user/window_dump.h"

#include <gtest/gtest.h>

#include "platform/user/tests/controls_dialog.h"

namespace {

class WindowDumpTest : public qv::test::ControlsDialogTest {};

TEST_F(WindowDumpTest, ShowsEveryWindowWithItsStateIndentedByDepth) {
  ASSERT_TRUE(Open([](HWND dialog) {
    Fill(GetDlgItem(dialog, IDC_PAPER), {u"Letter", u"A4 \"ISO\""});
    Fill(GetDlgItem(dialog, IDC_NAME), {u"Office"});
    Fill(GetDlgItem(dialog, IDC_TRAYS), {u"Tray 1", u"Tray 2", u"Bypass"}, false);
    SendDlgItemMessageW(dialog, IDC_SPIN, UDM_SETRANGE32, 1, 999);
  }));
  for (const char* step :
       {"select:#1200=#1", "select:#1202=Tray 2", "select:#1202=Bypass", "spin:#1204=up", "type:#1201=Home\\\\Work"})
    ASSERT_TRUE(Step(step)) << step;
  EnableWindow(Item(2), FALSE);
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, dialog_, nullptr, nullptr, nullptr);
  EXPECT_EQ(qv::user::DumpWindows(),
            "0 #32770 \"Controls\" 0,0 300x195 weight 400\n"
            "  1200 ComboBox \"A4 \\\"ISO\\\"\" 15,16 150x21 weight 400 items \"Letter\" *\"A4 \\\"ISO\\\"\"\n"
            "    0 ComboLBox \"\" 0,21 150x28 hidden\n"
            "  1201 ComboBox \"Home\\\\Work\" 15,49 150x21 weight 400 items \"Office\"\n"
            "    0 ComboLBox \"\" 0,0 0x0 hidden\n"
            "    1001 Edit \"Home\\\\Work\" 3,3 127x15 focus weight 400\n"
            "  1202 ListBox \"\" 180,16 105x65 weight 400 items \"Tray 1\" *\"Tray 2\" *\"Bypass\"\n"
            "  1203 Edit \"1\" 15,89 45x23 weight 400\n"
            "  1204 msctls_updown32 \"\" 60,89 15x23 pos 1 range 1..999 buddy 1203\n"
            "  1 Button \"OK\" 135,163 75x23 weight 400\n"
            "  2 Button \"Cancel\" 218,163 75x23 disabled weight 400\n"
            "0 tooltips_class32 \"\" 0,0 0x0 hidden tools 0\n");
  DestroyWindow(tip);
}

}  // namespace
