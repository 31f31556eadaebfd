// Modal property sheets: pages made when first shown, the notifications of page changes, OK, Apply
// and Cancel, the answers that keep the sheet open, and the records and templates that are refused.
#include "platform/user/property_sheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/user/activation_context.h"
#include "platform/user/recorder.h"
#include "platform/user/tests/controls_dialog.h"

namespace {

using qv::user::Recorder;

struct PageLog {
  std::vector<std::string> notes;                    // "INIT 1", "PSN_SETACTIVE 2", ...
  std::map<std::string, LRESULT> answers;            // "PSN_APPLY 2" -> what that page answers
  std::function<void(HWND page, UINT code)> during;  // runs inside a notification
};
PageLog g_log;

const char* Code(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "PSN_SETACTIVE";
    case PSN_KILLACTIVE: return "PSN_KILLACTIVE";
    case PSN_APPLY: return "PSN_APPLY";
    case PSN_RESET: return "PSN_RESET";
    case PSN_QUERYCANCEL: return "PSN_QUERYCANCEL";
    default: return "?";
  }
}

INT_PTR PageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    SetWindowLongPtrW(page, DWLP_USER, record->lParam);
    g_log.notes.push_back("INIT " + std::to_string(record->lParam) + " size " + std::to_string(record->dwSize));
    return TRUE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  auto* nm = reinterpret_cast<PSHNOTIFY*>(lParam);
  std::string note = std::string(Code(nm->hdr.code)) + " " + std::to_string(GetWindowLongPtrW(page, DWLP_USER));
  if (nm->hdr.code == PSN_APPLY) note += nm->lParam ? " ok" : " apply";
  g_log.notes.push_back(note);
  if (g_log.during) g_log.during(page, nm->hdr.code);
  if (!IsWindow(page)) return TRUE;
  auto it = g_log.answers.find(note.substr(0, note.find(nm->hdr.code == PSN_APPLY ? " ok" : "\n")));
  if (nm->hdr.code == PSN_APPLY)
    it = g_log.answers.find(std::string("PSN_APPLY ") + std::to_string(GetWindowLongPtrW(page, DWLP_USER)));
  SetWindowLongPtrW(page, DWLP_MSGRESULT, it == g_log.answers.end() ? 0 : it->second);
  return TRUE;
}

class PropertySheetTest : public qv::test::ControlsDialogTest {
 protected:
  void SetUp() override {
    ControlsDialogTest::SetUp();
    g_log = PageLog{};
  }
  PROPSHEETPAGEW Page(WORD id, LPARAM number) {
    PROPSHEETPAGEW p{};
    p.dwSize = PROPSHEETPAGEW_V4_SIZE;
    p.hInstance = module_;
    p.pszTemplate = MAKEINTRESOURCEW(id);
    p.pfnDlgProc = PageProc;
    p.lParam = number;
    return p;
  }
  INT_PTR Run(std::vector<PROPSHEETPAGEW>& pages, const char* steps, DWORD flags = 0) {
    qv::user::SetDialogScripts(steps);
    PROPSHEETHEADERW h{};
    h.dwSize = PROPSHEETHEADERW_V2_SIZE;
    h.dwFlags = PSH_PROPSHEETPAGE | flags;
    h.pszCaption = u"Printer";
    h.nPages = static_cast<UINT>(pages.size());
    h.ppsp = pages.data();
    return PropertySheetW(&h);
  }
  std::vector<std::string> Steps() {
    std::vector<std::string> out;
    for (const auto& c : Recorder::Calls())
      if (c.function == "DialogStep") out.push_back(qv::Utf16ToUtf8(c.texts[0]) + (c.result ? " done" : " failed"));
    return out;
  }
};

TEST_F(PropertySheetTest, PagesAreMadeWhenFirstShownAndOkAppliesEveryMadePageInOrder) {
  std::vector<PROPSHEETPAGEW> pages = {Page(IDD_CHECK_EDIT, 1), Page(IDD_CLASSIC, 2), Page(IDD_CONTROLS, 3)};
  pages[1].dwFlags = PSP_USETITLE;
  pages[1].pszTitle = u"Orientation";
  EXPECT_EQ(Run(pages, "page:Orientation;click:#1102;ok"), 1);
  EXPECT_EQ(g_log.notes, (std::vector<std::string>{"INIT 1 size 56", "PSN_SETACTIVE 1", "PSN_KILLACTIVE 1",
                                                   "INIT 2 size 56", "PSN_SETACTIVE 2", "PSN_KILLACTIVE 2",
                                                   "PSN_APPLY 1 ok", "PSN_APPLY 2 ok"}));  // page 3 was never made
  // The sheet as it ended: pages at 8,22 of the frame's dialog units, hidden when not current.
  EXPECT_EQ(qv::user::LastPropertySheetDump(),
            "sheet \"Printer\"\n"
            "page 1 \"Options\" template qvdlgtest.dll:100\n"
            "    0 #32770 \"Options\" 12,36 300x163 hidden weight 400\n"
            "      1001 Button \"&Duplex\" 15,16 120x16 weight 400 unchecked\n"
            "      1002 Edit \"\" 15,49 60x23 weight 400\n"
            "      1 Button \"OK\" 135,130 75x23 weight 400\n"
            "      2 Button \"Cancel\" 218,130 75x23 weight 400\n"
            "page 2 \"Orientation\" template qvdlgtest.dll:101 current\n"
            "    0 #32770 \"Classic\" 12,36 280x169 weight 400\n"
            "      1100 Button \"Orientation\" 7,8 175x94 weight 400\n"
            "      1101 Button \"&Portrait\" 18,26 140x19 weight 400 unchecked\n"
            "      1102 Button \"&Landscape\" 18,49 140x19 weight 400 checked\n"
            "      1103 Button \"&Rotated\" 18,71 140x19 weight 400 unchecked\n"
            "      1104 Button \"&Other group\" 193,26 79x19 weight 400 unchecked\n"
            "      1105 Static \"Hidden &note\" 193,56 79x15 hidden weight 400\n"
            "      1106 Button \"Disabled\" 193,75 79x26 disabled weight 400\n"
            "      1 Button \"OK\" 88,131 88x26 weight 400\n"
            "      2 Button \"Cancel\" 184,131 88x26 weight 400\n"
            "page 3 \"Controls\" template qvdlgtest.dll:105 not made yet\n");
  EXPECT_EQ(qv::user::LiveWindowCount(), 0u);
}

TEST_F(PropertySheetTest, AnswersThatKeepThePageOrTheSheetOpen) {
  struct Case {
    const char* name;
    std::map<std::string, LRESULT> answers;
    const char* steps;
    INT_PTR answer;
    std::vector<std::string> notes;
    std::vector<std::string> steps_done;
  };
  const Case cases[] = {
      {"a page that refuses to be left stays",
       {{"PSN_KILLACTIVE 1", TRUE}},
       "page:2;cancel",
       0,
       {"INIT 1 size 56", "PSN_SETACTIVE 1", "PSN_KILLACTIVE 1", "PSN_QUERYCANCEL 1", "PSN_RESET 1"},
       {"page:2 failed", "cancel done"}},
      {"PSNRET_INVALID makes that page current and keeps the sheet",
       {{"PSN_APPLY 2", PSNRET_INVALID}},
       "page:2;page:1;ok;cancel",
       0,
       {"INIT 1 size 56", "PSN_SETACTIVE 1", "PSN_KILLACTIVE 1", "INIT 2 size 56", "PSN_SETACTIVE 2",
        "PSN_KILLACTIVE 2", "PSN_SETACTIVE 1", "PSN_KILLACTIVE 1", "PSN_APPLY 1 ok", "PSN_APPLY 2 ok",
        "PSN_SETACTIVE 2", "PSN_QUERYCANCEL 2", "PSN_RESET 1", "PSN_RESET 2"},
       {"page:2 done", "page:1 done", "ok done", "cancel done"}},
      // The page that stays current had PSN_KILLACTIVE, so it is told again that it is active.
      {"PSNRET_INVALID_NOCHANGEPAGE keeps the sheet on its page",
       {{"PSN_APPLY 1", PSNRET_INVALID_NOCHANGEPAGE}},
       "ok;cancel",
       0,
       {"INIT 1 size 56", "PSN_SETACTIVE 1", "PSN_KILLACTIVE 1", "PSN_APPLY 1 ok", "PSN_SETACTIVE 1",
        "PSN_QUERYCANCEL 1", "PSN_RESET 1"},
       {"ok done", "cancel done"}},
      {"PSNRET_INVALID_NOCHANGEPAGE from another page keeps the current one",
       {{"PSN_APPLY 1", PSNRET_INVALID_NOCHANGEPAGE}},
       "page:2;ok;cancel",
       0,
       {"INIT 1 size 56", "PSN_SETACTIVE 1", "PSN_KILLACTIVE 1", "INIT 2 size 56", "PSN_SETACTIVE 2",
        "PSN_KILLACTIVE 2", "PSN_APPLY 1 ok", "PSN_SETACTIVE 2", "PSN_QUERYCANCEL 2", "PSN_RESET 1", "PSN_RESET 2"},
       {"page:2 done", "ok done", "cancel done"}},
      {"PSNRET_INVALID from the current page keeps it",
       {{"PSN_APPLY 2", PSNRET_INVALID}},
       "page:2;ok;cancel",
       0,
       {"INIT 1 size 56", "PSN_SETACTIVE 1", "PSN_KILLACTIVE 1", "INIT 2 size 56", "PSN_SETACTIVE 2",
        "PSN_KILLACTIVE 2", "PSN_APPLY 1 ok", "PSN_APPLY 2 ok", "PSN_SETACTIVE 2", "PSN_QUERYCANCEL 2", "PSN_RESET 1",
        "PSN_RESET 2"},
       {"page:2 done", "ok done", "cancel done"}},
      {"a refused cancel keeps the sheet until the script is spent",
       {{"PSN_QUERYCANCEL 1", TRUE}},
       "cancel",
       -1,
       {"INIT 1 size 56", "PSN_SETACTIVE 1", "PSN_QUERYCANCEL 1", "PSN_QUERYCANCEL 1"},
       {"cancel done", "cancel done"}},
      {"Apply without a change is refused; after one, Apply then Cancel answers 1",
       {},
       "apply;click:#1001;apply;cancel",
       1,
       {"INIT 1 size 56", "PSN_SETACTIVE 1", "PSN_KILLACTIVE 1", "PSN_APPLY 1 apply", "PSN_SETACTIVE 1",
        "PSN_QUERYCANCEL 1", "PSN_RESET 1"},
       {"apply failed", "click:#1001 done", "apply done", "cancel done"}},
  };
  for (const Case& c : cases) {
    g_log = PageLog{};
    g_log.answers = c.answers;
    // A click on the check box of page 1 marks the page changed.
    g_log.during = nullptr;
    Recorder::Clear();
    std::vector<PROPSHEETPAGEW> pages = {Page(IDD_CHECK_EDIT, 1), Page(IDD_CLASSIC, 2)};
    pages[0].pfnDlgProc = [](HWND page, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
      if (msg == WM_COMMAND && LOWORD(wParam) == IDC_CHECK)
        SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      return PageProc(page, msg, wParam, lParam);
    };
    EXPECT_EQ(Run(pages, c.steps), c.answer) << c.name;
    EXPECT_EQ(g_log.notes, c.notes) << c.name;
    EXPECT_EQ(Steps(), c.steps_done) << c.name;
  }
}

TEST_F(PropertySheetTest, BadRecordsAndTemplatesAreRefusedOrLeftOut) {
  // A page whose template does not load is left out; the others show.
  std::vector<PROPSHEETPAGEW> pages = {Page(999, 1), Page(IDD_UNKNOWN_CLASS, 2), Page(IDD_CHECK_EDIT, 3),
                                       Page(IDD_CLASSIC, 4)};
  pages[3].dwSize = 104;  // the native size is no version tag
  EXPECT_EQ(Run(pages, "ok"), 1);
  EXPECT_EQ(g_log.notes.front(), "INIT 3 size 56");
  std::vector<std::string> leftOut;
  for (const auto& c : Recorder::Calls())
    if (c.function == "PropertySheetPage" && !c.result) leftOut.push_back(qv::Utf16ToUtf8(c.texts.back()));
  // IDD_UNKNOWN_CLASS parses but names a class this stand-in lacks: it goes when it is first shown.
  EXPECT_EQ(leftOut,
            (std::vector<std::string>{"left out: its template does not load", "left out: not a version-4 record",
                                      "left out: its window could not be made"}));
  // No page that can be shown: -1.
  std::vector<PROPSHEETPAGEW> none = {Page(999, 1)};
  g_log = PageLog{};
  EXPECT_EQ(Run(none, ""), -1);
  EXPECT_TRUE(g_log.notes.empty());
  qv::user::SetDialogScripts("");
  // Headers and pages with wrong size tags.
  PROPSHEETHEADERW h{};
  h.dwSize = 51;
  EXPECT_EQ(PropertySheetW(&h), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  h.dwSize = PROPSHEETHEADERW_V2_SIZE;
  h.dwFlags = PSH_PROPSHEETPAGE;
  h.nPages = 2;
  EXPECT_EQ(PropertySheetW(&h), -1);  // no page array
  h.nPages = 101;
  h.ppsp = pages.data();
  EXPECT_EQ(PropertySheetW(&h), -1);
  EXPECT_EQ(PropertySheetW(nullptr), -1);
  PROPSHEETPAGEW small = Page(IDD_CHECK_EDIT, 1);
  small.dwSize = 52;
  EXPECT_EQ(CreatePropertySheetPageW(&small), nullptr);
  EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
  // A page made and never used is freed by DestroyPropertySheetPage, once.
  PROPSHEETPAGEW good = Page(IDD_CHECK_EDIT, 1);
  HPROPSHEETPAGE page = CreatePropertySheetPageW(&good);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(DestroyPropertySheetPage(page));
  EXPECT_FALSE(DestroyPropertySheetPage(page));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  auto last = Recorder::Calls();
  EXPECT_EQ(last[last.size() - 5].function, "CreatePropertySheetPageW");
  EXPECT_EQ(last[last.size() - 5].texts[0], u"dwSize=52");
}

TEST_F(PropertySheetTest, PagesFromHandlesTakeTheirActivationContextAndASheetEndedByAPageAnswersMinusOne) {
  auto folder = machine().DriveC() / "Qv";
  std::filesystem::copy_file(QV_USER_MANIFEST_DLL, folder / "qvmanifest.dll");
  ACTCTXW request{};
  request.cbSize = sizeof(request);
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = u"C:\\Qv\\qvmanifest.dll";
  request.lpResourceName = MAKEINTRESOURCEW(2);
  HANDLE context = CreateActCtxW(&request);
  ASSERT_NE(context, INVALID_HANDLE_VALUE);
  PROPSHEETPAGEW first = Page(IDD_CHECK_EDIT, 1);
  first.dwFlags = PSP_USEFUSIONCONTEXT;
  first.hActCtx = context;
  PROPSHEETPAGEW second = Page(IDD_CLASSIC, 2);
  HPROPSHEETPAGE handles[] = {CreatePropertySheetPageW(&first), CreatePropertySheetPageW(&second)};
  // The first page destroys the whole sheet while it applies.
  g_log.during = [](HWND page, UINT code) {
    if (code == PSN_APPLY) DestroyWindow(GetParent(page));
  };
  std::string shown;
  qv::user::SetDialogScripts("ok");
  PROPSHEETHEADERW h{};
  h.dwSize = PROPSHEETHEADERW_V2_SIZE;
  h.dwFlags = PSH_NOAPPLYNOW;
  h.pszCaption = u"Ended";
  h.nPages = 2;
  h.phpage = handles;
  g_log.during = [&shown](HWND page, UINT code) {
    if (code == PSN_SETACTIVE) shown = qv::user::DumpPropertySheet(GetParent(page));
    if (code == PSN_APPLY) DestroyWindow(GetParent(page));
  };
  EXPECT_EQ(PropertySheetW(&h), -1);
  std::string context_ = std::to_string(reinterpret_cast<std::uintptr_t>(context));
  EXPECT_NE(shown.find("page 1 \"Options\" template qvdlgtest.dll:100 actctx " + context_ +
                       " current\n    0 #32770 \"Options\""),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("actctx " + context_ + "\n"), std::string::npos) << shown;  // the page's windows hold it
  EXPECT_EQ(shown.find("Apply"), std::string::npos);
  EXPECT_FALSE(DestroyPropertySheetPage(handles[0]));  // the sheet took and freed them
  ReleaseActCtx(context);
  EXPECT_EQ(qv::user::LiveWindowCount(), 0u);
}

}  // namespace
