// ui sheet PRINTER [--device] [--from preferences|app] [--no-permission] [--do STEPS] [--dialog STEPS]...
//          [--walk] [--dump] [--controls] [--png DIR]
// Opens the printer's document sheet (printing preferences, or an application's document
// properties with --from app) or, with --device, its device sheet, through the core driver's
// stand-in with the printer's UI plug-in, as Windows opens it (platform/coredriver/core_sheets.h).
// The user does STEPS in the sheet (the sheet steps of platform/user/dialog_script.h; "cancel"
// when not given) and each --dialog's STEPS in the dialogs it opens, in order. --walk plans the
// steps instead (host/ui_sheet_walk.h): every page in turn, every button that opens a dialog
// pressed once, each dialog walked alike and cancelled. Prints:
//   sheet "TITLE" (KIND)       the frame's title and what was opened
//   note: ...                  each saved setting the sheet opens without (its feature left the
//                              printer's description), as `qvhost model show` names it
//   calls:                     what the core asked the plug-in and what it answered, and the
//                              OEMUIPSPARAM flags it added the plug-in's sheet with
//   pages added:               each page the plug-in added: its record's size, flags, template
//                              (module:id), title and activation context, or why it was refused;
//                              an option tree page with its items as handed over, one line each;
//                              then each page the sheet left out when it was to be shown (its
//                              window could not be made, e.g. without a template)
//   sheet:                     (with --dump) the sheet as it ended, each page's window tree once
//                              shown (see platform/user/property_sheet.h)
//   dialogs:                   (with --dump) each dialog the sheet opened as it ended: its title,
//                              its answer and its windows
//   controls:                  (with --controls) for each page as the sheet ended and each dialog
//                              as it ended, one line per layout item in layout order:
//                              "PAGE LAYOUT CLASS FEATURE #ID: WINDOW", the class the control
//                              factory made ("-" for none), the bound feature ("-" for none), the
//                              item's dialog id and its window as the window dump shows it ("no
//                              window"); a picture adds "bitmaps ID ...", the ids its last paint
//                              drew
//   named controls:            (with --dump) each item of the sheet's tabs that the control
//                              factory makes by name when its page is made, with the class the
//                              factory's catalogue gives it: "NAME on TAB: CLASS"; the others
//                              are generic
//   pictures:                  (with --png) each page as the sheet ended and each dialog as it
//                              ended, written as DIR/LAYOUTNAME.png (DIR made when missing)
//   menus:                     (when the sheet showed a menu) each menu in the order shown:
//                              "menu N: chose ID "PATH"" or "menu N: dismissed", then its items
//                              one a line, "ID TEXT" with " [checked]" and " [greyed]", "-" for a
//                              separator, a sub-menu's items indented under its own line. The
//                              choice is scripted with the "menu:" step (or the knob "script.menu")
//   steps:                     each step and whether it was done, then each --dialog whose
//                              dialog never opened
//   walk problems:             (with --walk) each bound control that showed nothing or a range
//                              that contradicts itself, "PAGE LAYOUT: WHAT", or "none"
//   answer N                   1 OK, 0 cancelled, -1 no page could be shown
//   kept: ...                  after OK, what the core kept: the user's own default DEVMODE
//                              (printing preferences) or the DEVMODE handed back to the application
//   document-property file: P  after OK from an application, the per-user file the settings of
//                              its DEVMODE name ("DocPropFileName"), or "none"
// The status is 2 when a step failed or the walk found a problem: a failed sheet step ends the
// script there and the sheet is cancelled, so it keeps nothing; the error says which step failed
// and why.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/ui_sheet_run.h"
#include "host/ui_sheet_walk.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "platform/base/devmode.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/core_sheets.h"
#include "platform/machine/machine.h"
#include "platform/spooler/printers.h"
#include "platform/user/dialog_script.h"
#include "platform/user/property_sheet.h"
#include "platform/user/recorder.h"
#include "platform/user/window_paint.h"
#include "ui/core/ctrlbase/ctrl_catalogue.h"
#include "ui/core/data/layout_handler.h"
#include "ui/core/pages/dsp_base.h"

namespace {

using qvhost::SheetOptions;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void PrintIndented(const std::string& text) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::cout << "  " << text.substr(start, end - start) << "\n";
    start = end + 1;
  }
}

// The document-property file that an application's DEVMODE names, read as the plug-in reads the
// settings of an application's document (store kind 3).
std::string DocPropFileOf(const std::string& printer, const std::vector<BYTE>& devmode) {
  qvhost::PrinterModel model(printer, PRINTER_ACCESS_USE, nullptr, &devmode, "the kept DEVMODE");
  model.Manager().LoadSettings(model.Handle(), 3, true, false);
  std::u16string file;
  if (model.Manager().GetCurrentOptionW("DocPropFileName", file) != S_OK) file.clear();
  return qv::Utf16ToUtf8(file);
}

// The items of the sheet's tabs that the control factory makes by name, with the class its catalogue
// gives each (a tab holds no control context), in the order the tab makes its controls.
void PrintNamedControls(const std::string& printer, const std::string& sheet) {
  qvhost::PrinterModel model(printer, PRINTER_ACCESS_USE);
  Qvpf::CLayoutHandler handler;
  handler.Initialize(model.Manager().GetDescription(), &model.Manager());
  int named = 0;
  std::list<std::string> tabs;
  handler.EnumTabs(sheet, tabs);
  for (const auto& tab : tabs) {
    std::list<std::string> items;
    try {
      handler.EnumLayout(tab, items, false);
    } catch (const std::invalid_argument&) {
      continue;  // a tab the description names but never defines
    }
    for (const auto& item : items) {
      const Qvpf::CtrlCatalogueEntry* entry = Qvpf::FindNamedControl(item);
      if (!entry) continue;
      const std::string_view cls = entry->extras == Qvpf::CtrlExtras::kBySettings
                                       ? std::string_view("a class by the current settings")
                                       : Qvpf::ChooseNamedClass(*entry, nullptr, false);
      if (cls.empty()) continue;  // made only with a control context, which tabs lack
      std::cout << "  " << qvhost::Field(item) << " on " << qvhost::Field(tab) << ": " << cls << "\n";
      ++named;
    }
  }
  if (named == 0) std::cout << "  none\n";
}

}  // namespace

namespace qvhost {

SheetRun RunSheet(const SheetOptions& o) {
  if (o.from != "preferences" && o.from != "app")
    throw qvhost::CommandError{"--from is \"preferences\" or \"app\" (got \"" + qvhost::Field(o.from) + "\")"};
  if (o.device && o.from == "app") throw qvhost::CommandError{"--from app opens a document sheet; not with --device"};
  qvhost::CheckStepsOfOneWindow(o.steps, "--do");
  for (const auto& dialog : o.dialogs) qvhost::CheckStepsOfOneWindow(dialog, "--dialog");

  const std::u16string name = qvhost::Wide(o.printer);
  // The device sheet and the printing preferences change the printer (the preferences sheet carries
  // the printer's "Printing Defaults" title, under which the driver saves its printer-wide values to
  // printer data): the printers folder opens them to administer the printer when the user may. An
  // application's document sheet works on the application's handle.
  std::optional<qvhost::Printer> printer;
  if (o.device || o.from == "preferences") {
    try {
      printer.emplace(o.printer, PRINTER_ALL_ACCESS);
    } catch (const qvhost::CommandError&) {
      printer.reset();
    }
  }
  if (!printer) printer.emplace(o.printer, PRINTER_ACCESS_USE);
  // The sheet reads the stored settings when it opens and writes them on OK: a change that `model
  // set` stores in between would be overwritten, so the whole sheet runs under the settings lock.
  const std::unique_ptr<qv::SettingsLock> lock = qvhost::LockSettingsForChange();

  std::shared_ptr<qv::coredriver::CoreDriver> core;
  try {
    core = qv::coredriver::CoreDriver::ForPrinter(name);
  } catch (const std::invalid_argument& e) {
    throw qvhost::CommandError{e.what(), 2};
  }
  if (!core->LoadUiPlugin(printer->get(), true)) {
    std::string why = core->UiPluginLog().empty() ? "" : " (" + core->UiPluginLog().back() + ")";
    throw qvhost::CommandError{"printer \"" + qvhost::Field(o.printer) + "\": no UI plug-in loaded" + why};
  }

  auto& machine = qv::Machine::Current();
  std::string scripts = o.steps;
  for (const auto& dialog : o.dialogs) scripts += "|" + dialog;
  machine.SetKnob(qv::user::kDialogScript, scripts);
  qv::user::Recorder::Clear();
  // What the plug-in and the dialogs record only for a host that asks; asked for this run only.
  std::string wanted;
  if (o.dump) wanted = qv::user::kDialogDumpCall;
  if (o.controls) wanted += std::string(wanted.empty() ? "" : ",") + Qvpf::kControlRecordCall;
  for (const auto& report : o.reports) wanted += (wanted.empty() ? "" : ",") + report;
  qv::user::Recorder::SetWanted(wanted);
  struct WantedReset {
    ~WantedReset() {
      qv::user::Recorder::SetWanted("");
      qv::Machine::Current().ClearKnob(qv::user::kWindowPngKnob);
    }
  } wantedReset;
  if (!o.png.empty()) machine.SetKnob(qv::user::kWindowPngKnob, qvhost::PictureFolder(o.png));
  qv::user::EndSheetScriptsAtFailure(true);

  qv::coredriver::SheetRequest request;
  request.device = o.device;
  request.origin = o.from == "app" ? qv::coredriver::SheetOrigin::Application : qv::coredriver::SheetOrigin::Preferences;
  request.noPermission = o.noPermission;
  qv::coredriver::SheetOutcome outcome = qv::coredriver::RunPropertySheet(*core, printer->get(), name, request);
  core->UnloadUiPlugin();
  // The scripts of dialogs that never opened are still waiting: the last `unused` --dialog ones.
  std::size_t unused = 0;
  while (machine.Knob(qv::user::kDialogScript)) {
    qv::user::TakeDialogScript();
    ++unused;
  }
  unused = std::min(unused, o.dialogs.size());
  return {std::move(outcome), unused};
}

}  // namespace qvhost

namespace {

// The saved settings the sheet opens without (their features left the description), read before
// it opens: the opening of someone who may change the settings rewrites those a new driver lacks.
std::vector<std::string> UnusedSettingNotes(const std::string& printer) {
  try {
    qvhost::PrinterModel model(printer, PRINTER_ACCESS_USE);
    model.Manager().LoadSettings(model.Handle(), 0, false, false);
    return qvhost::MissingFeatureNotes(model.Manager());
  } catch (const std::exception&) {
    return {};  // the sheet itself says why it cannot open
  }
}

void OpenSheet(SheetOptions o, bool walk) {
  const std::vector<std::string> notes = UnusedSettingNotes(o.printer);
  if (walk) {
    qvhost::SheetWalk plan = qvhost::PlanSheetWalk(o.printer, o.device ? "DEVPROP" : "DOCPROP");
    o.steps = std::move(plan.steps);
    o.dialogs = std::move(plan.dialogs);
    // The check reads what each page and dialog held as it ended.
    o.reports.push_back(Qvpf::kControlRecordCall);
  }
  qvhost::SheetRun run = qvhost::RunSheet(o);
  const qv::coredriver::SheetOutcome& outcome = run.outcome;
  const std::size_t unused = run.unusedDialogs;
  std::string kind = o.device ? "device" : o.from == "app" ? "document, application" : "document, printing preferences";
  if (o.noPermission) kind += ", no permission";
  std::cout << "sheet \"" << qvhost::Field(outcome.title) << "\" (" << kind << ")\n";
  for (const std::string& note : notes) std::cout << note << "\n";
  std::cout << "calls:\n";
  for (const auto& call : outcome.calls) std::cout << "  " << call << "\n";
  std::cout << "pages added:" << "\n";
  int added = 0;
  for (const auto& call : qv::user::Recorder::Calls()) {
    if (call.function != "ComPropSheet" || call.texts.empty()) continue;
    // An option tree page comes with its items as they were handed over, one line each.
    const bool tree = call.texts[0] == u"function=ADD_PCOMPROPSHEETUIW";
    if (!tree && call.texts[0] != u"function=ADD_PROPSHEETPAGEW") continue;
    std::cout << "  page " << ++added << (tree ? " option tree" : "");
    bool items = false;
    for (std::size_t i = 1; i < call.texts.size(); ++i) {
      items = items || (tree && call.texts[i].rfind(u"item ", 0) == 0);
      std::cout << (items ? "\n    " : " ") << qvhost::Field(call.texts[i]);
    }
    std::cout << "\n";
  }
  if (added == 0) std::cout << "  none\n";
  for (const auto& call : qv::user::Recorder::Calls()) {
    if (call.function != "PropertySheetPage" || call.texts.empty() || call.texts.back().rfind(u"left out", 0) != 0)
      continue;
    // When the sheet opened the page is named by its place, when it was to be shown by its title.
    const std::string page =
        call.texts.size() == 3 ? "\"" + qvhost::Field(call.texts[0]) + "\"" : qvhost::Field(call.texts[0]);
    std::cout << "  page " << page << " " << qvhost::Field(call.texts.back()) << "\n";
  }
  if (o.dump) {
    std::cout << "sheet:\n";
    PrintIndented(qv::user::LastPropertySheetDump());
    std::cout << "dialogs:\n";
    int dialogs = 0;
    for (const auto& call : qv::user::Recorder::Calls()) {
      if (call.function != qv::user::kDialogDumpCall || call.texts.size() != 2) continue;
      std::cout << "  dialog \"" << qvhost::Field(call.texts[0]) << "\" answer " << call.result << "\n";
      std::string windows = qv::Utf16ToUtf8(call.texts[1]);
      while (!windows.empty() && windows.back() == '\n') windows.pop_back();
      PrintIndented("  " + ReplaceAll(windows, "\n", "\n  "));
      ++dialogs;
    }
    if (dialogs == 0) std::cout << "  none\n";
    std::cout << "named controls:\n";
    PrintNamedControls(o.printer, o.device ? "DEVPROP" : "DOCPROP");
  }
  if (!o.png.empty()) qvhost::PrintPictures();
  if (o.controls) qvhost::PrintControlRecords();
  int menus = 0;
  for (const auto& call : qv::user::Recorder::Calls()) {
    if (call.function != "TrackPopupMenu" || call.texts.size() != 3) continue;
    if (menus == 0) std::cout << "menus:\n";
    std::cout << "  menu " << ++menus << ": "
              << (call.result ? "chose " + std::to_string(call.result) + " \"" + qvhost::Field(call.texts[1]) + "\""
                              : std::string("dismissed"))
              << "\n";
    const std::u16string& items = call.texts[2];
    for (std::size_t start = 0; start < items.size();) {
      std::size_t end = items.find(u'\n', start);
      if (end == std::u16string::npos) end = items.size();
      std::cout << "    " << qvhost::Field(items.substr(start, end - start)) << "\n";
      start = end + 1;
    }
  }
  const bool failed = qvhost::PrintDialogSteps("the sheet");
  for (std::size_t i = o.dialogs.size() - unused; i < o.dialogs.size(); ++i)
    std::cout << "  --dialog \"" << qvhost::Field(o.dialogs[i]) << "\" not used: no dialog opened for it\n";
  std::vector<std::string> problems;
  if (walk) {
    problems = qvhost::ControlRecordProblems();
    std::cout << "walk problems:\n";
    for (const auto& problem : problems) std::cout << "  " << problem << "\n";
    if (problems.empty()) std::cout << "  none\n";
  }
  std::cout << "answer " << outcome.answer << "\n";
  if (outcome.answer == 1 && !o.device) {
    qv::DevmodeView view{std::span<const BYTE>(outcome.devmode)};
    const std::string size = std::to_string(view.TotalSize()) + " bytes";
    if (o.from == "app") {
      std::cout << "kept: the DEVMODE handed back to the application (" << size << ")\n";
      const std::string file = DocPropFileOf(o.printer, outcome.devmode);
      std::cout << "document-property file: " << (file.empty() ? "none" : qvhost::Field(file)) << "\n";
    } else if (outcome.keptAsUserDefault) std::cout << "kept: the user's own default DEVMODE (" << size << ")\n";
    else std::cout << "kept: nothing (the user's own default DEVMODE could not be stored)\n";
  }
  std::cout.flush();
  if (failed) throw qvhost::CommandError{qvhost::FailedStepReason(), 2};
  if (!problems.empty())
    throw qvhost::CommandError{"the walk found " + std::to_string(problems.size()) + " problem(s)", 2};
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  auto options = std::make_shared<SheetOptions>();
  auto walk = std::make_shared<bool>(false);
  auto* sheet = group->add_subcommand(
      "sheet", "open a document or device sheet, run the user's steps, say what happened");
  sheet->add_option("PRINTER", options->printer, "installed printer")->required();
  sheet->add_flag("--device", options->device, "the device sheet (printer properties) instead of the document sheet");
  sheet->add_option("--from", options->from,
                    "who opens it: preferences (printers folder, the default) or app (a document)");
  sheet->add_flag("--no-permission", options->noPermission, "the user may not change the settings");
  auto* steps = sheet->add_option("--do", options->steps,
                                  "the user's steps in the sheet, e.g. \"page:2;ok\" (default: cancel)");
  auto* dialogs = sheet->add_option("--dialog", options->dialogs,
                                    "the user's steps in the next dialog the sheet opens (repeatable)");
  sheet
      ->add_flag("--walk", *walk, "open every page and every dialog a button opens, cancel; check the controls")
      ->excludes(steps)
      ->excludes(dialogs);
  sheet->add_flag("--dump", options->dump, "print the sheet and each page's windows as it ends, and each dialog's");
  sheet->add_flag("--controls", options->controls,
                  "print each page's and dialog's items as it ends: class, feature, id, window");
  sheet->add_option("--png", options->png, "write each page and dialog as it ends to DIR/LAYOUTNAME.png");
  sheet->callback([options, walk] { OpenSheet(*options, *walk); });
});

}  // namespace
