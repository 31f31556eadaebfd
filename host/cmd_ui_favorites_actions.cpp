/*
 * Carries out saved-setting actions the way a user would in the document sheet. An action turns
 * layout names into script steps, runs one sheet with them, and prints a verdict that, for all but
 * the edit and tree actions, rests on what the store or the printer's settings hold afterwards.
 * The recorder is the shared state: a run fills it, and the step report, the message lines and the
 * tree are read from it before the next run. The sheets take the settings lock themselves, so the
 * caller must have released its own. A CommandError ends the whole sequence, leaving earlier
 * actions done.
 */
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "host/command_registry.h"
#include "host/favorite_actions.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "host/printer_data_mgr.h"
#include "host/ui_sheet_run.h"
#include "platform/base/utf.h"
#include "platform/machine/machine.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/recorder.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/favorite_selector.h"
#include "ui/dialogs/favorite_tree.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace qvhost {

namespace {

// Layout names of tabs; Page() turns them into the visible titles that a "page:" step takes.
constexpr char kPaperOutputTab[] = "TAB_T003_PaperOutput";
constexpr char kBasicTab[] = "TAB_T013_Basic";

// A text inside a step: the script's separators taken literally.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The backslash is escaped too, or one in a name would swallow the character after it. For
    // example a=b;c becomes a\=b\;c and stays one value of one step.
    if (c == ';' || c == '|' || c == ':' || c == '=' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Builds step fragments from layout names through the data manager, so no control id or tab title
// is fixed here. It keeps a reference, so the data manager must outlive it.
class StepMaker {
 public:
  explicit StepMaker(Qvpf::IDataMgr_UI& data) : data_(data) {}

  // "#ID" of a layout item; an error when the printer's layout lacks it.
  std::string Item(const std::string& layout) {
    std::u16string library;
    UINT id = 0;
    // Id 0 counts as not found, so a step with "#0" is never made.
    if (!data_.GetResource(layout, "Resource", library, id) || id == 0)
      throw CommandError{"the printer's layout has no item \"" + layout + "\" for saved settings"};
    return "#" + std::to_string(id);
  }
  // "page:TITLE" of a tab.
  std::string Page(const std::string& tab) {
    std::u16string library, title;
    UINT id = 0;
    // The order matters: GetResource fills the library and id that the string load needs. An empty
    // title is refused because it could select no page.
    if (!data_.GetResource(tab, "Name", library, id) || !data_.LoadStringFromDlls(library, id, title) || title.empty())
      throw CommandError{"the printer's layout has no tab \"" + tab + "\""};
    return "page:" + Escaped(qv::Utf16ToUtf8(title));
  }

 private:
  Qvpf::IDataMgr_UI& data_;
};

// Reads the store anew at every call, so positions and counts taken after a sheet include what
// that sheet changed.
std::vector<std::u16string> Entries(Qvpf::CUICmd_Favorite& store) {
  std::vector<std::u16string> names;
  store.EnumEntries(names);
  return names;
}

// The position of an entry in the lists; an error for a name the store lacks.
std::size_t PositionOf(Qvpf::CUICmd_Favorite& store, const std::u16string& name, const char* option) {
  // The position is zero-based and holds only until the entries are next changed.
  const auto names = Entries(store);
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) throw CommandError{std::string(option) + ": no saved setting \"" + Field(name) + "\"", 2};
  return static_cast<std::size_t>(found - names.begin());
}

// Splits at the last separator, so the first part may contain it: "A=B=C" gives "A=B" and "C". An
// empty first part is an error, while an empty second part is passed on to the caller.
std::pair<std::string, std::string> SplitAt(const std::string& text, char separator, const char* option,
                                            const char* form) {
  const std::size_t at = text.rfind(separator);
  if (at == std::string::npos || at == 0) throw CommandError{std::string(option) + ": expected " + form, 2};
  return {text.substr(0, at), text.substr(at + 1)};
}

// The Windows message box results IDOK, IDCANCEL, IDYES and IDNO.
const char* AnswerName(std::int64_t answer) {
  switch (answer) {
    case 1: return "OK";
    case 2: return "Cancel";
    case 6: return "Yes";
    case 7: return "No";
    default: return "other";
  }
}

// The sheet with the steps and the one dialog's; prints the steps and the message boxes. True when
// every step was done, no dialog had to be cancelled for want of steps and the sheet ended with OK.
bool RunInSheet(const std::string& printer, const std::string& sheetSteps, const std::string& dialogSteps,
                std::vector<std::string> reports = {}) {
  SheetOptions options;
  options.printer = printer;
  options.reports = std::move(reports);
  options.steps = sheetSteps;
  // Without dialog steps no dialog is scripted, as for a load, which happens in the sheet alone.
  if (!dialogSteps.empty()) options.dialogs = {dialogSteps};
  const SheetRun run = RunSheet(options);
  const bool failed = PrintDialogSteps("the sheet");
  bool spent = false;
  for (const auto& call : qv::user::Recorder::Calls()) {
    // A dialog still open when its steps ran out was cancelled: it refused what it was asked.
    spent = spent || (call.function == "DialogStep" && call.flags);
    // The title is the second text, so a record with fewer than two is skipped before it is
    // indexed.
    if ((call.function != "MessageBoxW" && call.function != "SHMessageBoxCheckW") || call.texts.size() < 2) continue;
    std::cout << "  message " << QuotedField(call.texts[1]) << " -> " << AnswerName(call.result) << "\n";
  }
  if (run.unusedDialogs) std::cout << "  the saved-settings dialog did not open\n";
  return !failed && !spent && run.unusedDialogs == 0 && run.outcome.answer == 1;
}

// The printer's settings as the sheet left them hold what the entry holds: a value the model refused
// leaves the sheet's OK without the load.
bool SettingsFollowEntry(const std::string& printer, const std::u16string& name) {
  // Opens the printer again, because the caller's data manager loaded its settings before the
  // sheet ran and would still show the old values.
  PrinterDataMgr printerData(printer);
  Qvpf::CUICmd_Favorite store(&printerData.Data());
  return store.Exists(name) && Qvpf::FirstFeatureUnlikeEntry(&printerData.Data(), store, name).empty();
}

void Outcome(const std::string& action, bool done) {
  std::cout << action << " -> " << (done ? "true" : "false") << "\n";
}

}  // namespace

void RunFavoriteActions(const std::string& printer, const FavoriteActions& a, Qvpf::IDataMgr_UI& data,
                        Qvpf::CUICmd_Favorite& store) {
  if (a.withComment && a.save.empty()) throw CommandError{"--comment goes with --save", 2};
  StepMaker make(data);
  // Looked up before any action, so a layout without this list is an error even for an action that
  // does not use it.
  const std::string list = make.Item("LST_D048_FavoriteList");
  // The last "ok" is the sheet's own, after the dialog has closed; the dialog's steps travel in a
  // separate script.
  const auto openEdit = [&] {
    return make.Page(kPaperOutputTab) + ";click:" + make.Item("BTN_T003_EditSetting") + ";ok";
  };
  // Selects by position, not by name, so the dialog's list must be in the store's order. The
  // position is looked up when the action starts, after earlier actions have taken effect: the
  // third entry gives "=#2".
  const auto pick = [&](const std::u16string& name, const char* option) {
    return "select:" + list + "=#" + std::to_string(PositionOf(store, name, option));
  };

  if (!a.save.empty()) {
    const std::u16string name = NewName("--save", a.save);
    std::string steps = "type:" + make.Item("CMB_D058_SaveSettingName") + "=" + Escaped(a.save);
    if (a.withComment) steps += ";type:" + make.Item("EDT_D058_FavoriteCommentSave") + "=" + Escaped(a.comment);
    const std::string sheet = make.Page(kPaperOutputTab) + ";click:" + make.Item("BTN_T003_SaveSetting") + ";ok";
    std::cout << "save " << QuotedField(name) << "\n";
    const bool done = RunInSheet(printer, sheet, steps + ";ok");
    std::u16string comment;
    // The comment is compared exactly, so one stored in any altered form makes the save false.
    Outcome("save", done && store.Exists(name) &&
                        (!a.withComment || (store.GetComment(name, comment) && comment == Wide(a.comment))));
  }
  if (!a.rename.empty()) {
    const auto [from, to] = SplitAt(a.rename, '=', "--rename", "OLD=NEW");
    const std::u16string oldName = Wide(from), newName = NewName("--rename", to);
    // The focus step moves out of the name box before OK is pressed.
    const std::string steps = pick(oldName, "--rename") + ";type:" + make.Item("EDT_D048_FavoriteNameEdit") + "=" +
                              Escaped(to) + ";focus:" + list + ";ok";
    std::cout << "rename " << QuotedField(oldName) << " -> " << QuotedField(newName) << "\n";
    const bool done = RunInSheet(printer, openEdit(), steps);
    // Renaming an entry to its own name leaves the old name in place, so its absence is required
    // only when the names differ.
    Outcome("rename", done && store.Exists(newName) && (oldName == newName || !store.Exists(oldName)));
  }
  if (!a.move.empty()) {
    const auto [what, way] = SplitAt(a.move, '=', "--move", "NAME=up|down");
    if (way != "up" && way != "down") throw CommandError{"--move: expected NAME=up|down", 2};
    const std::u16string name = Wide(what);
    const std::size_t before = PositionOf(store, name, "--move");
    const std::string button = make.Item(way == "up" ? "BTN_D048_FavoriteUp" : "BTN_D048_FavoriteDown");
    std::cout << "move " << QuotedField(name) << " " << way << "\n";
    const bool done = RunInSheet(printer, openEdit(), pick(name, "--move") + ";click:" + button + ";ok");
    const auto names = Entries(store);
    const auto after = std::find(names.begin(), names.end(), name);
    // From position 2, up must end at 1 and down at 3. Moving the first entry up is false: 0 - 1
    // wraps to the largest size_t, which no position equals. Moving the last one down is false as
    // well, since no entry can stand past the end.
    Outcome("move", done && after != names.end() &&
                        static_cast<std::size_t>(after - names.begin()) == (way == "up" ? before - 1 : before + 1));
  }
  if (!a.remove.empty()) {
    const std::u16string name = Wide(a.remove);
    // pick() throws for a name the store lacks, so a "true" below means the entry was there and
    // this run removed it.
    const std::string steps = pick(name, "--delete") + ";click:" + make.Item("BTN_D048_FavoriteDelete") + ";ok";
    std::cout << "delete " << QuotedField(name) << "\n";
    // The deletion reaches the store at once, whatever ends the dialog.
    RunInSheet(printer, openEdit(), steps);
    Outcome("delete", !store.Exists(name));
  }
  if (!a.import.empty()) {
    const std::size_t before = Entries(store).size();
    try {
      // Must be set before the sheet runs, as the import button's file dialog takes its answer
      // from here.
      qv::user::SetFileDialogScript(a.import);
    } catch (const std::invalid_argument& e) {
      throw CommandError{std::string("--import: ") + e.what(), 2};
    }
    std::cout << "import " << Field(a.import) << "\n";
    const bool done = RunInSheet(printer, openEdit(), "click:" + make.Item("BTN_D048_FavoriteFileRead") + ";ok");
    qv::user::SetFileDialogScript("");
    // Exactly one more entry is required, so a file that is refused or adds nothing is false even
    // when every step was done.
    Outcome("import", done && Entries(store).size() == before + 1);
  }
  if (!a.edit.empty()) {
    std::cout << "edit\n";
    // STEPS go in as written, without escaping, and must close the dialog themselves: if they run
    // out while it is open, the result is false.
    Outcome("edit", RunInSheet(printer, openEdit(), a.edit));
  }
  if (!a.tree.empty()) {
    const std::u16string name = Wide(a.tree);
    std::cout << "tree " << QuotedField(name) << "\n";
    // The result is dropped and no verdict printed, as the tree is the answer. The extra report
    // name asks for the tree's records, which are read back below.
    RunInSheet(printer, openEdit(), pick(name, "--tree") + ";cancel", {Qvpf::kFavoriteTreeRecordCall});
    // The last build is the tree of the entry the dialog ended on.
    std::vector<std::u16string> lines;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == Qvpf::kFavoriteTreeRecordCall) lines = call.texts;
    for (const auto& line : lines) {
      // "DEPTH<TAB>FLAGS<TAB>TEXT": the text is the user's and may hold anything.
      const std::size_t first = line.find(u'\t'), second = line.find(u'\t', first + 1);
      // Only the first two tabs separate, so later ones stay in the text. In a line without tabs,
      // first + 1 wraps to 0, the second search fails too and the line is skipped.
      if (second == std::u16string::npos) continue;
      std::cout << Field(line.substr(0, first)) << "\t" << Field(line.substr(first + 1, second - first - 1)) << "\t"
                << Field(line.substr(second + 1)) << "\n";
    }
  }
  if (!a.load.empty()) {
    const std::u16string name = Wide(a.load);
    // The selector is also addressed by store position, so it must list the entries in the store's
    // order.
    const std::string sheet = make.Page(kBasicTab) + ";select:" + make.Item("CMB_T013_SelectFavoriteName") + "=#" +
                              std::to_string(PositionOf(store, name, "--load")) + ";ok";
    std::cout << "load " << QuotedField(name) << "\n";
    const bool done = RunInSheet(printer, sheet, "");
    Outcome("load", done && SettingsFollowEntry(printer, name));
  }
}

}  // namespace qvhost
