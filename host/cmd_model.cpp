// model show PRINTER | set PRINTER FEATURE=OPTION [FEATURE=OPTION ...]: the device model of an
// installed printer as the driver's settings pages see it, over the printer's default DEVMODE.
//
// Both load the plug-in's setting stores with store kind 0, as `settings show` does by default.
// `show` prints "core unidrv" or "core ps", then each listed feature in the model's order as
// "feature NAME<TAB>DISPLAY<TAB>current=OPTION<TAB>default=OPTION<TAB>store=WHERE" (an empty OPTION
// when the model gives none) followed by its options, "  option NAME<TAB>DISPLAY" a line. Options
// and the current option are the description's names also where the core driver keeps the value
// under its own names. WHERE is "core driver: NAME" (the core driver's feature that keeps the value),
// "setting store N (ROW)" (one of the plug-in's setting stores, as `settings show` numbers them),
// "public DEVMODE" or "none". A name the model lists twice (a description feature and a core feature
// of the same name, which both reach the description's feature) is shown once.
// `set` checks every pair against the model before it changes anything (an option of the feature;
// for a number feature any whole number, which the model may still refuse), sets them in order through
// the feature objects, reads each feature back, and saves the resulting DEVMODE as the printer's
// default only when every pair was taken and reads back as set. A feature kept in a setting store
// other than the DEVMODE's is refused: its store is saved by `settings set`, not with the DEVMODE,
// or, for the temporary store, never.
#include <algorithm>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/description/model/device_model_plug_in.h"
#include "framework/description/model/feature.h"
#include "framework/settings/stores/printer_driver_settings.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"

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

std::vector<std::string> Options(CDeviceModelMgr& manager, const std::string& feature) {
  std::vector<std::string> options;
  manager.GetOptionNames(feature, options, 0);
  return options;
}

CPrinterDriverSettings* PlugInSettings(CDeviceModelMgr& manager) {
  auto* plugIn = dynamic_cast<Qvpf::CDeviceModel_PlugIn*>(manager.Models().GetModel(Qvpf::kPlugInModelId));
  return plugIn ? plugIn->Settings() : nullptr;
}

// The setting store that keeps a description feature's value; -1 when none does (the feature stands
// for a core-driver feature, or the core driver or the public DEVMODE keeps it under its own name).
int PlugInStoreOf(CDeviceModelMgr& manager, const std::string& feature) {
  auto* object = dynamic_cast<Qvpf::CFeature_PlugIn*>(manager.FindFeature(feature));
  CPrinterDriverSettings* settings = PlugInSettings(manager);
  if (!object || object->IsMapped() || !settings) return -1;
  return settings->FindStoreOf(feature.c_str());
}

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

// The plug-in's setting stores told where their values come from for store kind 0.
void LoadStores(PrinterModel& model) {
  if (Qvpf::CDeviceModel* plugIn = model.Manager().Models().GetModel(Qvpf::kPlugInModelId))
    plugIn->LoadSettings(model.Handle(), 0);
}

void Show(const std::string& name) {
  PrinterModel model(name, PRINTER_ACCESS_USE);
  LoadStores(model);
  auto& manager = model.Manager();
  std::cout << "core " << model.CoreName() << "\n";
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  std::set<std::string> shown;
  for (const auto& feature : features) {
    if (!shown.insert(feature).second) continue;
    std::u16string display;
    manager.GetFeatureDisplayName(feature, display);
    std::string current;
    if (manager.GetCurrentOption(feature, current) != S_OK) current.clear();
    std::cout << "feature " << qvhost::Field(feature) << "\t" << qvhost::Field(display)
              << "\tcurrent=" << qvhost::Field(current)
              << "\tdefault=" << qvhost::Field(DefaultOption(manager, feature))
              << "\tstore=" << qvhost::Field(StoreText(manager, feature)) << "\n";
    for (const auto& option : Options(manager, feature)) {
      std::u16string optionDisplay;
      manager.GetOptionDisplayName(feature, option, optionDisplay);
      std::cout << "  option " << qvhost::Field(option) << "\t" << qvhost::Field(optionDisplay) << "\n";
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

void Set(const std::string& name, const std::vector<std::string>& pairs) {
  PrinterModel model(name, PRINTER_ALL_ACCESS);
  LoadStores(model);
  auto& manager = model.Manager();
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  std::vector<Setting> settings;
  for (const auto& pair : pairs) {
    const auto equals = pair.find('=');
    if (equals == std::string::npos || equals == 0)
      throw qvhost::CommandError{"expected FEATURE=OPTION, got \"" + qvhost::Field(pair) + "\"", 2};
    Setting setting{pair.substr(0, equals), pair.substr(equals + 1)};
    if (std::find(features.begin(), features.end(), setting.feature) == features.end())
      throw qvhost::CommandError{"unknown feature \"" + qvhost::Field(setting.feature) + "\"", 2};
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
      throw qvhost::CommandError{
          "feature \"" + qvhost::Field(setting.feature) + "\" has no option \"" + qvhost::Field(setting.option) + "\"",
          2};
    }
    if (const int store = PlugInStoreOf(manager, setting.feature);
        store >= 0 && store != CPrinterDriverSettings::kDevmodeStore) {
      // The temporary store holds a value for one use and never keeps it; `settings set` saves the others.
      const std::string where = store == CPrinterDriverSettings::kTemporaryStore
                                    ? ", whose values are never stored"
                                    : ", which is not saved with the DEVMODE; use \"qvhost settings set\" for it";
      throw qvhost::CommandError{qvhost::Field(setting.feature) + " is kept in " + StoreText(manager, setting.feature) +
                                     where + "; nothing was saved",
                                 2};
    }
    settings.push_back(std::move(setting));
  }
  for (const auto& setting : settings) {
    DWORD result = 0;
    const HRESULT hr = manager.SetCurrentOptionA(setting.feature.c_str(), setting.option.c_str(), &result);
    if (hr == S_OK) continue;
    if (hr == 1)
      throw qvhost::CommandError{qvhost::Field(setting.feature) + " is locked to its customised default; " +
                                 qvhost::Field(setting.feature + "=" + setting.option) +
                                 " was refused; nothing was saved"};
    throw qvhost::CommandError{"the driver did not take " + qvhost::Field(setting.feature + "=" + setting.option) +
                               "; nothing was saved"};
  }
  // A write some model took is not yet a setting the printer keeps: each feature must read back as
  // the option last asked for it, or nothing is saved.
  std::vector<std::string> notes;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const Setting& setting = settings[i];
    const bool askedAgain = std::any_of(settings.begin() + i + 1, settings.end(),
                                        [&](const Setting& later) { return later.feature == setting.feature; });
    if (askedAgain) continue;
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
  model.Save(name);
  for (const auto& note : notes) std::cout << "note: " << qvhost::Field(note) << "\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "model", "the device model of an installed printer");

  auto* show = group->add_subcommand("show", "list features, options, current and default options and stores");
  static std::string showPrinter;
  show->add_option("PRINTER", showPrinter, "installed printer")->required();
  show->callback([] { Show(showPrinter); });

  auto* set = group->add_subcommand("set", "set options and save them as the printer's default");
  static std::string setPrinter;
  static std::vector<std::string> pairs;
  set->add_option("PRINTER", setPrinter, "installed printer")->required();
  set->add_option("SETTINGS", pairs, "FEATURE=OPTION pairs")->required();
  set->callback([] { Set(setPrinter, pairs); });
});

}  // namespace
