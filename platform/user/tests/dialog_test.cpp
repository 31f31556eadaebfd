#include "platform/user/dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/tests/res_builder.h"
#include "platform/user/tests/user_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_script.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/tests/data/dialogs_ids.h"
#include "platform/user/window.h"
#include "platform/user/window_handles.h"

namespace {

namespace fs = std::filesystem;
using qv::user::Recorder;

// What the dialog procedure saw.
struct Seen {
  std::vector<std::string> notifications;  // "BN_CLICKED 1001", "EN_CHANGE 1002"
  std::vector<std::string> messages;       // other messages of interest
  std::vector<RECT> items;                 // item rectangles in dialog client coordinates at WM_INITDIALOG
  std::vector<RECT> dialogs;               // dialog rectangles on the screen when OK was pressed
  LPARAM initParam = 0;
  UINT checkAtOk = 0;
  std::u16string editAtOk;
  bool endOnCancel = true;
  HWND helpItem = nullptr;
  int helpId = 0;
  HWND commandFrom = nullptr;      // lParam of the last WM_COMMAND
  std::string ownerAtOk = "none";  // whether the owner was enabled when OK was pressed
  bool popupOnContextMenu = false;  // a right-click tracks a one-item popup (id 7) and notes "popup ID"
};
Seen g_seen;
WNDPROC g_itemProc = nullptr;  // the class procedure of the item a test subclasses

// A subclass that logs the mouse and keys an item gets into the notifications, in order with them.
LRESULT InputLogger(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::string id = std::to_string(GetDlgCtrlID(hwnd));
  switch (msg) {
    case WM_LBUTTONDOWN: g_seen.notifications.push_back("down " + id); break;
    case WM_LBUTTONUP: g_seen.notifications.push_back("up " + id); break;
    case WM_KEYDOWN: g_seen.messages.push_back("keydown " + std::to_string(wParam)); break;
    case WM_KEYUP: g_seen.messages.push_back("keyup " + std::to_string(wParam)); break;
    case WM_CHAR: g_seen.messages.push_back("char " + std::to_string(wParam)); break;
    case WM_TIMER: g_seen.messages.push_back("timer " + std::to_string(wParam)); break;
    default: break;
  }
  return CallWindowProcW(g_itemProc, hwnd, msg, wParam, lParam);
}

void Subclass(HWND item) {
  g_itemProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InputLogger)));
}

const char* CodeName(WORD code) {
  switch (code) {
    case BN_CLICKED: return "BN_CLICKED";
    case EN_CHANGE: return "EN_CHANGE";
    case EN_SETFOCUS: return "EN_SETFOCUS";
    case EN_KILLFOCUS: return "EN_KILLFOCUS";
    case EN_MAXTEXT: return "EN_MAXTEXT";
    default: return "?";
  }
}

INT_PTR OptionsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      g_seen.initParam = lParam;
      for (HWND item = GetWindow(dlg, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(item, &r);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
        g_seen.items.push_back(r);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      WORD id = LOWORD(wParam), code = HIWORD(wParam);
      g_seen.notifications.push_back(std::string(CodeName(code)) + " " + std::to_string(id));
      g_seen.commandFrom = reinterpret_cast<HWND>(lParam);
      if (id == IDOK && code == BN_CLICKED) {
        if (HWND owner = GetWindow(dlg, GW_OWNER)) g_seen.ownerAtOk = IsWindowEnabled(owner) ? "enabled" : "disabled";
        g_seen.checkAtOk = IsDlgButtonChecked(dlg, IDC_CHECK);
        char16_t text[16] = {};
        GetDlgItemTextW(dlg, IDC_EDIT, text, 16);
        g_seen.editAtOk = text;
        EndDialog(dlg, IDOK);
      }
      if (id == IDCANCEL && g_seen.endOnCancel) EndDialog(dlg, IDCANCEL);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, static_cast<LONG_PTR>(header->code) + 100);
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      HWND item = reinterpret_cast<HWND>(wParam);
      g_seen.messages.push_back("contextmenu " + std::to_string(GetDlgCtrlID(item)) + " at " +
                                std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam)));
      if (g_seen.popupOnContextMenu) {
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, 7, u"Seven");
        g_seen.messages.push_back("popup " + std::to_string(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, dlg, nullptr)));
        DestroyMenu(popup);
      }
      return TRUE;
    }
    case WM_HELP: {
      auto* info = reinterpret_cast<HELPINFO*>(lParam);
      g_seen.helpItem = static_cast<HWND>(info->hItemHandle);
      g_seen.helpId = info->iCtrlId;
      g_seen.messages.push_back("help");
      return TRUE;
    }
    default: return FALSE;
  }
}

std::vector<std::string> ClicksAndChanges() {
  std::vector<std::string> out;
  for (const auto& n : g_seen.notifications)
    if (n.rfind("BN_CLICKED", 0) == 0 || n.rfind("EN_CHANGE", 0) == 0) out.push_back(n);
  return out;
}

class DialogTest : public qv::test::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_seen = Seen{};
    Recorder::Clear();
    module_ = Install(fs::path(QV_USER_TEST_DLL), u"qvdlgtest.dll");
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    EXPECT_EQ(qv::user::LiveWindowCount(), 0u);  // every dialog went away
    MachineTest::TearDown();
  }
  HMODULE Install(const fs::path& from, const std::u16string& name) {
    fs::path to = machine().DriveC() / "Qv";
    fs::create_directories(to);
    fs::copy_file(from, to / fs::path(std::string(name.begin(), name.end())), fs::copy_options::overwrite_existing);
    return LoadLibraryW((u"C:\\Qv\\" + name).c_str());
  }
  HMODULE InstallBytes(const std::vector<std::uint8_t>& bytes, const std::u16string& name) {
    fs::path to = machine().DriveC() / "Qv" / std::string(name.begin(), name.end());
    fs::create_directories(to.parent_path());
    std::ofstream(to, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return LoadLibraryW((u"C:\\Qv\\" + name).c_str());
  }
  INT_PTR Run(WORD id, const char* script) {
    if (script) qv::user::SetDialogScripts(script);
    return DialogBoxParamW(module_, MAKEINTRESOURCEW(id), nullptr, OptionsProc, 0x1234);
  }
  std::vector<std::string> Recorded() {
    std::vector<std::string> lines;
    for (const auto& call : Recorder::Calls()) {
      std::string text;
      for (char16_t c : call.texts.empty() ? std::u16string() : call.texts[0]) text.push_back(static_cast<char>(c));
      lines.push_back(call.function + " " + text + " " + std::to_string(call.flags) + " " +
                      std::to_string(call.result));
    }
    return lines;
  }
  HMODULE module_ = nullptr;
};

TEST_F(DialogTest, ScriptDrivesTheDialogAndItsNotificationsInOrder) {
  EXPECT_EQ(Run(IDD_CHECK_EDIT, "click:#1001;type:#1002=3;ok"), IDOK);
  EXPECT_EQ(ClicksAndChanges(), (std::vector<std::string>{"BN_CLICKED 1001", "EN_CHANGE 1002", "BN_CLICKED 1"}));
  EXPECT_EQ(g_seen.checkAtOk, BST_CHECKED);
  EXPECT_EQ(g_seen.editAtOk, u"3");
  EXPECT_EQ(g_seen.initParam, 0x1234);
  // "MS Shell Dlg" 8 points at 96 DPI: base units 6 x 13, so x * 6 / 4 and y * 13 / 8, rounded.
  struct Expected {
    LONG left, top, right, bottom;
  } expected[] = {{15, 16, 135, 32}, {15, 49, 75, 72}, {135, 130, 210, 153}, {218, 130, 293, 153}};
  ASSERT_EQ(g_seen.items.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g_seen.items[i].left, expected[i].left) << i;
    EXPECT_EQ(g_seen.items[i].top, expected[i].top) << i;
    EXPECT_EQ(g_seen.items[i].right, expected[i].right) << i;
    EXPECT_EQ(g_seen.items[i].bottom, expected[i].bottom) << i;
  }
  EXPECT_EQ(Recorded(),
            (std::vector<std::string>{"DialogLoop Options 0 0", "DialogStep click:#1001 0 1",
                                      "DialogStep type:#1002=3 0 1", "DialogStep ok 0 1", "DialogEnd Options 0 1"}));
}

TEST_F(DialogTest, MenuAnswersOfAScriptThatNoPopupTookAreDroppedWhenItEnds) {
  struct Case {
    const char* before;  // the knob before the dialog, nullptr for none
    const char* script;
    const char* after;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {nullptr, "menu:none;ok", nullptr, {}},
      {"101", "menu:none;menu:7;ok", "101", {}},
      {"101", "menu:7;rclick:Duplex;menu:none;ok", "101", {"contextmenu 1001 at 75,24", "popup 7"}},
      {"none;101", "rclick:Duplex;ok", "101", {"contextmenu 1001 at 75,24", "popup 0"}},  // older answers are used
  };
  for (const Case& c : cases) {
    g_seen = Seen{};
    g_seen.popupOnContextMenu = true;
    if (c.before) qv::user::SetMenuScript(c.before);
    EXPECT_EQ(Run(IDD_CHECK_EDIT, c.script), IDOK) << c.script;
    std::optional<std::string> after = machine().Knob(qv::user::kMenuScript);
    EXPECT_EQ(after.value_or("(none)"), c.after ? c.after : "(none)") << c.script;
    EXPECT_EQ(g_seen.messages, c.messages) << c.script;
    qv::user::SetMenuScript("");
  }
}

TEST_F(DialogTest, WithoutAScriptTheLoopPressesCancel) {
  EXPECT_EQ(Run(IDD_CHECK_EDIT, nullptr), IDCANCEL);
  EXPECT_EQ(ClicksAndChanges(), (std::vector<std::string>{"BN_CLICKED 2"}));
  EXPECT_EQ(Recorded(),
            (std::vector<std::string>{"DialogLoop Options 0 0", "DialogStep cancel 1 1", "DialogEnd Options 0 2"}));
}

TEST_F(DialogTest, APressReleasedOutsideClicksNothing) {
  EXPECT_EQ(Run(IDD_CHECK_EDIT, "press:Duplex;release:Duplex=outside;press:OK;release:OK"), IDOK);
  EXPECT_EQ(ClicksAndChanges(), (std::vector<std::string>{"BN_CLICKED 1"}));
  EXPECT_EQ(g_seen.checkAtOk, BST_UNCHECKED);
}

TEST_F(DialogTest, ADialogThatIgnoresCancelEndsWithMinusOneRecorded) {
  g_seen.endOnCancel = false;
  EXPECT_EQ(Run(IDD_CHECK_EDIT, "click:#1001"), -1);
  EXPECT_EQ(Recorded().back(), "DialogEnd Options 1 -1");
}

TEST_F(DialogTest, ClassicTemplateRadioGroupsAndStepsThatCannotBeDone) {
  // Missing, hidden and disabled items fail, are recorded as failed, and the loop goes on.
  EXPECT_EQ(Run(IDD_CLASSIC,
                "click:Landscape;click:Other group;click:#9999;click:Hidden note;click:Disabled;click:Orientation;"
                "click:Portrait;ok"),
            IDOK);
  auto lines = Recorded();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[3], "DialogStep click:#9999 0 0");
  EXPECT_EQ(lines[4], "DialogStep click:Hidden note 0 0");
  EXPECT_EQ(lines[5], "DialogStep click:Disabled 0 0");
  EXPECT_EQ(lines[6], "DialogStep click:Orientation 0 1");  // a group box takes the click but does nothing
  EXPECT_EQ(ClicksAndChanges(),
            (std::vector<std::string>{"BN_CLICKED 1102", "BN_CLICKED 1104", "BN_CLICKED 1101", "BN_CLICKED 1"}));
}

INT_PTR RadioStateProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    g_seen.messages.push_back(
        std::to_string(IsDlgButtonChecked(dlg, IDC_PORTRAIT)) + std::to_string(IsDlgButtonChecked(dlg, IDC_LANDSCAPE)) +
        std::to_string(IsDlgButtonChecked(dlg, IDC_ROTATED)) + std::to_string(IsDlgButtonChecked(dlg, IDC_OTHER)));
    RECT r{};
    GetWindowRect(dlg, &r);
    g_seen.dialogs.push_back(r);
    EndDialog(dlg, IDOK);
    return TRUE;
  }
  return OptionsProc(dlg, msg, wParam, lParam);
}

TEST_F(DialogTest, AutoRadioButtonsUncheckTheirGroupOnlyAndTheFontFollowsTheDpi) {
  struct Case {
    const char* dpi;
    const char* script;
    const char* checks;
    RECT dialog;
  } cases[] = {
      // Tahoma 10 points: at 96 DPI em 13, base units 7 x 15; at 120 DPI em 17, base units 9 x 20.
      {"96", "click:Landscape;click:Other group;ok", "0101", {18, 38, 18 + 280, 38 + 169}},
      {"120", "click:Rotated;click:Portrait;ok", "1000", {23, 50, 23 + 360, 50 + 225}},
  };
  for (const auto& c : cases) {
    machine().SetKnob("display.dpi", c.dpi);
    g_seen = Seen{};
    qv::user::SetDialogScripts(c.script);
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CLASSIC), nullptr, RadioStateProc, 0), IDOK);
    ASSERT_EQ(g_seen.messages.size(), 1u);
    EXPECT_EQ(g_seen.messages[0], c.checks) << c.dpi;
    ASSERT_EQ(g_seen.dialogs.size(), 1u);
    EXPECT_EQ(g_seen.dialogs[0].left, c.dialog.left) << c.dpi;
    EXPECT_EQ(g_seen.dialogs[0].top, c.dialog.top) << c.dpi;
    EXPECT_EQ(g_seen.dialogs[0].right, c.dialog.right) << c.dpi;
    EXPECT_EQ(g_seen.dialogs[0].bottom, c.dialog.bottom) << c.dpi;
  }
}

TEST_F(DialogTest, MessageResultRightClickAndHelpReachTheDialog) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_CHECK_EDIT), nullptr, OptionsProc, 0);
  ASSERT_NE(dlg, nullptr);
  // A modeless dialog without WS_VISIBLE stays hidden, and a user reaches nothing in it.
  auto run = [dlg](const char* step) { return qv::user::RunDialogStep(dlg, qv::user::ParseDialogScript(step).at(0)); };
  EXPECT_FALSE(run("rclick:Duplex"));
  ShowWindow(dlg, SW_SHOW);
  NMHDR header{GetDlgItem(dlg, IDC_CHECK), IDC_CHECK, 5};
  EXPECT_EQ(SendMessageW(dlg, WM_NOTIFY, IDC_CHECK, reinterpret_cast<LPARAM>(&header)), 105);

  // The check box is 120 x 16 at (15, 16) in a dialog at the screen's corner: its centre is (75, 24).
  EXPECT_FALSE(run("rclick:&Duplex"));  // '&' marks are not part of an item's name
  EXPECT_TRUE(run("rclick:Duplex"));
  EXPECT_EQ(g_seen.messages, (std::vector<std::string>{"contextmenu 1001 at 75,24"}));
  // The edit's own menu takes its right-click.
  EXPECT_TRUE(run("rclick:#1002"));
  EXPECT_EQ(g_seen.messages.size(), 1u);
  // Moved on the screen, the dialog gets the point where the item now is.
  ASSERT_TRUE(SetWindowPos(dlg, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  EXPECT_TRUE(run("rclick:Duplex"));
  EXPECT_EQ(g_seen.messages.back(), "contextmenu 1001 at 175,74");

  // F1 goes down and up in the focused edit, then its WM_HELP reaches the dialog; typing sends
  // each character's key down, the character and the key up.
  Subclass(GetDlgItem(dlg, IDC_EDIT));
  EXPECT_TRUE(run("focus:#1002"));
  g_seen.messages.clear();
  EXPECT_TRUE(run("f1"));
  EXPECT_EQ(g_seen.messages, (std::vector<std::string>{"keydown 112", "keyup 112", "help"}));
  EXPECT_EQ(g_seen.helpItem, GetDlgItem(dlg, IDC_EDIT));
  EXPECT_EQ(g_seen.helpId, IDC_EDIT);
  g_seen.messages.clear();
  EXPECT_TRUE(run("type:#1002=7"));
  EXPECT_EQ(g_seen.messages, (std::vector<std::string>{"keydown 55", "char 55", "keyup 55"}));

  // WM_CLOSE left to the dialog manager posts Cancel's click, with Cancel's handle.
  g_seen.notifications.clear();
  SendMessageW(dlg, WM_CLOSE, 0, 0);
  EXPECT_TRUE(g_seen.notifications.empty());
  qv::user::PumpMessages();
  EXPECT_EQ(g_seen.notifications, (std::vector<std::string>{"BN_CLICKED 2"}));
  EXPECT_EQ(g_seen.commandFrom, GetDlgItem(dlg, IDCANCEL));
  // ... and nothing while Cancel is disabled.
  g_seen.notifications.clear();
  EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
  SendMessageW(dlg, WM_CLOSE, 0, 0);
  qv::user::PumpMessages();
  EXPECT_TRUE(g_seen.notifications.empty());
  DestroyWindow(dlg);
}

void TimerProc(HWND, UINT msg, UINT_PTR id, DWORD) {
  g_seen.messages.push_back("proc " + std::to_string(msg) + " " + std::to_string(id));
}

// Nothing ticks by itself: a script's timer step delivers each timer of the item once, hidden or not.
TEST_F(DialogTest, TimersTickOnlyWhenAStepDeliversThem) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_CHECK_EDIT), nullptr, OptionsProc, 0);
  ASSERT_NE(dlg, nullptr);
  HWND check = GetDlgItem(dlg, IDC_CHECK);
  Subclass(check);
  auto run = [dlg](const char* step) { return qv::user::RunDialogStep(dlg, qv::user::ParseDialogScript(step).at(0)); };
  EXPECT_FALSE(run("timer:#1001"));
  EXPECT_EQ(qv::user::StepProblem(), "\"#1001\" has no timer");

  EXPECT_EQ(SetTimer(check, 7, 1, nullptr), 7u);
  EXPECT_EQ(SetTimer(check, 3, 5000, TimerProc), 3u);
  EXPECT_EQ(SetTimer(check, 7, 200, nullptr), 7u);  // the same id again replaces it
  EXPECT_EQ(SetTimer(nullptr, 1, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SetTimer(check, 0, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetTimer(dlg, 9, 0, nullptr), 9u);
  const auto timers = qv::user::TimersOf(check);
  ASSERT_EQ(timers.size(), 2u);
  EXPECT_EQ(timers[0].id, 3u);
  EXPECT_EQ(timers[0].elapse, 5000u);
  EXPECT_EQ(timers[0].proc, &TimerProc);
  EXPECT_EQ(timers[1].elapse, 200u);
  EXPECT_EQ(qv::user::TimersOf(dlg).at(0).elapse, 10u);  // the shortest period Windows keeps

  qv::user::PumpMessages();
  EXPECT_TRUE(g_seen.messages.empty());
  ASSERT_FALSE(IsWindowVisible(check));
  EXPECT_TRUE(run("timer:#1001"));
  EXPECT_EQ(g_seen.messages, (std::vector<std::string>{"proc 275 3", "timer 7"}));

  EXPECT_TRUE(KillTimer(check, 7));
  EXPECT_FALSE(KillTimer(check, 7));
  g_seen.messages.clear();
  EXPECT_TRUE(run("timer:#1001"));
  EXPECT_EQ(g_seen.messages, (std::vector<std::string>{"proc 275 3"}));
  DestroyWindow(dlg);
  EXPECT_TRUE(qv::user::TimersOf(check).empty());
}

TEST_F(DialogTest, KeysGoThroughTheDialogManagerBeforeTheFocusedItem) {
  struct Case {
    const char* key;  // pressed in the focused edit
    const char* clicked;  // the last BN_CLICKED the dialog heard, "" for none
    int focusId;          // the item with the focus afterwards
    std::vector<std::string> edit;  // what the edit's subclass and the dialog's help saw
  };
  const Case cases[] = {
      {"Escape", "BN_CLICKED 2", IDC_EDIT, {"keyup 27"}},  // the key down is the dialog's
      {"Enter", "BN_CLICKED 1", IDC_EDIT, {"keyup 13"}},
      {"Tab", "", IDOK, {}},                              // the key up goes to the new focus
      {"Shift+Tab", "", IDC_CHECK, {"keydown 16"}},
      {"Alt+D", "BN_CLICKED 1001", IDC_CHECK, {}},        // "&Duplex": ticked and focused
      {"Alt+Q", "", IDC_EDIT, {"keyup 18"}},              // no such mnemonic: the edit has it all
      {"F1", "", IDC_EDIT, {"keydown 112", "keyup 112", "help"}},
      {"7", "", IDC_EDIT, {"keydown 55", "char 55", "keyup 55"}},  // an edit wants its characters
  };
  for (const Case& c : cases) {
    g_seen = Seen{};
    HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_CHECK_EDIT), nullptr, OptionsProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    Subclass(GetDlgItem(dlg, IDC_EDIT));
    std::string step = std::string("key:#1002=") + c.key;
    EXPECT_TRUE(qv::user::RunDialogStep(dlg, qv::user::ParseDialogScript(step).at(0))) << c.key;
    std::string clicked;
    for (const std::string& n : g_seen.notifications)
      if (n.rfind("BN_CLICKED", 0) == 0) clicked = n;
    EXPECT_EQ(clicked, c.clicked) << c.key;
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focusId) << c.key;
    EXPECT_EQ(g_seen.messages, c.edit) << c.key;
    if (std::string(c.key) == "Alt+D") {
      EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CHECK), BST_CHECKED);
    }
    DestroyWindow(dlg);
  }
}

TEST_F(DialogTest, OkClicksTheDefaultPushButtonThatDmSetDefIdMoves) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_CHECK_EDIT), nullptr, OptionsProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  auto kind = [dlg](int id) {
    return static_cast<DWORD>(GetWindowLongW(GetDlgItem(dlg, id), GWL_STYLE)) & BS_TYPEMASK;
  };
  auto run = [dlg](const char* step) { return qv::user::RunDialogStep(dlg, qv::user::ParseDialogScript(step).at(0)); };
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  EXPECT_EQ(SendMessageW(dlg, DM_SETDEFID, IDCANCEL, 0), TRUE);
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
  EXPECT_EQ(kind(IDOK), BS_PUSHBUTTON);
  EXPECT_EQ(kind(IDCANCEL), BS_DEFPUSHBUTTON);
  g_seen.endOnCancel = false;
  EXPECT_TRUE(run("ok"));
  EXPECT_EQ(g_seen.notifications.back(), "BN_CLICKED 2");
  EXPECT_EQ(g_seen.commandFrom, GetDlgItem(dlg, IDCANCEL));
  DestroyWindow(dlg);

  // Without a BS_DEFPUSHBUTTON item the default is IDOK.
  dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_NO_FONT), nullptr, OptionsProc, 0);
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  DestroyWindow(dlg);
}

constexpr INT_PTR kDirect = 0x55;

INT_PTR AnsweringProc(HWND dlg, UINT, WPARAM, LPARAM) {
  SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 77);
  return kDirect;
}

TEST_F(DialogTest, SomeMessagesAnswerWithTheProcedureResultAndTheRestWithMsgResult) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_NO_FONT), nullptr, AnsweringProc, 0);
  ASSERT_NE(dlg, nullptr);
  for (UINT msg :
       {WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN, WM_CTLCOLORDLG, WM_CTLCOLORSCROLLBAR,
        WM_CTLCOLORSTATIC, WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM, WM_QUERYDRAGICON, WM_INITDIALOG})
    EXPECT_EQ(SendMessageW(dlg, msg, 0, 0), kDirect) << msg;
  for (UINT msg : {WM_NOTIFY, WM_COMMAND, WM_USER + 5}) EXPECT_EQ(SendMessageW(dlg, msg, 0, 0), 77) << msg;
  DestroyWindow(dlg);
}

INT_PTR SubclassingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) Subclass(GetDlgItem(dlg, IDC_CHECK));
  return OptionsProc(dlg, msg, wParam, lParam);
}

TEST_F(DialogTest, ASubclassedItemSeesTheScriptsMouseAndTheDialogOneClick) {
  qv::user::SetDialogScripts("click:#1001;press:#1001;release:#1001=outside;ok");
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHECK_EDIT), nullptr, SubclassingProc, 0), IDOK);
  EXPECT_EQ(g_seen.notifications, (std::vector<std::string>{"down 1001", "up 1001", "BN_CLICKED 1001", "down 1001",
                                                            "up 1001", "BN_CLICKED 1"}));
  EXPECT_EQ(g_seen.checkAtOk, BST_CHECKED);
}

TEST_F(DialogTest, IndirectTemplatesFromAResourceAndMapDialogRect) {
  HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(IDD_CHECK_EDIT), RT_DIALOG);
  auto tpl = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(module_, found)));
  HWND dlg = CreateDialogIndirectParamW(module_, tpl, nullptr, OptionsProc, 7);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(g_seen.initParam, 7);
  RECT r{4, 8, 40, 16};
  EXPECT_TRUE(MapDialogRect(dlg, &r));
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.top, 13);
  EXPECT_EQ(r.right, 60);
  EXPECT_EQ(r.bottom, 26);
  // Items got the dialog's font; the dialog owns it until it goes.
  HFONT font = reinterpret_cast<HFONT>(SendDlgItemMessageW(dlg, IDC_EDIT, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0)), font);
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(font, sizeof(lf), &lf), 92);
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Shell Dlg");
  EXPECT_EQ(qv::gdi::LiveObjectCount(), 1u);
  // The first tab stop (the check box) has the focus.
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_CHECK));
  DestroyWindow(dlg);
  EXPECT_EQ(qv::gdi::LiveObjectCount(), 0u);
  qv::user::SetDialogScripts("type:#1002=42;ok");
  EXPECT_EQ(DialogBoxIndirectParamW(module_, tpl, nullptr, OptionsProc, 0), IDOK);
  EXPECT_EQ(g_seen.editAtOk, u"42");
}

// Taking the focus posts a refresh that writes the edit's text: as on Windows, it runs before the
// characters typed after the focus moved, so they are what the edit keeps.
INT_PTR RefreshingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && wParam == MAKEWPARAM(IDC_EDIT, EN_SETFOCUS)) PostMessageW(dlg, WM_APP + 1, 0, 0);
  if (msg == WM_APP + 1) {
    SetDlgItemTextW(dlg, IDC_EDIT, u"refreshed");
    return TRUE;
  }
  return OptionsProc(dlg, msg, wParam, lParam);
}

TEST_F(DialogTest, TypingComesAfterWhatTakingTheFocusPosted) {
  qv::user::SetDialogScripts("type:#1002=42;ok");
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHECK_EDIT), nullptr, RefreshingProc, 0), IDOK);
  EXPECT_EQ(g_seen.editAtOk, u"42");
}

TEST_F(DialogTest, DialogUnitsFollowTheTemplateFont) {
  struct Case {
    WORD id;
    LONG x, y;  // pixels of 4 x 8 dialog units: the base units
  } cases[] = {
      {IDD_CHECK_EDIT, 6, 13},    // "MS Shell Dlg" 8 points
      {IDD_CLASSIC, 7, 15},       // "Tahoma" 10 points
      {IDD_NO_FONT, 8, 16},       // no DS_SETFONT: the bold system font
      {IDD_MESSAGE_FONT, 6, 14},  // point size 0x7FFF: the message-box font, 9 points
  };
  for (const auto& c : cases) {
    HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(c.id), nullptr, OptionsProc, 0);
    ASSERT_NE(dlg, nullptr) << c.id;
    RECT r{0, 0, 4, 8};
    EXPECT_TRUE(MapDialogRect(dlg, &r));
    EXPECT_EQ(r.right, c.x) << c.id;
    EXPECT_EQ(r.bottom, c.y) << c.id;
    DestroyWindow(dlg);
  }
  EXPECT_EQ(qv::gdi::LiveObjectCount(), 0u);
}

TEST_F(DialogTest, BrokenTemplatesAndUnknownClassesCreateNothing) {
  // Cuts of both template forms, and templates the resource compiler would not make.
  using Item = qv::test::ResBuilder::ClassicItem;
  auto unterminated = qv::test::ResBuilder::ClassicDialog(0, {}, u"Title");
  unterminated.resize(unterminated.size() - 2);  // the title's NUL is missing at the very end
  struct Broken {
    std::string what;
    std::vector<std::uint8_t> bytes;
    DWORD error;
  };
  std::vector<Broken> broken;
  for (WORD id : {IDD_CHECK_EDIT, IDD_CLASSIC}) {
    auto whole = qv::ResourceBytes(FindResourceW(module_, MAKEINTRESOURCEW(id), RT_DIALOG));
    std::vector<std::uint8_t> good(whole.begin(), whole.end());
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{10}, std::size_t{26}, std::size_t{40},
                            good.size() / 2, good.size() - 1})
      broken.push_back({std::to_string(id) + " cut at " + std::to_string(cut),
                        std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)),
                        ERROR_BAD_FORMAT});
  }
  broken.push_back({"unterminated title", unterminated, ERROR_BAD_FORMAT});
  broken.push_back({"more items counted than written",
                    qv::test::ResBuilder::ClassicDialog(3, {Item{1, std::uint16_t{0x80}, u"OK", {}}}),
                    ERROR_BAD_FORMAT});
  broken.push_back({"class ordinal of no class",
                    qv::test::ResBuilder::ClassicDialog(
                        2, {Item{1, std::uint16_t{0x80}, u"OK", {}}, Item{2, std::uint16_t{0x90}, u"", {}}}),
                    ERROR_CANNOT_FIND_WND_CLASS});
  broken.push_back({"class name of no class",
                    qv::test::ResBuilder::ClassicDialog(1, {Item{1, std::u16string(u"QvNoSuchClass"), u"", {}}}),
                    ERROR_CANNOT_FIND_WND_CLASS});
  qv::test::ResBuilder builder;
  for (std::size_t i = 0; i < broken.size(); ++i)
    builder.Add(std::uint16_t{5}, static_cast<std::uint16_t>(200 + i), broken[i].bytes);
  HMODULE brokenModule = InstallBytes(builder.Bytes(), u"broken.dll");
  ASSERT_NE(brokenModule, nullptr);
  qv::user::SetDialogScripts("ok");
  for (std::size_t i = 0; i < broken.size(); ++i) {
    auto name = MAKEINTRESOURCEW(static_cast<WORD>(200 + i));
    SetLastError(0);
    EXPECT_EQ(DialogBoxParamW(brokenModule, name, nullptr, OptionsProc, 0), -1) << broken[i].what;
    EXPECT_EQ(GetLastError(), broken[i].error) << broken[i].what;
    SetLastError(0);
    EXPECT_EQ(CreateDialogParamW(brokenModule, name, nullptr, OptionsProc, 0), nullptr) << broken[i].what;
    EXPECT_EQ(GetLastError(), broken[i].error) << broken[i].what;
  }
  // A template in memory outside every resource of the module has no size to check: refused unread.
  auto whole = qv::ResourceBytes(FindResourceW(module_, MAKEINTRESOURCEW(IDD_CHECK_EDIT), RT_DIALOG));
  std::vector<std::uint8_t> heap(whole.begin(), whole.end());
  auto heapTemplate = reinterpret_cast<LPCDLGTEMPLATEW>(heap.data());
  SetLastError(0);
  EXPECT_EQ(CreateDialogIndirectParamW(module_, heapTemplate, nullptr, OptionsProc, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(DialogBoxIndirectParamW(module_, heapTemplate, nullptr, OptionsProc, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_UNKNOWN_CLASS), nullptr, OptionsProc, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(999), nullptr, OptionsProc, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  HWND noWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(qv::user::kDesktopHandle + 400));
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHECK_EDIT), noWindow, OptionsProc, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // No procedure ran, nothing stayed, no font leaked, and no loop took the script.
  EXPECT_TRUE(g_seen.notifications.empty());
  EXPECT_EQ(g_seen.initParam, 0);
  EXPECT_EQ(qv::user::LiveWindowCount(), 0u);
  EXPECT_EQ(qv::gdi::LiveObjectCount(), 0u);
  EXPECT_EQ(machine().Knob(qv::user::kDialogScript), "ok");
}

INT_PTR NestingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == IDC_CHECK) {
    // A click opens a second modal dialog owned by this one; it takes the next script.
    HMODULE module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(dlg, GWLP_HINSTANCE));
    INT_PTR inner = DialogBoxParamW(module, MAKEINTRESOURCEW(IDD_CLASSIC), dlg, OptionsProc, 0);
    g_seen.messages.push_back("inner " + std::to_string(inner) + (IsWindowEnabled(dlg) ? " enabled" : " disabled") +
                              (GetFocus() == GetDlgItem(dlg, IDC_CHECK) ? ", focus back" : ", focus lost"));
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    // Ends and then destroys itself: the answer survives.
    EndDialog(dlg, 55);
    DestroyWindow(dlg);
    return TRUE;
  }
  return OptionsProc(dlg, msg, wParam, lParam);
}

INT_PTR DestroyingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == IDC_CHECK) {
    // Destroyed from inside its check box's click, without EndDialog.
    DestroyWindow(dlg);
    return TRUE;
  }
  return OptionsProc(dlg, msg, wParam, lParam);
}

TEST_F(DialogTest, ADialogDestroyedByItsOwnHandlerEndsTheLoopWithMinusOne) {
  qv::user::SetDialogScripts("click:#1001;ok");
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHECK_EDIT), nullptr, DestroyingProc, 0), -1);
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"DialogLoop Options 0 0", "DialogStep click:#1001 0 1",
                                                  "DialogEnd Options 0 -1"}));
}

TEST_F(DialogTest, NestedLoopsTakeScriptsInTheOrderTheyStart) {
  qv::user::SetDialogScripts("click:#1001;ok|click:Landscape;ok");
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHECK_EDIT), nullptr, NestingProc, 0), 55);
  // The owner was disabled while the inner loop ran, and got its enabling and its focus back.
  EXPECT_EQ(g_seen.ownerAtOk, "disabled");
  EXPECT_EQ(g_seen.messages, (std::vector<std::string>{"inner 1 enabled, focus back"}));
  EXPECT_EQ(Recorded(),
            (std::vector<std::string>{"DialogLoop Options 0 0", "DialogLoop Classic 0 0",
                                      "DialogStep click:Landscape 0 1", "DialogStep ok 0 1", "DialogEnd Classic 0 1",
                                      "DialogStep click:#1001 0 1", "DialogStep ok 0 1", "DialogEnd Options 0 55"}));
  EXPECT_FALSE(machine().Knob(qv::user::kDialogScript).has_value());
}

TEST_F(DialogTest, ScriptsAreCheckedWhenSet) {
  for (const char* bad :
       {"click", "frobnicate:#1", "type:#1002", "ok:#1", "check:#1=5", "release:#1=inside", "focus:#1=x", "ok|click"}) {
    EXPECT_THROW(qv::user::SetDialogScripts(bad), std::invalid_argument) << bad;
  }
  qv::user::SetDialogScripts("type:A\\=b=x\\;y\\|z ; release:#1=outside | cancel");
  auto steps = qv::user::ParseDialogScript(qv::user::TakeDialogScript());
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].item, u"A=b");
  EXPECT_EQ(steps[0].value, std::u16string(u"x;y|z"));
  EXPECT_EQ(steps[1].verb, "release");
  EXPECT_EQ(qv::user::TakeDialogScript(), " cancel");
  EXPECT_EQ(qv::user::TakeDialogScript(), "");
  // Blanks around a step go; an escaped one at its end is typed text.
  steps = qv::user::ParseDialogScript("type:#1=\\ \\ ;  type:#1=a\\\\ ; ok ");
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].value, std::u16string(u"  "));
  EXPECT_EQ(steps[1].value, std::u16string(u"a\\"));
}

}  // namespace

// The tab order walks the items that are shown, enabled and stop at Tab, in the order they were
// made, round the end either way.
TEST_F(DialogTest, NextTabItemSkipsWhatTabDoesNotStopAtAndWraps) {
  HWND dialog =
      CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  auto item = [dialog](DWORD style, int id) {
    return CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, dialog,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  };
  HWND first = item(WS_TABSTOP, 1);
  item(0, 2);                          // no tab stop
  item(WS_TABSTOP | WS_DISABLED, 3);  // disabled
  HWND last = item(WS_TABSTOP, 4);
  EXPECT_EQ(GetNextDlgTabItem(dialog, first, FALSE), last);
  EXPECT_EQ(GetNextDlgTabItem(dialog, last, FALSE), first) << "round the end";
  EXPECT_EQ(GetNextDlgTabItem(dialog, first, TRUE), last);
  EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), first);
  EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, TRUE), last);
  EnableWindow(last, FALSE);
  EXPECT_EQ(GetNextDlgTabItem(dialog, first, FALSE), first) << "the only one";
  EXPECT_EQ(GetNextDlgTabItem(nullptr, first, FALSE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DestroyWindow(dialog);
}
