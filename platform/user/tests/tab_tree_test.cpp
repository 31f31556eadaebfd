// The tab control and the tree view: their items, selection and the notifications to the parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/text_model.h"
#include "platform/user/tab_control.h"
#include "platform/user/tests/controls_dialog.h"
#include "platform/user/tree_view.h"
#include "platform/user/window_dump.h"
#include "platform/user/window_internal.h"

namespace {

struct Heard {
  std::vector<std::string> notes;
  LRESULT veto = 0;  // the answer to TCN_SELCHANGING / TVN_SELCHANGINGW
  LRESULT rclick = 0;
};
Heard g_heard;

INT_PTR ParentProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CONTEXTMENU) {
    g_heard.notes.push_back("WM_CONTEXTMENU " + std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(wParam))));
    return TRUE;
  }
  if (msg != WM_NOTIFY) return msg == WM_INITDIALOG;
  auto* h = reinterpret_cast<NMHDR*>(lParam);
  LRESULT answer = 0;
  std::string note = std::to_string(static_cast<int>(h->code)) + " " + std::to_string(h->idFrom);
  if (h->code == TVN_SELCHANGINGW || h->code == TVN_SELCHANGEDW) {
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
    note += " action " + std::to_string(nm->action) + " old " + std::to_string(nm->itemOld.lParam) + " new " +
            std::to_string(nm->itemNew.lParam);
  }
  if (h->code == TCN_SELCHANGING || h->code == TVN_SELCHANGINGW) answer = g_heard.veto;
  if (h->code == NM_RCLICK) answer = g_heard.rclick;
  g_heard.notes.push_back(note);
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, answer);
  return TRUE;
}

class TabTreeTest : public qv::test::ControlsDialogTest {
 protected:
  void SetUp() override {
    ControlsDialogTest::SetUp();
    g_heard = Heard{};
    dialog_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_NO_FONT), nullptr, ParentProc, 0);
    ASSERT_NE(dialog_, nullptr);
  }
  HWND Make(const char16_t* cls, int id) {
    return CreateWindowExW(0, cls, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 300, 300, dialog_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
};

LRESULT InsertTab(HWND tab, WPARAM at, const char16_t* text, LPARAM param) {
  std::u16string copy = text;
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = copy.data();
  item.lParam = param;
  return SendMessageW(tab, TCM_INSERTITEMW, at, reinterpret_cast<LPARAM>(&item));
}

TEST_F(TabTreeTest, TabsKeepTheirOrderAndACurrentTabThatClicksChangeUnlessTheParentRefuses) {
  HWND tab = Make(WC_TABCONTROLW, 50);
  EXPECT_EQ(InsertTab(tab, 0, u"Paper", 10), 0);
  EXPECT_EQ(InsertTab(tab, 99, u"Finishing", 30), 1);  // beyond the end: at the end
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 1, 0), -1);
  EXPECT_EQ(InsertTab(tab, 1, u"Layout", 20), 1);  // before the current tab: it stays current
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 7, 0), -1);
  EXPECT_EQ(InsertTab(tab, static_cast<WPARAM>(-1), u"Bad", 0), -1);
  EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, 0, 0), -1);
  char16_t text[4] = {};
  TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, text, 4, 0, 0};
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(text), u"Lay");  // bounded by cchTextMax
  EXPECT_EQ(item.lParam, 20);
  EXPECT_TRUE(g_heard.notes.empty());  // TCM_SETCURSEL tells nobody

  RECT first{};
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
  LPARAM at = MAKELPARAM(static_cast<WORD>((first.left + first.right) / 2), static_cast<WORD>(first.bottom / 2));
  g_heard.veto = TRUE;
  SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  g_heard.veto = FALSE;
  SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);  // the current tab again: nothing
  EXPECT_EQ(g_heard.notes, (std::vector<std::string>{"-552 50", "-552 50", "-551 50"}));

  EXPECT_EQ(qv::user::DumpWindows(tab),
            "50 SysTabControl32 \"\" 0,0 300x300 tabs *\"Paper\" \"Layout\" \"Finishing\"\n");
  EXPECT_TRUE(SendMessageW(tab, TCM_DELETEITEM, 0, 0));
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), -1);
  EXPECT_FALSE(SendMessageW(tab, TCM_DELETEITEM, 5, 0));
}

HTREEITEM InsertNode(HWND tree, HTREEITEM parent, HTREEITEM after, const char16_t* text, LPARAM param) {
  std::u16string copy = text;
  TVINSERTSTRUCTW in{};
  in.hParent = parent;
  in.hInsertAfter = after;
  in.item.mask = TVIF_TEXT | TVIF_PARAM;
  in.item.pszText = copy.data();
  in.item.lParam = param;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
}

HTREEITEM NextOf(HWND tree, UINT how, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

TEST_F(TabTreeTest, TreeItemsAreWalkedByRootChildNextParentAndCaret) {
  HWND tree = Make(WC_TREEVIEWW, 60);
  HTREEITEM paper = InsertNode(tree, TVI_ROOT, TVI_LAST, u"Paper", 1);
  HTREEITEM finish = InsertNode(tree, nullptr, TVI_LAST, u"Finishing", 2);
  HTREEITEM size = InsertNode(tree, paper, TVI_LAST, u"Size", 11);
  HTREEITEM source = InsertNode(tree, paper, TVI_FIRST, u"Source", 12);
  HTREEITEM media = InsertNode(tree, paper, TVI_SORT, u"Media", 13);   // before the first that sorts after it
  HTREEITEM layout = InsertNode(tree, TVI_ROOT, paper, u"Layout", 3);  // after a sibling
  ASSERT_TRUE(paper && finish && size && source && media && layout);
  EXPECT_EQ(InsertNode(tree, reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(999)), TVI_LAST, u"x", 0), nullptr);
  EXPECT_EQ(InsertNode(tree, TVI_ROOT, size, u"x", 0), nullptr);  // not a sibling
  TVINSERTSTRUCTW asking{TVI_ROOT, TVI_LAST, {}};
  asking.item.mask = TVIF_TEXT;
  asking.item.pszText = LPSTR_TEXTCALLBACKW;  // texts asked of the parent are not kept
  EXPECT_EQ(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&asking)), 0);

  struct Case {
    UINT how;
    HTREEITEM from;
    HTREEITEM expected;
  };
  const Case cases[] = {{TVGN_ROOT, nullptr, paper},    {TVGN_NEXT, paper, layout},    {TVGN_NEXT, layout, finish},
                        {TVGN_NEXT, finish, nullptr},   {TVGN_CHILD, paper, media},    {TVGN_NEXT, media, source},
                        {TVGN_NEXT, source, size},      {TVGN_PARENT, size, paper},    {TVGN_PARENT, paper, nullptr},
                        {TVGN_PREVIOUS, layout, paper}, {TVGN_CHILD, TVI_ROOT, paper}, {TVGN_CHILD, finish, nullptr},
                        {TVGN_CARET, nullptr, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(NextOf(tree, c.how, c.from), c.expected) << c.how;
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 6);

  char16_t text[5] = {};
  TVITEMW item{};
  item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
  item.hItem = paper;
  item.pszText = text;
  item.cchTextMax = 5;
  item.stateMask = 0xFFFF;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(text), u"Pape");
  EXPECT_EQ(item.lParam, 1);
  EXPECT_EQ(item.cChildren, 1);
  EXPECT_EQ(item.state, 0u);
  std::u16string renamed = u"Paper Handling";
  TVITEMW change{};
  change.mask = TVIF_TEXT | TVIF_STATE | TVIF_PARAM;
  change.hItem = paper;
  change.pszText = renamed.data();
  change.state = TVIS_BOLD;
  change.stateMask = TVIS_BOLD;
  change.lParam = 7;
  ASSERT_TRUE(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(paper), TVIS_BOLD | TVIS_EXPANDED),
            TVIS_BOLD);
  EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(finish)));  // no children
  EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(paper)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(paper), TVIS_EXPANDED), TVIS_EXPANDED);

  // Deleting an item takes its children; its handle is never given again.
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(paper)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 2);
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  HTREEITEM again = InsertNode(tree, TVI_ROOT, TVI_LAST, u"Again", 4);
  EXPECT_NE(again, paper);
  EXPECT_NE(again, media);
}

TEST_F(TabTreeTest, SelectionTellsTheParentBeforeAndAfterAndMouseButtonsNotify) {
  HWND tree = Make(WC_TREEVIEWW, 60);
  HTREEITEM paper = InsertNode(tree, TVI_ROOT, TVI_LAST, u"Paper", 1);
  HTREEITEM size = InsertNode(tree, paper, TVI_LAST, u"Size", 11);
  HTREEITEM layout = InsertNode(tree, TVI_ROOT, TVI_LAST, u"Layout", 2);
  // Selecting a child shows it: its parent expands.
  ASSERT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(size)));
  EXPECT_EQ(NextOf(tree, TVGN_CARET, nullptr), size);
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(paper), TVIS_EXPANDED), TVIS_EXPANDED);
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(size), TVIS_SELECTED), TVIS_SELECTED);
  g_heard.veto = TRUE;
  EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(layout)));
  EXPECT_EQ(NextOf(tree, TVGN_CARET, nullptr), size);
  g_heard.veto = FALSE;
  // Rows: Paper, Size, Layout; the press on the third row selects Layout.
  SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON,
               MAKELPARAM(5, static_cast<WORD>(2 * (qv::user::detail::items::FontHeight(nullptr) + 4) + 2)));
  EXPECT_EQ(NextOf(tree, TVGN_CARET, nullptr), layout);
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(size), TVIS_SELECTED), 0);
  SendMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  SendMessageW(tree, WM_RBUTTONUP, 0, 0);  // the parent answers 0: a context menu follows
  g_heard.rclick = TRUE;
  SendMessageW(tree, WM_RBUTTONUP, 0, 0);
  EXPECT_EQ(g_heard.notes, (std::vector<std::string>{"-450 60 action 0 old 0 new 11", "-451 60 action 0 old 0 new 11",
                                                     "-450 60 action 0 old 11 new 2", "-450 60 action 1 old 11 new 2",
                                                     "-451 60 action 1 old 11 new 2", "-3 60", "-5 60",
                                                     "WM_CONTEXTMENU 60", "-5 60"}));
  // Deleting the caret leaves no selection.
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(layout));
  EXPECT_EQ(NextOf(tree, TVGN_CARET, nullptr), nullptr);
}

TEST_F(TabTreeTest, PaintingShowsTheShownRowsIndentedAndTheCaretInTheHighlight) {
  HWND frame = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, frame,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(61)), nullptr, nullptr);
  HTREEITEM paper = InsertNode(tree, TVI_ROOT, TVI_LAST, u"Paper", 1);
  InsertNode(tree, paper, TVI_LAST, u"Size", 11);
  HTREEITEM finish = InsertNode(tree, TVI_ROOT, TVI_LAST, u"Finishing", 2);
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper));
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(finish));
  Repaint(tree);
  // Rows a line of the system font plus 4 high: Paper, Size (one level in), Finishing (the caret).
  int height = 0;
  {
    HDC dc = GetDC(tree);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    ReleaseDC(tree, dc);
    height = metrics.tmHeight + 4;
  }
  auto inked = [&](int left, int right, int row) {
    for (int x = left; x < right; ++x)
      for (int y = row * height; y < (row + 1) * height; ++y)
        if (Pixel(tree, x, y) == GetSysColor(COLOR_WINDOWTEXT)) return true;
    return false;
  };
  EXPECT_TRUE(inked(4, 20, 0));
  EXPECT_FALSE(inked(0, 20, 1)) << "the child is indented";
  EXPECT_TRUE(inked(20, 40, 1));
  EXPECT_EQ(Pixel(tree, 250, 2 * height + 1), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(Pixel(tree, 250, 3 * height + 1), GetSysColor(COLOR_WINDOW));

  // A collapsed item hides its children's rows.
  SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(paper));
  Repaint(tree);
  EXPECT_EQ(Pixel(tree, 250, 1 * height + 1), GetSysColor(COLOR_HIGHLIGHT));
  DestroyWindow(frame);
}

}  // namespace
