// user menu ITEM... [--choose ID|TEXT|none] [--no-returncmd] [--nonotify]: builds a popup menu and
// tracks it as a driver would, the user's choice coming from --choose (else from the knob
// "script.menu"; none left dismisses the menu). Items, in order:
//   ID:TEXT[:checked|grayed|disabled]   an item with its command id
//   -                                   a separator
//   ID:TEXT>  ...  <                    a submenu with the items up to the matching "<"
// It prints the messages the owner window got ("WM_INITMENUPOPUP POSITION", "WM_COMMAND ID" posted
// without TPM_RETURNCMD) and "answer N": the id picked (0 for none) with TPM_RETURNCMD, else 1 or 0.
// --nonotify tracks with TPM_NONOTIFY: the owner hears nothing.
//
// user comdlg open|save|color|font [--flags HEX] [--filter "DESC|PATTERN|..."] [--initial-dir DIR]
// [--answer TEXT]: runs one common dialog (platform/user/common_dialogs.h); --answer goes before the
// answers queued in its knob ("script.filedialog", "script.choosecolor", "script.choosefont") and
// what of it the dialog did not take is dropped when it returns. It
// prints the answers refused, then the result record:
//   open/save: result, file, title, offset, extension, filter index (with --filter)
//   color:     result, rgb 0x00BBGGRR
//   font:      result, face, height, weight, italic, point size
// and "error 0xN" (CommDlgExtendedError) when the result is 0.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "platform/base/utf.h"
#include "platform/machine/machine.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"

namespace {

// Filled by OwnerProc while a menu is tracked. TrackMenu clears it before tracking and prints it
// only after the owner window is gone.
std::vector<std::string> g_heard;
// The window procedure that OwnerProc replaced. It has to be set before the owner gets messages to
// pass on, because OwnerProc hands each one to it.
WNDPROC g_ownerPrevious = nullptr;

// Notes the two menu messages and then passes every message on, so the Static window otherwise
// behaves as usual. For WM_INITMENUPOPUP the low word of lParam is the position of the item that
// opens the submenu; for WM_COMMAND the low word of wParam is the command id.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITMENUPOPUP)
    g_heard.push_back("WM_INITMENUPOPUP " + std::to_string(LOWORD(static_cast<DWORD>(lParam))));
  else if (msg == WM_COMMAND)
    g_heard.push_back("WM_COMMAND " + std::to_string(LOWORD(wParam)));
  return CallWindowProcW(g_ownerPrevious, hwnd, msg, wParam, lParam);
}

// Builds the menu from the item arguments; throws CommandError on a malformed one.
HMENU BuildMenu(const std::vector<std::string>& items) {
  // A stack of the menus still being filled: the front is the root, the back takes the next item.
  // For 1:A> 2:B < it grows to root and submenu, B goes into the submenu, and "<" shrinks it back
  // to the root.
  std::vector<HMENU> open{CreatePopupMenu()};
  // What is needed to attach a submenu later: the menu it belongs to and its item text. There is
  // one entry for each open menu above the root, so pending is one shorter than open.
  struct Pending {
    HMENU parent;
    std::u16string text;
  };
  std::vector<Pending> pending;
  // Throws on every call, so the code after a call to it does not run. The open submenus are not
  // yet attached to their parents, so each must be destroyed by itself; those already closed go
  // with the menu they were appended to.
  auto fail = [&open](const std::string& why) {
    DestroyMenu(open.front());
    for (std::size_t i = 1; i < open.size(); ++i) DestroyMenu(open[i]);
    throw qvhost::CommandError{why};
  };
  for (const std::string& item : items) {
    if (item == "-") {
      AppendMenuW(open.back(), MF_SEPARATOR, 0, nullptr);
      continue;
    }
    if (item == "<") {
      // With only the root left there is no pending entry, so pending.back() below would be
      // invalid without this check.
      if (open.size() == 1) fail("\"<\" closes no submenu");
      HMENU sub = open.back();
      open.pop_back();
      // The submenu is attached only now, when it is complete. From here its parent owns it, and
      // destroying the parent destroys it too. Its place among the parent's items is still right,
      // since nothing was added to the parent while the submenu was open.
      AppendMenuW(pending.back().parent, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), pending.back().text.c_str());
      pending.pop_back();
      continue;
    }
    // The first colon ends the id, so later colons belong to the text or the state. The length and
    // digit tests run before std::stoul, which therefore never sees text it would throw on; 70000
    // has five digits but is refused as above 65535.
    std::size_t colon = item.find(':');
    std::string id = item.substr(0, colon);
    if (colon == std::string::npos || id.empty() || id.size() > 5 ||
        id.find_first_not_of("0123456789") != std::string::npos || std::stoul(id) > 0xFFFF)
      fail("an item is ID:TEXT[:checked|grayed|disabled], \"-\", ID:TEXT> or \"<\" (got \"" + item + "\")");
    std::string rest = item.substr(colon + 1);
    UINT flags = MF_STRING;
    // The last colon always starts a state, so a text with a colon of its own needs one after it:
    // "5:Scale: fit:checked" gives the text "Scale: fit", while "5:Scale: fit" is refused because
    // " fit" is no state.
    if (std::size_t state = rest.rfind(':'); state != std::string::npos) {
      std::string word = rest.substr(state + 1);
      if (word == "checked") flags |= MF_CHECKED;
      else if (word == "grayed") flags |= MF_GRAYED;
      else if (word == "disabled") flags |= MF_DISABLED;
      else fail("an item's state is checked, grayed or disabled (got \"" + word + "\")");
      rest = rest.substr(0, state);
    }
    std::u16string text;
    // Tested after the state is cut off, so the mark must end the text itself. "7:More>" becomes a
    // submenu named "More", and "7:>" is refused because no text is left.
    bool submenu = !rest.empty() && rest.back() == '>';
    if (submenu) rest.pop_back();
    if (rest.empty() || !qv::TryUtf8ToUtf16(rest, text)) fail("an item needs a text (got \"" + item + "\")");
    if (submenu) {
      pending.push_back(Pending{open.back(), text});
      open.push_back(CreatePopupMenu());
      continue;
    }
    AppendMenuW(open.back(), flags, std::stoul(id), text.c_str());
  }
  // Any menu above the root here was never attached to its parent and would be missing from the
  // result.
  if (open.size() != 1) fail("a submenu is not closed with \"<\"");
  return open.front();
}

// Builds the menu, tracks it with a temporary hidden owner window and prints what that window
// heard. The menu is built before the answer is queued, so a malformed item leaves the script knob
// untouched.
void TrackMenu(const std::vector<std::string>& items, const std::optional<std::string>& choose, bool returnCmd,
               bool noNotify) {
  if (items.empty()) throw qvhost::CommandError{"give the menu's items"};
  if (choose && (choose->empty() || choose->find(';') != std::string::npos))
    throw qvhost::CommandError{"--choose takes one answer: an id, an item path or none"};
  HMENU menu = BuildMenu(items);
  qv::user::AnswerScope ours(qv::user::kMenuScript);  // --choose answers this menu only
  if (choose) qv::user::PushMenuAnswer(*choose);
  HWND owner = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // SetWindowLongPtrW returns the procedure it replaces, which OwnerProc needs for passing
  // messages on.
  g_ownerPrevious = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OwnerProc)));
  g_heard.clear();
  UINT flags = (returnCmd ? TPM_RETURNCMD : 0) | (noNotify ? TPM_NONOTIFY : 0);
  BOOL answer = TrackPopupMenuEx(menu, flags, 0, 0, owner, nullptr);
  // Without TPM_RETURNCMD the pick is posted, not sent, so it is still in the queue when tracking
  // returns. It must be dispatched before the window is destroyed, or its WM_COMMAND would not be
  // heard.
  qv::user::PumpMessages();
  DestroyWindow(owner);
  // The menu was never set as a window's menu bar, so destroying the owner does not free it. This
  // call frees the submenus as well.
  DestroyMenu(menu);
  std::cout << "messages:\n";
  for (const auto& heard : g_heard) std::cout << "  " << heard << "\n";
  std::cout << "answer " << answer << "\n";
}

// The digits argument is a minimum width: Hex(255, 8) gives 0x000000FF and Hex(255, 1) gives 0xFF.
// A DWORD has at most eight digits, so with the widths used here the text fits the buffer.
std::string Hex(DWORD value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// The 0x prefix is optional, so "0x1000" and "1000" both give 4096. Eight digits at most keep the
// value within a DWORD, and a bare "0x" is refused as empty.
DWORD ParseFlags(const std::string& text) {
  std::string digits = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 ? text.substr(2) : text;
  if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw qvhost::CommandError{"--flags takes a hexadecimal number (got \"" + text + "\")"};
  return static_cast<DWORD>(std::stoul(digits, nullptr, 16));
}

// Puts --answer before the answers queued in the dialog's knob, checked by its setter.
void QueueAnswer(const char* knob, void (*set)(std::string_view), const std::string& answer) {
  auto& machine = qv::Machine::Current();
  // With "b;c" queued and the answer "a", the setter gets "a;b;c", so the dialog about to open
  // meets "a" first.
  std::optional<std::string> queued = machine.Knob(knob);
  try {
    set(answer + (queued ? ";" + *queued : ""));
  } catch (const std::invalid_argument& e) {
    // Turns the setter's complaint into a command error, so that bad answer text is reported like
    // any other wrong argument.
    throw qvhost::CommandError{e.what()};
  }
}

// Reads the recorder's calls, which is why RunCommonDialog clears the recorder before the dialog
// opens; refusals from earlier calls would be printed otherwise.
void PrintRefusals() {
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "FileDialogRefused" || call.function == "FontDialogRefused")
      std::cout << "refused " << qv::Utf16ToUtf8(call.texts[0]) << " (" << qv::Utf16ToUtf8(call.texts[1]) << ")\n";
}

void RunCommonDialog(const std::string& kind, const std::optional<std::string>& flagsText,
                     const std::optional<std::string>& filter, const std::string& initialDir,
                     const std::optional<std::string>& answer) {
  // Parsed first, so that a malformed --flags stops the command before a knob or the recorder is
  // touched.
  DWORD flags = flagsText ? ParseFlags(*flagsText) : 0;
  qv::user::Recorder::Clear();
  BOOL result = FALSE;
  // --answer answers this dialog only: a dialog that fails before taking it leaves it in no knob.
  std::optional<qv::user::AnswerScope> ours;
  // The scope must begin before QueueAnswer changes the same knob. An unknown kind opens no scope
  // and falls through to the error at the end of the chain.
  if (kind == "open" || kind == "save") ours.emplace(qv::user::kFileDialogScript);
  else if (kind == "color") ours.emplace(qv::user::kChooseColorScript);
  else if (kind == "font") ours.emplace(qv::user::kChooseFontScript);
  if (kind == "open" || kind == "save") {
    if (answer) QueueAnswer(qv::user::kFileDialogScript, qv::user::SetFileDialogScript, *answer);
    std::u16string filterText, initial;
    if (filter) {
      if (!qv::TryUtf8ToUtf16(*filter, filterText)) throw qvhost::CommandError{"--filter must be UTF-8 text"};
      for (char16_t& c : filterText)
        if (c == u'|') c = u'\0';
      // The filter is a list of null-ended strings closed by an extra null: "Text|*.txt" becomes
      // Text, null, *.txt, null, null.
      filterText.push_back(u'\0');
      filterText.push_back(u'\0');
    }
    qv::TryUtf8ToUtf16(initialDir, initial);
    // The zeroed buffer also tells the dialog that no file name is suggested.
    char16_t file[260] = {};
    char16_t title[260] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = 260;
    ofn.lpstrFilter = filter ? filterText.c_str() : nullptr;
    // Filter indexes count from 1, so this selects the first description and pattern pair.
    ofn.nFilterIndex = filter ? 1 : 0;
    ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
    ofn.Flags = flags;
    result = kind == "open" ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
    PrintRefusals();
    std::cout << "result " << result << "\n";
    if (result) {
      // The offsets count characters from the start of the path: for C:\docs\a.txt the name starts
      // at 8 and the extension, after the dot, at 10.
      std::cout << "file " << qv::Utf16ToUtf8(file) << "\n"
                << "title " << qv::Utf16ToUtf8(title) << "\n"
                << "offset " << ofn.nFileOffset << "\n"
                << "extension " << ofn.nFileExtension << "\n";
      if (filter) std::cout << "filter index " << ofn.nFilterIndex << "\n";
    }
  } else if (kind == "color") {
    if (answer) QueueAnswer(qv::user::kChooseColorScript, qv::user::SetChooseColorScript, *answer);
    // ChooseColorW requires room for 16 custom colors, even when none are of interest.
    COLORREF custom[16] = {};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.lpCustColors = custom;
    cc.Flags = flags;
    result = ChooseColorW(&cc);
    std::cout << "result " << result << "\n";
    if (result) std::cout << "rgb " << Hex(cc.rgbResult, 8) << "\n";
  } else if (kind == "font") {
    if (answer) QueueAnswer(qv::user::kChooseFontScript, qv::user::SetChooseFontScript, *answer);
    LOGFONTW font{};
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof(cf);
    cf.lpLogFont = &font;
    // Tests whether --flags was given, not its value, so an explicit 0 reaches the dialog as 0.
    // The default names a font set for the dialog to list.
    cf.Flags = flagsText ? flags : CF_SCREENFONTS;
    result = ChooseFontW(&cf);
    PrintRefusals();
    std::cout << "result " << result << "\n";
    // The point size is in tenths of a point, so 120 means 12 points.
    if (result)
      std::cout << "face " << qv::Utf16ToUtf8(font.lfFaceName) << "\n"
                << "height " << font.lfHeight << "\n"
                << "weight " << font.lfWeight << "\n"
                << "italic " << static_cast<int>(font.lfItalic) << "\n"
                << "point size " << cf.iPointSize << "\n";
  } else {
    throw qvhost::CommandError{"the dialog is open, save, color or font (got \"" + kind + "\")"};
  }
  // A dialog the user cancelled also returns 0 but has no extended error, so it prints "error
  // 0x0"; another value means that the dialog failed.
  if (!result) std::cout << "error " << Hex(CommDlgExtendedError(), 1) << "\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* user = qvhost::Subcommand(app, "user", "windows and dialogs of the user-interface stand-in");
  auto* menu = user->add_subcommand("menu", "build a popup menu, track it and print the answer");
  // The options write into these values and the callback reads them after this function has
  // returned, so they are shared pointers copied into the callback; plain locals would be gone by
  // then.
  auto items = std::make_shared<std::vector<std::string>>();
  auto choose = std::make_shared<std::string>();
  auto noReturn = std::make_shared<bool>(false);
  auto noNotify = std::make_shared<bool>(false);
  menu->add_option("items", *items, "ID:TEXT[:checked|grayed|disabled], \"-\", ID:TEXT> ... \"<\"")->required();
  auto* chooseOption = menu->add_option("--choose", *choose, "the user's choice: an id, an item path or none");
  menu->add_flag("--no-returncmd", *noReturn, "track without TPM_RETURNCMD: the pick is posted as WM_COMMAND");
  menu->add_flag("--nonotify", *noNotify, "track with TPM_NONOTIFY: the owner is told nothing");
  menu->callback([=] {
    TrackMenu(*items, chooseOption->count() ? std::optional<std::string>(*choose) : std::nullopt, !*noReturn,
              *noNotify);
  });

  auto* comdlg = user->add_subcommand("comdlg", "run a common dialog answered from its script, print the result");
  auto kind = std::make_shared<std::string>();
  auto flags = std::make_shared<std::string>();
  auto filter = std::make_shared<std::string>();
  auto initialDir = std::make_shared<std::string>();
  auto answer = std::make_shared<std::string>();
  comdlg->add_option("dialog", *kind, "open, save, color or font")->required();
  auto* flagsOption = comdlg->add_option("--flags", *flags, "the structure's Flags, hexadecimal");
  auto* filterOption = comdlg->add_option("--filter", *filter, "file filters: \"DESC|PATTERN|...\"");
  comdlg->add_option("--initial-dir", *initialDir, "the folder a bare file name is taken in");
  auto* answerOption = comdlg->add_option("--answer", *answer, "the user's answer (before those queued)");
  comdlg->callback([=] {
    // Keeps an option that was not given apart from one given an empty value: --answer "" is still
    // queued, while a missing --answer leaves the knob alone.
    auto given = [](CLI::Option* option, const std::string& value) {
      return option->count() ? std::optional<std::string>(value) : std::nullopt;
    };
    RunCommonDialog(*kind, given(flagsOption, *flags), given(filterOption, *filter), *initialDir,
                    given(answerOption, *answer));
  });
});

}  // namespace
