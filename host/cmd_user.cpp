// user dialog MODULE ID [--do STEPS] [--dump] [--png FILE]: opens dialog ID (a number or a name) of a resource
// module as a modal dialog, lets the user do STEPS (the steps of the "script.dialog" knob, see
// platform/user/dialog_script.h; without --do the dialog takes the knob's next script), and prints:
//   windows:        (with --dump) every window as the dialog ends, one line each (see
//                   platform/user/window_dump.h), indented by two more spaces
//   notifications:  what the controls told the dialog, in order, one a line: "NAME ID [details]",
//                   e.g. "BN_CLICKED 1001", "CBN_SELENDOK 1000", "UDN_DELTAPOS 1003 pos 4 delta 1",
//                   "WM_VSCROLL 1003 SB_THUMBPOSITION 5"
//   steps:          each step and whether it was done or failed; steps still left when the dialog
//                   ended are listed as "not run (the dialog had ended)"
//   answer N        what the dialog ended with: the id of the OK (1) or Cancel (2) command that ended it
//   picture FILE    (with --png) the dialog as it ended, painted whole, written as PNG
// The dialog's own procedure does nothing but end the dialog on OK and Cancel; items start as their
// template makes them (combo and list boxes stay empty, so a select step on them fails, and no
// tooltip has tools). The status is 2 when a step failed.
//
// user sheet --page MODULE:ID [--page ...] [--title TEXT] [--do STEPS] [--dump]: opens a modal
// property sheet whose pages are the dialog templates MODULE:ID (a number or a name), lets the user
// do STEPS (the sheet's steps: page:N, apply, ok, cancel and the control steps on the current page,
// see platform/user/dialog_script.h; without --do the sheet takes the knob's next script, as a dialog
// does) and prints:
//   sheet:          (with --dump) the sheet as it ended (see platform/user/property_sheet.h), each
//                   line indented by two more spaces; a page never shown says "not made yet"
//   notifications:  what the pages were told, in order: "INIT 2" when page 2's window is made
//                   (WM_INITDIALOG), "PSN_SETACTIVE 1" (the page's number)
//   steps:          as for dialogs
//   answer N        what PropertySheetW answered: 1 applied, 0 cancelled, -1 no page could be shown
// The pages' own procedures answer every notification with PSNRET_NOERROR.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/machine/machine.h"
#include "platform/spooler/drivers.h"
#include "platform/user/combo_box.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/window_paint.h"
#include "platform/user/list_box.h"
#include "platform/user/property_sheet.h"
#include "platform/user/recorder.h"
#include "platform/user/tooltip.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "platform/user/window_dump.h"

namespace {

struct Session {
  bool dump = false;
  bool opened = false;
  std::string png;        // --png: where the dialog's picture goes as it ends
  bool captured = false;
  std::string pictureError;
  std::string windows;
  std::vector<std::string> notes;
};
Session g_session;

std::string ClassOf(HWND hwnd) {
  char16_t name[64] = {};
  if (!hwnd || GetClassNameW(hwnd, name, 64) == 0) return "";
  std::string text = qv::Utf16ToUtf8(name);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string CommandName(const std::string& cls, WORD code) {
  struct Name {
    const char* cls;
    WORD code;
    const char* name;
  };
  static const Name names[] = {
      {"button", BN_CLICKED, "BN_CLICKED"},
      {"", BN_CLICKED, "BN_CLICKED"},
      {"edit", EN_SETFOCUS, "EN_SETFOCUS"},
      {"edit", EN_KILLFOCUS, "EN_KILLFOCUS"},
      {"edit", EN_CHANGE, "EN_CHANGE"},
      {"edit", EN_MAXTEXT, "EN_MAXTEXT"},
      {"edit", EN_UPDATE, "EN_UPDATE"},
      {"combobox", CBN_SELCHANGE, "CBN_SELCHANGE"},
      {"combobox", CBN_DBLCLK, "CBN_DBLCLK"},
      {"combobox", CBN_SETFOCUS, "CBN_SETFOCUS"},
      {"combobox", CBN_KILLFOCUS, "CBN_KILLFOCUS"},
      {"combobox", CBN_EDITCHANGE, "CBN_EDITCHANGE"},
      {"combobox", CBN_EDITUPDATE, "CBN_EDITUPDATE"},
      {"combobox", CBN_DROPDOWN, "CBN_DROPDOWN"},
      {"combobox", CBN_CLOSEUP, "CBN_CLOSEUP"},
      {"combobox", CBN_SELENDOK, "CBN_SELENDOK"},
      {"combobox", CBN_SELENDCANCEL, "CBN_SELENDCANCEL"},
      {"listbox", LBN_SELCHANGE, "LBN_SELCHANGE"},
      {"listbox", LBN_DBLCLK, "LBN_DBLCLK"},
      {"listbox", LBN_SETFOCUS, "LBN_SETFOCUS"},
      {"listbox", LBN_KILLFOCUS, "LBN_KILLFOCUS"},
  };
  for (const auto& n : names)
    if (cls == n.cls && code == n.code) return n.name;
  return "WM_COMMAND " + std::to_string(code);
}

std::string ScrollCode(WORD code) {
  if (code == SB_THUMBPOSITION) return "SB_THUMBPOSITION";
  if (code == SB_ENDSCROLL) return "SB_ENDSCROLL";
  return std::to_string(code);
}

void Note(const std::string& text) { g_session.notes.push_back(text); }

// The dialog painted whole (each window erases its background, then paints) and written out.
void Capture(HWND dialog) {
  if (g_session.png.empty() || g_session.captured) return;
  g_session.captured = true;
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  if (!qv::user::WriteWindowPng(dialog, g_session.png, &g_session.pictureError) && g_session.pictureError.empty())
    g_session.pictureError = "the picture was not written";
}

void End(HWND dialog, INT_PTR answer) {
  if (g_session.dump && g_session.windows.empty()) g_session.windows = qv::user::DumpWindows();
  Capture(dialog);
  EndDialog(dialog, answer);
}

INT_PTR DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: g_session.opened = true; return TRUE;
    case WM_COMMAND: {
      auto from = reinterpret_cast<HWND>(lParam);
      Note(CommandName(from ? ClassOf(from) : "", HIWORD(wParam)) + " " + std::to_string(LOWORD(wParam)));
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        if (HIWORD(wParam) == BN_CLICKED) End(dialog, LOWORD(wParam));
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header) return FALSE;
      if (header->code == UDN_DELTAPOS) {
        auto* nm = reinterpret_cast<const NMUPDOWN*>(lParam);
        Note("UDN_DELTAPOS " + std::to_string(header->idFrom) + " pos " + std::to_string(nm->iPos) + " delta " +
             std::to_string(nm->iDelta));
      } else {
        Note("WM_NOTIFY " + std::to_string(static_cast<int>(header->code)) + " " + std::to_string(header->idFrom));
      }
      return FALSE;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      if (lParam)
        Note(std::string(msg == WM_VSCROLL ? "WM_VSCROLL " : "WM_HSCROLL ") +
             std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(lParam))) + " " + ScrollCode(LOWORD(wParam)) +
             (LOWORD(wParam) == SB_THUMBPOSITION ? " " + std::to_string(static_cast<SHORT>(HIWORD(wParam))) : ""));
      return TRUE;
    case WM_DESTROY:
      // A dialog that ends some other way is shown as it was when it went.
      if (g_session.dump && g_session.windows.empty()) g_session.windows = qv::user::DumpWindows();
      Capture(dialog);
      return FALSE;
    default: return FALSE;
  }
}

// A bare file name names a module of the installed drivers: Windows' search order never looks in the
// driver folder, so the host looks in the folder of version-3 drivers, as a person who names
// "qvres.dll" means. A path is taken as given.
std::u16string InDriverFolderIfBare(const std::u16string& module) {
  if (module.find_first_of(u"\\/:") != std::u16string::npos) return module;
  WCHAR folder[260] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed))
    return module;
  return std::u16string(folder) + u"\\3\\" + module;
}

void OpenDialog(const std::string& modulePath, const std::string& id, const std::optional<std::string>& steps,
                bool dump, const std::string& png) {
  std::u16string path, name;
  if (!qv::TryUtf8ToUtf16(modulePath, path) || !qv::TryUtf8ToUtf16(id, name) || name.empty())
    throw qvhost::CommandError{"the module path and dialog id must be valid UTF-8 text"};
  LPCWSTR templateName = name.c_str();
  bool numeric = name.size() <= 5 && name.find_first_not_of(u"0123456789") == std::u16string::npos;
  if (numeric) {
    unsigned long value = std::stoul(id);
    if (value == 0 || value > 0xFFFF) throw qvhost::CommandError{"a dialog id is 1 to 65535 or a name"};
    templateName = MAKEINTRESOURCEW(static_cast<WORD>(value));
  }
  if (steps) {
    if (auto problem = qv::user::DialogScriptsProblem(*steps)) throw qvhost::CommandError{*problem};
    for (std::size_t i = 0; i < steps->size(); ++i) {
      if ((*steps)[i] == '\\') ++i;
      else if ((*steps)[i] == '|') throw qvhost::CommandError{"--do takes the steps of one dialog (no '|')"};
    }
  }
  path = InDriverFolderIfBare(path);
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module)
    throw qvhost::CommandError{"cannot load " + modulePath + " (error " + std::to_string(GetLastError()) + ")"};

  auto& machine = qv::Machine::Current();
  std::optional<std::string> queued = machine.Knob(qv::user::kDialogScript);
  if (steps) {
    // This dialog's loop takes the first script; scripts queued for later loops stay behind it.
    std::string scripts = *steps + (queued ? "|" + *queued : "");
    if (!scripts.empty()) machine.SetKnob(qv::user::kDialogScript, scripts);
  }
  g_session = Session{};
  g_session.dump = dump;
  g_session.png = png;
  qv::user::Recorder::Clear();
  INT_PTR answer = DialogBoxParamW(module, templateName, nullptr, DialogProc, 0);
  DWORD error = GetLastError();
  FreeLibrary(module);
  if (!g_session.opened) {
    if (steps) {
      if (queued) machine.SetKnob(qv::user::kDialogScript, *queued);
      else machine.ClearKnob(qv::user::kDialogScript);
    }
    throw qvhost::CommandError{"cannot open dialog " + id + " of " + modulePath + " (error " + std::to_string(error) +
                               ")"};
  }
  if (dump) {
    std::cout << "windows:\n";
    for (std::size_t start = 0; start < g_session.windows.size();) {
      std::size_t end = g_session.windows.find('\n', start);
      std::cout << "  " << g_session.windows.substr(start, end - start) << "\n";
      start = end == std::string::npos ? g_session.windows.size() : end + 1;
    }
  }
  std::cout << "notifications:\n";
  for (const auto& note : g_session.notes) std::cout << "  " << note << "\n";
  const bool failed = qvhost::PrintDialogSteps("the dialog");
  std::cout << "answer " << answer << "\n";
  if (!png.empty() && g_session.pictureError.empty()) std::cout << "picture " << png << "\n";
  std::cout.flush();
  if (!g_session.pictureError.empty()) throw qvhost::CommandError{"cannot write " + png + ": " + g_session.pictureError};
  if (failed) throw qvhost::CommandError{"a step failed", 2};
}

std::vector<std::string> g_sheetNotes;

const char* SheetCode(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "PSN_SETACTIVE";
    case PSN_KILLACTIVE: return "PSN_KILLACTIVE";
    case PSN_APPLY: return "PSN_APPLY";
    case PSN_RESET: return "PSN_RESET";
    case PSN_QUERYCANCEL: return "PSN_QUERYCANCEL";
    default: return nullptr;
  }
}

INT_PTR PageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    SetWindowLongPtrW(page, DWLP_USER, record ? record->lParam : 0);
    g_sheetNotes.push_back("INIT " + std::to_string(record ? record->lParam : 0));
    return TRUE;
  }
  if (msg == WM_NOTIFY && lParam) {
    auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (const char* name = SheetCode(header->code))
      g_sheetNotes.push_back(std::string(name) + " " + std::to_string(GetWindowLongPtrW(page, DWLP_USER)));
  }
  return FALSE;
}

void OpenSheet(const std::vector<std::string>& pageArgs, const std::string& title,
               const std::optional<std::string>& steps, bool dump) {
  if (pageArgs.empty()) throw qvhost::CommandError{"give at least one --page MODULE:ID"};
  if (pageArgs.size() > MAXPROPPAGES) throw qvhost::CommandError{"a sheet has at most 100 pages"};
  struct PageArg {
    std::u16string module, name;
  };
  std::vector<PageArg> parsed;
  for (const std::string& pageArg : pageArgs) {
    std::size_t colon = pageArg.rfind(':');
    PageArg s;
    if (colon == std::string::npos || colon == 0 || colon + 1 == pageArg.size() ||
        !qv::TryUtf8ToUtf16(pageArg.substr(0, colon), s.module) ||
        !qv::TryUtf8ToUtf16(pageArg.substr(colon + 1), s.name))
      throw qvhost::CommandError{"a page is MODULE:ID, e.g. qvres.dll:100 (got \"" + pageArg + "\")"};
    if (s.name.size() <= 5 && s.name.find_first_not_of(u"0123456789") == std::u16string::npos) {
      unsigned long value = std::stoul(pageArg.substr(colon + 1));
      if (value == 0 || value > 0xFFFF) throw qvhost::CommandError{"a dialog id is 1 to 65535 or a name"};
    }
    parsed.push_back(std::move(s));
  }
  if (steps) {
    if (auto problem = qv::user::DialogScriptsProblem(*steps)) throw qvhost::CommandError{*problem};
    for (std::size_t i = 0; i < steps->size(); ++i) {
      if ((*steps)[i] == '\\') ++i;
      else if ((*steps)[i] == '|') throw qvhost::CommandError{"--do takes the steps of one sheet (no '|')"};
    }
  }
  std::vector<HMODULE> modules;
  auto freeAll = [&modules] {
    for (HMODULE m : modules) FreeLibrary(m);
  };
  std::vector<PROPSHEETPAGEW> records(parsed.size());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    HMODULE module = LoadLibraryExW(InDriverFolderIfBare(parsed[i].module).c_str(), nullptr,
                                    DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
      DWORD error = GetLastError();
      freeAll();
      throw qvhost::CommandError{"cannot load " + qv::Utf16ToUtf8(parsed[i].module) + " (error " +
                                 std::to_string(error) + ")"};
    }
    modules.push_back(module);
    PROPSHEETPAGEW& r = records[i];
    r.dwSize = PROPSHEETPAGEW_V4_SIZE;
    r.hInstance = module;
    const std::u16string& name = parsed[i].name;
    bool numeric = name.size() <= 5 && name.find_first_not_of(u"0123456789") == std::u16string::npos;
    r.pszTemplate = numeric ? MAKEINTRESOURCEW(static_cast<WORD>(std::stoul(qv::Utf16ToUtf8(name)))) : name.c_str();
    r.pfnDlgProc = PageProc;
    r.lParam = static_cast<LPARAM>(i + 1);
  }
  auto& machine = qv::Machine::Current();
  std::optional<std::string> queued = machine.Knob(qv::user::kDialogScript);
  if (steps) {
    std::string scripts = *steps + (queued ? "|" + *queued : "");
    if (!scripts.empty()) machine.SetKnob(qv::user::kDialogScript, scripts);
  }
  std::u16string caption;
  qv::TryUtf8ToUtf16(title, caption);
  PROPSHEETHEADERW header{};
  header.dwSize = PROPSHEETHEADERW_V2_SIZE;
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.pszCaption = caption.c_str();
  header.nPages = static_cast<UINT>(records.size());
  header.ppsp = records.data();
  g_sheetNotes.clear();
  qv::user::Recorder::Clear();
  INT_PTR answer = PropertySheetW(&header);
  freeAll();
  bool opened = false;
  for (const auto& call : qv::user::Recorder::Calls()) opened = opened || call.function == "DialogLoop";
  if (!opened) {
    if (steps) {
      if (queued) machine.SetKnob(qv::user::kDialogScript, *queued);
      else machine.ClearKnob(qv::user::kDialogScript);
    }
    throw qvhost::CommandError{"no page of the sheet can be shown"};
  }
  if (dump) {
    std::cout << "sheet:\n";
    std::string text = qv::user::LastPropertySheetDump();
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::cout << "  " << text.substr(start, end - start) << "\n";
      start = end + 1;
    }
  }
  std::cout << "notifications:\n";
  for (const auto& note : g_sheetNotes) std::cout << "  " << note << "\n";
  const bool failed = qvhost::PrintDialogSteps("the sheet");
  std::cout << "answer " << answer << "\n";
  std::cout.flush();
  if (failed) throw qvhost::CommandError{"a step failed", 2};
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* user = qvhost::Subcommand(app, "user", "windows and dialogs of the user-interface stand-in");
  auto* dialog = user->add_subcommand("dialog", "open a dialog of a resource module, run steps, print what happened");
  auto module = std::make_shared<std::string>();
  auto id = std::make_shared<std::string>();
  auto steps = std::make_shared<std::string>();
  auto dump = std::make_shared<bool>(false);
  dialog
      ->add_option("module", *module,
                   "a file in the driver folder (such as qvres.dll), or a Windows path")
      ->required();
  dialog->add_option("id", *id, "the dialog's id (a number, 1 to 65535) or name")->required();
  auto* doOption = dialog->add_option(
      "--do", *steps,
      "the user's steps, e.g. \"click:#1001;type:#1002=3;ok\" (#N: the item of id N)");
  dialog->add_flag("--dump", *dump, "print every window as the dialog ends");
  auto png = std::make_shared<std::string>();
  dialog->add_option("--png", *png, "write the dialog's picture as it ends (after the steps) to this PNG file");
  dialog->callback([=] {
    OpenDialog(*module, *id, doOption->count() ? std::optional<std::string>(*steps) : std::nullopt, *dump, *png);
  });

  auto* sheet =
      user->add_subcommand("sheet", "open a property sheet of dialog templates, run steps, print what happened");
  auto pages = std::make_shared<std::vector<std::string>>();
  auto title = std::make_shared<std::string>("Properties");
  auto sheetSteps = std::make_shared<std::string>();
  auto sheetDump = std::make_shared<bool>(false);
  sheet->add_option("--page", *pages, "a page: MODULE:ID (MODULE as for `user dialog`; ID or name)")
      ->required();
  sheet->add_option("--title", *title, "the sheet's title (\"Properties\" when not given)");
  auto* sheetDo = sheet->add_option(
      "--do", *sheetSteps, "the user's steps, e.g. \"page:2;click:#1001;ok\" (status 2: a step failed)");
  sheet->add_flag("--dump", *sheetDump, "print the sheet and its pages as it ends");
  sheet->callback([=] {
    OpenSheet(*pages, *title, sheetDo->count() ? std::optional<std::string>(*sheetSteps) : std::nullopt, *sheetDump);
  });
});

}  // namespace
