// model show PRINTER | set PRINTER FEATURE=OPTION [FEATURE=OPTION ...]: the device model of an
// installed printer as the driver's settings pages see it, over the printer's default DEVMODE.
//
// `show` prints "core unidrv" or "core ps", then each listed feature in the model's order as
// "feature NAME<TAB>DISPLAY<TAB>current=OPTION<TAB>default=OPTION" (an empty OPTION when the model
// gives none) followed by its options, "  option NAME<TAB>DISPLAY" a line.
// `set` checks every pair against the model before it changes anything, sets them in order, reads
// each feature back, and saves the resulting DEVMODE as the printer's default only when every pair
// was taken and reads back as set.
#include <algorithm>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/description/model/opened_printer.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/core_kind.h"
#include "platform/spooler/printers.h"

namespace {

using qvhost::PrinterModel;

std::string DefaultOption(Qvpf::CDeviceModelMgr& manager, const std::string& feature) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (manager.GetFeatureAttribute(feature.c_str(), "DefaultOption", &type, &data, &size) != S_OK || !data ||
      type != kADT_ASCII || size == 0)
    return {};
  std::string text(reinterpret_cast<const char*>(data), size);
  return text.substr(0, text.find('\0'));
}

std::vector<std::string> Options(Qvpf::CDeviceModelMgr& manager, const std::string& feature) {
  std::vector<std::string> options;
  manager.GetOptionNames(feature, options, 0);
  return options;
}

void Show(const std::string& name) {
  PrinterModel model(name, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  std::cout << "core " << model.CoreName() << "\n";
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  for (const auto& feature : features) {
    std::u16string display;
    manager.GetFeatureDisplayName(feature, display);
    std::string current;
    if (manager.GetCurrentOption(feature, current) != S_OK) current.clear();
    std::cout << "feature " << qvhost::Field(feature) << "\t" << qvhost::Field(display)
              << "\tcurrent=" << qvhost::Field(current)
              << "\tdefault=" << qvhost::Field(DefaultOption(manager, feature)) << "\n";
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

// Why a pair was not kept when the core driver holds its feature under other option names: the
// description's option names are not yet mapped to the core driver's, so such a feature cannot be
// set by them. Empty when the core driver does not hold the feature or knows the option by this name.
std::string CoreNamingProblem(const PrinterModel& model, const Setting& setting) {
  const std::vector<std::string> core = model.CoreOptions(setting.feature);
  if (core.empty() || std::find(core.begin(), core.end(), setting.option) != core.end()) return {};
  std::string names;
  for (const auto& name : core) names += (names.empty() ? "" : ", ") + name;
  return setting.feature + "=" + setting.option + ": the core driver names this option differently (its " +
         setting.feature + " options are " + names +
         ") and mapping of description option names to the core driver's is not built yet; nothing was saved";
}

void Set(const std::string& name, const std::vector<std::string>& pairs) {
  PrinterModel model(name, PRINTER_ALL_ACCESS);
  auto& manager = model.Manager();
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  std::vector<Setting> settings;
  for (const auto& pair : pairs) {
    const auto equals = pair.find('=');
    if (equals == std::string::npos || equals == 0)
      throw qvhost::CommandError{"expected FEATURE=OPTION, got \"" + pair + "\"", 2};
    Setting setting{pair.substr(0, equals), pair.substr(equals + 1)};
    if (std::find(features.begin(), features.end(), setting.feature) == features.end())
      throw qvhost::CommandError{"unknown feature \"" + setting.feature + "\"", 2};
    const auto options = Options(manager, setting.feature);
    if (std::find(options.begin(), options.end(), setting.option) == options.end())
      throw qvhost::CommandError{"feature \"" + setting.feature + "\" has no option \"" + setting.option + "\"", 2};
    settings.push_back(std::move(setting));
  }
  for (const auto& setting : settings) {
    if (manager.SetCurrentOption(setting.feature, setting.option) == S_OK) continue;
    if (std::string problem = CoreNamingProblem(model, setting); !problem.empty()) throw qvhost::CommandError{problem};
    throw qvhost::CommandError{"the driver did not take " + setting.feature + "=" + setting.option +
                               "; nothing was saved"};
  }
  // A write some model took is not yet a setting the printer keeps: each feature must read back as
  // the option last asked for it, or nothing is saved.
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const Setting& setting = settings[i];
    const bool askedAgain = std::any_of(settings.begin() + i + 1, settings.end(),
                                        [&](const Setting& later) { return later.feature == setting.feature; });
    if (askedAgain) continue;
    std::string current;
    if (manager.GetCurrentOption(setting.feature, current) != S_OK) current = "nothing";
    if (current == setting.option) continue;
    // Read back under the core driver's own name of the option.
    const std::vector<std::string> core = model.CoreOptions(setting.feature);
    if (std::find(core.begin(), core.end(), current) != core.end())
      if (std::string problem = CoreNamingProblem(model, setting); !problem.empty())
        throw qvhost::CommandError{problem};
    throw qvhost::CommandError{setting.feature + "=" + setting.option + " reads back as " + current +
                               "; nothing was saved"};
  }
  model.Save(name);
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "model", "the device model of an installed printer");

  auto* show = group->add_subcommand("show", "list features, options, current and default options");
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
