/*
 * Runs property sheets as scripted modal dialogs and records what happens on the way.
 * PropertySheetW turns a header's records or page handles into a Sheet, and RunSheet builds a
 * frame with a tab control and buttons, then alternates pumping messages with script steps until
 * the dialog ends. Clicks and tab changes come back through FrameProc, which asks the pages by
 * PSN_ notifications before it moves, applies or cancels. Page windows are made only when first
 * shown. g_mutex guards the free pages, the open sheets and the last dump.
 */
#include "platform/user/property_sheet.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/user/activation_context.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/sheet_internal.h"
#include "platform/user/tab_control.h"
#include "platform/user/window.h"
#include "platform/user/window_dump.h"
#include "platform/user/window_internal.h"

// What a page handle points to. The record is a plain struct copy, so the strings and resources
// its pointers name are still the caller's and must outlive the page.
struct PropSheetPageTag {
  PROPSHEETPAGEW record{};
  std::vector<std::uint8_t> own;  // a template of this stand-in's own, else empty
  std::u16string describe;        // "template qvres.dll:100" or "option tree"
};

namespace qv::user::detail {
namespace {

// Not recursive, and FrameProc takes it through SheetOf, so it must not be held while a message is
// sent or a window is made or destroyed.
std::mutex g_mutex;
std::set<HPROPSHEETPAGE> g_pages;  // pages made and not yet taken or destroyed
std::string g_lastDump;

// Decimal digits are ASCII, so each char widens to one UTF-16 unit.
std::u16string Number(std::uintptr_t value) {
  std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// Drops leading zeros but keeps the last digit: 0x1A0 gives "0x1A0" and 0 gives "0x0".
std::u16string Hex(DWORD value) {
  static const char digits[] = "0123456789ABCDEF";
  std::u16string out = u"0x";
  bool any = false;
  for (int shift = 28; shift >= 0; shift -= 4) {
    unsigned d = (value >> shift) & 0xF;
    if (d || any || shift == 0) {
      out.push_back(static_cast<char16_t>(digits[d]));
      any = true;
    }
  }
  return out;
}

// Ownership passes to the raw pointer in g_pages until Take wraps it again.
HPROPSHEETPAGE Register(std::unique_ptr<PropSheetPageTag> page) {
  std::lock_guard lock(g_mutex);
  HPROPSHEETPAGE handle = page.release();
  g_pages.insert(handle);
  return handle;
}

// Takes a page off the list of free pages; null when it is not one.
std::unique_ptr<PropSheetPageTag> Take(HPROPSHEETPAGE page) {
  std::lock_guard lock(g_mutex);
  // The handle is looked up by value before it is used as a pointer, so an unknown or already
  // taken one is never dereferenced, and a second take of the same page gives null.
  if (!g_pages.erase(page)) return nullptr;
  return std::unique_ptr<PropSheetPageTag>(page);
}

// The title and the activation context are read only when their flag is set; without it the caller
// need not have filled those fields.
std::vector<std::u16string> PageTexts(const PROPSHEETPAGEW& p, const std::u16string& describe) {
  return {
      u"dwSize=" + Number(p.dwSize), u"dwFlags=" + Hex(p.dwFlags), describe,
      u"title=" + ((p.dwFlags & PSP_USETITLE) ? TextOrString(p.hInstance, p.pszTitle) : u""),
      u"actctx=" + ((p.dwFlags & PSP_USEFUSIONCONTEXT) ? Number(reinterpret_cast<std::uintptr_t>(p.hActCtx)) : u"")};
}

std::u16string DescribeTemplate(const PROPSHEETPAGEW& p) {
  // With PSP_DLGINDIRECT the page points at a template in memory and has no resource name to
  // print, so the text ends as in "template app.exe:(indirect)".
  if (p.dwFlags & PSP_DLGINDIRECT) return u"template " + TemplateName(p.hInstance, nullptr) + u"(indirect)";
  return u"template " + TemplateName(p.hInstance, p.pszTemplate);
}

// --- the sheet -------------------------------------------------------------------------------

struct SheetPage {
  std::unique_ptr<PropSheetPageTag> page;
  std::u16string title;
  // A view into page->own or the module's resource. It stays good when a SheetPage moves, since
  // the move leaves the PropSheetPageTag where it is.
  std::span<const std::uint8_t> bytes;
  // Null until Show first needs the page, so a page never visited gets no notifications.
  HWND hwnd = nullptr;
  bool changed = false;
};

struct Sheet {
  HWND frame = nullptr;
  HWND tab = nullptr;
  std::u16string title;
  std::vector<SheetPage> pages;
  // Index into `pages`, -1 while none is shown; Show corrects it when it erases a page.
  int current = -1;
  // Set once an apply went through on every page made; Cancel then answers 1 instead of 0.
  bool applied = false;
  POINT pageAt{};
};

std::map<HWND, Sheet*> g_sheets;  // open sheets by frame (guarded by g_mutex)

Sheet* SheetOf(HWND frame) {
  std::lock_guard lock(g_mutex);
  auto it = g_sheets.find(frame);
  return it == g_sheets.end() ? nullptr : it->second;
}

// Sends a PSN_ code to a page and returns its answer. The result slot is cleared first so that an
// answer left from an earlier notification is not taken for this one. A page that is missing or
// gone answers 0, which the callers read as consent. The page may destroy the frame while it
// handles the message, so callers check IsWindow before going on.
LRESULT Notify(Sheet& s, HWND page, UINT code, LPARAM lParam = 0) {
  if (!page || !IsWindow(page)) return 0;
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
  PSHNOTIFY nm{{s.frame, 0, code}, lParam};
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

HWND CurrentPage(const Sheet& s) {
  return s.current >= 0 && s.current < static_cast<int>(s.pages.size())
             ? s.pages[static_cast<std::size_t>(s.current)].hwnd
             : nullptr;
}

// Only marks the dialog as ended; RunSheet's loop sees the mark after its next pump, then destroys
// the frame.
void End(Sheet& s, INT_PTR answer) {
  if (IsWindow(s.frame)) EndDialog(s.frame, answer);
}

bool MakePage(Sheet& s, SheetPage& p) {
  const PROPSHEETPAGEW& record = p.page->record;
  ULONG_PTR cookie = 0;
  // The page's activation context is active only while its window and controls are created, and is
  // popped only if it was pushed. A null or INVALID_HANDLE_VALUE context is passed over and the
  // page is made without it.
  bool activated = (record.dwFlags & PSP_USEFUSIONCONTEXT) && record.hActCtx &&
                   record.hActCtx != INVALID_HANDLE_VALUE && ActivateActCtx(record.hActCtx, &cookie);
  // The page procedure receives the address of the record held in the PropSheetPageTag, which does
  // not change when `pages` shifts.
  p.hwnd = CreatePageDialog(record.hInstance, p.bytes, s.frame, record.pfnDlgProc,
                            reinterpret_cast<LPARAM>(&p.page->record), s.pageAt);
  if (activated) DeactivateActCtx(0, cookie);
  return p.hwnd != nullptr;
}

// Makes page `index` current, making its window first; a page whose window cannot be made is left
// out and the next one taken. False when no page is left or the sheet went meanwhile.
bool Show(Sheet& s, int index) {
  // Each failed page is erased, so the same index then names the next one, and the clamp falls
  // back to the last page at the end: of three pages, index 2 failing leaves two and tries index
  // 1. The caller must already have asked the old page with PSN_KILLACTIVE; Show does not.
  while (!s.pages.empty()) {
    index = std::clamp(index, 0, static_cast<int>(s.pages.size()) - 1);
    SheetPage& p = s.pages[static_cast<std::size_t>(index)];
    if (p.hwnd || MakePage(s, p)) break;
    RecordSheetCall("PropertySheetPage", {p.title, p.page->describe, u"left out: its window could not be made"},
                    p.page->record.dwFlags, 0);
    // Creating a page runs its code, which may have closed the sheet.
    if (!IsWindow(s.frame)) return false;
    s.pages.erase(s.pages.begin() + index);
    SendMessageW(s.tab, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    // Keeps `current` on the same page after the erase: with page 2 current, removing page 0 makes
    // it 1.
    if (s.current > index) --s.current;
    else if (s.current == index) s.current = -1;
  }
  if (s.pages.empty() || !IsWindow(s.frame)) return false;
  HWND old = CurrentPage(s);
  HWND now = s.pages[static_cast<std::size_t>(index)].hwnd;
  if (old && old != now) ShowWindow(old, SW_HIDE);
  s.current = index;
  SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowWindow(now, SW_SHOW);
  // Sent last, when the page is visible and already the current one, so that whatever it does in
  // reply finds the sheet in its new state.
  Notify(s, now, PSN_SETACTIVE);
  return true;
}

// OK (`ok`) or Apply: the current page may leave, then every page made applies.
void Apply(Sheet& s, bool ok) {
  // A nonzero answer means the page refuses to lose activation, and nothing is applied.
  if (Notify(s, CurrentPage(s), PSN_KILLACTIVE) || !IsWindow(s.frame)) return;
  for (std::size_t k = 0; k < s.pages.size(); ++k) {
    HWND page = s.pages[k].hwnd;
    // A page without a window was never shown, so it has nothing to apply.
    if (!page) continue;
    LRESULT answer = Notify(s, page, PSN_APPLY, ok ? TRUE : FALSE);
    // The page's code may have closed the sheet or changed the page list while it applied.
    if (!IsWindow(s.frame) || k >= s.pages.size()) return;
    // A refused apply leaves a page current; it was told it lost activation, so it is told it has it
    // again: the refusing page when it is shown instead, else the page that stays.
    if (answer == PSNRET_INVALID) {
      if (static_cast<int>(k) != s.current) Show(s, static_cast<int>(k));
      else Notify(s, CurrentPage(s), PSN_SETACTIVE);
      return;
    }
    if (answer == PSNRET_INVALID_NOCHANGEPAGE) {
      Notify(s, CurrentPage(s), PSN_SETACTIVE);
      return;
    }
  }
  // Reached only when no page refused; a refusal returns above with the `changed` marks and the
  // Apply button as they were.
  s.applied = true;
  for (SheetPage& p : s.pages) p.changed = false;
  // The button is missing when the header had PSH_NOAPPLYNOW.
  if (HWND apply = GetDlgItem(s.frame, ID_APPLY_NOW)) EnableWindow(apply, FALSE);
  // OK closes with 1. Apply stays open, so the current page, told above that it lost activation,
  // is told that it has it again.
  if (ok) End(s, 1);
  else Notify(s, CurrentPage(s), PSN_SETACTIVE);
}

// The current page can veto by a nonzero answer to PSN_QUERYCANCEL; otherwise the pages made get
// PSN_RESET and the sheet ends. Apply followed by Cancel answers 1, because changes were kept, and
// Cancel alone answers 0.
void Cancel(Sheet& s) {
  if (Notify(s, CurrentPage(s), PSN_QUERYCANCEL) || !IsWindow(s.frame)) return;
  for (std::size_t k = 0; k < s.pages.size() && IsWindow(s.frame); ++k) Notify(s, s.pages[k].hwnd, PSN_RESET, FALSE);
  End(s, s.applied ? 1 : 0);
}

// Messages that arrive before WM_INITDIALOG has registered the frame find no sheet and are left to
// the default handling.
INT_PTR FrameProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) {
  Sheet* s = SheetOf(frame);
  if (!s) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return FALSE;
    case WM_DESTROY: {
      // The sheet as it ends, however it ends: its pages are still there.
      std::string dump = qv::user::DumpPropertySheet(frame);
      // Taken only after the dump is built, because DumpPropertySheet locks the same mutex in
      // SheetOf.
      std::lock_guard lock(g_mutex);
      g_lastDump = std::move(dump);
      return FALSE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->hwndFrom != s->tab) return FALSE;
      if (header->code == TCN_SELCHANGING) {
        LRESULT keep = Notify(*s, CurrentPage(*s), PSN_KILLACTIVE);
        // TRUE in DWLP_MSGRESULT tells the tab control to keep its selection. Returning TRUE only
        // says that the message was handled and that the result slot holds the answer.
        if (IsWindow(frame)) SetWindowLongPtrW(frame, DWLP_MSGRESULT, keep ? TRUE : FALSE);
        return TRUE;
      }
      if (header->code == TCN_SELCHANGE) {
        // The tab has already moved, so Show brings the page into line with it. When the last page
        // had to be left out, the sheet ends with -1.
        auto index = static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
        if (!Show(*s, index) && IsWindow(frame) && s->pages.empty()) End(*s, -1);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (LOWORD(wParam) == IDOK) Apply(*s, true);
      else if (LOWORD(wParam) == IDCANCEL) Cancel(*s);
      else if (LOWORD(wParam) == ID_APPLY_NOW) Apply(*s, false);
      else return FALSE;
      return TRUE;
    case PSM_CHANGED:
      for (SheetPage& p : s->pages) {
        // wParam is the page's window. The first test keeps a null wParam from matching pages that
        // are not made yet.
        if (p.hwnd && p.hwnd == reinterpret_cast<HWND>(wParam)) {
          p.changed = true;
          if (HWND apply = GetDlgItem(frame, ID_APPLY_NOW)) EnableWindow(apply, TRUE);
        }
      }
      return TRUE;
    default: return FALSE;
  }
}

// Lays out the frame in dialog units around a page area of w by h. With h = 60 the tab control
// ends at 86, the buttons run from 92 to 106 and the frame is 112 high.
std::vector<std::uint8_t> FrameTemplate(const std::u16string& title, SHORT w, SHORT h, bool applyButton) {
  constexpr DWORD kPush = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  std::vector<TemplateItem> items;
  items.push_back({WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 4, static_cast<SHORT>(w + 8), static_cast<SHORT>(h + 22),
                   static_cast<WORD>(ID_PSTABCONTROL), u"SysTabControl32", u""});
  SHORT right = static_cast<SHORT>(w + 12), y = static_cast<SHORT>(h + 32);
  std::vector<TemplateItem> buttons = {{kPush | BS_DEFPUSHBUTTON, 0, y, 50, 14, IDOK, u"Button", u"OK"},
                                       {kPush, 0, y, 50, 14, IDCANCEL, u"Button", u"Cancel"}};
  // Starts disabled; PSM_CHANGED from a page enables it.
  if (applyButton)
    buttons.push_back({kPush | WS_DISABLED, 0, y, 50, 14, static_cast<WORD>(ID_APPLY_NOW), u"Button", u"&Apply"});
  // Right-aligns the row to the tab control's edge, 50 wide with gaps of 4. For w = 200 the edge
  // is 212, and three buttons start at 54, 108 and 162.
  for (std::size_t i = 0; i < buttons.size(); ++i)
    buttons[i].x = static_cast<SHORT>(right - 50 - 54 * static_cast<int>(buttons.size() - 1 - i));
  items.insert(items.end(), buttons.begin(), buttons.end());
  return BuildTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, static_cast<SHORT>(w + 16),
                       static_cast<SHORT>(h + 52), title, items);
}

// At most five digits, so std::stoi in RunSheetStep cannot overflow.
bool IsDigits(const std::u16string& text) {
  return !text.empty() && text.size() < 6 &&
         std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Carries out one script step and tells whether it worked. "page" is done here, "ok", "cancel" and
// "apply" go to the frame, and the other verbs go to the current page.
bool RunSheetStep(Sheet& s, const DialogStep& step) {
  ClearStepProblem();
  if (step.verb == "page") {
    int index = -1;
    if (IsDigits(step.item)) {
      // Pages are numbered from 1 in scripts: "2" is index 1, and "0" becomes -1 and is refused
      // below. A title made only of up to five digits is therefore read as a number.
      index = std::stoi(std::string(step.item.begin(), step.item.end())) - 1;
    } else {
      for (std::size_t i = 0; i < s.pages.size(); ++i)
        if (WithoutAccelerators(s.pages[i].title) == step.item) index = static_cast<int>(i);
    }
    if (index < 0 || index >= static_cast<int>(s.pages.size())) {
      std::string titles;
      for (const auto& p : s.pages) titles += (titles.empty() ? "\"" : ", \"") + Utf16ToUtf8(WithoutAccelerators(p.title)) + "\"";
      return FailStep("no page \"" + Utf16ToUtf8(step.item) + "\"; the pages: " + (titles.empty() ? "none" : titles));
    }
    // A user could not click such tabs either, so the step fails instead of switching the page
    // directly.
    if (!IsWindowVisible(s.tab) || !IsWindowEnabled(s.tab)) return FailStep("the tabs are hidden or disabled");
    RECT r{};
    if (!SendMessageW(s.tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) return false;
    // Clicks the middle of the tab, so the change takes the same route as a user's and the old
    // page can refuse it. A tab from 0 to 60 across and 0 to 20 down is clicked at 30, 10.
    LPARAM at = MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2), static_cast<WORD>((r.top + r.bottom) / 2));
    SendMessageW(s.tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (IsWindow(s.tab)) SendMessageW(s.tab, WM_LBUTTONUP, 0, at);
    // A click that was refused, or that led to another page, counts as a failed step.
    return IsWindow(s.frame) && index < static_cast<int>(s.pages.size()) && s.current == index;
  }
  if (step.verb == "ok" || step.verb == "cancel") return RunDialogStep(s.frame, step);
  if (step.verb == "apply") return RunDialogStep(s.frame, DialogStep{"click:#12321", "click", u"#12321", std::nullopt});
  HWND page = CurrentPage(s);
  if (!page) return FailStep("no page is shown");
  if (step.verb == "tree" || step.verb == "ecb" || step.verb == "push") return RunOptionTreeStep(page, step);
  return RunDialogStep(page, step);
}

// Shows the sheet, plays the script and returns the dialog's result, or -1 when the frame cannot
// be made or goes without a result. `s` must hold at least one page and stay in place throughout,
// since g_sheets points to it.
INT_PTR RunSheet(Sheet& s, HWND owner, int start, bool applyButton) {
  // The page area: the largest page template, in the frame's dialog units.
  SHORT w = 100, h = 60;
  for (const SheetPage& p : s.pages) {
    DWORD error = 0;
    if (auto tpl = ParseDialogTemplate(p.bytes, &error)) {
      w = std::max(w, tpl->cx);
      h = std::max(h, tpl->cy);
    }
  }
  // The cap keeps the sums in FrameTemplate within a SHORT. Page templates of 300 by 150 and 250
  // by 200 give an area of 300 by 200.
  w = std::min<SHORT>(w, 2000);
  h = std::min<SHORT>(h, 2000);
  std::vector<std::uint8_t> bytes = FrameTemplate(s.title, w, h, applyButton);
  HWND focusBefore = GetFocus();
  // The frame is registered before it exists: WM_INITDIALOG and what follows find the sheet.
  s.frame = CreateDialogFromMemory(
      bytes, owner,
      [](HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
          // Released at the end of this block, before FrameProc locks the same mutex.
          std::lock_guard lock(g_mutex);
          auto* sheet = reinterpret_cast<Sheet*>(lParam);
          sheet->frame = frame;
          g_sheets[frame] = sheet;
        }
        return FrameProc(frame, msg, wParam, lParam);
      },
      reinterpret_cast<LPARAM>(&s));
  if (!s.frame) return -1;
  // Keeps the window object alive after the frame is destroyed, so the loop can still read `ended`
  // and `result`.
  std::shared_ptr<Window> w_ = Find(s.frame);
  s.tab = GetDlgItem(s.frame, ID_PSTABCONTROL);
  // The page's corner in dialog units, inside the tab control at 4, 4 and below its row of tabs;
  // MapDialogRect turns it into pixels for this frame.
  RECT area{8, 22, 0, 0};
  MapDialogRect(s.frame, &area);
  s.pageAt = POINT{area.left, area.top};
  for (std::size_t i = 0; i < s.pages.size(); ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = s.pages[i].title.data();
    SendMessageW(s.tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  HWND ownerTop = nullptr;
  bool ownerDisabled = false;
  INT_PTR result = -1;
  bool fallback = false;
  std::string script;
  // The script is taken only when a page is shown and nothing has ended the sheet yet; otherwise
  // it is not consumed here.
  if (Show(s, start) && IsWindow(s.frame) && !w_->dialog->ended) {
    ShowWindow(s.frame, SW_SHOW);
    if (owner && IsWindow(owner)) {
      ownerTop = owner;
      // A modal dialog disables a top-level window, so an owner that is a child is replaced by its
      // nearest ancestor that is not.
      for (HWND up = GetParent(ownerTop); up && (GetWindowLongW(ownerTop, GWL_STYLE) & WS_CHILD);
           up = GetParent(ownerTop))
        ownerTop = up;
      // An owner that was already disabled is left so, and is not enabled at the end.
      if (IsWindowEnabled(ownerTop)) {
        EnableWindow(ownerTop, FALSE);
        ownerDisabled = true;
      }
    }
    try {
      // If taking the script throws, it stays empty.
      script = TakeDialogScript();
    } catch (const std::exception&) {
    }
  } else if (IsWindow(s.frame) && s.pages.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    End(s, -1);
  }
  std::vector<DialogStep> steps = ParseDialogScript(script);
  std::u16string scriptText;
  TryUtf8ToUtf16(script, scriptText);
  RecordSheetCall("DialogLoop", {s.title, scriptText}, 0, 0);
  std::size_t next = 0;
  bool cancelPressed = false;
  for (;;) {
    // Pumping before each check lets everything the last step posted take effect before the next
    // step or the end.
    PumpMessages();
    if (w_->dialog->ended) {
      result = w_->dialog->result;
      break;
    }
    // The frame was destroyed without EndDialog, so the result stays -1.
    if (!IsWindow(s.frame)) break;
    if (next < steps.size()) {
      const DialogStep& step = steps[next++];
      bool done = RunSheetStep(s, step);
      std::u16string text, problem;
      TryUtf8ToUtf16(step.text, text);
      TryUtf8ToUtf16(done ? StepNote() : StepProblem(), problem);
      RecordSheetCall("DialogStep", problem.empty() ? std::vector<std::u16string>{text}
                                                            : std::vector<std::u16string>{text, problem},
                      0, done ? 1 : 0);
      // A failed step ends the script where the process asked for it: the user does not go on as if
      // it had been done.
      if (!done && SheetScriptsEndAtFailure()) next = steps.size();
      continue;
    }
    // The script has run out with the sheet still open: Cancel is pressed once, recorded with
    // flags 1 where script steps have 0.
    if (!cancelPressed) {
      cancelPressed = true;
      bool done = RunSheetStep(s, DialogStep{"cancel", "cancel", u"", std::nullopt});
      RecordSheetCall("DialogStep", {u"cancel"}, 1, done ? 1 : 0);
      continue;
    }
    // Even Cancel left the sheet open, for instance because a page refused PSN_QUERYCANCEL. The
    // frame is destroyed below and DialogEnd is recorded with flags 1 and result -1.
    fallback = true;
    break;
  }
  // Done before the frame is destroyed, so that the owner can take activation again.
  if (ownerDisabled && IsWindow(ownerTop)) EnableWindow(ownerTop, TRUE);
  if (IsWindow(s.frame)) DestroyWindow(s.frame);
  {
    // Only after DestroyWindow, because WM_DESTROY still has to find the sheet to dump it.
    std::lock_guard lock(g_mutex);
    g_sheets.erase(s.frame);
  }
  // Focus goes back only to a live window within the owner; one elsewhere is left alone.
  if (ownerTop && focusBefore && IsWindow(focusBefore) && (focusBefore == ownerTop || IsChild(ownerTop, focusBefore)))
    SetFocus(focusBefore);
  RecordSheetCall("DialogEnd", {s.title}, fallback ? 1 : 0, result);
  return result;
}

}  // namespace

// Writes a DLGTEMPLATE in memory, little-endian: the fixed header, menu, class, title and font,
// then the items. Order and widths must match the Windows format exactly, since the reader has no
// field names to go by.
std::vector<std::uint8_t> BuildTemplate(DWORD style, SHORT cx, SHORT cy, const std::u16string& title,
                                        const std::vector<TemplateItem>& items) {
  std::vector<std::uint8_t> out;
  auto word = [&out](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  };
  auto dword = [&word](std::uint32_t v) {
    word(v & 0xFFFF);
    word(v >> 16);
  };
  auto text = [&word](const std::u16string& t) {
    for (char16_t c : t) word(c);
    word(0);
  };
  dword(style);
  dword(0);
  word(static_cast<std::uint32_t>(items.size()));
  word(0), word(0), word(static_cast<std::uint16_t>(cx)), word(static_cast<std::uint16_t>(cy));
  word(0);  // no menu
  word(0);  // the dialog class
  text(title);
  // The point size and typeface belong in the template only with DS_SETFONT; without the flag a
  // reader would take them for the first item.
  if (style & DS_SETFONT) {
    word(8);
    text(u"MS Shell Dlg");
  }
  // Each item must start on a 4-byte boundary. A three-letter title without a font ends the header
  // at byte 30, so two zero bytes are added and the item starts at 32.
  for (const TemplateItem& item : items) {
    while (out.size() % 4) out.push_back(0);
    dword(item.style);
    dword(0);
    word(static_cast<std::uint16_t>(item.x)), word(static_cast<std::uint16_t>(item.y));
    word(static_cast<std::uint16_t>(item.cx)), word(static_cast<std::uint16_t>(item.cy));
    word(item.id);
    text(item.cls);
    text(item.text);
    word(0);  // no creation data
  }
  return out;
}

// Non-empty `tpl` makes PropertySheetW use these bytes instead of the record's resource. The page
// is registered like any other, so a sheet or DestroyPropertySheetPage takes it over.
HPROPSHEETPAGE CreateOwnPage(const PROPSHEETPAGEW& record, std::vector<std::uint8_t> tpl, std::u16string describe) {
  auto page = std::make_unique<PropSheetPageTag>();
  page->record = record;
  page->own = std::move(tpl);
  page->describe = std::move(describe);
  return Register(std::move(page));
}

// Names a template by module file and resource: "C:\app\tool.exe" with id 100 gives
// "tool.exe:100". An unknown or null module gives "?", and a null name leaves nothing after the
// colon.
std::u16string TemplateName(HINSTANCE instance, LPCWSTR name) {
  char16_t path[520] = {};
  DWORD n = instance ? GetModuleFileNameW(instance, path, 520) : 0;
  std::u16string file(path, std::min<DWORD>(n, 519));
  if (auto slash = file.find_last_of(u"\\/"); slash != std::u16string::npos) file = file.substr(slash + 1);
  if (file.empty()) file = u"?";
  if (!name) return file + u":";
  if (IS_INTRESOURCE(name)) return file + u":" + Number(reinterpret_cast<std::uintptr_t>(name));
  return file + u":" + std::u16string(name);
}

std::u16string TextOrString(HINSTANCE instance, LPCWSTR text) {
  if (!text) return u"";
  // A value this small is a string id in the module, not an address, and must not be read as text.
  // An id that does not load gives an empty string.
  if (!IS_INTRESOURCE(text)) return text;
  char16_t buffer[1024] = {};
  int n = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<std::uintptr_t>(text)), buffer, 1024);
  return n > 0 ? std::u16string(buffer, static_cast<std::size_t>(n)) : u"";
}

// Standard exceptions from the recorder are swallowed, so a failed recording does not disturb the
// sheet or reach the caller of the API.
void RecordSheetCall(std::string function, std::vector<std::u16string> texts, std::int64_t flags, std::int64_t result) {
  try {
    Recorder::Record(RecordedCall{std::move(function), std::move(texts), flags, result, true, nullptr});
  } catch (const std::exception&) {
  }
}

}  // namespace qv::user::detail

using namespace qv::user::detail;

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  // The size is checked before any other field is read, since a shorter record would not have them
  // all.
  if (!page || page->dwSize != PROPSHEETPAGEW_V4_SIZE) {
    RecordSheetCall("CreatePropertySheetPageW",
                    {page ? u"dwSize=" + Number(page->dwSize) : u"no record", u"refused: not a version-4 record"}, 0,
                    0);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string describe = DescribeTemplate(*page);
  HPROPSHEETPAGE handle = CreateOwnPage(*page, {}, describe);
  RecordSheetCall("CreatePropertySheetPageW", PageTexts(*page, describe), page->dwFlags, 1);
  return handle;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPropSheetPage) {
  // The page is freed when this pointer goes out of scope. A handle already given to a sheet is no
  // longer on the list, so it fails here with ERROR_INVALID_HANDLE.
  std::unique_ptr<PropSheetPageTag> page = Take(hPropSheetPage);
  RecordSheetCall("DestroyPropertySheetPage", {}, 0, page ? 1 : 0);
  if (!page) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  auto refuse = [](std::u16string why, DWORD size) {
    RecordSheetCall("PropertySheetW", {u"dwSize=" + Number(size), u"refused: " + why}, 0, -1);
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<INT_PTR>(-1);
  };
  if (!header) return refuse(u"no header", 0);
  if (header->dwSize != PROPSHEETHEADERW_V2_SIZE) return refuse(u"not a version-2 header", header->dwSize);
  bool records = (header->dwFlags & PSH_PROPSHEETPAGE) != 0;
  // Pages handed over as handles belong to the sheet from here on, even when it is refused.
  std::vector<std::unique_ptr<PropSheetPageTag>> taken;
  if (!records && header->phpage) {
    // The limit bounds the read even when nPages is too large, because that count is refused only
    // below; pages taken by then are freed on the way out.
    for (UINT i = 0; i < std::min(header->nPages, MAXPROPPAGES); ++i)
      if (auto page = Take(header->phpage[i])) taken.push_back(std::move(page));
  }
  if (header->nPages > MAXPROPPAGES) return refuse(u"more than 100 pages", header->dwSize);
  if (header->nPages && !(records ? static_cast<const void*>(header->ppsp) : header->phpage))
    return refuse(u"no page array", header->dwSize);
  Sheet s;
  s.title = TextOrString(header->hInstance, header->pszCaption);
  RecordSheetCall("PropertySheetW",
                  {u"dwSize=" + Number(header->dwSize), u"dwFlags=" + Hex(header->dwFlags), u"caption=" + s.title,
                   u"pages=" + Number(header->nPages), u"start=" + Number(header->nStartPage)},
                  header->dwFlags, 0);
  std::vector<std::unique_ptr<PropSheetPageTag>> pages;
  if (records) {
    for (UINT i = 0; i < header->nPages; ++i) {
      const PROPSHEETPAGEW& record = header->ppsp[i];  // walked by the native stride
      auto page = std::make_unique<PropSheetPageTag>();
      page->record = record;
      page->describe = DescribeTemplate(record);
      if (record.dwSize != PROPSHEETPAGEW_V4_SIZE) page->record.dwSize = 0;  // refused below
      pages.push_back(std::move(page));
    }
  } else {
    for (UINT i = 0; i < header->nPages; ++i) {
      // The search follows the header's order, not that of `taken`, so pages keep their places and
      // a bad handle is reported by its position.
      auto it = std::find_if(taken.begin(), taken.end(), [&](const auto& p) { return p.get() == header->phpage[i]; });
      if (it == taken.end()) {
        RecordSheetCall("PropertySheetPage", {Number(i + 1), u"left out: not a page handle"}, 0, 0);
        continue;
      }
      pages.push_back(std::move(*it));
    }
  }
  int start = 0, index = 0;
  for (auto& page : pages) {
    ++index;
    const PROPSHEETPAGEW& record = page->record;
    std::u16string problem;
    std::span<const std::uint8_t> bytes;
    if (record.dwSize != PROPSHEETPAGEW_V4_SIZE) {
      problem = u"left out: not a version-4 record";
    } else if (!page->own.empty()) {
      bytes = page->own;
    } else {
      bytes = (record.dwFlags & PSP_DLGINDIRECT) ? IndirectTemplate(record.hInstance, record.pResource)
                                                 : NamedTemplate(record.hInstance, record.pszTemplate);
      DWORD error = 0;
      // Parsing here weeds out broken templates before any window exists.
      if (bytes.empty() || !qv::ParseDialogTemplate(bytes, &error)) problem = u"left out: its template does not load";
    }
    std::u16string title = (record.dwFlags & PSP_USETITLE) ? TextOrString(record.hInstance, record.pszTitle) : u"";
    // Without PSP_USETITLE the tab shows the caption from the page's own template.
    if (problem.empty() && !(record.dwFlags & PSP_USETITLE)) {
      DWORD error = 0;
      if (auto tpl = qv::ParseDialogTemplate(bytes, &error)) title = tpl->title;
    }
    std::vector<std::u16string> texts = PageTexts(record, page->describe);
    texts.insert(texts.begin(), Number(static_cast<std::uintptr_t>(index)));
    if (!problem.empty()) texts.push_back(problem);
    RecordSheetCall("PropertySheetPage", texts, record.dwFlags, problem.empty() ? 1 : 0);
    if (!problem.empty()) continue;
    // Turns the header's start page into an index among the pages kept. With nStartPage 2 and the
    // first of three pages left out, start is 1; if the start page itself is left out, start stays
    // 0.
    if (index - 1 == static_cast<int>(header->nStartPage)) start = static_cast<int>(s.pages.size());
    s.pages.push_back(SheetPage{std::move(page), title, bytes});
  }
  if (s.pages.empty()) {
    RecordSheetCall("DialogEnd", {s.title}, 0, -1);
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (header->hwndParent && !IsWindow(header->hwndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  return RunSheet(s, header->hwndParent, start, !(header->dwFlags & PSH_NOAPPLYNOW));
}

namespace qv::user {

// Lists the pages with their state and, for those made, their windows and option tree, indented by
// four spaces. Returns an empty text when the frame is not an open sheet, and takes g_mutex, so
// the caller must not hold it.
std::string DumpPropertySheet(HWND frame) {
  Sheet* s = SheetOf(frame);
  if (!s) return "";
  std::string out = "sheet \"" + Utf16ToUtf8(s->title) + "\"\n";
  for (std::size_t i = 0; i < s->pages.size(); ++i) {
    const SheetPage& p = s->pages[i];
    const PROPSHEETPAGEW& r = p.page->record;
    out += "page " + std::to_string(i + 1) + " \"" + Utf16ToUtf8(p.title) + "\" " + Utf16ToUtf8(p.page->describe);
    if (r.dwFlags & PSP_USEFUSIONCONTEXT)
      out += " actctx " + std::to_string(reinterpret_cast<std::uintptr_t>(r.hActCtx));
    if (static_cast<int>(i) == s->current) out += " current";
    if (p.changed) out += " changed";
    if (!p.hwnd || !IsWindow(p.hwnd)) {
      out += " not made yet\n";
      continue;
    }
    out += "\n";
    std::string windows = DumpWindows(p.hwnd);
    for (std::size_t start = 0; start < windows.size();) {
      std::size_t end = windows.find('\n', start);
      // A last line without a newline is still printed, up to the end of the text.
      if (end == std::string::npos) end = windows.size();
      out += "    " + windows.substr(start, end - start) + "\n";
      start = end + 1;
    }
    out += DumpOptionTree(p.hwnd, "    ");
  }
  return out;
}

// Returns a copy made under the lock; empty until a sheet has been destroyed, then the state of
// the latest one.
std::string LastPropertySheetDump() {
  std::lock_guard lock(detail::g_mutex);
  return detail::g_lastDump;
}

}  // namespace qv::user
