// settings show|set|save PRINTER [--kind K]: where each setting of the driver's own features lives
// and what it holds, through the setting stores of the printer's device model, over the printer's
// default DEVMODE. K is the store kind (0 to 10, default 0) that says which medium each store
// loads from and saves to.
//
// `show` loads with the kind and prints "kind K", one line per store
// "store N<TAB>ROW<TAB>loads from WHERE", one line per feature in the description's order
// "feature NAME<TAB>store N<TAB>value=TEXT<TAB>STATE" (STATE: "from the medium", "default",
// "set", "from the DEVMODE" for the DEVMODE store's bytes, or "not read" when the medium gave
// nothing and the value is the store's bytes as they are; a DEVMODE feature without a private part
// in the DEVMODE shows "no value" and says so), "feature NAME<TAB>no store" for a feature whose value the core driver
// or the public DEVMODE keeps, and "problem store N: TEXT" for what a store could not do. `set` checks every pair
// first, loads with the kind, sets the values, saves with the kind (and the DEVMODE when a DEVMODE feature changed) and
// prints "saved NAME=VALUE to WHERE" per pair
// ("tried to save" when its store reported a problem); a
// feature whose store the kind does not save, or a value other than the customised default of a
// feature a customised build locks, is refused before anything changes.
// `save` loads with the kind and saves every store with it: each value is written where the kind
// saves it, read first from where the kind loads it; per store "saved to WHERE", "tried to save to
// WHERE" when the store reported a problem, or "saved nothing" (with the reason when the kind
// names a medium: no features, no private part in the DEVMODE, no "SettingName").
// Kind 5 (the saved-settings entry) is refused when the description gives no "SettingName".
// `reset` loads with kind 7 (every store outside the DEVMODE from the description's defaults, the
// administrator's pre-configured ones included) and saves with it (to printer data), then prints
// what `save` and `show` print for the stores and the features.
// Loads and saves go through the device model manager: after a load it puts back the defaults the
// kind asks for (kind 7 the store-defaults table; on a customised build the customised defaults),
// which then show as "set".
// All end with status 1 when a store reports a problem or the manager could not write every value.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/description/model/device_model_plug_in.h"
#include "framework/description/model/feature.h"
#include "framework/description/model/opened_printer.h"
#include "framework/settings/stores/preservation.h"
#include "framework/settings/stores/preservation_devmode.h"
#include "framework/settings/stores/printer_driver_settings.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_output.h"
#include "host/host_printer.h"
#include "platform/base/devmode.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"

namespace {

using qv::coredriver::CoreDriver;
using Qvpf::CPrinterDriverSettings;

// The printer's device model over its default DEVMODE, and the settings owner of its plug-in model.
class PrinterSettings {
 public:
  PrinterSettings(const std::string& name, DWORD access) : name_(name), model_(name, access) {
    auto* plugIn = dynamic_cast<Qvpf::CDeviceModel_PlugIn*>(model_.Manager().Models().GetModel(Qvpf::kPlugInModelId));
    if (!plugIn || !plugIn->Settings()) throw qvhost::CommandError{"\"" + name + "\" has no plug-in device model"};
    settings_ = plugIn->Settings();
  }

  CPrinterDriverSettings& Settings() { return *settings_; }
  // Loads and saves go through the device model manager, which applies the defaults the kind asks
  // for after a load.
  void Load(int kind) { model_.Manager().LoadSettings(model_.Handle(), kind, true, false); }
  // False when the manager could not write every value.
  bool SaveStores(int kind) {
    const std::string before = DocPropFile();
    const bool saved = model_.Manager().SaveSettings(model_.Handle(), kind) == S_OK;
    // A save that keeps values in a doc-property file it has just made names the file in the
    // DEVMODE; unless the DEVMODE is kept too, the next load finds no file and the values are lost.
    if (DocPropFile() != before) SaveDevmode();
    return saved;
  }
  HANDLE Handle() const { return model_.Handle(); }
  CDeviceDescription_PlugIn* Description() { return model_.Manager().GetDescription(); }
  // The option a customised build locks the feature to; false when it is not locked.
  bool LockedOption(const std::string& feature, std::string& option) {
    Qvpf::CFeature* object = model_.Manager().FindFeature(feature);
    if (!object || !object->IsLocked()) return false;
    // A locked feature's "DefaultOption" is its customised default.
    BYTE* data = nullptr;
    DWORD size = 0;
    option.clear();
    if (object->GetAttribute("DefaultOption", nullptr, &data, &size) == S_OK && data && size > 0)
      option.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    return true;
  }
  void SaveDevmode() { model_.Save(name_); }
  std::string DocPropFile() {
    LPCSTR text = nullptr;
    if (settings_->GetOption(nullptr, 0, "DocPropFileName", &text) != S_OK || !text) return {};
    return text;
  }

 private:
  std::string name_;
  qvhost::PrinterModel model_;
  CPrinterDriverSettings* settings_ = nullptr;
};

std::string RowName(int store) {
  const Qvpf::StoreTableRow& row = CPrinterDriverSettings::StoreTable()[static_cast<std::size_t>(store)];
  std::string text = row.oemDataType;
  if (row.featureType) text += std::string("/") + row.featureType;
  if (row.featureProperty) text += std::string("/") + row.featureProperty;
  return text;
}

std::string LoadPlace(int store, int medium) {
  switch (medium) {
    case 0: return "printer data";
    case 1:
      return store == 5 ? "per-user registry (with PrinterPreference True), else printer data" : "per-user registry";
    case 2: return "saved-settings entry";
    case 4: return "doc-property file";
    case 6: return "the newer of printer data and the per-user copy";
    case 8: return "description defaults";
    case 9:
      // The kind keeps the medium of an earlier load; each qvhost command is a process of its own.
      return "the medium of an earlier load in this process, and there was none: " + LoadPlace(store, 7);
    default:
      if (store == CPrinterDriverSettings::kDevmodeStore) return "the printer's default DEVMODE";
      if (store == CPrinterDriverSettings::kTemporaryStore) return "description defaults (kept in memory only)";
      return "nowhere (values stay as they are)";
  }
}

// Where a save of `kind` puts a value of the store; empty when it puts it nowhere.
std::string SavePlace(int store, int kind) {
  if (store == CPrinterDriverSettings::kTemporaryStore) return {};
  const int medium = CPrinterDriverSettings::SaveMedium(kind, store);
  std::string devmode = store == CPrinterDriverSettings::kDevmodeStore ? "the printer's default DEVMODE" : "";
  std::string place;
  switch (medium) {
    case 0: place = "printer data"; break;
    case 1: place = "per-user registry"; break;
    case 2: place = "saved-settings entry"; break;
    case 4: place = "doc-property file"; break;
    case 6: place = kind == 0 || kind == 10 ? "printer data and the per-user copy" : "the per-user copy"; break;
    default: break;
  }
  if (store == CPrinterDriverSettings::kDevmodeStore && medium == 2) return devmode + " and the saved-settings entry";
  if (!devmode.empty()) return devmode;
  return place;
}

std::string StateText(int state) {
  switch (state) {
    case 0: return "default";
    case 1: return "from the medium";
    case 2: return "set";
    default: return "not read";
  }
}

int ReportProblems(CPrinterDriverSettings& settings) {
  int count = 0;
  for (int i = 0; i < CPrinterDriverSettings::kStoreCount; ++i) {
    Qvpf::CPreservation* store = settings.GetStore(i);
    if (!store) continue;
    for (const std::string& problem : store->Problems()) {
      std::cout << "problem store " << i << ": " << problem << "\n";
      ++count;
    }
  }
  return count;
}

std::vector<std::string> FeatureNames(CDeviceDescription_PlugIn* description) {
  std::vector<std::string> names;
  std::vector<DxdNodeHandle> nodes;
  if (!description || FAILED(description->EnumNodes(nullptr, "*Feature:", nodes))) return names;
  for (const DxdNodeHandle& node : nodes)
    if (const char* name = description->GetValueOf(&node)) names.emplace_back(name);
  return names;
}

void CheckKind(int kind) {
  if (kind < 0 || kind >= CPrinterDriverSettings::kStoreKindCount)
    throw qvhost::CommandError{"store kind " + std::to_string(kind) + " is not one of 0 to 10", 2};
}

// Kind 5 loads from and saves to the saved-settings entry that "SettingName" names.
void CheckSettingName(CPrinterDriverSettings& settings, int kind) {
  if (kind != 5) return;
  LPCSTR text = nullptr;
  if (settings.FindStoreOf("SettingName") < 0 || settings.GetOption(nullptr, 0, "SettingName", &text) != S_OK ||
      !text || !*text)
    throw qvhost::CommandError{
        "store kind 5 uses the saved-settings entry named by \"SettingName\", which the "
        "printer's description does not give; nothing was done",
        2};
}

// A value as shown: a block of bytes shortened unless --full, control characters escaped. The text
// is a copy: a store's next answer reuses the buffer its last one pointed into.
std::string ValueText(CPrinterDriverSettings& settings, const std::string& feature, const std::string text) {
  return qvhost::SettingText(text, [&] {
    std::vector<BYTE> held(text.size() / 2);
    DWORD size = static_cast<DWORD>(held.size());
    return settings.GetFeatureData(feature.c_str(), held.data(), &size) == S_OK;
  });
}

// One line per description feature: its store, value and state.
void PrintFeatures(PrinterSettings& opened) {
  CPrinterDriverSettings& settings = opened.Settings();
  for (const std::string& feature : FeatureNames(opened.Description())) {
    const int store = settings.FindStoreOf(feature.c_str());
    if (store < 0) {
      std::cout << "feature " << qvhost::Field(feature) << "\tno store\n";
      continue;
    }
    LPCSTR text = nullptr;
    const bool got = settings.GetOption(nullptr, 0, feature.c_str(), &text) == S_OK && text;
    if (!got && store == CPrinterDriverSettings::kDevmodeStore) {
      std::cout << "feature " << qvhost::Field(feature) << "\tstore 0\tno value\tthe DEVMODE holds no private part\n";
      continue;
    }
    std::cout << "feature " << qvhost::Field(feature) << "\tstore " << store << "\t"
              << (got ? "value=" + ValueText(settings, feature, text) : std::string("no value")) << "\t"
              << (store == CPrinterDriverSettings::kDevmodeStore &&
                          settings.GetFeatureState(store, feature.c_str()) == 3
                      ? std::string("from the DEVMODE")
                      : StateText(settings.GetFeatureState(store, feature.c_str())))
              << "\n";
  }
}

void Show(const std::string& name, int kind) {
  CheckKind(kind);
  PrinterSettings opened(name, PRINTER_ACCESS_USE);
  CPrinterDriverSettings& settings = opened.Settings();
  CheckSettingName(settings, kind);
  opened.Load(kind);
  std::cout << "kind " << kind << "\n";
  for (int i = 0; i < CPrinterDriverSettings::kStoreCount; ++i)
    std::cout << "store " << i << "\t" << RowName(i) << "\tloads from "
              << LoadPlace(i, CPrinterDriverSettings::LoadMedium(kind, i)) << "\n";
  PrintFeatures(opened);
  if (ReportProblems(settings)) throw qvhost::CommandError{"a store reported a problem", 1};
}

// The OEMDM store reads its per-user copy back only while "PrinterPreference" is True, and printer
// data otherwise: a value saved there is said to be out of sight until then.
std::string PerUserOemdmNote(CPrinterDriverSettings& settings, int store, int kind) {
  if (store != CPrinterDriverSettings::kOemdmStore || CPrinterDriverSettings::SaveMedium(kind, store) != 1) return {};
  LPCSTR preference = nullptr;
  if (settings.GetOption(nullptr, 0, "PrinterPreference", &preference) == S_OK && preference &&
      std::strcmp(preference, "True") == 0)
    return {};
  return " (read back only while PrinterPreference is True; loads read printer data now)";
}

void Set(const std::string& name, int kind, const std::vector<std::string>& pairs) {
  CheckKind(kind);
  PrinterSettings opened(name, PRINTER_ALL_ACCESS);
  CPrinterDriverSettings& settings = opened.Settings();
  CheckSettingName(settings, kind);
  struct Pair {
    std::string feature, value;
    int store;
  };
  std::vector<Pair> checked;
  for (const std::string& pair : pairs) {
    const auto equals = pair.find('=');
    if (equals == std::string::npos || equals == 0)
      throw qvhost::CommandError{"expected FEATURE=VALUE, got \"" + qvhost::Field(pair) + "\"", 2};
    Pair p{pair.substr(0, equals), pair.substr(equals + 1), -1};
    p.store = settings.FindStoreOf(p.feature.c_str());
    if (p.store < 0)
      throw qvhost::CommandError{
          "\"" + qvhost::Field(p.feature) + "\" is kept by no setting store of the driver; nothing was saved", 2};
    // A locked feature reads as its customised default whatever its store holds, so another value
    // written there would be reported saved and never be seen.
    if (std::string locked; opened.LockedOption(p.feature, locked) && p.value != locked)
      throw qvhost::CommandError{qvhost::Field(p.feature) + " is locked to its customised default" +
                                 (locked.empty() ? "" : " " + qvhost::Field(locked)) + "; " + qvhost::Field(pair) +
                                 " was refused; nothing was saved"};
    if (p.store != CPrinterDriverSettings::kTemporaryStore && SavePlace(p.store, kind).empty())
      throw qvhost::CommandError{"\"" + qvhost::Field(p.feature) + "\" is kept by store " + std::to_string(p.store) +
                                     " (" + RowName(p.store) + "), which store kind " + std::to_string(kind) +
                                     " does not save (--kind " + qvhost::StoreKindsThatSave(p.store) +
                                     " do); nothing was saved",
                                 2};
    checked.push_back(std::move(p));
  }
  opened.Load(kind);
  bool devmode = false;
  for (const Pair& p : checked) {
    LPCSTR current = nullptr;
    if (p.store == CPrinterDriverSettings::kDevmodeStore &&
        settings.GetOption(nullptr, 0, p.feature.c_str(), &current) != S_OK)
      throw qvhost::CommandError{"\"" + qvhost::Field(p.feature) +
                                     "\" lives in the private DEVMODE part, which the printer's DEVMODE does "
                                     "not hold; nothing was saved",
                                 2};
    if (settings.SetOption(nullptr, 0, p.feature.c_str(), p.value.c_str()) != S_OK)
      throw qvhost::CommandError{
          "\"" + qvhost::Field(p.feature) + "\" does not take \"" + qvhost::Field(p.value) + "\"; nothing was saved",
          2};
    devmode = devmode || p.store == CPrinterDriverSettings::kDevmodeStore;
  }
  const bool saved = opened.SaveStores(kind);
  if (devmode) opened.SaveDevmode();
  for (const Pair& p : checked) {
    if (p.store == CPrinterDriverSettings::kTemporaryStore)
      std::cout << "used " << qvhost::Field(p.feature) << "=" << ValueText(settings, p.feature, p.value)
                << " for this save only (temporary, never stored)\n";
    else
      std::cout << (settings.GetStore(p.store)->Problems().empty() ? "saved " : "tried to save ")
                << qvhost::Field(p.feature) << "=" << ValueText(settings, p.feature, p.value) << " to "
                << SavePlace(p.store, kind) << PerUserOemdmNote(settings, p.store, kind) << "\n";
  }
  if (ReportProblems(settings)) throw qvhost::CommandError{"a store reported a problem", 1};
  if (!saved) throw qvhost::CommandError{"the settings could not all be saved", 1};
}

// Per store what a save with the kind wrote.
void PrintSaved(PrinterSettings& opened, int kind) {
  CPrinterDriverSettings& settings = opened.Settings();
  for (int i = 0; i < CPrinterDriverSettings::kStoreCount; ++i) {
    if (i == CPrinterDriverSettings::kDevmodeStore && CPrinterDriverSettings::SaveMedium(kind, i) != 2) continue;
    const std::string place =
        i == CPrinterDriverSettings::kDevmodeStore ? "the saved-settings entry" : SavePlace(i, kind);
    Qvpf::CPreservation* store = settings.GetStore(i);
    const auto& problems = store->Problems();
    std::string outcome;
    if (place.empty()) outcome = "saved nothing";
    else if (store->FeatureValues().empty()) outcome = "saved nothing (it holds no features)";
    else if (i == CPrinterDriverSettings::kDevmodeStore && !store->HasBlock())
      outcome = "saved nothing (the DEVMODE holds no private part)";
    else if (std::find(problems.begin(), problems.end(), Qvpf::kNoSettingName) != problems.end())
      outcome = "saved nothing (no \"SettingName\")";
    else if (!problems.empty()) outcome = "tried to save to " + place;
    else outcome = "saved to " + place;
    std::cout << "store " << i << "\t" << RowName(i) << "\t" << outcome << "\n";
  }
}

void Save(const std::string& name, int kind) {
  CheckKind(kind);
  PrinterSettings opened(name, PRINTER_ALL_ACCESS);
  CPrinterDriverSettings& settings = opened.Settings();
  CheckSettingName(settings, kind);
  opened.Load(kind);
  const bool saved = opened.SaveStores(kind);
  PrintSaved(opened, kind);
  if (ReportProblems(settings)) throw qvhost::CommandError{"a store reported a problem", 1};
  if (!saved) throw qvhost::CommandError{"the settings could not all be saved", 1};
}

// Store kind 7 loads every store outside the DEVMODE from the description's defaults (the
// administrator's pre-configured ones included), puts the features of the store-defaults table back
// to their defaults (on a customised build every feature to its customised default), and saves the
// stores to printer data.
constexpr int kResetKind = 7;

void Reset(const std::string& name) {
  PrinterSettings opened(name, PRINTER_ALL_ACCESS);
  CPrinterDriverSettings& settings = opened.Settings();
  opened.Load(kResetKind);
  const bool saved = opened.SaveStores(kResetKind);
  PrintSaved(opened, kResetKind);
  PrintFeatures(opened);
  if (ReportProblems(settings)) throw qvhost::CommandError{"a store reported a problem", 1};
  if (!saved) throw qvhost::CommandError{"the settings could not all be saved", 1};
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "settings", "where the driver's own settings live, through its setting stores");
  group->footer(
      "Store kinds (--kind K) name what a load or save is for, which says where each store goes:\n"
      "  0 the printer's defaults (printing preferences; model show)   3 an application's document\n"
      "  4 a job (the rendering plug-in)   5 the saved settings named by \"SettingName\"\n"
      "  7 reset to the description's defaults   8 defaults where a store's medium holds no value\n"
      "  1, 2, 6, 9, 10 by the stores' table alone: `settings show --kind K` prints where each store goes");

  static std::string printer;
  static int kind = 0;
  static std::vector<std::string> pairs;

  auto* show = group->add_subcommand("show", "load with a store kind and show each feature's store and value");
  show->add_option("PRINTER", printer, "installed printer")->required();
  show->add_option("--kind", kind, "store kind 0 to 10 (default 0; the kinds: qvhost settings --help)");
  qvhost::AddFullFlag(show);
  show->callback([] { Show(printer, kind); });

  auto* set = group->add_subcommand("set", "set values and save them with a store kind");
  set->add_option("PRINTER", printer, "installed printer")->required();
  set->add_option("--kind", kind, "store kind 0 to 10 (default 0; the kinds: qvhost settings --help)");
  set->add_option("SETTINGS", pairs, "FEATURE=VALUE pairs")->required();
  qvhost::AddFullFlag(set);
  set->callback([] { Set(printer, kind, pairs); });

  auto* save = group->add_subcommand("save", "load and save every store with a store kind");
  save->add_option("PRINTER", printer, "installed printer")->required();
  save->add_option("--kind", kind, "store kind 0 to 10 (default 0; the kinds: qvhost settings --help)");
  save->callback([] { Save(printer, kind); });

  auto* reset = group->add_subcommand(
      "reset", "the stores back to the description's defaults, saved (kind 7)");
  reset->add_option("PRINTER", printer, "installed printer")->required();
  qvhost::AddFullFlag(reset);
  reset->callback([] { Reset(printer); });
});

}  // namespace
