/*
 * Builds dialogs from binary templates and runs them, modeless or modal. The public calls find the
 * template's bytes; CreateDialogFromBytes parses them, scales dialog units to pixels, makes the
 * dialog and its items and sends WM_INITDIALOG. RunModal then pumps messages and plays scripted
 * steps in place of a person, until the dialog is marked ended or its window is gone. DefDlgProcW
 * hands each message to the dialog's own procedure first and supplies the default for what that
 * leaves. The window's DialogState ties these together: EndDialog only writes the result there,
 * and RunModal picks it up.
 */
#include "platform/user/dialog.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <string>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/res_file.h"
#include "platform/kernel/resources.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_script.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "platform/user/window_dump.h"
#include "platform/user/window_handles.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

using namespace qv::user::detail;

namespace {

// Templates name the predefined classes by ordinal; one not listed, such as 0x84, is refused. A
// class given by name must already be registered.
bool ItemClassName(const qv::ResId& cls, std::u16string* name) {
  if (cls.isOrdinal) {
    switch (cls.ordinal) {
      case 0x80: *name = u"Button"; return true;
      case 0x81: *name = u"Edit"; return true;
      case 0x82: *name = u"Static"; return true;
      case 0x83: *name = u"ListBox"; return true;
      case 0x85: *name = u"ComboBox"; return true;
      default: return false;
    }
  }
  *name = cls.name;
  return KnownClass(cls.name, nullptr);
}

// The bytes of an Indirect template from its start to the end of the resource of `instance` that
// holds it. Empty (ERROR_INVALID_PARAMETER) for a template outside every resource of the module: its
// size cannot be known, so nothing of it is read.
std::span<const std::uint8_t> IndirectBytes(HINSTANCE instance, const void* tpl) {
  auto start = reinterpret_cast<std::uintptr_t>(tpl);
  DWORD error = 0;
  if (auto file = qv::ModuleResources(instance, &error)) {
    for (const auto& entry : file->Entries()) {
      auto data = file->Data(entry);
      auto first = reinterpret_cast<std::uintptr_t>(data.data());
      // The range is half open: a pointer to the first byte gets the whole resource, one just past
      // the last byte does not match. The returned span is what bounds the parser, as the pointer
      // itself carries no size.
      if (start >= first && start < first + data.size()) return data.subspan(static_cast<std::size_t>(start - first));
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return {};
}

// Both ways to come back empty leave a last error: FindResourceW's own, or ERROR_BAD_FORMAT for a
// resource without bytes. CreateDialogFromBytes passes that error on.
std::span<const std::uint8_t> NamedBytes(HINSTANCE instance, LPCWSTR name) {
  HRSRC found = FindResourceW(instance, name, RT_DIALOG);
  if (!found) return {};
  auto bytes = qv::ResourceBytes(found);
  if (bytes.empty()) SetLastError(ERROR_BAD_FORMAT);
  return bytes;
}

// Text that is not valid UTF-8 becomes an empty string, so a bad script line still gets its
// record.
std::u16string Wide(std::string_view text) {
  std::u16string out;
  return qv::TryUtf8ToUtf16(text, out) ? out : std::u16string();
}

// A failure to record is swallowed; it must not change how the dialog runs.
void Record(std::string function, std::vector<std::u16string> texts, std::int64_t flags, std::int64_t result) {
  try {
    qv::user::Recorder::Record(qv::user::RecordedCall{std::move(function), std::move(texts), flags, result, true, nullptr});
  } catch (const std::exception&) {
  }
}

// The first item that takes the focus when the dialog opens.
HWND FirstTabStop(HWND dialog) {
  // Reads each item's own WS_VISIBLE bit. IsWindowVisible would not do: it also asks about the
  // parents, and the dialog is still hidden when this runs.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    LONG style = GetWindowLongW(child, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return child;
  }
  return nullptr;
}

bool IsEdit(HWND hwnd) {
  auto w = Find(hwnd);
  return w && w->kind == ClassKind::kEdit;
}

// A window that is no button gets a value outside the four-bit type mask, so it equals no BS_ kind
// and callers can compare without a separate check.
DWORD ButtonKind(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || w->kind != ClassKind::kButton) return 0xFFFFFFFFu;
  std::lock_guard lock(TableMutex());
  return w->style & BS_TYPEMASK;
}

// The default push button's id: the one DM_SETDEFID set, else the first BS_DEFPUSHBUTTON item, else IDOK.
int DefaultId(HWND dialog, const Window& w) {
  {
    std::lock_guard lock(TableMutex());
    // The lock ends with this block, because ButtonKind takes the same one for each child below.
    if (w.dialog->defIdSet) return w.dialog->defId;
  }
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (ButtonKind(child) == BS_DEFPUSHBUTTON) return GetDlgCtrlID(child);
  return IDOK;
}

// Gives a push button the default style or takes it away, keeping its other style bits.
void SetPushStyle(HWND button, DWORD kind) {
  // BM_SETSTYLE carries just the low 16 bits. Those are kept apart from the kind: a bitmap
  // button's 0x0080 becomes 0x0081 as default and 0x0080 again afterwards.
  DWORD style = static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE));
  SendMessageW(button, BM_SETSTYLE, ((style & 0xFFFF) & ~BS_TYPEMASK) | kind, TRUE);
}

// Messages whose result is the dialog procedure's own answer rather than DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg) {
  // For the WM_CTLCOLOR messages, for example, the procedure returns the brush itself; reading
  // DWLP_MSGRESULT instead would lose it.
  switch (msg) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON: return true;
    default: return false;
  }
}

// Makes the dialog and its items and sends WM_INITDIALOG. Null with the last error when the
// template is refused; then nothing stays created.
HWND CreateDialogFromBytes(HINSTANCE instance, std::span<const std::uint8_t> bytes, HWND parent, DLGPROC proc,
                           LPARAM param, const POINT* pageAt = nullptr) {
  DWORD error = ERROR_BAD_FORMAT;
  std::optional<qv::DialogTemplate> tpl;
  if (!bytes.empty()) tpl = qv::ParseDialogTemplate(bytes, &error);
  if (!tpl) {
    // Empty bytes mean the lookup failed, and its error is still the last one; otherwise the
    // parser's error is reported.
    SetLastError(bytes.empty() ? GetLastError() : error);
    return nullptr;
  }
  // Resolves the class of each item before any window exists, so an unknown one refuses the
  // template with nothing to take down.
  std::vector<std::u16string> classes;
  for (const auto& item : tpl->items) {
    std::u16string name;
    if (!ItemClassName(item.windowClass, &name)) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    classes.push_back(std::move(name));
  }
  // A template may name its own class only if that is "#32770", the one DefDlgProcW serves.
  if (tpl->windowClass && (tpl->windowClass->isOrdinal || !KnownClass(tpl->windowClass->name, nullptr) ||
                           tpl->windowClass->name != u"#32770")) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }

  LOGFONTW logFont{};
  HFONT font = nullptr, ownFont = nullptr;
  if (tpl->hasFont) {
    // A point size of 0x7FFF asks for the message-box font: "Segoe UI" at 9 points.
    bool messageFont = tpl->pointSize == 0x7FFF;
    std::u16string face = messageFont ? u"Segoe UI" : tpl->typeface;
    // A negative height asks for the character height without internal leading: 9 points at 96 DPI
    // give -12.
    logFont.lfHeight = -MulDiv(messageFont ? 9 : tpl->pointSize, qv::gdi::DisplayDpi(), 72);
    logFont.lfWeight = tpl->extended && !messageFont ? tpl->weight : FW_NORMAL;
    logFont.lfItalic = messageFont ? 0 : tpl->italic;
    logFont.lfCharSet = tpl->charset;
    // The structure was zeroed, so a name cut to LF_FACESIZE - 1 characters keeps its terminator.
    std::size_t n = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    std::copy_n(face.data(), n, logFont.lfFaceName);
    font = ownFont = CreateFontIndirectW(&logFont);
    if (!font) return nullptr;
  } else {
    // The stock font is shared. ownFont stays null, which keeps it from being deleted as the
    // dialog's own.
    font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    logFont = qv::gdi::FontOf(font)->logFont;
  }
  auto state = std::make_unique<DialogState>();
  state->proc = proc;
  state->ownFont = ownFont;
  // The average width of the 52 letters, rounded to the nearest pixel: a width of 338 gives 13,
  // then (13 + 1) / 2 = 7, for an average of 6.5.
  state->baseX = (qv::gdi::TextWidth(logFont, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
  state->baseY = qv::gdi::MetricsOf(logFont).height;
  // Copied out because the state moves into the creation parameters before the items are measured.
  int baseX = state->baseX, baseY = state->baseY;
  auto px = [](int units, int base, int divisor) { return MulDiv(units, base, divisor); };

  CreateParams dlg;
  dlg.exStyle = tpl->exStyle;
  dlg.className = u"#32770";
  dlg.text = tpl->title;
  dlg.style = tpl->style & ~WS_VISIBLE;  // shown once initialised
  // Horizontal units are quarters of the base width, vertical ones eighths of the base height, and
  // MulDiv rounds. With bases 6 and 13, 50 units across are 75 pixels and 14 down are 23.
  POINT at{px(tpl->x, baseX, 4), px(tpl->y, baseY, 8)};
  if (pageAt) {
    // A property sheet page: a hidden child of the sheet at the page area, without a frame.
    dlg.style = (tpl->style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE | WS_DISABLED)) |
                WS_CHILD | DS_CONTROL;
    at = *pageAt;
  } else if (!(tpl->style & WS_CHILD) && parent) {
    // A dialog that is not a child is placed in screen coordinates, while its template counts from
    // the owner's client area. A child dialog keeps the parent's coordinates.
    ClientToScreen(parent, &at);
  }
  dlg.x = at.x, dlg.y = at.y;
  dlg.cx = px(tpl->cx, baseX, 4), dlg.cy = px(tpl->cy, baseY, 8);
  dlg.parent = parent;
  dlg.instance = instance;
  dlg.dialog = std::move(state);
  // The dialog's and its controls' handles in one go: a page holds dozens of controls.
  std::optional<qv::user::WindowHandleReservation> handles;
  handles.emplace(tpl->items.size() + 1, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(instance)));
  HWND hwnd = CreateWindowInternal(std::move(dlg));
  if (!hwnd) {
    if (ownFont) DeleteObject(ownFont);
    return nullptr;
  }
  if (auto w = Find(hwnd)) w->helpId = tpl->helpId;
  if (tpl->hasFont) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  // Messages sent while the items are made can reach the dialog's procedure, which may destroy the
  // dialog; the loop then stops.
  for (std::size_t i = 0; i < tpl->items.size() && IsWindow(hwnd); ++i) {
    const qv::DialogItem& item = tpl->items[i];
    CreateParams p;
    p.exStyle = item.exStyle | WS_EX_NOPARENTNOTIFY;
    p.className = classes[i];
    p.text = item.text.isOrdinal ? u"" : item.text.name;
    p.style = item.style | WS_CHILD;
    p.x = px(item.x, baseX, 4), p.y = px(item.y, baseY, 8);
    p.cx = px(item.cx, baseX, 4), p.cy = px(item.cy, baseY, 8);
    p.parent = hwnd;
    // Passing through a signed 32-bit value turns an id of 0xFFFFFFFF into -1 instead of
    // 4294967295 in the wider LONG_PTR.
    p.id = static_cast<LONG_PTR>(static_cast<std::int32_t>(item.id));
    p.instance = instance;
    HWND child = CreateWindowInternal(std::move(p));
    if (!child) {
      // Saved first, since destroying the half-built dialog can overwrite the last error.
      // Destroying it takes the items made so far with it.
      DWORD failure = GetLastError();
      DestroyWindow(hwnd);
      SetLastError(failure);
      return nullptr;
    }
    if (auto c = Find(child)) c->helpId = item.helpId;
    // An icon static names its image by ordinal.
    if (item.text.isOrdinal && (item.style & 0x1F) == SS_ICON && classes[i] == u"Static") {
      // LR_SHARED leaves the icon with the system, so nothing here has to destroy it. An icon that
      // cannot be loaded leaves the static without one, and the dialog still opens.
      if (HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(item.text.ordinal), IMAGE_ICON, 0, 0, LR_SHARED))
        SendMessageW(child, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
    // Unlike the dialog, the items get the font even when the template names none; it is the
    // system font then.
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  // Ends the reservation after the last item and before WM_INITDIALOG, where the procedure may
  // create windows of its own.
  handles.reset();
  // The handle returned here is no longer a window. Callers have to test it before they use it or
  // hand it out.
  if (!IsWindow(hwnd)) return hwnd;
  HWND first = FirstTabStop(hwnd);
  // A nonzero answer asks for the default focus; zero means the procedure has placed the focus
  // itself. The handler may also have destroyed the first item, hence the second check.
  LRESULT focus = SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (focus && first && IsWindow(first)) {
    SetFocus(first);
    // Selects the whole text, so the first typed character replaces it.
    if (IsEdit(first)) SendMessageW(first, EM_SETSEL, 0, -1);
  }
  // A page stays hidden for its sheet to show. RunModal shows its dialog even when the template
  // lacks WS_VISIBLE.
  if (!pageAt && (tpl->style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

HWND CreateModeless(HINSTANCE instance, std::span<const std::uint8_t> bytes, HWND parent, DLGPROC proc, LPARAM param) {
  HWND hwnd = CreateDialogFromBytes(instance, bytes, parent, proc, param);
  // Turns a dialog destroyed during its own creation into a failure the caller can see.
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return hwnd;
}

INT_PTR RunModal(HINSTANCE instance, std::span<const std::uint8_t> bytes, HWND parent, DLGPROC proc, LPARAM param) {
  if (parent && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;  // as Windows answers for an invalid owner
  }
  HWND focusBefore = GetFocus();  // given back to the owner when the loop ends
  HWND hwnd = CreateDialogFromBytes(instance, bytes, parent, proc, param);
  if (!hwnd) return -1;
  // Held for the loop so that EndDialog's answer survives a dialog destroyed by its own handler.
  std::shared_ptr<Window> w = Find(hwnd);
  if (!w) return -1;
  // Copied once, so all records of this run carry the same title even if a handler changes it
  // later.
  std::u16string title = w->text;
  HWND owner = nullptr;
  if (parent && IsWindow(parent)) {
    owner = parent;
    // Climbs from a child to the window that holds it: for a button on a page, the sheet is
    // disabled and not just the button.
    for (HWND up = GetParent(owner); up && (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD); up = GetParent(owner))
      owner = up;
  }
  bool ownerDisabled = false;
  // A dialog ended during WM_INITDIALOG is never shown, and its owner is never disabled.
  if (!w->dialog->ended && IsWindow(hwnd)) {
    ShowWindow(hwnd, SW_SHOW);
    // An owner that was already disabled, by an outer modal dialog for instance, is left so and
    // not enabled at the end.
    if (owner && IsWindowEnabled(owner)) {
      EnableWindow(owner, FALSE);
      ownerDisabled = true;
    }
  }
  std::string script;
  try {
    script = qv::user::TakeDialogScript();
  } catch (const std::exception&) {
  }
  std::vector<qv::user::DialogStep> steps = qv::user::ParseDialogScript(script);
  Record("DialogLoop", {title, Wide(script)}, 0, 0);
  // A "menu:" step answers a popup of this dialog, never one of a later run.
  qv::user::AnswerScope menuAnswers(qv::user::kMenuScript);
  std::size_t next = 0;
  bool cancelPressed = false, fallback = false;
  // Stays -1 when the window is destroyed without EndDialog or when the loop gives up.
  INT_PTR result = -1;
  // Each pass empties the message queue before it checks for the end, so what a step posted is
  // handled before the next step runs. After the last step one "cancel" is tried, and a dialog
  // still open on the pass after that is abandoned.
  for (;;) {
    qv::user::PumpMessages();
    if (w->dialog->ended) {
      result = w->dialog->result;
      break;
    }
    if (!IsWindow(hwnd)) break;  // destroyed without EndDialog
    if (next < steps.size()) {
      const auto& step = steps[next++];
      bool done = qv::user::RunDialogStep(hwnd, step);
      if (done && !qv::user::StepNote().empty())
        Record("DialogStep", {Wide(step.text), Wide(qv::user::StepNote())}, 0, 1);
      else
        Record("DialogStep", {Wide(step.text)}, 0, done ? 1 : 0);
      continue;
    }
    if (!cancelPressed) {
      cancelPressed = true;
      // This step is not from the script; its record carries flag 1 to tell it from a scripted
      // cancel.
      qv::user::DialogStep cancel{"cancel", "cancel", u"", std::nullopt};
      bool done = qv::user::RunDialogStep(hwnd, cancel);
      Record("DialogStep", {u"cancel"}, 1, done ? 1 : 0);
      continue;
    }
    fallback = true;
    break;
  }
  // Comes before the dialog is destroyed, as a window that is still disabled cannot properly take
  // activation and focus back.
  if (ownerDisabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  // The dialog as it ended, for a host that asked (qvhost ui sheet --dump).
  if (IsWindow(hwnd) && qv::user::Recorder::IsWanted(qv::user::kDialogDumpCall))
    Record(qv::user::kDialogDumpCall, {title, Wide(qv::user::DumpWindows(hwnd))}, 0, result);
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  // The focus goes back only to the owner or a window inside it. If it was elsewhere before, or
  // that window is gone, it is left alone.
  if (owner && focusBefore && IsWindow(focusBefore) && (focusBefore == owner || IsChild(owner, focusBefore)))
    SetFocus(focusBefore);
  // Flag 1 marks a run that was abandoned, which the result -1 alone would not show.
  Record("DialogEnd", {title}, fallback ? 1 : 0, result);
  return result;
}

}  // namespace

namespace qv::user::detail {

std::span<const std::uint8_t> NamedTemplate(HINSTANCE instance, LPCWSTR name) { return NamedBytes(instance, name); }

std::span<const std::uint8_t> IndirectTemplate(HINSTANCE instance, const void* tpl) {
  return IndirectBytes(instance, tpl);
}

HWND CreatePageDialog(HINSTANCE instance, std::span<const std::uint8_t> bytes, HWND sheet, DLGPROC proc, LPARAM param,
                      POINT at) {
  // Passing the position is what selects page mode in CreateDialogFromBytes: the child style, no
  // frame, and this point instead of the template's.
  HWND hwnd = CreateDialogFromBytes(instance, bytes, sheet, proc, param, &at);
  return hwnd && IsWindow(hwnd) ? hwnd : nullptr;
}

// The caller's span already bounds the template, so unlike IndirectTemplate this needs no module
// resource around the bytes.
HWND CreateDialogFromMemory(std::span<const std::uint8_t> bytes, HWND owner, DLGPROC proc, LPARAM param) {
  HWND hwnd = CreateDialogFromBytes(nullptr, bytes, owner, proc, param);
  return hwnd && IsWindow(hwnd) ? hwnd : nullptr;
}

}  // namespace qv::user::detail

HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  return CreateModeless(hInstance, NamedBytes(hInstance, lpTemplateName), hWndParent, lpDialogFunc, dwInitParam);
}

HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM dwInitParam) {
  if (!lpTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateModeless(hInstance, IndirectBytes(hInstance, lpTemplate), hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  // The template is looked up before RunModal checks the owner. When both are bad, the answer is 0
  // with ERROR_INVALID_WINDOW_HANDLE, not the lookup's -1.
  return RunModal(hInstance, NamedBytes(hInstance, lpTemplateName), hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (!hDialogTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return RunModal(hInstance, IndirectBytes(hInstance, hDialogTemplate), hWndParent, lpDialogFunc, dwInitParam);
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  auto w = FindOrFail(hDlg);
  if (!w) return FALSE;
  std::lock_guard lock(TableMutex());
  if (!w->dialog) {
    SetLastError(ERROR_WINDOW_NOT_DIALOG);
    return FALSE;
  }
  // The window is not destroyed here: the handler that called this goes on with a live dialog, and
  // RunModal stops after its next pump. A second call before that replaces the result.
  w->dialog->ended = true;
  w->dialog->result = nResult;
  return TRUE;
}

LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hDlg);
  if (!w || !w->dialog) return 0;
  DLGPROC proc;
  {
    std::lock_guard lock(TableMutex());
    // Copied under the lock and called outside it, so the procedure is free to call functions that
    // lock the table.
    proc = w->dialog->proc;
  }
  INT_PTR handled = proc ? proc(hDlg, Msg, wParam, lParam) : FALSE;
  if (handled) {
    if (AnswersDirectly(Msg)) return handled;
    std::lock_guard lock(TableMutex());
    // The procedure's nonzero return only says "handled"; the real result is what it left in
    // DWLP_MSGRESULT. The held pointer keeps this readable even if the procedure destroyed the
    // dialog.
    return w->dialog->msgResult;
  }
  if (!IsWindow(hDlg)) return 0;
  switch (Msg) {
    case WM_INITDIALOG: return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hDlg, IDCANCEL);
      // A disabled cancel button blocks closing. With no such button the command is still posted,
      // with a null control.
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    // The id sits in the low word under the DC_HASDEFID mark: id 1 gives 0x534B0001.
    case DM_GETDEFID: return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(DefaultId(hDlg, *w)), DC_HASDEFID));
    case DM_SETDEFID: {
      int id = static_cast<int>(wParam);
      for (HWND child = GetWindow(hDlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Read once per child, so a button that has just lost the default style cannot match the
        // second test as well. The style messages go out before the lock below is taken.
        DWORD kind = ButtonKind(child);
        int childId = GetDlgCtrlID(child);
        if (kind == BS_DEFPUSHBUTTON && childId != id) SetPushStyle(child, BS_PUSHBUTTON);
        if (kind == BS_PUSHBUTTON && childId == id) SetPushStyle(child, BS_DEFPUSHBUTTON);
      }
      std::lock_guard lock(TableMutex());
      // Kept even when no push button has this id; DefaultId then answers it without looking at
      // the buttons.
      w->dialog->defId = id;
      w->dialog->defIdSet = true;
      return TRUE;
    }
    case WM_SETFONT: {
      std::lock_guard lock(TableMutex());
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard lock(TableMutex());
      return reinterpret_cast<LRESULT>(w->font);
    }
    default: return DefWindowProcW(hDlg, Msg, wParam, lParam);
  }
}

// The class, registered when the library loads.
namespace qv::user::detail {
namespace {
[[maybe_unused]] const bool kDefDlgProcWClass = RegisterWindowClass(u"#32770", {ClassKind::kDialog, DefDlgProcW});
}  // namespace
}  // namespace qv::user::detail
