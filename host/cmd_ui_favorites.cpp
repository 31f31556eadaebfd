// ui favorites PRINTER [NAME] [--store STEP]...: the saved settings of an installed printer for the
// current user, through the store a settings sheet builds (which creates the store on first use and
// brings an older one to the current layout), over the printer's default settings.
//
// Each STEP runs in the order given and prints "STEP -> true|false":
//   add:NAME  delete:NAME  clear:NAME           a new entry at the end, removing one, emptying its values
//   rename:OLD=NEW                              moving a user entry to a new name
//   reorder:NAME,NAME,...                       every entry once, in the new order
//   set:NAME:FEATURE=VALUE  paper:NAME=VALUE    one value (the default deletes it); the paper size
//   comment:NAME=TEXT                           "\n" in TEXT is a line break (stored as CR LF), "\"
//                                               before any other character takes that character
// Then without NAME one line per entry in order, "NAME<TAB>predefined|predefined writable|user<TAB>
// order N<TAB>comment "TEXT"" ("no comment" in place of the last field without one); with NAME
// "comment "TEXT"" and one "FEATURE=VALUE" line per value the entry holds. Texts have their control
// characters escaped, and \ and " inside quotes. A malformed step is an error before any step runs.
//
// After the steps, as the saved-settings edit dialog's buttons do it (FILE a path of the machine):
//   --export NAME=FILE   the entry into FILE, split at the last "=" (".vqj" appended unless the file
//                        name holds it):
//                        "export "NAME" -> FILE sections N", else "export failed" and exit 1
//   --read FILE          the file checked and read against the store's entries, message boxes
//                        answered by "script.messagebox": "model same|other" (nothing for a file
//                        that cannot be opened), then what was read
//                        ("name", "comment", "value FEATURE "VALUE"" lines), one "message N" line per
//                        box and "result add|duplicate|refused". The store is not changed.
// With either of them and no NAME, the list of entries is left out.
//
// As a user does it in the document sheet (each action one sheet, its steps generated from the items'
// layout names; see favorite_actions.h), in this order, each printing "ACTION -> true|false", the
// steps and each message box shown ("message "TITLE" -> ANSWER"), then the list or NAME's values:
//   --save NAME [--comment TEXT]   the Paper/Output tab's save dialog over the current settings
//   --rename OLD=NEW  --move NAME=up|down  --delete NAME    the edit dialog's name box and buttons
//   --import FILE     the edit dialog's import ("script.filedialog" = FILE; message boxes answered by
//                     "script.messagebox"), then OK
//   --edit STEPS      any steps in the edit dialog, after which the sheet's OK
//   --load NAME       the Basic tab's saved-setting selector, then the sheet's OK; true when the
//                     printer's settings then hold the entry's values
//   --tree NAME       the edit dialog's value tree of NAME, "DEPTH<TAB>FLAGS<TAB>TEXT" a node in tree
//                     order (FLAGS "m" marked, "e" expanded, "me" or "-"); the dialog is cancelled
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/settings/stores/current_user_reg_access.h"
#include "host/command_registry.h"
#include "host/favorite_actions.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/layout_handler.h"
#include "framework/constraints/cst_handler.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "ui/dialogs/favorite_file_flow.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace {

using qvhost::Field;

struct Step {
  std::string text;  // as given
  std::string kind;
  std::u16string name;
  std::u16string other;  // new name, value or comment
  std::string feature;
  std::vector<std::u16string> names;
};

qvhost::CommandError BadStep(const std::string& step, const std::string& why) {
  return qvhost::CommandError{"step \"" + Field(step) + "\": " + why, 2};
}

std::u16string Wide(const std::string& step, std::string_view text) {
  std::u16string wide;
  if (!qv::TryUtf8ToUtf16(text, wide)) throw BadStep(step, "not UTF-8 text");
  return wide;
}

// "\n" a line break as the comment edit box stores it; a backslash takes the next character as it is.
std::u16string CommentText(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\\' || i + 1 == text.size()) {
      out += text[i];
    } else if (text[++i] == u'n') {
      out += u"\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

Step Parse(const std::string& text) {
  Step step{text, {}, {}, {}, {}, {}};
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) throw BadStep(text, "expected KIND:ARGUMENTS");
  step.kind = text.substr(0, colon);
  const std::string rest = text.substr(colon + 1);
  auto split = [&](const std::string& part, char separator, std::string& before, std::string& after) {
    const std::size_t at = part.find(separator);
    if (at == std::string::npos) throw BadStep(text, std::string("expected '") + separator + "'");
    before = part.substr(0, at);
    after = part.substr(at + 1);
  };
  std::string name, other;
  if (step.kind == "add" || step.kind == "delete" || step.kind == "clear") {
    step.name = Wide(text, rest);
  } else if (step.kind == "rename" || step.kind == "paper" || step.kind == "comment") {
    split(rest, '=', name, other);
    step.name = Wide(text, name);
    step.other = Wide(text, other);
    if (step.kind == "comment") step.other = CommentText(step.other);
  } else if (step.kind == "set") {
    std::string assignment;
    split(rest, ':', name, assignment);
    split(assignment, '=', step.feature, other);
    step.name = Wide(text, name);
    step.other = Wide(text, other);
  } else if (step.kind == "reorder") {
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = rest.find(',', start);
      step.names.push_back(Wide(text, rest.substr(start, comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } else {
    throw BadStep(text, "unknown kind \"" + Field(step.kind) + "\" (add, delete, rename, reorder, set, paper, clear, "
                                                               "comment)");
  }
  return step;
}

bool Run(Qvpf::CUICmd_Favorite& store, const Step& step) {
  if (step.kind == "add") return store.AddEntry(step.name);
  if (step.kind == "delete") return store.DeleteEntry(step.name);
  if (step.kind == "clear") return store.ClearEntryValues(step.name);
  if (step.kind == "rename") return store.RenameEntry(step.name, step.other);
  if (step.kind == "reorder") return store.Reorder(step.names);
  if (step.kind == "set") return store.SetEntryValue(step.name, step.feature, step.other);
  if (step.kind == "paper") return store.SetPaperSizeValue(step.name, "PaperSize", step.other);
  return store.SetComment(step.name, step.other);
}

std::string CommentField(Qvpf::CUICmd_Favorite& store, const std::u16string& name) {
  std::u16string comment;
  return store.GetComment(name, comment) ? "comment " + qvhost::QuotedField(comment) : "no comment";
}

struct FileSteps {
  std::string exportTo;  // NAME=FILE
  std::string readFrom;
};

std::u16string MachinePath(const std::string& text, const char* option) {
  std::u16string path;
  if (!qv::TryUtf8ToUtf16(text, path) || path.empty())
    throw qvhost::CommandError{std::string(option) + ": \"" + Field(text) + "\" is no path", 2};
  return path;
}

void ExportEntry(Qvpf::CDataMgr& data, Qvpf::CUICmd_Favorite& store, const std::string& request) {
  // A path rarely holds "=", a saved setting's name may: the last one separates them.
  const std::size_t equals = request.rfind('=');
  if (equals == std::string::npos || equals == 0) throw qvhost::CommandError{"--export: expected NAME=FILE", 2};
  std::u16string name;
  if (!qv::TryUtf8ToUtf16(request.substr(0, equals), name))
    throw qvhost::CommandError{"--export: the name is not UTF-8 text", 2};
  std::u16string path = MachinePath(request.substr(equals + 1), "--export");
  const std::size_t slash = path.find_last_of(u'\\') + 1;
  path = path.substr(0, slash) + Qvpf::WithFavoriteFileExtension(path.substr(slash));
  Qvpf::CStoreSavedSettingList list(store, name);
  Qvpf::CFavoriteFileFlow flow(&data, nullptr, store, list);
  const int sections = flow.ExportTo(path);
  if (sections < 0) throw qvhost::CommandError{"export failed"};
  std::cout << "export " << qvhost::QuotedField(name) << " -> " << Field(path) << " sections " << sections << "\n";
}

void ReadEntry(Qvpf::CDataMgr& data, Qvpf::CUICmd_Favorite& store, const std::string& file) {
  const std::u16string path = MachinePath(file, "--read");
  Qvpf::CStoreSavedSettingList list(store, u"");
  Qvpf::CFavoriteFileFlow flow(&data, nullptr, store, list);
  const Qvpf::FavoriteReadResult result = flow.ReadFile(path);
  if (result != Qvpf::FavoriteReadResult::kUnreadable)
    std::cout << "model " << (result == Qvpf::FavoriteReadResult::kOtherModel ? "other" : "same") << "\n";
  if (result == Qvpf::FavoriteReadResult::kAdded || result == Qvpf::FavoriteReadResult::kDuplicate) {
    const auto& entry = flow.LastEntry();
    std::cout << "name " << qvhost::QuotedField(entry.name) << "\ncomment " << qvhost::QuotedField(entry.comment)
              << "\n";
    for (const auto& [feature, value] : entry.values)
      std::cout << "value " << Field(feature) << " " << qvhost::QuotedField(value) << "\n";
  }
  for (const auto& message : flow.ShownMessages()) std::cout << "message " << message << "\n";
  const char* outcome = result == Qvpf::FavoriteReadResult::kAdded       ? "add"
                        : result == Qvpf::FavoriteReadResult::kDuplicate ? "duplicate"
                                                                         : "refused";
  std::cout << "result " << outcome << "\n";
}

void Favorites(const std::string& printer, const std::string& entry, const std::vector<std::string>& stepTexts,
               const FileSteps& files, const qvhost::FavoriteActions& actions) {
  std::vector<Step> steps;
  for (const auto& text : stepTexts) steps.push_back(Parse(text));
  std::u16string entryName;
  if (!qv::TryUtf8ToUtf16(entry, entryName))
    throw qvhost::CommandError{"the saved-setting name \"" + Field(entry) + "\" is not UTF-8 text", 2};

  qvhost::PrinterModel model(printer, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  manager.LoadSettings(model.Handle(), 0, true, false);
  Qvpf::CDataMgr data;
  data.SetModelMgr(&manager);
  // The file steps show messages and ask the constraint rules, as the edit dialog does.
  std::unique_ptr<CResourceHandler> resources;
  // The layout names the string library the message boxes take their texts from.
  Qvpf::CLayoutHandler layout;
  const bool withFiles = !files.exportTo.empty() || !files.readFrom.empty();
  if (withFiles || actions.Any()) {
    layout.Initialize(manager.GetDescription(), &manager);
    data.SetLayoutHandler(&layout);
    if (!manager.EnsureConstraintHandler() || !manager.GetCstHandler())
      throw qvhost::CommandError{"the constraint rules of \"" + Field(printer) + "\" could not be loaded"};
    manager.GetCstHandler()->RefreshFeaturesInfo();
    resources = std::make_unique<CResourceHandler>(manager.GetDescription()->GetFolder());
    data.SetCstHandler(manager.GetCstHandler());
    data.SetResourceHandler(resources.get());
  }
  Qvpf::CUICmd_Favorite store(&data);
  if (store.KeyPath().empty())
    throw qvhost::CommandError{"\"" + Field(printer) + "\" has no per-user settings key for its saved settings"};

  {
    // Released before the actions, whose sheets take the lock themselves.
    const auto lock = steps.empty() ? nullptr : qvhost::LockSettingsForChange();
    for (const auto& step : steps)
      std::cout << Field(step.text) << " -> " << (Run(store, step) ? "true" : "false") << "\n";
  }
  if (actions.Any()) qvhost::RunFavoriteActions(printer, actions, data, store);
  if (!files.exportTo.empty()) ExportEntry(data, store, files.exportTo);
  if (!files.readFrom.empty()) ReadEntry(data, store, files.readFrom);
  // The tree is what was asked: the list of entries would bury it.
  if ((withFiles || !actions.tree.empty()) && entry.empty()) return;

  if (!entry.empty()) {
    if (!store.Exists(entryName))
      throw qvhost::CommandError{"no saved setting \"" + Field(entry) + "\" for \"" + Field(printer) + "\"", 2};
    std::cout << CommentField(store, entryName) << "\n";
    std::vector<std::string> features;
    store.GetStoredFeatures(entryName, features);
    for (const auto& feature : features) {
      std::u16string value;
      bool usedDefault = false;
      if (store.GetEntryValue(entryName, feature, value, usedDefault))
        std::cout << Field(feature) << "=" << Field(value) << "\n";
    }
    return;
  }
  std::vector<std::u16string> names;
  // Nothing creates the store on the PostScript core: no key there is an empty list, not a fault.
  if (!store.EnumEntries(names) && names.empty() && CCurrentUserRegAccess(store.KeyPath()).KeyExists())
    throw qvhost::CommandError{"the saved settings of \"" + Field(printer) + "\" could not be read"};
  const std::u16string previous = store.GetPreviousName();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const char* kind = !store.IsPredefined(names[i]) ? "user"
                       : names[i] == previous        ? "predefined writable"
                                                     : "predefined";
    std::cout << Field(names[i]) << "\t" << kind << "\torder " << i << "\t" << CommentField(store, names[i]) << "\n";
  }
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  static std::string printer, entry;
  static std::vector<std::string> steps;
  static FileSteps files;
  static qvhost::FavoriteActions actions;
  auto* command = group->add_subcommand("favorites", "the saved settings of a printer: list, show, change");
  command->add_option("PRINTER", printer, "installed printer")->required();
  command->add_option("NAME", entry, "a saved setting to show with its values");
  command->footer(
      "STEP: add:NAME, delete:NAME, clear:NAME, rename:OLD=NEW, reorder:NAME,NAME,...,\n"
      "      set:NAME:FEATURE=VALUE, paper:NAME=VALUE, comment:NAME=TEXT (\\n in TEXT: a line break)");
  command->add_option("--store", steps, "a change (STEP below), run in the order given")
      // One step an occurrence, so that NAME after a step stays the entry to show.
      ->allow_extra_args(false);
  command->add_option("--export", files.exportTo,
                      "NAME=FILE (split at the last '='): the saved setting into an exchange file");
  command->add_option("--read", files.readFrom, "FILE: an exchange file checked and read, nothing changed");
  command->add_option("--save", actions.save, "NAME: the save dialog over the current settings");
  command->add_option("--comment", actions.comment, "TEXT: the comment --save writes")
      ->each([](const std::string&) { actions.withComment = true; });
  command->add_option("--rename", actions.rename, "OLD=NEW: the edit dialog's name box, then OK");
  command->add_option("--move", actions.move, "NAME=up|down: the edit dialog's Up or Down, then OK");
  command->add_option("--delete", actions.remove, "NAME: the edit dialog's Delete, then OK");
  command->add_option("--import", actions.import, "FILE: the edit dialog's Import of an exchange file, then OK");
  command->add_option("--edit", actions.edit, "STEPS: any steps in the edit dialog");
  command->add_option("--load", actions.load, "NAME: the Basic tab's saved-setting selector, then OK");
  command->add_option("--tree", actions.tree, "NAME: the edit dialog's tree of NAME's values, then Cancel");
  command->callback([] { Favorites(printer, entry, steps, files, actions); });
});

}  // namespace
