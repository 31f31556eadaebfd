// The common property-sheet UI: sheet-UI functions and their reasons, pages a function adds and the
// results that reach it, option tree pages and their callback, and the records that are refused.
#include "platform/user/com_prop_sheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/user/recorder.h"
#include "platform/user/tests/controls_dialog.h"
#include "platform/user/tree_view.h"

namespace {

using qv::user::Recorder;

// The callbacks append here in the order they run, and the tests compare the whole list, so a call
// that is missing, extra or out of order fails.
std::vector<std::string> g_events;
// The module that holds the page templates, taken from the fixture in SetUp.
HMODULE g_module = nullptr;

// A template page that, as the driver's tabs do, hands its apply to the common sheet (SET_RESULT
// with its own page handle) unless it answers PSNRET_INVALID.
struct TemplatePage {
  PROPSHEETUI_INFO* owner = nullptr;
  // The answer to CPSFUNC_ADD_PROPSHEETPAGEW, 0 when the page was refused. SET_RESULT names the
  // page by it.
  LONG_PTR handle = 0;
  bool invalid = false;
  bool hands = true;                // valid pages hand their apply on
  bool addsWhenShown = false;       // tries to add a page while the sheet is open
  PROPSHEETUI_INFO* via = nullptr;  // whose handle it hands its apply through (default: owner's)
  // The page's index in g_pages, and the number its events carry.
  int number = 0;
};
// Pages keep a pointer to their entry as lParam, so the entries must outlive the sheet. Entries 1
// and 2 are the pages shown; entry 0 serves the attempt to add one while the sheet is open.
TemplatePage g_pages[3];

// Declared ahead because it and TemplatePageProc refer to each other.
LONG_PTR AddTemplatePage(PROPSHEETUI_INFO* info, int number, WORD id);

INT_PTR TemplatePageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // For a property page, lParam here is the page's own record, whose lParam is the TemplatePage
    // pointer. The notifications below find it again through DWLP_USER.
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
    return TRUE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  auto* p = reinterpret_cast<TemplatePage*>(GetWindowLongPtrW(page, DWLP_USER));
  auto code = reinterpret_cast<NMHDR*>(lParam)->code;
  std::string n = std::to_string(p->number);
  if (code == PSN_SETACTIVE) g_events.push_back("PSN_SETACTIVE " + n);
  if (code == PSN_SETACTIVE && p->addsWhenShown) {
    // Cleared before the attempt, so showing the page a second time does not try again.
    p->addsWhenShown = false;
    // Uses entry 0 so that the attempt does not overwrite the owner and handle of the page that is
    // being shown.
    g_events.push_back(std::string("add while open ") +
                       (AddTemplatePage(p->owner, 0, IDD_CLASSIC) ? "gave a page" : "refused"));
  }
  if (code == PSN_KILLACTIVE) g_events.push_back("PSN_KILLACTIVE " + n);
  if (code == PSN_QUERYCANCEL) g_events.push_back("PSN_QUERYCANCEL " + n);
  if (code == PSN_RESET) g_events.push_back("PSN_RESET " + n);
  if (code == PSN_APPLY) {
    g_events.push_back("PSN_APPLY " + n);
    if (p->invalid) {
      // A dialog procedure leaves its answer to a notification in DWLP_MSGRESULT; TRUE only says
      // that the message was handled.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID);
      return TRUE;
    }
    if (!p->hands) return TRUE;
    PROPSHEETUI_INFO* via = p->via ? p->via : p->owner;
    // The function that added the page runs inside this call, so its event stands before
    // "SET_RESULT answered" in the list. The answer is the Result that function has set.
    LONG_PTR answer = via->pfnComPropSheet(via->hComPropSheet, CPSFUNC_SET_RESULT, p->handle, CPSUI_OK);
    g_events.push_back("SET_RESULT answered " + std::to_string(answer));
  }
  SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
  return TRUE;
}

LONG_PTR AddTemplatePage(PROPSHEETUI_INFO* info, int number, WORD id) {
  // The entry is filled before the page is added, since the record hands its address to the page.
  TemplatePage& p = g_pages[number];
  p.owner = info;
  p.number = number;
  PROPSHEETPAGEW record{};  // allocated through its type; dwSize is the version tag
  record.dwSize = PROPSHEETPAGEW_V4_SIZE;
  record.dwFlags = PSP_USETITLE;
  record.hInstance = g_module;
  record.pszTemplate = MAKEINTRESOURCEW(id);
  record.pszTitle = number == 1 ? u"Core" : u"Plug-in";
  record.pfnDlgProc = TemplatePageProc;
  record.lParam = reinterpret_cast<LPARAM>(&p);
  p.handle =
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&record), 0);
  return p.handle;
}

// What lParam means depends on the reason: at INIT it is the value given when the function was
// added, here 77, and at SET_RESULT it points to a SETRESULT_INFO. A page that cannot be added
// makes INIT fail with 0.
LONG Plugin(PROPSHEETUI_INFO* info, LPARAM lParam) {
  std::string event = "plugin reason " + std::to_string(info->Reason) + " version " + std::to_string(info->Version);
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    event += " lParam " + std::to_string(lParam);
    if (!AddTemplatePage(info, 2, IDD_CLASSIC)) return 0;
  }
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
    auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
    // The handle must be page 2's even though the page hands its result on through the core's
    // handle; any other shows as "?".
    event += std::string(" page ") + (reinterpret_cast<LONG_PTR>(result->hSetResult) == g_pages[2].handle ? "2" : "?") +
             " result " + std::to_string(result->Result);
    // This number becomes the answer of the page's SET_RESULT call.
    info->Result = 20;
  }
  g_events.push_back(event);
  return 1;
}

LONG Core(PROPSHEETUI_INFO* info, LPARAM lParam) {
  std::string event = "core reason " + std::to_string(info->Reason);
  // Recorded before the switch, so the core's INIT stands ahead of the plug-in's, which runs
  // nested within it.
  g_events.push_back(event);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      // Added before the plug-in's page, which makes it the first page of the sheet.
      if (!AddTemplatePage(info, 1, IDD_CHECK_EDIT)) return 0;
      // The plug-in's page hands its apply on through the core's handle: the result still goes to
      // the function that added the page.
      g_pages[2].via = info;
      // The plug-in's own sheet-UI function runs inside this one.
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW, reinterpret_cast<LPARAM>(Plugin),
                                   77)
                 ? 1
                 : 0;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam)->pTitle = const_cast<LPWSTR>(u"Printing Preferences");
      g_events.push_back(
          "unknown page's result answered " +
          std::to_string(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0xBAD, CPSUI_OK)));
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      // Page 1's result has left 10 here, so the caller receives 11.
      info->Result += 1;  // the caller's result is the one left after DESTROY
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      // Nothing has been recorded since this call's own event, so back() is still that event.
      g_events.back() +=
          reinterpret_cast<SETRESULT_INFO*>(lParam)->hSetResult == reinterpret_cast<HANDLE>(g_pages[1].handle)
              ? " page 1"
              : " page ?";
      info->Result = 10;
      return 1;
    default: return 1;
  }
}

class ComPropSheetTest : public qv::test::ControlsDialogTest {
 protected:
  void SetUp() override {
    ControlsDialogTest::SetUp();
    g_events.clear();
    g_module = module_;
    // The entries are global and would otherwise carry handles and switches from one test into the
    // next.
    for (auto& p : g_pages) p = TemplatePage{};
  }
};

TEST_F(ComPropSheetTest, ReasonsReachTheFunctionsInOrderAndAPageResultReachesTheFunctionThatAddedIt) {
  // The script takes the place of a user: it turns to page 2 and presses OK.
  qv::user::SetDialogScripts("page:2;ok");
  DWORD result = 0;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, Core, 5, &result), CPSUI_OK);
  // 10 from the core's SET_RESULT plus 1 from its DESTROY. The plug-in's 20 answers its own page
  // and does not reach the caller.
  EXPECT_EQ(result, 11u);
  // Reason 0 is INIT, 1 GET_INFO_HEADER, 2 DESTROY and 3 SET_RESULT. Only the core is asked for
  // the header. Page 2 loses activation before any page applies, the pages apply in the order they
  // were added, and the plug-in is destroyed before the core that added it. Version 256 is 0x100.
  EXPECT_EQ(g_events, (std::vector<std::string>{
                          "core reason 0", "plugin reason 0 version 256 lParam 77", "core reason 1",
                          "unknown page's result answered -1", "PSN_SETACTIVE 1", "PSN_KILLACTIVE 1", "PSN_SETACTIVE 2",
                          "PSN_KILLACTIVE 2", "PSN_APPLY 1", "core reason 3 page 1", "SET_RESULT answered 10",
                          "PSN_APPLY 2", "plugin reason 3 version 256 page 2 result 1", "SET_RESULT answered 20",
                          "plugin reason 2 version 256", "core reason 2"}));
  std::string dump = qv::user::LastPropertySheetDump();
  EXPECT_EQ(dump.substr(0, dump.find('\n')), "sheet \"Printing Preferences\"");
  // A result for a page handle that is no page's answers -1, and is recorded.
  std::vector<std::u16string> setResults;
  for (const auto& c : Recorder::Calls())
    if (c.function == "ComPropSheet" && c.flags == CPSFUNC_SET_RESULT)
      setResults.push_back(c.texts[1] + u" " + qv::Utf8ToUtf16(std::to_string(c.result)));
  // One for the unknown handle, offered during GET_INFO_HEADER, then one for each page as it
  // applies.
  ASSERT_EQ(setResults.size(), 3u);
  EXPECT_EQ(setResults[0], u"page=" + qv::Utf8ToUtf16(std::to_string(0xBAD)) + u" -1");
  EXPECT_EQ(setResults[1], u"page=" + qv::Utf8ToUtf16(std::to_string(g_pages[1].handle)) + u" 10");
  EXPECT_EQ(setResults[2], u"page=" + qv::Utf8ToUtf16(std::to_string(g_pages[2].handle)) + u" 20");
}

TEST_F(ComPropSheetTest, AnInvalidPageKeepsTheSheetOpenAndCancelGivesNoResultToAnyone) {
  qv::user::SetDialogScripts("page:2;ok;cancel");
  // A lambda without captures converts to the plain function pointer the API takes, so what it
  // shares with the test has to go through globals.
  LONG (*core)
  (PROPSHEETUI_INFO*, LPARAM) = [](PROPSHEETUI_INFO* info, LPARAM lParam) -> LONG {
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
      g_pages[2].invalid = true;  // the first page hands its apply on; the second refuses
      AddTemplatePage(info, 1, IDD_CHECK_EDIT);
      AddTemplatePage(info, 2, IDD_CLASSIC);
      g_events.push_back("core INIT");
      return 1;
    }
    g_events.push_back("core reason " + std::to_string(info->Reason));
    (void)lParam;
    return 1;
  };
  // The null result pointer is accepted. This core leaves Result alone, which is why page 1's
  // SET_RESULT answers 0 below.
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, core, 0, nullptr), CPSUI_CANCEL);
  // The page that refused stays current and is told so again (it had PSN_KILLACTIVE); its result
  // reaches no sheet-UI function: the only SET_RESULT is the one page 1 handed on before page 2 refused.
  EXPECT_EQ(g_events, (std::vector<std::string>{"core INIT", "core reason 1", "PSN_SETACTIVE 1", "PSN_KILLACTIVE 1",
                                                "PSN_SETACTIVE 2", "PSN_KILLACTIVE 2", "PSN_APPLY 1", "core reason 3",
                                                "SET_RESULT answered 0", "PSN_APPLY 2", "PSN_SETACTIVE 2",
                                                "PSN_QUERYCANCEL 2", "PSN_RESET 1", "PSN_RESET 2", "core reason 2"}));
  std::vector<std::string> setResultPages;
  for (const auto& c : Recorder::Calls())
    if (c.function == "ComPropSheet" && c.flags == CPSFUNC_SET_RESULT)
      setResultPages.push_back(qv::Utf16ToUtf8(c.texts[1]));
  EXPECT_EQ(setResultPages, (std::vector<std::string>{"page=" + std::to_string(g_pages[1].handle)}));
}

TEST_F(ComPropSheetTest, PagesOfferedWhileTheSheetIsOpenAreRefused) {
  qv::user::SetDialogScripts("page:2;ok");
  LONG (*core)
  (PROPSHEETUI_INFO*, LPARAM) = [](PROPSHEETUI_INFO* info, LPARAM) -> LONG {
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
      // Neither page hands its apply on, so the list holds only notifications and the refused
      // attempt.
      g_pages[1].hands = g_pages[2].hands = false;
      g_pages[2].addsWhenShown = true;
      AddTemplatePage(info, 1, IDD_CHECK_EDIT);
      AddTemplatePage(info, 2, IDD_CLASSIC);
    }
    return 1;
  };
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, core, 0, nullptr), CPSUI_OK);
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"PSN_SETACTIVE 1", "PSN_KILLACTIVE 1", "PSN_SETACTIVE 2",
                                      "add while open refused", "PSN_KILLACTIVE 2", "PSN_APPLY 1", "PSN_APPLY 2"}));
  // Each match overwrites the one before, so what is left is the third addition, the one made
  // while page 2 was being shown.
  std::u16string last;
  for (const auto& c : Recorder::Calls())
    if (c.function == "ComPropSheet" && c.flags == CPSFUNC_ADD_PROPSHEETPAGEW)
      last = c.texts.back() + u" " + qv::Utf8ToUtf16(std::to_string(c.result));
  EXPECT_EQ(last, u"refused: the sheet is open 0");
}

// --- option trees ----------------------------------------------------------------------------

// An option tree built through the native types: 0 Paper (group), 1 Paper Size (combo with an
// extension check box), 2 Copies (spin 1..99), 3 Secret (hidden) with 4 its child, 5 Locked
// (disabled), 6 Defaults (push button), 7 Odd (Sel beyond its parameters).
struct Tree {
  // The records point at one another inside this object: items to types, types to parameters, cps
  // to items and page. A copied or moved Tree would still point into the old one, so each test
  // builds its own in place.
  OPTPARAM sizes[3] = {};
  OPTPARAM copies[2] = {};
  // Items 3, 4, 5 and 7 share this pair through twoType. A change to either reaches all four, and
  // a check that walks the items meets it first at item 3.
  OPTPARAM two[2] = {};
  OPTPARAM push[1] = {};
  OPTTYPE sizeType{}, copiesType{}, twoType{}, pushType{};
  EXTCHKBOX rotate{};
  EXTPUSH details{};  // attached by the tests that want it
  OPTITEM items[8] = {};
  DLGPAGE page{};
  COMPROPSHEETUI cps{};

  Tree() {
    // Every parameter starts with icon 64072; the lines below replace it where a test needs
    // another icon or where the field means something else.
    auto param = [](OPTPARAM& p, const char16_t* text) {
      p.cbSize = OPTPARAM_TAG;
      p.pData = const_cast<LPWSTR>(text);
      p.IconID = 64072;
    };
    param(sizes[0], u"A4");
    param(sizes[1], u"Letter");
    param(sizes[2], u"Legal");
    // Still counted among the three sizes and listed in the dump, but the script cannot choose it.
    sizes[2].Flags = OPTPF_HIDE;
    sizes[1].IconID = 64002;
    param(copies[0], u"copies");
    param(copies[1], nullptr);
    // For a spin item the second parameter holds the range: IconID is the low end and lParam the
    // high end, here 1..99. The first parameter holds the unit, "copies".
    copies[1].IconID = 1;
    copies[1].lParam = 99;
    param(two[0], u"On");
    param(two[1], u"Off");
    param(push[0], nullptr);
    // This style makes a push call the sheet's callback, although the Defaults item does not have
    // OPTIF_CALLBACK.
    push[0].Style = PUSHBUTTON_TYPE_CALLBACK;
    auto type = [](OPTTYPE& t, BYTE kind, WORD count, OPTPARAM* params) {
      t.cbSize = OPTTYPE_TAG;
      t.Type = kind;
      t.Count = count;
      t.pOptParam = params;
    };
    type(sizeType, TVOT_COMBOBOX, 3, sizes);
    type(copiesType, TVOT_UDARROW, 2, copies);
    type(twoType, TVOT_COMBOBOX, 2, two);
    type(pushType, TVOT_PUSHBUTTON, 1, push);
    rotate.cbSize = EXTCHKBOX_TAG;
    rotate.pTitle = const_cast<LPWSTR>(u"Rotate");
    rotate.pCheckedName = const_cast<LPWSTR>(u"Rotated");
    // A resource id in place of a string; the dump shows its text as ": ", which stands between
    // the selection and "Rotated" in the tree.
    rotate.pSeparator = MAKEINTRESOURCEW(64710);
    details.cbSize = EXTPUSH_TAG;
    details.pTitle = const_cast<LPWSTR>(u"Details");
    auto item = [this](int i, BYTE level, const char16_t* name, DWORD flags, LONG sel, OPTTYPE* t) {
      items[i].cbSize = OPTITEM_TAG;
      items[i].Level = level;
      items[i].pName = const_cast<LPWSTR>(name);
      items[i].Flags = flags;
      items[i].Sel = sel;
      items[i].pOptType = t;
    };
    // An item without a type is a group, and its Sel is an icon id, here 64077.
    item(0, 0, u"Paper", OPTIF_CALLBACK, 64077, nullptr);
    item(1, 1, u"Paper Size", OPTIF_CALLBACK, 0, &sizeType);
    items[1].pExtChkBox = &rotate;
    item(2, 1, u"Copies", OPTIF_CALLBACK, 1, &copiesType);
    // Hiding this item also keeps its child Inside out of the tree view, though Inside has no hide
    // flag of its own.
    item(3, 1, u"Secret", OPTIF_CALLBACK | OPTIF_HIDE, 0, &twoType);
    item(4, 2, u"Inside", OPTIF_CALLBACK, 0, &twoType);
    item(5, 0, u"Locked", OPTIF_CALLBACK | OPTIF_DISABLED, 0, &twoType);
    item(6, 0, u"Defaults", 0, 0, &pushType);
    // twoType has only the choices 0 and 1, so Sel 5 is accepted but shown as no choice.
    item(7, 0, u"Odd", OPTIF_CALLBACK, 5, &twoType);
    page.cbSize = DLGPAGE_TAG;
    page.pTabName = const_cast<LPWSTR>(u"Advanced");
    page.DlgTemplateID = DP_STD_TREEVIEWPAGE;
    cps.cbSize = COMPROPSHEETUI_TAG;
    cps.Flags = CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK;
    cps.pOptItem = items;
    cps.cOptItem = 8;
    cps.pDlgPage = &page;
    cps.cDlgPage = 1;
    cps.IconID = 64062;
    cps.pOptItemName = const_cast<LPWSTR>(u"Document Options");
    cps.CallerVersion = cps.OptItemVersion = 0x100;
    // Comes back in each callback's record and shows there as "data 42".
    cps.UserData = 42;
  }
};
// The sheet functions and callbacks are plain function pointers, so they reach the test's Tree
// through this. It must be set before the sheet opens, and the Tree must live until it closes.
Tree* g_tree = nullptr;
// Taken from inside the callback, because the sheet is gone by the time CommonPropertySheetUIW
// returns.
std::string g_treeDump;

LONG TreeCallback(CPSUICBPARAM* p) {
  std::string event = "callback " + std::to_string(p->Reason) + " " + qv::Utf16ToUtf8(p->pCurItem->pName) + " old " +
                      std::to_string(p->OldSel) + " sel " + std::to_string(p->pCurItem->Sel) +
                      ((p->pCurItem->Flags & OPTIF_ECB_CHECKED) ? " checked" : "") +
                      ((p->pCurItem->Flags & OPTIF_CHANGEONCE) ? " once" : "") + " data " +
                      std::to_string(p->UserData);
  g_events.push_back(event);
  // The dump taken when the page is shown is replaced by the one at APPLYNOW, so a test that
  // applies sees the final state.
  if (p->Reason == CPSUICB_REASON_SETACTIVE) g_treeDump = qv::user::DumpPropertySheet(GetParent(p->hDlg));
  if (p->Reason == CPSUICB_REASON_SEL_CHANGED) {
    // Copies changes and is flagged; Odd changes unflagged: only Copies shows again.
    g_tree->items[2].Sel = 5;
    g_tree->items[2].Flags |= OPTIF_CHANGED;
    g_tree->items[7].Sel = 1;
    // Asks the page to show again the items that carry OPTIF_CHANGED, after which the flag is
    // cleared.
    return CPSUICB_ACTION_OPTIF_CHANGED;
  }
  if (p->Reason == CPSUICB_REASON_APPLYNOW) g_treeDump = qv::user::DumpPropertySheet(GetParent(p->hDlg));
  return CPSUICB_ACTION_NONE;
}

LONG TreeFunction(PROPSHEETUI_INFO* info, LPARAM) {
  if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
  // Overwrites any callback already in the tree, so tests with a callback of their own add the
  // tree through their own function.
  g_tree->cps.pfnCallBack = TreeCallback;
  DWORD added = 0;
  LONG_PTR handle = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                          reinterpret_cast<LPARAM>(&g_tree->cps), reinterpret_cast<LPARAM>(&added));
  g_events.push_back(std::string("added ") + (handle ? "page" : "nothing") + " count " + std::to_string(added));
  // A 0 at INIT fails the function, and the sheet then ends as cancelled without being shown.
  return handle ? 1 : 0;
}

TEST_F(ComPropSheetTest, OptionTreeShowsItemsByLevelAndCallsBackOnlyForChangesItAllows) {
  Tree tree;
  g_tree = &tree;
  // The first four steps must fail without a callback: Locked is disabled, Secret and Legal are
  // hidden, and 100 is above the limit of 99. A step names an item by its path of names from the
  // top level.
  qv::user::SetDialogScripts(
      "tree:Locked=Off;tree:Secret=Off;tree:Paper/Paper Size=Legal;tree:Paper/Copies=100;"
      "tree:Paper/Paper Size=Letter;ecb:Paper/Paper Size;push:Defaults;ecb:Paper/Copies;ok");
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, TreeFunction, 0, nullptr), CPSUI_OK);
  // Reason 10 is the page being shown, 7 the focus reaching an item, 0 a new selection, 2 the
  // extension check box, 1 a push and 6 the apply. The change from A4 to Letter reads old 0 sel 1.
  // Defaults has no OPTIF_CALLBACK, so its push is reported but its focus is not.
  EXPECT_EQ(g_events, (std::vector<std::string>{
                          "added page count 1", "callback 10 Paper old 0 sel 64077 data 42",
                          "callback 7 Paper Size old 0 sel 0 data 42", "callback 0 Paper Size old 0 sel 1 once data 42",
                          "callback 2 Paper Size old 1 sel 1 checked once data 42",
                          "callback 1 Defaults old 0 sel 0 data 42", "callback 6 Paper old -1 sel 64077 data 42"}));
  // Failed steps are recorded as well and do not stop the script. The last ecb step fails because
  // Copies has no extension check box.
  std::vector<std::string> steps;
  for (const auto& c : Recorder::Calls())
    if (c.function == "DialogStep") steps.push_back(qv::Utf16ToUtf8(c.texts[0]) + (c.result ? " done" : " failed"));
  EXPECT_EQ(steps, (std::vector<std::string>{"tree:Locked=Off failed", "tree:Secret=Off failed",
                                             "tree:Paper/Paper Size=Legal failed", "tree:Paper/Copies=100 failed",
                                             "tree:Paper/Paper Size=Letter done", "ecb:Paper/Paper Size done",
                                             "push:Defaults done", "ecb:Paper/Copies failed", "ok done"}));
  // As first shown, and as applied: Copies shows its new number with its flag cleared; Odd, changed
  // without the flag, still shows no choice.
  EXPECT_NE(g_treeDump.find("page 1 \"Advanced\" option tree current\n"
                            "    0 #32770 \"Advanced\" 12,36 330x325 weight 400\n"
                            "      1000 SysTreeView32 \"\" 0,0 330x325 weight 400 items 7 selected \"Defaults\"\n"
                            "    option tree \"Document Options\" icon 64062 (printer icon)\n"
                            "      \"Paper\" icon 64077 (group icon) callback\n"
                            "        \"Paper Size\" combobox sel 1 \"Letter\" options \"A4\"(icon 64072 (option icon)) "
                            "*\"Letter\"(icon 64002 (warning icon)) \"Legal\"(hidden)(icon 64072 (option icon)) ecb "
                            "\"Rotate\" checked separator \": \" callback\n"
                            "        \"Copies\" spin 5 range 1..99 unit \"copies\" callback\n"
                            "        \"Secret\" combobox sel 0 \"On\" options *\"On\"(icon 64072 (option icon)) "
                            "\"Off\"(icon 64072 (option icon)) hidden callback\n"
                            "          \"Inside\" combobox sel 0 \"On\" options *\"On\"(icon 64072 (option icon)) "
                            "\"Off\"(icon 64072 (option icon)) callback\n"
                            "      \"Locked\" combobox sel 0 \"On\" options *\"On\"(icon 64072 (option icon)) "
                            "\"Off\"(icon 64072 (option icon)) disabled callback\n"
                            "      \"Defaults\" push button\n"
                            "      \"Odd\" combobox sel 5 no choice options \"On\"(icon 64072 (option icon)) "
                            "\"Off\"(icon 64072 (option icon)) callback\n"),
            std::string::npos)
      << g_treeDump;
  EXPECT_EQ(tree.items[2].Flags & OPTIF_CHANGED, 0u);
  EXPECT_EQ(tree.items[1].Flags & OPTIF_ECB_CHECKED, OPTIF_ECB_CHECKED);
}

TEST_F(ComPropSheetTest, TheTreeViewShowsOnlyItemsNotHiddenWithTheirSelections) {
  Tree tree;
  g_tree = &tree;
  qv::user::SetDialogScripts("ok");
  // A lambda without captures can still use a static local, which is how the callback hands its
  // lines out. It is cleared by hand because it outlives the test.
  static std::vector<std::string> shown;
  shown.clear();
  tree.cps.pfnCallBack = nullptr;
  LONG (*fn)
  (PROPSHEETUI_INFO*, LPARAM) = [](PROPSHEETUI_INFO* info, LPARAM) -> LONG {
    if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
    g_tree->cps.pfnCallBack = [](CPSUICBPARAM* p) -> LONG {
      // The tree is read when the page is shown, while its window exists; other reasons are
      // answered with 0.
      if (p->Reason != CPSUICB_REASON_SETACTIVE) return 0;
      HWND tree = FindWindowExW(p->hDlg, nullptr, u"SysTreeView32", nullptr);
      // Walk the shown items depth first.
      std::vector<std::pair<HTREEITEM, int>> pending;
      auto first = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
      pending.push_back({first, 0});
      while (!pending.empty()) {
        auto [item, depth] = pending.back();
        pending.pop_back();
        // A null handle means there is no further sibling or no child, and ends that branch.
        if (!item) continue;
        char16_t text[80] = {};
        TVITEMW tv{};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = 80;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        shown.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + qv::Utf16ToUtf8(text));
        // The next sibling is pushed before the child, so the child is popped first and a whole
        // branch is listed before its neighbour.
        pending.push_back({reinterpret_cast<HTREEITEM>(
                               SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))),
                           depth});
        pending.push_back({reinterpret_cast<HTREEITEM>(
                               SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
                           depth + 1});
      }
      return 0;
    };
    return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                 reinterpret_cast<LPARAM>(&g_tree->cps), 0)
               ? 1
               : 0;
  };
  // The box starts checked, so the label carries the separator and the checked name: "A4", ": ",
  // "Rotated".
  tree.items[1].Flags |= OPTIF_ECB_CHECKED;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, fn, 0, nullptr), CPSUI_OK);
  // The sheet's option item name is the root, with each level indented by two spaces. Secret and
  // Inside are missing, and Odd has no text after its name because its Sel matches no choice.
  EXPECT_EQ(shown, (std::vector<std::string>{"Document Options", "  Paper", "    Paper Size: A4: Rotated",
                                             "    Copies: 1 copies", "  Locked: On", "  Defaults", "  Odd"}));
  // A hidden extension shows nothing of its check box.
  shown.clear();
  // The checked flag is still set, so this shows that hiding the extension wins over its state.
  tree.items[1].Flags |= OPTIF_EXT_HIDE;
  qv::user::SetDialogScripts("ok");
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, fn, 0, nullptr), CPSUI_OK);
  EXPECT_EQ(shown.at(2), "    Paper Size: A4");
}

TEST_F(ComPropSheetTest, RecordsWithWrongSizeTagsOrBrokenTreesAreRefusedAndRecorded) {
  // Each row spoils one thing in a fresh, valid Tree, so the refusal can have no other cause. The
  // first row spoils nothing and proves the starting Tree is accepted.
  struct Case {
    const char* name;
    void (*spoil)(Tree&);
    const char* refusal;  // empty: accepted
  };
  const Case cases[] = {
      {"OPTITEM array filled through the native type, size tag 52", [](Tree&) {}, ""},
      {"OPTITEM size 51", [](Tree& t) { t.items[3].cbSize = 51; }, "refused: item 3: OPTITEM cbSize 51"},
      {"COMPROPSHEETUI size 63", [](Tree& t) { t.cps.cbSize = 63; }, "refused: COMPROPSHEETUI cbSize 63"},
      {"OPTTYPE size 31", [](Tree& t) { t.sizeType.cbSize = 31; }, "refused: item 1: OPTTYPE cbSize 31"},
      {"OPTPARAM size 23", [](Tree& t) { t.copies[1].cbSize = 23; }, "refused: item 2: OPTPARAM cbSize 23"},
      {"EXTCHKBOX size 35", [](Tree& t) { t.rotate.cbSize = 35; }, "refused: item 1: EXTCHKBOX cbSize 35"},
      {"EXTPUSH size 31",
       [](Tree& t) {
         t.details.cbSize = 31;
         t.items[2].pExtPush = &t.details;
         // The flag says that the item's extension is a push button, so the record is checked as
         // an EXTPUSH and not as an EXTCHKBOX.
         t.items[2].Flags |= OPTIF_EXT_IS_EXTPUSH;
       },
       "refused: item 2: EXTPUSH cbSize 31"},
      {"DLGPAGE size 19", [](Tree& t) { t.page.cbSize = 19; }, "refused: DLGPAGE cbSize 19"},
      {"a level that jumps by two", [](Tree& t) { t.items[2].Level = 3; }, "refused: item 2: level 3 after 1"},
      {"a first level above 0", [](Tree& t) { t.items[0].Level = 1; }, "refused: item 0: level 1 after -1"},
      {"a null parameter array with a count", [](Tree& t) { t.twoType.pOptParam = nullptr; },
       "refused: item 3: null parameter array with count 2"},
      {"a template of the caller's", [](Tree& t) { t.page.DlgTemplateID = 100; },
       "refused: only the standard tree view page is shown"},
      {"no items", [](Tree& t) { t.cps.cOptItem = 0; }, "refused: no items"},
  };
  for (const Case& c : cases) {
    Tree tree;
    c.spoil(tree);
    g_tree = &tree;
    g_events.clear();
    Recorder::Clear();
    // An accepted sheet is cancelled too, so the answer is the same for every row; the first event
    // tells an accepted tree from a refused one.
    qv::user::SetDialogScripts("cancel");
    LONG answer = CommonPropertySheetUIW(nullptr, TreeFunction, 0, nullptr);
    std::u16string refusal;
    // A refused call is recorded with result 0 and its reason as the last text. With no such call
    // the string stays empty, which is what the accepted row expects.
    for (const auto& call : Recorder::Calls())
      if (call.function == "ComPropSheet" && !call.result) refusal = call.texts.back();
    EXPECT_EQ(qv::Utf16ToUtf8(refusal), c.refusal) << c.name;
    // A refused tree adds nothing: the function's INIT fails and the sheet is cancelled unseen.
    EXPECT_EQ(answer, CPSUI_CANCEL) << c.name;
    // *c.refusal is the first character, so an empty refusal selects "added page count 1".
    EXPECT_EQ(g_events.front(), std::string(*c.refusal ? "added nothing count 0" : "added page count 1")) << c.name;
  }
  // The record of an accepted tree names every item with its level, type, options, selection and flags.
  Tree tree;
  g_tree = &tree;
  Recorder::Clear();
  qv::user::SetDialogScripts("cancel");
  CommonPropertySheetUIW(nullptr, TreeFunction, 0, nullptr);
  std::vector<std::u16string> texts;
  for (const auto& call : Recorder::Calls())
    if (call.function == "ComPropSheet" && call.flags == CPSFUNC_ADD_PCOMPROPSHEETUIW) texts = call.texts;
  // The items start at text 9, so item i is text 9 + i: item 1 is text 10, and item 6 is text 15,
  // which needs at least 16 texts.
  ASSERT_GE(texts.size(), 12u);
  EXPECT_EQ(texts[1], u"cbSize=64");
  EXPECT_EQ(texts[9], u"item 0 level=0 cbSize=52 name=Paper flags=0x4 sel=64077");
  EXPECT_EQ(texts[10],
            u"item 1 level=1 cbSize=52 name=Paper Size flags=0x4 sel=0 type=6 count=3 options=A4|Letter|Legal");
  // A callback push button's parameter holds its function, which is never read as a text.
  ASSERT_GE(texts.size(), 16u);
  EXPECT_EQ(texts[15], u"item 6 level=0 cbSize=52 name=Defaults flags=0x0 sel=0 type=8 count=1 callback");
}

TEST_F(ComPropSheetTest, ACallbackThatEndsTheSheetStopsTheStepAndEveryFunctionIsStillDestroyed) {
  Tree tree;
  g_tree = &tree;
  // The first step destroys the sheet from within its callback, which leaves the other two nothing
  // to act on.
  qv::user::SetDialogScripts("tree:Paper/Paper Size=Letter;ecb:Paper/Paper Size;ok");
  LONG (*fn)
  (PROPSHEETUI_INFO*, LPARAM) = [](PROPSHEETUI_INFO* info, LPARAM) -> LONG {
    g_events.push_back("reason " + std::to_string(info->Reason));
    if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
    g_tree->cps.pfnCallBack = [](CPSUICBPARAM* p) -> LONG {
      if (p->Reason != CPSUICB_REASON_SEL_CHANGED) return 0;
      DestroyWindow(GetParent(p->hDlg));
      // Flags the item and asks for it to be shown again although its window has just been
      // destroyed; the sheet has to notice this before it touches the page.
      p->pCurItem->Flags |= OPTIF_CHANGED;
      return CPSUICB_ACTION_OPTIF_CHANGED;  // nothing is shown again: the page is gone
    };
    return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                 reinterpret_cast<LPARAM>(&g_tree->cps), 0)
               ? 1
               : 0;
  };
  // Starts from no error, so the code checked below was set during the call.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, fn, 0, nullptr), ERR_CPSUI_GETLASTERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);  // the answer says to ask, so there is a reason
  // DESTROY still arrives although the sheet did not end through OK or Cancel.
  EXPECT_EQ(g_events, (std::vector<std::string>{"reason 0", "reason 1", "reason 2"}));
  // The new selection was stored before the callback ran and is not taken back.
  EXPECT_EQ(tree.items[1].Sel, 1);
  EXPECT_EQ(tree.items[1].Flags & OPTIF_ECB_CHECKED, 0u);  // the later steps found no sheet
  EXPECT_EQ(qv::user::LiveWindowCount(), 0u);
}

TEST_F(ComPropSheetTest, AnItemArrayOfSmallerRecordsIsReadOnlyUpToTheFirstWrongTag) {
  // Three records laid out at a 52-byte stride, each tagged 52: the native walk meets a wrong tag at
  // item 1 and must read nothing further (the buffer ends before a third native record).
  constexpr std::size_t kStride = OPTITEM_TAG;
  // If the native size were a multiple of 52, say 104, item 1 would land on the third record's tag
  // and look valid. The second condition puts a third native record beyond the buffer's 156 bytes,
  // so reading on would leave the buffer.
  static_assert(sizeof(OPTITEM) % kStride != 0 && 2 * sizeof(OPTITEM) > 3 * kStride);
  auto bytes = std::make_unique<unsigned char[]>(3 * kStride);
  std::memset(bytes.get(), 0, 3 * kStride);
  for (std::size_t i = 0; i < 3; ++i) {
    WORD tag = OPTITEM_TAG;
    std::memcpy(bytes.get() + i * kStride, &tag, sizeof tag);
  }
  WORD seen = 0;
  // Reads the tag where the native walk will look for item 1, one native record in, so the
  // expected message needs no fixed number. memcpy avoids reading a WORD through the byte buffer
  // directly.
  std::memcpy(&seen, bytes.get() + sizeof(OPTITEM), sizeof seen);
  Tree tree;
  tree.cps.pOptItem = reinterpret_cast<OPTITEM*>(bytes.get());
  tree.cps.cOptItem = 3;
  g_tree = &tree;
  qv::user::SetDialogScripts("cancel");
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, TreeFunction, 0, nullptr), CPSUI_CANCEL);
  std::vector<std::u16string> texts;
  for (const auto& call : Recorder::Calls())
    if (call.function == "ComPropSheet" && call.flags == CPSFUNC_ADD_PCOMPROPSHEETUIW) texts = call.texts;
  ASSERT_GE(texts.size(), 2u);
  // The refusal comes straight after item 0's text, so nothing of item 1 but its tag was reported.
  EXPECT_EQ(qv::Utf16ToUtf8(texts.back()), "refused: item 1: OPTITEM cbSize " + std::to_string(seen));
  EXPECT_EQ(qv::Utf16ToUtf8(texts[texts.size() - 2]).substr(0, 7), "item 0 ");
}

TEST_F(ComPropSheetTest, TheTreeCallbackDecidesTheApplyAndHearsExtensionPushes) {
  Tree tree;
  g_tree = &tree;
  tree.sizes[1].Flags |= OPTPF_DISABLED;
  // Gives Copies the extension push button that the script's push step presses.
  tree.items[2].pExtPush = &tree.details;
  tree.items[2].Flags |= OPTIF_EXT_IS_EXTPUSH;
  static int applies = 0;
  applies = 0;
  // Letter is a disabled option: refused with no callback. The first apply is refused by the
  // callback (the sheet stays on the page and shows it again); the second is taken.
  qv::user::SetDialogScripts("tree:Paper/Paper Size=Letter;push:Paper/Copies;ok;ok");
  LONG (*fn)
  (PROPSHEETUI_INFO*, LPARAM) = [](PROPSHEETUI_INFO* info, LPARAM) -> LONG {
    if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
    g_tree->cps.pfnCallBack = [](CPSUICBPARAM* p) -> LONG {
      g_events.push_back("callback " + std::to_string(p->Reason) + " " + qv::Utf16ToUtf8(p->pCurItem->pName));
      if (p->Reason != CPSUICB_REASON_APPLYNOW) return CPSUICB_ACTION_NONE;
      // Only the first apply is turned down, so the script needs two ok steps to close the sheet.
      return ++applies == 1 ? CPSUICB_ACTION_NO_APPLY_EXIT : CPSUICB_ACTION_ITEMS_APPLIED;
    };
    return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                 reinterpret_cast<LPARAM>(&g_tree->cps), 0)
               ? 1
               : 0;
  };
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, fn, 0, nullptr), CPSUI_OK);
  // Reason 5 is the extension push. The refused apply (6) is followed by the page being shown
  // again (10), then by the second apply. Nothing is recorded for the disabled Letter.
  EXPECT_EQ(g_events, (std::vector<std::string>{"callback 10 Paper", "callback 7 Copies", "callback 5 Copies",
                                                "callback 6 Paper", "callback 10 Paper", "callback 6 Paper"}));
  EXPECT_EQ(tree.items[1].Sel, 0);
  std::vector<std::string> steps;
  for (const auto& c : Recorder::Calls())
    if (c.function == "DialogStep") steps.push_back(qv::Utf16ToUtf8(c.texts[0]) + (c.result ? " done" : " failed"));
  // Both ok steps count as done, although the first left the sheet open: the result says that the
  // step was carried out, not that the sheet closed.
  EXPECT_EQ(steps, (std::vector<std::string>{"tree:Paper/Paper Size=Letter failed", "push:Paper/Copies done", "ok done",
                                             "ok done"}));
}

}  // namespace
