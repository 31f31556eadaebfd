// Test support for the common-control tests: the "Controls" dialog of the test module opened
// modeless, and a dialog procedure that writes down what the controls tell the dialog.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/user/tests/user_fixture.h"
#include "platform/user/combo_box.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/list_box.h"
#include "platform/user/messages.h"
#include "platform/user/tests/data/dialogs_ids.h"
#include "platform/user/tooltip.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"

namespace qv::test {

struct ControlNotes {
  std::vector<std::string> notes;  // "CBN_SELCHANGE 1200", "UDN_DELTAPOS 1204 5 1", "WM_VSCROLL 1204 4 6"
  // Answers a WM_NOTIFY (through DWLP_MSGRESULT) when set; may edit the notification.
  std::function<LRESULT(NMHDR*)> onNotify;
  std::function<void(HWND)> onInit;
  // Runs after a WM_COMMAND is noted (the dialog, its WPARAM) when set.
  std::function<void(HWND, WPARAM)> onCommand;
  UINT measuredHeight = 0;  // the item height WM_MEASUREITEM answers (noted as "WM_MEASUREITEM ID TYPE ITEM")
  std::function<UINT(UINT item)> heightOf;  // when set, WM_MEASUREITEM answers this item's height instead
  std::function<void(const DRAWITEMSTRUCT&)> onDrawItem;
  // Answers a WM_CTLCOLOR* message (the brush) when set.
  std::function<HBRUSH(UINT msg, HDC dc, HWND control)> onColour;
};
inline ControlNotes g_controlNotes;

inline const char* ControlCodeName(HWND from, WORD code) {
  char16_t cls[32] = {};
  GetClassNameW(from, cls, 32);
  std::u16string name = cls;
  if (name == u"ComboBox") {
    switch (code) {
      case CBN_SELCHANGE: return "CBN_SELCHANGE";
      case CBN_SETFOCUS: return "CBN_SETFOCUS";
      case CBN_KILLFOCUS: return "CBN_KILLFOCUS";
      case CBN_EDITCHANGE: return "CBN_EDITCHANGE";
      case CBN_EDITUPDATE: return "CBN_EDITUPDATE";
      case CBN_DROPDOWN: return "CBN_DROPDOWN";
      case CBN_CLOSEUP: return "CBN_CLOSEUP";
      case CBN_SELENDOK: return "CBN_SELENDOK";
      case CBN_SELENDCANCEL: return "CBN_SELENDCANCEL";
    }
  } else if (name == u"ListBox") {
    switch (code) {
      case LBN_SELCHANGE: return "LBN_SELCHANGE";
      case LBN_DBLCLK: return "LBN_DBLCLK";
      case LBN_SETFOCUS: return "LBN_SETFOCUS";
      case LBN_KILLFOCUS: return "LBN_KILLFOCUS";
    }
  } else if (name == u"Edit") {
    switch (code) {
      case EN_SETFOCUS: return "EN_SETFOCUS";
      case EN_KILLFOCUS: return "EN_KILLFOCUS";
      case EN_UPDATE: return "EN_UPDATE";
      case EN_CHANGE: return "EN_CHANGE";
    }
  } else if (code == BN_CLICKED) {
    return "BN_CLICKED";
  }
  return "?";
}

inline INT_PTR NotingProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& n = g_controlNotes;
  switch (msg) {
    case WM_INITDIALOG:
      if (n.onInit) n.onInit(dialog);
      return TRUE;
    case WM_COMMAND:
      n.notes.push_back(std::string(ControlCodeName(reinterpret_cast<HWND>(lParam), HIWORD(wParam))) + " " +
                        std::to_string(LOWORD(wParam)));
      if (n.onCommand) n.onCommand(dialog, wParam);
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->code == UDN_DELTAPOS) {
        auto* nm = reinterpret_cast<NMUPDOWN*>(lParam);
        n.notes.push_back("UDN_DELTAPOS " + std::to_string(header->idFrom) + " " + std::to_string(nm->iPos) + " " +
                          std::to_string(nm->iDelta));
      }
      if (!n.onNotify) return FALSE;
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, n.onNotify(header));
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      n.notes.push_back("WM_MEASUREITEM " + std::to_string(wParam) + " " + std::to_string(measure->CtlType) + " " +
                        std::to_string(measure->itemID));
      if (n.measuredHeight) measure->itemHeight = n.measuredHeight;
      if (n.heightOf) measure->itemHeight = n.heightOf(measure->itemID);
      return TRUE;
    }
    case WM_DRAWITEM: {
      // "WM_DRAWITEM ID ITEM ACTION STATE": the item and the ODA_ / ODS_ bits in hexadecimal.
      auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      char text[96];
      std::snprintf(text, sizeof text, "WM_DRAWITEM %u %d 0x%X 0x%X", draw->CtlID, static_cast<int>(draw->itemID),
                    draw->itemAction, draw->itemState);
      n.notes.push_back(text);
      if (n.onDrawItem) n.onDrawItem(*draw);
      return TRUE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
      char text[64];
      std::snprintf(text, sizeof text, "WM_CTLCOLOR 0x%X %d", msg, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
      n.notes.push_back(text);
      if (!n.onColour) return FALSE;
      return reinterpret_cast<INT_PTR>(n.onColour(msg, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      // "WM_VSCROLL ID CODE [POS]": ID is the control that scrolled (lParam), -1 when there is none.
      n.notes.push_back(
          std::string(msg == WM_VSCROLL ? "WM_VSCROLL " : "WM_HSCROLL ") +
          std::to_string(lParam ? GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) : -1) + " " +
          std::to_string(LOWORD(wParam)) +
          // The codes that carry a position: SB_THUMBPOSITION (4) and a trackbar's TB_THUMBTRACK (5).
          (LOWORD(wParam) == SB_THUMBPOSITION || LOWORD(wParam) == 5
               ? " " + std::to_string(static_cast<SHORT>(HIWORD(wParam)))
               : ""));
      return TRUE;
    default: return FALSE;
  }
}

class ControlsDialogTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_controlNotes = ControlNotes{};
    module_ = Install(QV_USER_TEST_DLL, "qvdlgtest.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
    EXPECT_EQ(qv::user::LiveWindowCount(), 0u);
    MachineTest::TearDown();
  }
  // Copies a module into C:\Qv and loads it.
  HMODULE Install(const std::filesystem::path& from, const std::string& name) {
    auto to = machine().DriveC() / "Qv";
    std::filesystem::create_directories(to);
    std::filesystem::copy_file(from, to / name, std::filesystem::copy_options::overwrite_existing);
    std::u16string path = u"C:\\Qv\\" + std::u16string(name.begin(), name.end());
    return LoadLibraryW(path.c_str());
  }
  // Opens the "Controls" dialog; `init` runs at WM_INITDIALOG. The notes start empty afterwards.
  HWND Open(std::function<void(HWND)> init = nullptr) {
    g_controlNotes.onInit = std::move(init);
    dialog_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_CONTROLS), nullptr, NotingProc, 0);
    ShowWindow(dialog_, SW_SHOW);
    g_controlNotes.notes.clear();
    return dialog_;
  }
  bool Step(const std::string& text) {
    auto steps = qv::user::ParseDialogScript(text);
    return steps.size() == 1 && qv::user::RunDialogStep(dialog_, steps[0]);
  }
  HWND Item(int id) { return GetDlgItem(dialog_, id); }
  // A child of the dialog, made visible.
  HWND Make(const char16_t* cls, DWORD style, int id, int width, int height, const char16_t* text = u"") {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, dialog_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // Paints a window now, background first, and reads its picture back.
  static void Repaint(HWND hwnd) {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  static COLORREF Pixel(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  }
  // The pixels of a window's area that have a colour.
  static int CountOf(HWND hwnd, COLORREF colour) {
    RECT r{};
    GetClientRect(hwnd, &r);
    HDC dc = GetDC(hwnd);
    int count = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) count += GetPixel(dc, x, y) == colour;
    ReleaseDC(hwnd, dc);
    return count;
  }
  std::vector<std::string>& Notes() { return g_controlNotes.notes; }
  std::u16string Text(HWND hwnd) {
    char16_t buffer[128] = {};
    GetWindowTextW(hwnd, buffer, 128);
    return buffer;
  }
  static void Fill(HWND box, std::initializer_list<const char16_t*> texts, bool combo = true) {
    for (const char16_t* text : texts)
      SendMessageW(box, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }

  HMODULE module_ = nullptr;
  HWND dialog_ = nullptr;
};

}  // namespace qv::test
