#include "platform/user/tooltip.h"

#include <gtest/gtest.h>

#include "platform/user/tests/controls_dialog.h"
#include "platform/user/window_dump.h"

namespace {

using qv::test::g_controlNotes;

std::vector<int> g_asked;       // ids of the tool windows the parent was asked about
std::vector<HWND> g_askedFrom;  // the NMHDR hwndFrom of each question

LRESULT AnswerTips(NMHDR* header) {
  if (header->code != TTN_GETDISPINFOW) return 0;
  auto* di = reinterpret_cast<NMTTDISPINFOW*>(header);
  HWND tool = reinterpret_cast<HWND>(header->idFrom);
  int id = GetDlgCtrlID(tool);
  g_asked.push_back(id);
  g_askedFrom.push_back(header->hwndFrom);
  if (id == IDC_PAPER) {
    std::u16string text = u"Paper size";
    std::copy(text.begin(), text.end(), di->szText);
  } else if (id == IDC_NAME) {
    di->lpszText = const_cast<LPWSTR>(u"Saved settings");
    di->uFlags |= TTF_DI_SETITEM;
  } else if (id == IDC_TRAYS) {
    di->hinst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(tool, GWLP_HINSTANCE));
    di->lpszText = MAKEINTRESOURCEW(IDS_TIP);
  }
  return 0;
}

class TooltipTest : public qv::test::ControlsDialogTest {
 protected:
  void SetUp() override {
    ControlsDialogTest::SetUp();
    g_asked.clear();
    g_askedFrom.clear();
    ASSERT_TRUE(Open());
    g_controlNotes.onNotify = AnswerTips;
    tip_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog_, nullptr, module_, nullptr);
    ASSERT_NE(tip_, nullptr);
  }
  BOOL Add(HWND tool, LPWSTR text = LPSTR_TEXTCALLBACKW, UINT flags = TTF_IDISHWND | TTF_SUBCLASS) {
    TTTOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = flags;
    info.hwnd = dialog_;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.hinst = module_;
    info.lpszText = text;
    return static_cast<BOOL>(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
  }
  void Delete(HWND tool) {
    TTTOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V1_SIZE;
    info.hwnd = dialog_;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  HWND tip_ = nullptr;
};

TEST_F(TooltipTest, TipRequestShowsTheTextTheParentGivesForThatToolWindow) {
  for (int id : {IDC_PAPER, IDC_NAME, IDC_TRAYS}) ASSERT_TRUE(Add(Item(id)));
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 3);

  struct Case {
    const char* step;
    const char16_t* tip;
  };
  const Case cases[] = {{"tip:#1200", u"Paper size"},
                        {"tip:#1201", u"Saved settings"},
                        {"tip:#1202", u"Number of copies"},
                        {"tip:#1201", u"Saved settings"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(Step(c.step)) << c.step;
    EXPECT_EQ(Text(tip_), c.tip) << c.step;
    EXPECT_TRUE(IsWindowVisible(tip_));
  }
  // TTF_DI_SETITEM kept the second tool's text: it was asked once.
  EXPECT_EQ(g_asked, (std::vector<int>{IDC_PAPER, IDC_NAME, IDC_TRAYS}));
  EXPECT_EQ(g_askedFrom, (std::vector<HWND>{tip_, tip_, tip_}));  // each question comes from the tooltip
  EXPECT_EQ(qv::user::DumpWindows(tip_), "0 tooltips_class32 \"Saved settings\" 0,0 0x0 tools 3 tip for 1201\n");

  // A press hides the tip; a window that is no tool shows none.
  SendMessageW(Item(IDC_PAPER), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_FALSE(IsWindowVisible(tip_));
  EXPECT_FALSE(Step("tip:#1203"));
  EXPECT_EQ(g_asked.size(), 3u);
}

TEST_F(TooltipTest, FixedAndResourceTextsNeedNoParent) {
  ASSERT_TRUE(Add(Item(IDC_PAPER), const_cast<LPWSTR>(u"Fixed")));
  ASSERT_TRUE(Add(Item(IDC_COPIES), MAKEINTRESOURCEW(IDS_TIP)));
  EXPECT_TRUE(Step("tip:#1200"));
  EXPECT_EQ(Text(tip_), u"Fixed");
  EXPECT_TRUE(Step("tip:#1203"));
  EXPECT_EQ(Text(tip_), u"Number of copies");
  // An empty text shows no tip.
  TTTOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V1_SIZE;
  info.hwnd = dialog_;
  info.uId = reinterpret_cast<UINT_PTR>(Item(IDC_PAPER));
  info.lpszText = const_cast<LPWSTR>(u"");
  SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_FALSE(Step("tip:#1200"));
  EXPECT_FALSE(IsWindowVisible(tip_));
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 256), -1);
  EXPECT_EQ(SendMessageW(tip_, TTM_GETMAXTIPWIDTH, 0, 0), 256);
}

TEST_F(TooltipTest, ToolsWhoseWindowsAreGoneShowNothingAndCanBeRemoved) {
  HWND edit = Item(IDC_COPIES);
  ASSERT_TRUE(Add(edit));
  DestroyWindow(edit);
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
  MSG move{edit, WM_MOUSEMOVE, 0, 0, 0, POINT{1, 1}};
  SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
  SendMessageW(tip_, TTM_UPDATE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(tip_));
  EXPECT_TRUE(g_asked.empty());
  Delete(edit);
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);

  // A window to watch must be there; a TOOLINFOW too short is refused.
  EXPECT_FALSE(Add(edit));
  TTTOOLINFOW info{};
  info.cbSize = 8;
  EXPECT_EQ(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)), FALSE);
  EXPECT_EQ(SendMessageW(tip_, TTM_ADDTOOLW, 0, 0), FALSE);
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
}

WNDPROC g_previous = nullptr;
int g_appMessages = 0;
LRESULT AppSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ++g_appMessages;
  return CallWindowProcW(g_previous, hwnd, msg, wParam, lParam);
}

TEST_F(TooltipTest, RemovingAToolPutsBackTheProcedureUnlessSomeoneSubclassedSince) {
  HWND edit = Item(IDC_COPIES);
  auto original = GetWindowLongPtrW(edit, GWLP_WNDPROC);
  ASSERT_TRUE(Add(edit));
  EXPECT_NE(GetWindowLongPtrW(edit, GWLP_WNDPROC), original);
  Delete(edit);
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), original);

  ASSERT_TRUE(Add(edit, const_cast<LPWSTR>(u"Copies")));
  g_previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AppSubclass)));
  EXPECT_TRUE(Step("tip:#1203"));  // through the application's subclass, then the tooltip's
  EXPECT_EQ(Text(tip_), u"Copies");
  Delete(edit);
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(AppSubclass));
  g_appMessages = 0;
  SetWindowTextW(edit, u"7");
  EXPECT_EQ(Text(edit), u"7");  // the chain still reaches the edit's own procedure
  EXPECT_GT(g_appMessages, 0);
  EXPECT_FALSE(Step("tip:#1203"));
}

TEST_F(TooltipTest, UpdateWithNothingShowingAsksNothingAndShowsNothing) {
  ASSERT_TRUE(Add(Item(IDC_PAPER)));
  SendMessageW(tip_, TTM_UPDATE, 0, 0);
  EXPECT_TRUE(g_asked.empty());
  EXPECT_FALSE(IsWindowVisible(tip_));
  EXPECT_EQ(Text(tip_), u"");
  // Once a tip shows, TTM_UPDATE asks its tool again.
  EXPECT_TRUE(Step("tip:#1200"));
  SendMessageW(tip_, TTM_UPDATE, 0, 0);
  EXPECT_EQ(g_asked, (std::vector<int>{IDC_PAPER, IDC_PAPER}));
  EXPECT_TRUE(IsWindowVisible(tip_));
}

TEST_F(TooltipTest, AToolWhoseNotifiedWindowIsGoneShowsNothing) {
  // The tool window lives; the window that answers for it (TOOLINFOW hwnd) goes.
  HWND owner = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 5, 5, dialog_, nullptr, nullptr, nullptr);
  TTTOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = owner;
  info.uId = reinterpret_cast<UINT_PTR>(Item(IDC_PAPER));
  info.lpszText = LPSTR_TEXTCALLBACKW;
  ASSERT_TRUE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
  DestroyWindow(owner);
  EXPECT_FALSE(Step("tip:#1200"));
  EXPECT_FALSE(IsWindowVisible(tip_));
  SendMessageW(tip_, TTM_UPDATE, 0, 0);
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(TooltipTest, ReplacingTheShownToolHidesItsTipRemovingAnotherKeepsIt) {
  ASSERT_TRUE(Add(Item(IDC_PAPER), const_cast<LPWSTR>(u"Paper")));
  ASSERT_TRUE(Add(Item(IDC_COPIES), const_cast<LPWSTR>(u"Copies")));
  EXPECT_TRUE(Step("tip:#1203"));
  // Removing a tool before the shown one leaves the tip, still that of its tool.
  Delete(Item(IDC_PAPER));
  EXPECT_TRUE(IsWindowVisible(tip_));
  SendMessageW(tip_, TTM_UPDATE, 0, 0);
  EXPECT_EQ(Text(tip_), u"Copies");
  EXPECT_EQ(qv::user::DumpWindows(tip_), "0 tooltips_class32 \"Copies\" 0,0 0x0 tools 1 tip for 1203\n");
  // Replacing the shown tool hides its tip.
  ASSERT_TRUE(Add(Item(IDC_COPIES), const_cast<LPWSTR>(u"How many")));
  EXPECT_FALSE(IsWindowVisible(tip_));
  EXPECT_EQ(Text(tip_), u"");
  EXPECT_TRUE(Step("tip:#1203"));
  EXPECT_EQ(Text(tip_), u"How many");
  // Removing the shown tool hides it too.
  Delete(Item(IDC_COPIES));
  EXPECT_FALSE(IsWindowVisible(tip_));
}

TEST(InitCommonControlsExTest, AnswersForASoundSizeOnly) {
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), 0xFF};
  EXPECT_TRUE(InitCommonControlsEx(&init));
  init.dwSize = 4;
  EXPECT_FALSE(InitCommonControlsEx(&init));
  EXPECT_FALSE(InitCommonControlsEx(nullptr));
}

}  // namespace

namespace {

// Rectangle tools belong to the dialog; the mouse reaches them through an item that lets it pass.
TEST_F(TooltipTest, RectangleToolsShowAtTheirPlaceAndInTheDump) {
  RECT paper{};
  GetWindowRect(Item(IDC_PAPER), &paper);
  MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&paper), 2);
  TTTOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uFlags = TTF_SUBCLASS;
  info.hwnd = dialog_;
  info.uId = 7;
  info.rect = RECT{paper.left, paper.top, paper.left + 10, paper.top + 5};
  info.lpszText = const_cast<LPWSTR>(u"Corner");
  ASSERT_TRUE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));

  EXPECT_TRUE(Step("tip:#1200@2,3"));
  EXPECT_EQ(Text(tip_), u"Corner");
  EXPECT_FALSE(Step("tip:#1200@12,3"));  // outside the rectangle
  EXPECT_FALSE(Step("tip:#1200@2,99999"));  // no such point: the name is then the whole text
  const std::string rect = std::to_string(paper.left) + "," + std::to_string(paper.top) + "," +
                           std::to_string(paper.left + 10) + "," + std::to_string(paper.top + 5);
  EXPECT_NE(qv::user::DumpWindows(tip_).find("\n  tool 7 " + rect + " \"Corner\"\n"), std::string::npos)
      << qv::user::DumpWindows(tip_);
}

}  // namespace
