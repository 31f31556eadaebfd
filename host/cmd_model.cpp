// model show PRINTER [FEATURE...] | set PRINTER FEATURE=OPTION [FEATURE=OPTION ...]: the device model
// of an installed printer as the driver's settings pages see it, over the printer's default DEVMODE.
//
// Both load the settings through the device model manager with store kind 4, as the rendering
// plug-in loads them for a job (the manager applies the defaults the kind asks for after the load),
// so `show` lists what the next job carries.
// `show` prints "core unidrv" or "core ps", then each listed feature in the model's order as
// "feature NAME<TAB>DISPLAY<TAB>current=OPTION<TAB>default=OPTION<TAB>store=WHERE" (an empty OPTION
// when the model gives none) followed by its options, "  option NAME<TAB>DISPLAY" a line, with
// "<TAB>size=WIDTHxLENGTH" (micrometres) behind an option whose feature answers its paper size
// (the paper sizes: the description's, the user's forms, the custom size). Options
// and the current option are the description's names also where the core driver keeps the value
// under its own names. WHERE is "core driver: NAME" (the core driver's feature that keeps the value),
// "setting store N (ROW)" (one of the plug-in's setting stores, as `settings show` numbers them),
// "public DEVMODE" or "none". Behind the paper size, when the description's own default differs from
// the user's locale paper that a new printer takes, "  note: ..." says so. A name the model lists twice
// (a description feature and a core feature of the same name, which both reach the description's
// feature) is shown once. With FEATURE names, only those features are shown, in the model's order; a
// name the model does not list is an error. A setting that holds a block of bytes shows its first bytes
// and size unless --full is given.
// `set` checks every pair against the model before it changes anything (an option of the feature;
// for a number feature any whole number, which the model may still refuse), then makes the changes in
// order as the settings pages make them: the description's constraint rules check each one. A change
// no rule touches is set through its feature object. A change a rule touches is carried out by the
// rule's action, and `set` prints "rules: FEATURE=OPTION " with what the rule does, the settings
// that make it fire ("because ...") and the settings the rules ask for with it, each message box the
// driver's conflict messages show (made by the driver's message creator from the printer's string
// library) as "message: \"CAPTION\" [BUTTONS]", its text as "  | " lines and "  answer: ANSWER"
// (the machine's message-box script answers for the user, IDOK when it holds none; a box the user
// asked not to see again is "not shown" with the answer it gave at once), and every other setting
// the change moved as "also changed: FEATURE=OPTION (was OLD)".
// A change the rules refuse is an error that says why, and nothing is saved; so is a change whose
// rules move a setting this command cannot keep. Then `set` reads each
// feature back, and only when every pair reads back as set saves every setting store the changes
// wrote with the store kind that puts it where a job's load reads it (printer data, the user's keys,
// the device options' printer data and per-user copy), then the resulting DEVMODE as the printer's
// default. A feature given twice is refused, as is one of the temporary store (never kept) or of
// the OEMDM store (which a job reads from a doc-property file no command keeps). An unknown feature
// or option is an error that lists the valid ones. Once saved, `set` says so in one line:
// "\"PRINTER\": saved F=O ... as the printer's default" (or the user's own default, when the user has one).
// `set-data PRINTER SETTING FILE` stores the file's bytes as a block setting of the printer's default
// DEVMODE ("SpecialPagesSummary", say), zero-filled to the setting's size; a file larger than the
// setting, special pages whose records do not end within the file, a setting the DEVMODE does not
// keep, or bytes the model does not read back save nothing.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_message_creator.h"
#include "framework/constraints/model_data_mgr.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_plug_in.h"
#include "framework/description/model/feature.h"
#include "framework/description/model/feature_paper_size.h"
#include "platform/base/byte_order.h"
#include "framework/settings/stores/preservation.h"
#include "framework/settings/stores/printer_driver_settings.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_output.h"
#include "host/host_printer.h"
#include "platform/user/message_box.h"
#include "platform/user/recorder.h"
#include "ui/specialpages/summary/special_pages_stream_reader.h"

namespace {

using qvhost::PrinterModel;
using Qvpf::CDeviceModelMgr;
using Qvpf::CPrinterDriverSettings;

std::string DefaultOption(CDeviceModelMgr& manager, const std::string& feature) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (manager.GetFeatureAttribute(feature.c_str(), "DefaultOption", &type, &data, &size) != S_OK || !data ||
      type != kADT_ASCII || size == 0)
    return {};
  std::string text(reinterpret_cast<const char*>(data), size);
  return text.substr(0, text.find('\0'));
}

// The paper size's own default in the description (its site settings included), when it is not
// the default the feature answers: a new printer takes the paper of the user's locale, as its fresh
// DEVMODE is merged, and the description's choice is not used. Empty otherwise.
std::string UnusedPaperDefault(CDeviceModelMgr& manager, const std::string& feature, const std::string& answered) {
  auto* paper = dynamic_cast<Qvpf::CFeature_PaperSize*>(manager.FindFeature(feature));
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (!paper || paper->CFeature_PlugIn::GetFeatureAttribute("DefaultOption", &type, &data, &size) != S_OK || !data ||
      type != kADT_ASCII || size == 0)
    return {};
  std::string described(reinterpret_cast<const char*>(data), size);
  described = described.substr(0, described.find('\0'));
  return described == answered ? std::string() : described;
}

std::vector<std::string> Options(CDeviceModelMgr& manager, const std::string& feature) {
  std::vector<std::string> options;
  manager.GetOptionNames(feature, options, 0);
  return options;
}

using qvhost::PlugInSettings;
using qvhost::PlugInStoreOf;

std::string StoreText(CDeviceModelMgr& manager, const std::string& feature) {
  Qvpf::CFeature* object = manager.FindFeature(feature);
  if (!object) return "none";
  if (auto* plugIn = dynamic_cast<Qvpf::CFeature_PlugIn*>(object); plugIn && plugIn->IsMapped())
    return "core driver: " + plugIn->GetCoreFeatureName();
  if (const int store = PlugInStoreOf(manager, feature); store >= 0) {
    const Qvpf::StoreTableRow& row = CPrinterDriverSettings::StoreTable()[static_cast<std::size_t>(store)];
    std::string name = row.oemDataType;
    if (row.featureType) name += std::string("/") + row.featureType;
    if (row.featureProperty) name += std::string("/") + row.featureProperty;
    return "setting store " + std::to_string(store) + " (" + name + ")";
  }
  // Otherwise the models answer in turn, as the feature reads its value.
  for (int id : {Qvpf::kCoreModelId, Qvpf::kPublicModelId}) {
    Qvpf::CDeviceModel* model = manager.Models().GetModel(id);
    LPCSTR option = nullptr;
    if (model && model->GetOption(feature.c_str(), &option) == S_OK && option)
      return id == Qvpf::kCoreModelId ? "core driver: " + feature : "public DEVMODE";
  }
  return "none";
}

// "<TAB>size=WIDTHxLENGTH" when the option's feature answers its paper size, else nothing.
std::string PaperSizeText(CDeviceModelMgr& manager, const std::string& feature, const std::string& option) {
  if (!manager.FindFeature(feature)) return {};
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (manager.GetOptionAttribute(feature.c_str(), option.c_str(), "PaperDimension", &type, &data, &size) != S_OK ||
      type != kADT_SIZE || size != 8 || !data)
    return {};
  return "\tsize=" + std::to_string(qv::LoadLE<LONG>(data)) + "x" + std::to_string(qv::LoadLE<LONG>(data + 4));
}

// The settings loaded as the rendering plug-in loads them for a job (store kind 4): the DEVMODE's
// private part, printer data, the user's keys and the device options, then the defaults the kind
// asks for. So what `show` lists is what the next job carries.
constexpr int kJobLoadKind = 4;
void LoadStores(PrinterModel& model) { model.Manager().LoadSettings(model.Handle(), kJobLoadKind, true, false); }

// The store kind whose save writes a setting store where the job's load (kind 4) reads it back: the
// printer's data, the user's keys, the device options' printer data and per-user copy. -1 for the
// DEVMODE's store (saved with the DEVMODE) and for the stores no such kind keeps: the temporary store,
// and the OEMDM store, which a job reads from the doc-property file its DEVMODE names.
int SavingKindOf(int store) {
  switch (store) {
    case CPrinterDriverSettings::kPrinterDataStore:          // printer data
    case 3:                                                  // EXTERNAL/PRINTER_PROPERTY: per user
    case CPrinterDriverSettings::kDeviceOptionsStore:        // printer data and the per-user copy
    case CPrinterDriverSettings::kDeviceCommunicationStore:  // the same
      return 0;
    case 2: return 2;  // EXTERNAL/DOC_PROPERTY: per user
    case 4: return 4;  // EXTERNAL/POPUP: per user
    default: return -1;
  }
}

// The current option as shown: a setting that holds a block of bytes (read as its hex text) is
// shortened unless --full.
std::string CurrentText(CDeviceModelMgr& manager, const std::string& feature, const std::string& current) {
  return qvhost::SettingText(current, [&] {
    std::vector<BYTE> held(current.size() / 2);
    return manager.GetFeatureData(feature, held.data(), static_cast<DWORD>(held.size())) == S_OK;
  });
}

void Show(const std::string& name, const std::vector<std::string>& only) {
  PrinterModel model(name, PRINTER_ACCESS_USE);
  LoadStores(model);
  auto& manager = model.Manager();
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  for (const auto& wanted : only)
    if (std::find(features.begin(), features.end(), wanted) == features.end())
      throw qvhost::CommandError{"unknown feature \"" + qvhost::Field(wanted) +
                                     "\" (the features: qvhost model show \"" + qvhost::Field(name) + "\")",
                                 2};
  std::cout << "core " << model.CoreName() << "\n";
  for (const std::string& note : qvhost::MissingFeatureNotes(manager)) std::cout << note << "\n";
  std::set<std::string> shown;
  for (const auto& feature : features) {
    if (!only.empty() && std::find(only.begin(), only.end(), feature) == only.end()) continue;
    if (!shown.insert(feature).second) continue;
    std::u16string display;
    manager.GetFeatureDisplayName(feature, display);
    std::string current;
    if (manager.GetCurrentOption(feature, current) != S_OK) current.clear();
    const std::string defaultOption = DefaultOption(manager, feature);
    std::cout << "feature " << qvhost::Field(feature) << "\t" << qvhost::Field(display)
              << "\tcurrent=" << CurrentText(manager, feature, current) << "\tdefault=" << qvhost::Field(defaultOption)
              << "\tstore=" << qvhost::Field(StoreText(manager, feature)) << "\n";
    if (const std::string unused = UnusedPaperDefault(manager, feature, defaultOption); !unused.empty())
      std::cout << "  note: the default is the paper of the user's locale, which a new printer takes; the "
                   "description's default "
                << qvhost::Field(unused) << " is not used\n";
    for (const auto& option : Options(manager, feature)) {
      std::u16string optionDisplay;
      manager.GetOptionDisplayName(feature, option, optionDisplay);
      std::cout << "  option " << qvhost::Field(option) << "\t" << qvhost::Field(optionDisplay)
                << PaperSizeText(manager, feature, option) << "\n";
    }
  }
}

struct Setting {
  std::string feature;
  std::string option;
};

// The core driver's name of the option of a feature that stands for a core-driver feature; empty
// for any other feature.
std::string CoreOptionOf(CDeviceModelMgr& manager, const Setting& setting) {
  auto* object = dynamic_cast<Qvpf::CFeature_PlugIn*>(manager.FindFeature(setting.feature));
  if (!object || !object->IsMapped()) return {};
  std::string core;
  object->MapToCoreOption(setting.option.c_str(), core);
  return core;
}

// The name of a message box's answer.
std::string AnswerName(std::int64_t answer) {
  switch (answer) {
    case IDOK: return "IDOK";
    case IDCANCEL: return "IDCANCEL";
    case IDYES: return "IDYES";
    case IDNO: return "IDNO";
    default: return std::to_string(answer);
  }
}

// The buttons of a message-box style.
const char* ButtonWords(std::int64_t style) {
  switch (style & MB_TYPEMASK) {
    case MB_OK: return "OK";
    case MB_OKCANCEL: return "OK, Cancel";
    case MB_YESNO: return "Yes, No";
    default: return "other buttons";
  }
}

// The message boxes the driver's conflict messages showed since the recorder held `from` calls: the
// caption, the buttons, the text line by line and the answer, which the machine's message-box script
// gives for the user (IDOK when it holds none). Answers the last box's answer, 0 when none showed.
std::int64_t PrintMessageBoxes(std::size_t from) {
  std::int64_t answer = 0;
  const auto calls = qv::user::Recorder::Calls();
  for (std::size_t i = from; i < calls.size(); ++i) {
    const auto& call = calls[i];
    const bool withCheck = call.function == "SHMessageBoxCheckW";
    if ((call.function != "MessageBoxW" && !withCheck) || call.texts.size() < 2) continue;
    answer = call.result;
    std::cout << "message: \"" << qvhost::Field(call.texts[1]) << "\" [" << ButtonWords(call.flags) << "]"
              << (withCheck ? " with a do-not-show-again check box" : "") << "\n";
    if (!call.shown) {
      std::cout << "  not shown: the user asked not to see it again for this printer; answer "
                << AnswerName(call.result) << "\n";
      continue;
    }
    std::u16string_view text = call.texts[0];
    // The line feed that ends a check-box text opens no line of its own.
    if (withCheck && !text.empty() && text.back() == u'\n') text.remove_suffix(1);
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find(u'\n', start);
      const std::u16string_view line = text.substr(start, end == std::u16string_view::npos ? end : end - start);
      std::cout << "  |" << (line.empty() ? "" : " ") << qvhost::Field(line) << "\n";
      if (end == std::u16string_view::npos) break;
      start = end + 1;
    }
    std::cout << "  answer: " << AnswerName(call.result) << "\n";
  }
  return answer;
}

// What a rule of each level does to a change.
const char* LevelWords(int level) {
  switch (level) {
    case 1: return "changes other settings with it (SILENTCHANGE)";
    case 2: return "changes other settings with it and tells the user (CHANGE)";
    case 3: return "changes other settings with it once the user agrees (SELECTIONCHANGE)";
    case 4: return "is made once confirmed (SELECTION)";
    case 5: return "is not allowed (NOTALLOW)";
    case 6: return "is refused: the rules only show the option (SHOW)";
    case 7: return "is refused: the rules only show the option checked (CHECKED)";
    case 8: return "is refused: the rules disable the option (DIMOUT)";
    case 9: return "is refused: the rules hide the option (HIDE)";
    default: return "is refused by the rules";
  }
}

std::map<std::string, std::string> CurrentOptions(CDeviceModelMgr& manager, const std::vector<std::string>& features) {
  std::map<std::string, std::string> options;
  for (const auto& feature : features) {
    std::string option;
    if (manager.GetCurrentOption(feature, option) == S_OK) options[feature] = option;
  }
  return options;
}

// Sets one option directly, as a change no rule touches is set.
void SetDirectly(CDeviceModelMgr& manager, const Setting& setting) {
  DWORD result = 0;
  const HRESULT hr = manager.SetCurrentOptionA(setting.feature.c_str(), setting.option.c_str(), &result);
  if (hr == S_OK) return;
  if (hr == 1)
    throw qvhost::CommandError{qvhost::Field(setting.feature) + " is locked to its customised default; " +
                               qvhost::Field(setting.feature + "=" + setting.option) +
                               " was refused; nothing was saved"};
  throw qvhost::CommandError{"the driver did not take " + qvhost::Field(setting.feature + "=" + setting.option) +
                             "; nothing was saved"};
}

// "F=O, ..." for a list of settings, each named once.
std::string SettingList(const std::vector<Qvpf::CstSettingRecord*>& records) {
  std::vector<std::string> seen;
  std::string text;
  for (const auto* record : records) {
    const std::string pair = record->feature + "=" + record->option;
    if (std::find(seen.begin(), seen.end(), pair) != seen.end()) continue;
    seen.push_back(pair);
    text += (text.empty() ? "" : ", ") + qvhost::Field(pair);
  }
  return text;
}

// Why the rules cannot make a change that needs other settings: the resolution the action makes,
// made once more without applying anything.
std::string ResolutionFailure(Qvpf::ICstHandler& handler, const Setting& setting) {
  Qvpf::CFinalSolutionsInfo final;
  if (handler.ResolveAndCheckLocks(0, 0, setting.feature, setting.option, final)) return {};
  if (final.GetWarning()) return ": it needs a setting that this customised driver locks";
  for (const auto* entry : final.GetEntries())
    if (entry->feature == setting.feature && entry->option != setting.option)
      return ": the settings they ask for set " + qvhost::Field(setting.feature) + " back to " +
             qvhost::Field(entry->option);
  return ": they cannot resolve it (it or a setting they ask for is not allowed, or they go round in a circle)";
}

// Why a setting cannot be kept by this command: empty when it is kept with the DEVMODE or saved by a
// store kind of its store.
std::string WhyNotKept(CDeviceModelMgr& manager, const std::string& feature) {
  const int store = PlugInStoreOf(manager, feature);
  if (store < 0 || store == CPrinterDriverSettings::kDevmodeStore || SavingKindOf(store) >= 0) return {};
  return "kept in " + StoreText(manager, feature) +
         (store == CPrinterDriverSettings::kTemporaryStore
              ? ", whose values are never stored"
              : ", which a job reads from the doc-property file its DEVMODE names, and no command keeps one");
}

// What a command makes of the settings the rules move with a change: why one cannot be kept (empty
// when it can), and the words that end an error (what the command then did not do).
struct RuleKeeping {
  std::function<std::string(const std::string& feature)> whyNotKept;
  std::string nothingDone;
};

// The level of the rule that touches the change; kCstLevelNormal for none.
int RuleLevel(Qvpf::ICstHandler& handler, const Setting& setting) {
  Qvpf::CWhyCstInfo why;
  std::unique_ptr<Qvpf::CConstraintAction> action = handler.GetAction(setting.feature, setting.option, why);
  return action ? action->GetLevel() : Qvpf::kCstLevelNormal;
}

// One change through the constraint rules, printing what they do.
// Answers the stores whose values the change moved (the DEVMODE's excluded); a rule that moves a
// setting the command cannot keep refuses the whole change.
std::set<int> SetThroughRules(CDeviceModelMgr& manager, Qvpf::ICstHandler& handler, IResourceHandler& resources,
                              const std::vector<std::string>& features, const Setting& setting,
                              const RuleKeeping& keeping) {
  Qvpf::CWhyCstInfo why;
  std::unique_ptr<Qvpf::CConstraintAction> action = handler.GetAction(setting.feature, setting.option, why);
  if (!action || action->GetLevel() == Qvpf::kCstLevelNormal) {
    SetDirectly(manager, setting);
    return {};
  }
  const int level = why.GetLevel();
  const std::string pair = qvhost::Field(setting.feature + "=" + setting.option);
  std::cout << "rules: " << pair << " " << LevelWords(level);
  if (const std::string reasons = SettingList(why.GetReasons()); !reasons.empty()) std::cout << ", because " << reasons;
  const bool resolves = level >= Qvpf::kCstLevelSilentChange && level <= Qvpf::kCstLevelSelection;
  if (const std::string asked = SettingList(why.GetSolutions()); resolves && !asked.empty())
    std::cout << "; the rules ask for " << asked;
  std::cout << "\n";
  // The action's resolution does not depend on the messages, so its failure can be told beforehand.
  const std::string failure = resolves ? ResolutionFailure(handler, setting) : std::string();
  const auto before = CurrentOptions(manager, features);
  // The messages come from the driver's own creator over the printer's string library, as the
  // settings pages make them.
  Qvpf::CModelDataMgr data(&manager, &handler, &resources);
  std::u16string library;
  data.GetResourceDllName(u"String", library);
  Qvpf::CCstMessageCreator creator(&data, library, nullptr);
  const std::size_t recorded = qv::user::Recorder::Calls().size();
  const bool made = action->Execute(setting.feature, setting.option, &manager, &why, &handler, &creator);
  const std::int64_t answer = PrintMessageBoxes(recorded);
  // Only the asking box's answer decides; the others tell the user what happens anyway.
  if (!made && level == Qvpf::kCstLevelSelectionChange && answer != 0 && answer != IDOK && answer != IDYES)
    throw qvhost::CommandError{pair + " was not made: the user answered " + AnswerName(answer) + "; " +
                               keeping.nothingDone};
  if (!made)
    throw qvhost::CommandError{pair + " was refused by the driver's rules" + failure + "; " + keeping.nothingDone};
  std::set<int> moved;
  std::string lost;
  for (const auto& [feature, option] : CurrentOptions(manager, features)) {
    if (feature == setting.feature) continue;
    auto was = before.find(feature);
    if (was != before.end() && was->second == option) continue;
    std::cout << "also changed: " << qvhost::Field(feature + "=" + option) << " (was "
              << qvhost::Field(was == before.end() ? std::string("nothing") : was->second) << ")\n";
    if (const int store = PlugInStoreOf(manager, feature); store > CPrinterDriverSettings::kDevmodeStore)
      moved.insert(store);
    if (const std::string why = keeping.whyNotKept(feature); !why.empty() && lost.empty())
      lost = qvhost::Field(feature) + ", " + why;
  }
  // A job would not carry what the rules moved there: the change is not made at all.
  if (!lost.empty())
    throw qvhost::CommandError{pair + " was refused: the rules also change " + lost + "; " + keeping.nothingDone};
  return moved;
}

// "A, B, C" of names.
std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + qvhost::Field(name);
  return text;
}

void Set(const std::string& name, const std::vector<std::string>& pairs) {
  PrinterModel model(name, PRINTER_ALL_ACCESS);
  LoadStores(model);
  auto& manager = model.Manager();
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  std::vector<Setting> settings;
  std::set<int> stores;  // the setting stores outside the DEVMODE that the changes write
  for (const auto& pair : pairs) {
    const auto equals = pair.find('=');
    if (equals == std::string::npos || equals == 0)
      throw qvhost::CommandError{"expected FEATURE=OPTION, got \"" + qvhost::Field(pair) + "\"", 2};
    Setting setting{pair.substr(0, equals), pair.substr(equals + 1)};
    if (std::find(features.begin(), features.end(), setting.feature) == features.end()) {
      std::vector<std::string> known;
      for (const auto& feature : features)
        if (std::find(known.begin(), known.end(), feature) == known.end()) known.push_back(feature);
      throw qvhost::CommandError{
          "unknown feature \"" + qvhost::Field(setting.feature) + "\"; the features are: " + NameList(known), 2};
    }
    // A number feature takes any whole number (its listed options are examples; the model checks the
    // range), a text feature any text; every other feature one of its options.
    const int inputType = manager.GetFeatureInputType(setting.feature);
    const auto options = Options(manager, setting.feature);
    if (inputType == 2) {
      const std::size_t digits = setting.option.rfind('-', 0) == 0 ? 1 : 0;
      if (setting.option.size() == digits || setting.option.size() > 11 ||
          setting.option.find_first_not_of("0123456789", digits) != std::string::npos)
        throw qvhost::CommandError{"feature \"" + qvhost::Field(setting.feature) + "\" takes a whole number, not \"" +
                                       qvhost::Field(setting.option) + "\"",
                                   2};
    } else if (inputType != 7 && std::find(options.begin(), options.end(), setting.option) == options.end()) {
      throw qvhost::CommandError{"feature \"" + qvhost::Field(setting.feature) + "\" has no option \"" +
                                     qvhost::Field(setting.option) + "\"; its options are: " + NameList(options),
                                 2};
    }
    // Which of two values would the user mean? Neither is taken.
    if (std::any_of(settings.begin(), settings.end(), [&](const Setting& s) { return s.feature == setting.feature; }))
      throw qvhost::CommandError{"feature \"" + qvhost::Field(setting.feature) +
                                     "\" is given twice; give each feature once; nothing was saved",
                                 2};
    if (const std::string why = WhyNotKept(manager, setting.feature); !why.empty())
      throw qvhost::CommandError{qvhost::Field(setting.feature) + " is " + why + "; nothing was saved", 2};
    if (const int store = PlugInStoreOf(manager, setting.feature); store > CPrinterDriverSettings::kDevmodeStore)
      stores.insert(store);
    settings.push_back(std::move(setting));
  }
  // The manager's own constraint handler, as the settings pages use it.
  if (!manager.EnsureConstraintHandler() || !manager.GetCstHandler())
    throw qvhost::CommandError{"the constraint rules of \"" + name + "\" could not be loaded; nothing was saved"};
  CResourceHandler resources(manager.GetDescription()->GetFolder());
  const RuleKeeping keeping{[&manager](const std::string& feature) { return WhyNotKept(manager, feature); },
                            "nothing was saved"};
  for (const auto& setting : settings)
    stores.merge(SetThroughRules(manager, *manager.GetCstHandler(), resources, features, setting, keeping));
  // A write some model took is not yet a setting the printer keeps: each feature must read back as
  // the option asked for it, or nothing is saved.
  std::vector<std::string> notes;
  for (const Setting& setting : settings) {
    std::string current;
    if (manager.GetCurrentOption(setting.feature, current) != S_OK) current = "nothing";
    if (current == setting.option) continue;
    // Two of the description's options may stand for one option of the core driver, which reads
    // back as the first of them.
    const std::string core = CoreOptionOf(manager, setting);
    if (!core.empty() && CoreOptionOf(manager, {setting.feature, current}) == core) {
      notes.push_back(setting.feature + "=" + setting.option + " reads back as " + current + ": both are the core " +
                      "driver's " + core);
      continue;
    }
    throw qvhost::CommandError{qvhost::Field(setting.feature + "=" + setting.option) + " reads back as " +
                               qvhost::Field(current) + "; nothing was saved"};
  }
  // Every store the change wrote is saved where the job's load reads it, then the DEVMODE.
  std::set<int> kinds;
  for (const int store : stores) kinds.insert(SavingKindOf(store));
  CPrinterDriverSettings* owner = PlugInSettings(manager);
  for (const int kind : kinds) {
    bool saved = manager.SaveSettings(model.Handle(), kind) == S_OK;
    for (const int store : stores)
      if (Qvpf::CPreservation* kept = owner ? owner->GetStore(store) : nullptr)
        for (const std::string& problem : kept->Problems()) {
          std::cerr << "problem store " << store << ": " << problem << "\n";
          saved = false;
        }
    if (!saved)
      throw qvhost::CommandError{"the settings outside the DEVMODE could not all be saved (store kind " +
                                 std::to_string(kind) + "); the DEVMODE was not saved"};
  }
  model.Save(name);
  for (const auto& note : notes) std::cout << "note: " << qvhost::Field(note) << "\n";
  std::string saved;
  for (const auto& pair : pairs) saved += " " + qvhost::Field(pair);
  std::cout << "\"" << qvhost::Field(name) << "\": saved" << saved << " as " << model.SavedAs() << "\n";
}

void SetData(const std::string& name, const std::string& feature, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw qvhost::CommandError{"cannot read \"" + qvhost::Field(file) + "\"", 2};
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PrinterModel model(name, PRINTER_ALL_ACCESS);
  LoadStores(model);
  auto& manager = model.Manager();
  if (PlugInStoreOf(manager, feature) != CPrinterDriverSettings::kDevmodeStore)
    throw qvhost::CommandError{"\"" + qvhost::Field(feature) + "\" is no setting the DEVMODE keeps; nothing was saved",
                               2};
  // The setting carries its bytes as hexadecimal text: its length gives the block's size.
  // A setting of options (its option name read as such a text) has no block to read.
  std::string current;
  const bool text = manager.GetCurrentOption(feature, current) == S_OK && current.size() >= 2;
  const std::size_t size = current.size() / 2;
  std::vector<BYTE> held(size);
  if (!text || manager.GetFeatureData(feature, held.data(), static_cast<DWORD>(size)) != S_OK)
    throw qvhost::CommandError{"\"" + qvhost::Field(feature) + "\" holds no block of bytes; nothing was saved", 2};
  if (bytes.size() > size)
    throw qvhost::CommandError{qvhost::Field(file) + " holds " + std::to_string(bytes.size()) +
                                   " bytes, more than the " + std::to_string(size) + " of \"" + qvhost::Field(feature) +
                                   "\"; nothing was saved",
                               2};
  // The special pages' records must end within the file's own bytes: a value cut short would
  // otherwise be zero-filled into a shorter list without a word. An empty list is all zeros.
  if (feature == "SpecialPagesSummary" && std::any_of(bytes.begin(), bytes.end(), [](BYTE b) { return b != 0; }) &&
      Qvpf::CSPStreamReader().Parse(bytes.data(), static_cast<DWORD>(bytes.size())) == 0)
    throw qvhost::CommandError{qvhost::Field(file) + " holds special pages cut short or damaged: their records do not " +
                                   "end within its " + std::to_string(bytes.size()) + " bytes; nothing was saved",
                               2};
  const std::size_t given = bytes.size();
  bytes.resize(size, 0);
  std::vector<BYTE> back(size);
  if (manager.SetFeatureData(feature, bytes.data(), static_cast<DWORD>(size)) != S_OK ||
      manager.GetFeatureData(feature, back.data(), static_cast<DWORD>(size)) != S_OK || back != bytes)
    throw qvhost::CommandError{"the device model did not take the bytes of \"" + qvhost::Field(feature) +
                               "\"; nothing was saved"};
  model.Save(name);
  std::cout << "\"" << qvhost::Field(name) << "\": saved " << qvhost::Field(feature) << " (" << given
            << " bytes, zero-filled to " << size << ") as " << model.SavedAs() << "\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "model", "the device model of an installed printer");

  auto* show = group->add_subcommand("show", "list features, options, current and default options and stores");
  static std::string showPrinter;
  static std::vector<std::string> showFeatures;
  show->add_option("PRINTER", showPrinter, "installed printer")->required();
  show->add_option("FEATURE", showFeatures, "show only these features, e.g. Duplex PaperSize");
  qvhost::AddFullFlag(show);
  show->callback([] { Show(showPrinter, showFeatures); });

  auto* set = group->add_subcommand("set", "set options and save them as the printer's default");
  static std::string setPrinter;
  static std::vector<std::string> pairs;
  set->add_option("PRINTER", setPrinter, "installed printer")->required();
  set->add_option("SETTINGS", pairs, "FEATURE=OPTION pairs")->required();
  set->callback([] { Set(setPrinter, pairs); });

  auto* setData = group->add_subcommand("set-data", "store a file's bytes as a block setting of the printer's default");
  static std::string dataPrinter, dataFeature, dataFile;
  setData->add_option("PRINTER", dataPrinter, "installed printer")->required();
  setData->add_option("SETTING", dataFeature, "block setting, e.g. SpecialPagesSummary")->required();
  setData->add_option("FILE", dataFile, "file with the bytes")->required();
  setData->callback([] { SetData(dataPrinter, dataFeature, dataFile); });
});

}  // namespace

namespace qvhost {

void SetOptionPairsThroughRules(PrinterModel& model, const std::vector<std::string>& pairs,
                                const std::function<std::string(const std::string& feature)>& whyNotCarried,
                                const std::string& nothingDone) {
  // The rules read the printer's own settings (its installed options) as a job's load gives them.
  LoadStores(model);
  CDeviceModelMgr& manager = model.Manager();
  if (!manager.EnsureConstraintHandler() || !manager.GetCstHandler())
    throw CommandError{"the constraint rules could not be loaded; " + nothingDone};
  Qvpf::ICstHandler& handler = *manager.GetCstHandler();
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  std::unique_ptr<CResourceHandler> resources;
  const RuleKeeping keeping{whyNotCarried, nothingDone};
  for (const auto& pair : pairs) {
    const auto equals = pair.find('=');
    const Setting setting{pair.substr(0, equals), equals == std::string::npos ? "" : pair.substr(equals + 1)};
    // An option that is already the current one changes nothing, and no rule fires for it.
    std::string current;
    if (manager.GetCurrentOption(setting.feature, current) == S_OK && current == setting.option) continue;
    // Every rule but a plain one is resolved as `model set` resolves it: a SELECTION rule's solution
    // may move settings too, so the command line's asking does not answer it.
    const int level = equals == std::string::npos || equals == 0 ? Qvpf::kCstLevelNormal : RuleLevel(handler, setting);
    if (level == Qvpf::kCstLevelNormal) {
      SetOptionPairs(manager, {pair});
      continue;
    }
    if (!resources) resources = std::make_unique<CResourceHandler>(manager.GetDescription()->GetFolder());
    SetThroughRules(manager, handler, *resources, features, setting, keeping);
  }
  // A later change's rules may have moved an earlier one back: each must read back as asked.
  for (const auto& pair : pairs) {
    const auto equals = pair.find('=');
    std::string current;
    if (manager.GetCurrentOption(pair.substr(0, equals), current) != S_OK || current != pair.substr(equals + 1))
      throw CommandError{Field(pair) + " reads back as \"" + Field(current) + "\"; " + nothingDone, 2};
  }
}

}  // namespace qvhost
