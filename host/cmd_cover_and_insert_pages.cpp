// specialpages show | edit | check | pages | length: the special pages of an installed printer as the
// settings plug-in's list holds them, over the printer's default settings (loaded as a job loads them).
//
// `show PRINTER [--file FILE] [--records]` loads the sheet's list from "SpecialPagesSummary" (or
// from FILE's bytes) and prints "value N bytes, R records, end at O" (O the end mark's offset;
// "unreadable" for a value that is no list), then per element
// "element I KIND \"PAGE\" \"KINDTEXT\" \"SUMMARY\" selected|-" (KIND front-cover, back-cover,
// insert or exception; the texts of the list view's three columns) and its attributes as
// "  key=value" fields; with --records each parsed record as "record I" and its 18 bytes in hex.
// `edit PRINTER [--save] STEP...` runs the steps on the list as the tab's buttons run them, printing
// "STEP -> RESULT" for each: set:FEATURE=VALUE (a setting, in memory), select:I[,J...] (a click:
// those elements selected, the others not, then covers selected as a pair), delete, delete-all, undo,
// up, down (each only when its button would be enabled; false otherwise); covers (also add-covers),
// add-inserts, add-exceptions, edit-inserts, edit-exceptions (a dialog's OK, from the settings: its
// code, 0 done, 1 too many inserts or pages the list refuses, 3 too many exceptions, 5 a selection of
// another kind). The last action is then set as the buttons and the dialogs' callers set it: 5, 6,
// 7, 8 after a button that changed the list; 1 after covers that changed it; 2, 3, 4 after an add or
// edit that answered 0. Then the list as `show` prints it.
// With --save the list's value is stored as the printer's default "SpecialPagesSummary" ("saved
// 8283 bytes"); set: steps are never saved.
// `check PRINTER [--set FEATURE=OPTION]... [--all] [--macros] [--save]` does what the Special Pages
// tab does over the printer's settings (FEATURE=OPTION set first, in memory) and its stored list: on
// activation the constraint manager's refresh and the list loaded from the settings, printed as
// "constrained FEATURE: OPTION ..." for each of the five sets ("-" for an empty one) and "element I
// KIND constrained yes|no"; on leaving the checker's run, printed as "flag NAME True" for each raised
// flag (--all: every flag in order with its value). --macros adds "macro NAME FEATURE: OPTION ..."
// for each list the checker cached ("-" for an empty one). --save stores the flags the printer's
// default DEVMODE keeps, without the --set changes ("saved NAME=VALUE ... as the printer's default");
// the others live only while the settings are open.
// `pages TEXT` prints the entries a page list gives, "entry FIRST LAST" each, "start" and "end" for
// an open start or end.
// `length VALUE UNIT [--format DECIMALS:UNIT] [--separator C] [--no-rounding]` converts a length:
// UNIT 0 micrometres, 1 millimetres, 2 1/100000 inch, 3 1/100000 point; prints "micrometres M",
// "inch-units I", "rounded R" and "text \"T\"" of the format (default: 0 decimals in UNIT).
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "ui/core/data/data_mgr.h"
#include "ui/specialpages/dialogs/special_pages_dialog_classes.h"
#include "ui/specialpages/special_pages_constraint_checker.h"
#include "ui/specialpages/special_pages_constraint_mgr.h"
#include "ui/specialpages/special_pages_list_info.h"
#include "ui/specialpages/units/length_unit.h"

namespace {

using qvhost::CommandError;
using qvhost::Field;
using Qvpf::CSP_ListViewDisplayInfo;
using Qvpf::CSPElement;

constexpr int kJobLoadKind = 4;
constexpr const char* kSummaryFeature = "SpecialPagesSummary";

// The printer's model with a data manager as the settings pages have it: its rules (feature states
// computed for the loaded settings) and its string library.
class SheetData {
 public:
  SheetData(const std::string& printer, DWORD access) : model_(printer, access) {
    auto& manager = model_.Manager();
    manager.LoadSettings(model_.Handle(), kJobLoadKind, true, false);
    if (!manager.EnsureConstraintHandler() || !manager.GetCstHandler())
      throw CommandError{"the constraint rules of \"" + Field(printer) + "\" could not be loaded"};
    manager.GetCstHandler()->RefreshFeaturesInfo();
    resources_ = std::make_unique<CResourceHandler>(manager.GetDescription()->GetFolder());
    data_.SetModelMgr(&manager);
    data_.SetCstHandler(manager.GetCstHandler());
    data_.SetResourceHandler(resources_.get());
  }
  Qvpf::CDataMgr* Data() { return &data_; }
  qvhost::PrinterModel& Model() { return model_; }

 private:
  qvhost::PrinterModel model_;
  std::unique_ptr<CResourceHandler> resources_;
  Qvpf::CDataMgr data_;
};

const char* KindName(int kind) {
  switch (kind) {
    case Qvpf::kSPKindFrontCover: return "front-cover";
    case Qvpf::kSPKindBackCover: return "back-cover";
    case Qvpf::kSPKindInsert: return "insert";
    case Qvpf::kSPKindException: return "exception";
    default: return "unknown";
  }
}

std::string Attributes(const CSPElement& e) {
  std::string text = "  ";
  auto add = [&text](const char* key, const std::string& value) {
    text += std::string(text.size() > 2 ? " " : "") + key + "=" + Field(value);
  };
  const int kind = e.GetKind();
  const bool cover = kind == Qvpf::kSPKindFrontCover || kind == Qvpf::kSPKindBackCover;
  if (cover) add("cover-option", e.GetCoverOption());
  if (kind == Qvpf::kSPKindInsert) add("insert-option", e.GetInsertOption());
  if (kind == Qvpf::kSPKindException) add("pages", std::to_string(e.GetFirstPage()) + "-" + std::to_string(e.GetLastPage()));
  if (kind == Qvpf::kSPKindInsert) {
    add("page", std::to_string(e.GetPage()));
    add("quantity", std::to_string(e.GetQuantity()));
  }
  add("paper-size", e.GetPaperSize());
  add("paper-color", e.GetPaperColor());
  add("paper-type", e.GetPaperType());
  if (cover) add("printing", e.GetCoverPrintingOption());
  if (kind == Qvpf::kSPKindException) add("duplex", e.GetExceptionDuplex());
  if (kind != Qvpf::kSPKindException) add("inserter", e.GetTray8Inserter());
  add("units", e.GetUnits());
  add("custom-size", std::to_string(e.GetCustomWidth()) + "x" + std::to_string(e.GetCustomLength()));
  return text;
}

void PrintElements(CSP_ListViewDisplayInfo& list, Qvpf::IDataMgr_UI* data) {
  const auto& elements = list.Elements();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const CSPElement& e = *elements[i];
    std::cout << "element " << i + 1 << " " << KindName(e.GetKind()) << " \"" << Field(e.GetPageText(data)) << "\" \""
              << Field(e.GetKindText(data)) << "\" \"" << Field(e.GetSummaryText(data)) << "\" "
              << (e.GetState() == Qvpf::kSPStateSelected ? "selected" : "-") << "\n"
              << Attributes(e) << "\n";
  }
}

// "value N bytes, R records, end at O" of the bytes the list was loaded from.
void PrintValue(const CSP_ListViewDisplayInfo& list, const std::vector<BYTE>& value) {
  const auto& reader = list.Reader();
  std::cout << "value " << value.size() << " bytes, " << reader.RecordCount() << " records, ";
  if (reader.Records().empty()) {
    std::cout << "unreadable\n";
    return;
  }
  // The parse followed each record's length byte to the end mark.
  std::size_t end = 4;
  for (DWORD i = 0; i < reader.RecordCount(); ++i) end += value[end + 1];
  std::cout << "end at " << end << "\n";
}

void PrintRecords(const CSP_ListViewDisplayInfo& list) {
  const auto& records = list.Reader().Records();
  for (std::size_t i = 0; i + 1 < records.size(); ++i) {
    std::cout << "record " << i + 1;
    char hex[4];
    for (BYTE b : records[i].bytes) {
      std::snprintf(hex, sizeof hex, " %02X", b);
      std::cout << hex;
    }
    std::cout << "\n";
  }
}

std::vector<BYTE> ReadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw CommandError{"cannot read \"" + Field(file) + "\"", 2};
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<BYTE> StoredValue(Qvpf::IDataMgr_UI* data) {
  std::vector<BYTE> value(Qvpf::kSpecialPagesSummarySize, 0);
  data->GetFeatureData(kSummaryFeature, value.data(), static_cast<DWORD>(value.size()));
  return value;
}

// The sheet's list, empty, loaded from `value` as the tab loads it.
CSP_ListViewDisplayInfo& LoadedList(Qvpf::IDataMgr_UI* data, const std::vector<BYTE>* file) {
  CSP_ListViewDisplayInfo& list = *Qvpf::GetSPListInfoMap()->GetListInfo(0);
  list.Clear();
  if (file) list.LoadFromBuffer(data, file->empty() ? nullptr : file->data(), static_cast<DWORD>(file->size()));
  else list.LoadFromSettings(data);
  return list;
}

void Show(const std::string& printer, const std::string& file, bool records) {
  SheetData sheet(printer, PRINTER_ACCESS_USE);
  std::vector<BYTE> fileValue;
  if (!file.empty()) fileValue = ReadFile(file);
  CSP_ListViewDisplayInfo& list = LoadedList(sheet.Data(), file.empty() ? nullptr : &fileValue);
  PrintValue(list, file.empty() ? StoredValue(sheet.Data()) : fileValue);
  PrintElements(list, sheet.Data());
  if (records) PrintRecords(list);
}

// select:I[,J...]: the 1-based elements to select.
std::vector<std::size_t> Selection(const std::string& text, std::size_t count) {
  std::vector<std::size_t> picked;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string number = text.substr(at, comma - at);
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
      throw CommandError{"select takes element numbers such as select:2,3, not \"" + Field(text) + "\"", 2};
    const std::size_t index = std::stoul(number);
    if (index < 1 || index > count)
      throw CommandError{"there is no element " + number + "; the list holds " + std::to_string(count), 2};
    picked.push_back(index - 1);
    at = comma + 1;
  }
  return picked;
}

// One step; its result as the text printed behind "->".
std::string Step(CSP_ListViewDisplayInfo& list, SheetData& sheet, const std::string& step) {
  Qvpf::IDataMgr_UI* data = sheet.Data();
  auto done = [&list](bool changed, int action) {
    if (changed) list.SetLastAction(&action);
    return changed ? "true" : "false";
  };
  if (step.rfind("set:", 0) == 0) {
    qvhost::SetOptionPairs(sheet.Model().Manager(), {step.substr(4)});
    return "true";
  }
  if (step.rfind("select:", 0) == 0) {
    const auto picked = Selection(step.substr(7), list.Elements().size());
    for (const auto& element : list.Elements()) element->SetState(0);
    for (std::size_t index : picked) list.Elements()[index]->SetState(Qvpf::kSPStateSelected);
    list.PairCoverSelection();
    return "true";
  }
  if (step == "delete") return done(list.DeleteSelected(data), Qvpf::kSPActionDeleteSelected);
  if (step == "delete-all") return done(list.DeleteAll(data), Qvpf::kSPActionDeleteAll);
  if (step == "undo") return done(list.CanUndo(data) && list.Undo(data), Qvpf::kSPActionUndo);
  if (step == "up") return done(list.CanMoveUp(data) && list.MoveUp(), Qvpf::kSPActionMove);
  if (step == "down") return done(list.CanMoveDown(data) && list.MoveDown(), Qvpf::kSPActionMove);
  // The covers dialog always closes: its last action marks a change only.
  if (step == "covers" || step == "add-covers") {
    list.SetModified(false);
    const int code = list.ApplyCoverOptions(data);
    if (list.IsModified()) list.SetLastAction(&Qvpf::kSPActionCovers);
    return std::to_string(code);
  }
  // The other dialogs close, and set their last action, on 0 only.
  using Operation = int (CSP_ListViewDisplayInfo::*)(Qvpf::IDataMgr_UI*);
  const std::pair<const char*, std::pair<Operation, int>> dialogs[] = {
      {"add-inserts", {&CSP_ListViewDisplayInfo::AddInserts, Qvpf::kSPActionInserts}},
      {"add-exceptions", {&CSP_ListViewDisplayInfo::AddExceptions, Qvpf::kSPActionExceptions}},
      {"edit-inserts", {&CSP_ListViewDisplayInfo::EditInserts, Qvpf::kSPActionEdit}},
      {"edit-exceptions", {&CSP_ListViewDisplayInfo::EditExceptions, Qvpf::kSPActionEdit}},
  };
  for (const auto& [name, operation] : dialogs) {
    if (step != name) continue;
    const int code = (list.*operation.first)(data);
    if (code == Qvpf::kSPEditDone) list.SetLastAction(&operation.second);
    return std::to_string(code);
  }
  throw CommandError{"unknown step \"" + Field(step) +
                         "\"; the steps are set:FEATURE=VALUE, select:I[,J], delete, delete-all, undo, up, down, "
                         "covers, add-inserts, add-exceptions, edit-inserts, edit-exceptions",
                     2};
}

// Stores the value as the printer's default "SpecialPagesSummary", read back before it is saved.
void SaveValue(const std::string& printer, const std::vector<BYTE>& value) {
  SheetData sheet(printer, PRINTER_ALL_ACCESS);
  auto& manager = sheet.Model().Manager();
  std::vector<BYTE> back(value.size());
  if (manager.SetFeatureData(kSummaryFeature, value.data(), static_cast<DWORD>(value.size())) != S_OK ||
      manager.GetFeatureData(kSummaryFeature, back.data(), static_cast<DWORD>(back.size())) != S_OK || back != value)
    throw CommandError{"the device model did not take the special pages; nothing was saved"};
  sheet.Model().Save(printer);
  std::cout << "\"" << Field(printer) << "\": saved " << value.size() << " bytes of " << kSummaryFeature << " as "
            << sheet.Model().SavedAs() << "\n";
}

void Edit(const std::string& printer, const std::vector<std::string>& steps, bool save) {
  std::vector<BYTE> value;
  {
    SheetData sheet(printer, PRINTER_ACCESS_USE);
    CSP_ListViewDisplayInfo& list = LoadedList(sheet.Data(), nullptr);
    for (const std::string& step : steps) {
      const std::string result = Step(list, sheet, step);
      std::cout << Field(step) << " -> " << result << "\n";
    }
    std::cout << "last action " << list.GetLastAction() << "\n";
    PrintElements(list, sheet.Data());
    if (!save) return;
    DWORD size = 0;
    const BYTE* bytes = list.Serialize(&size);
    if (!bytes || size == 0)
      throw CommandError{"the elements do not fit in the special pages' value; nothing was saved"};
    value.assign(bytes, bytes + size);
  }
  SaveValue(printer, value);
}

std::string Options(const std::string& feature, const std::vector<std::string>& options) {
  std::string text = feature + ":";
  for (const std::string& option : options) text += " " + Field(option);
  return options.empty() ? text + " -" : text;
}

void Check(const std::string& printer, const std::vector<std::string>& sets, bool all, bool macros, bool save) {
  std::vector<std::pair<std::string, std::string>> flags;
  {
    SheetData sheet(printer, PRINTER_ACCESS_USE);
    Qvpf::CDataMgr* data = sheet.Data();
    qvhost::SetOptionPairs(sheet.Model().Manager(), sets);
    data->RefreshFeaturesInfo();
    // The tab's activation.
    Qvpf::CSPConstraintMgr* constraints = Qvpf::GetSPConstraintMgr();
    constraints->Refresh(data);
    CSP_ListViewDisplayInfo& list = LoadedList(data, nullptr);
    for (const auto& [feature, set] : constraints->Sets())
      std::cout << "constrained " << Options(feature, std::vector<std::string>(set->begin(), set->end())) << "\n";
    for (std::size_t i = 0; i < list.Elements().size(); ++i) {
      const CSPElement* element = list.Elements()[i].get();
      std::cout << "element " << i + 1 << " " << KindName(element->GetKind()) << " constrained "
                << (constraints->IsConstrained(data, element) ? "yes" : "no") << "\n";
    }
    // Leaving it.
    Qvpf::CSPConstraintChecker checker(data);
    if (macros)
      for (const Qvpf::SPCachedMacro& macro : Qvpf::SPCachedMacros())
        std::cout << "macro " << macro.name << " " << Options(macro.feature, checker.MacroList(macro.name)) << "\n";
    checker.CheckAllElements();
    for (const char* flag : Qvpf::SPConstraintFlags()) {
      std::string value;
      data->GetValue(flag, value);
      if (all || value == "True") std::cout << "flag " << flag << " " << Field(value) << "\n";
      flags.emplace_back(flag, value);
    }
  }
  if (!save) return;
  SheetData sheet(printer, PRINTER_ALL_ACCESS);
  auto& manager = sheet.Model().Manager();
  std::string saved;
  for (const auto& [flag, value] : flags) {
    if (qvhost::PlugInStoreOf(manager, flag) != Qvpf::CPrinterDriverSettings::kDevmodeStore) continue;
    std::string back;
    if (manager.SetCurrentOption(flag, value) != S_OK || manager.GetCurrentOption(flag, back) != S_OK || back != value)
      throw CommandError{"the device model did not take " + flag + "=" + Field(value) + "; nothing was saved"};
    saved += " " + flag + "=" + Field(value);
  }
  if (saved.empty())
    throw CommandError{"the printer's DEVMODE keeps none of the special-pages flags; nothing was saved"};
  sheet.Model().Save(printer);
  std::cout << "\"" << Field(printer) << "\": saved" << saved << " as " << sheet.Model().SavedAs() << "\n";
}

void Pages(const std::string& text) {
  std::vector<Qvpf::SPPageRange> entries;
  Qvpf::ParsePageList(text, entries);
  const auto page = [](int number, int open, const char* name) {
    return number == open ? std::string(name) : std::to_string(number);
  };
  for (const auto& entry : entries)
    std::cout << "entry " << page(entry.first, INT_MIN, "start") << " " << page(entry.last, INT_MAX, "end") << "\n";
}

int Unit(int unit) {
  if (unit < 0 || unit > 3)
    throw CommandError{"unknown unit " + std::to_string(unit) +
                           "; the units are 0 micrometres, 1 millimetres, 2 1/100000 inch, 3 1/100000 point",
                       2};
  return unit;
}

void Length(const std::string& valueText, int unit, const std::string& format, const std::string& separator,
            bool noRounding) {
  if (valueText.empty() || valueText.size() > 10 || valueText.find_first_not_of("0123456789") != std::string::npos ||
      std::stoull(valueText) > 0xFFFFFFFFull)
    throw CommandError{"VALUE takes a whole number from 0 to 4294967295, not \"" + Field(valueText) + "\"", 2};
  if (separator.size() != 1) throw CommandError{"--separator takes one character", 2};
  int decimals = 0;
  int outUnit = Unit(unit);
  if (!format.empty()) {
    const auto colon = format.find(':');
    const std::string d = format.substr(0, colon);
    const std::string u = colon == std::string::npos ? std::string() : format.substr(colon + 1);
    if (d.size() != 1 || u.size() != 1 || !std::isdigit(static_cast<unsigned char>(d[0])) ||
        !std::isdigit(static_cast<unsigned char>(u[0])) || d[0] > '5')
      throw CommandError{"--format takes DECIMALS:UNIT with 0 to 5 decimals, such as 1:1, not \"" + Field(format) + "\"",
                         2};
    decimals = d[0] - '0';
    outUnit = Unit(u[0] - '0');
  }
  std::optional<Qvpf::CLengthUnit> held;
  try {
    held.emplace(static_cast<std::uint32_t>(std::stoull(valueText)), unit, separator[0]);
  } catch (const std::out_of_range&) {
    throw CommandError{"VALUE " + valueText + " is too large a length for 32-bit units (at most about 15 m)", 2};
  }
  Qvpf::CLengthUnit& length = *held;
  length.SetRounding(!noRounding);
  char text[Qvpf::CLengthUnit::kFormatSize];
  length.Format(text, decimals, outUnit);
  std::cout << "micrometres " << length.Micrometres() << "\ninch-units " << length.InchUnits() << "\nrounded "
            << length.GetRounded(decimals, outUnit) << "\ntext \"" << text << "\"\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  // The core's reset commands reach the sheet's list as in the plug-in.
  Qvpf::RegisterSpecialPagesDialogClasses();
  auto* group = qvhost::Subcommand(app, "specialpages", "covers, inserts and exceptions of a printer's settings");

  auto* show = group->add_subcommand("show", "the special pages of the printer's default settings, or of a file");
  static std::string showPrinter, showFile;
  static bool showRecords = false;
  show->add_option("PRINTER", showPrinter, "installed printer")->required();
  show->add_option("--file", showFile, "a SpecialPagesSummary value to read instead of the printer's");
  show->add_flag("--records", showRecords, "also the parsed records in hex");
  show->callback([] { Show(showPrinter, showFile, showRecords); });

  auto* edit = group->add_subcommand("edit", "select, delete, undo and move special pages as the tab's buttons do");
  static std::string editPrinter;
  static std::vector<std::string> steps;
  static bool save = false;
  edit->add_option("PRINTER", editPrinter, "installed printer")->required();
  edit->add_option("STEP", steps, "set:F=V, select:I[,J], a button, a dialog's OK")->required();
  edit->add_flag("--save", save, "store the resulting special pages as the printer's default");
  edit->callback([] { Edit(editPrinter, steps, save); });

  auto* check =
      group->add_subcommand("check", "the special-pages constraints and flags, as the Special Pages tab finds them");
  static std::string checkPrinter;
  static std::vector<std::string> checkSets;
  static bool checkAll = false, checkMacros = false, checkSave = false;
  check->add_option("PRINTER", checkPrinter, "installed printer")->required();
  check->add_option("--set", checkSets, "FEATURE=OPTION set in memory first");
  check->add_flag("--all", checkAll, "every flag with its value, not only the raised ones");
  check->add_flag("--macros", checkMacros, "also the paper lists the checker cached");
  check->add_flag("--save", checkSave, "store the flags the DEVMODE keeps as the printer's default");
  check->callback([] { Check(checkPrinter, checkSets, checkAll, checkMacros, checkSave); });

  auto* pages = group->add_subcommand("pages", "the entries of a page list as the add dialogs' list reads them");
  static std::string pageText;
  pages->add_option("TEXT", pageText, "a page list such as \"1, 3-5, 8-\"")->required();
  pages->callback([] { Pages(pageText); });

  auto* length = group->add_subcommand("length", "convert and format a length as the margin boxes do");
  static std::string value, format, separator = ".";
  static int unit = 0;
  static bool noRounding = false;
  length->add_option("VALUE", value, "whole number in UNIT")->required();
  length->add_option("UNIT", unit, "0 micrometres, 1 millimetres, 2 1/100000 inch, 3 1/100000 point")->required();
  length->add_option("--format", format, "DECIMALS:UNIT of the text, e.g. 1:1 (default 0 decimals in UNIT)");
  length->add_option("--separator", separator, "decimal separator (default .)");
  length->add_flag("--no-rounding", noRounding, "truncate instead of rounding half up");
  length->callback([] { Length(value, unit, format, separator, noRounding); });
});

}  // namespace
