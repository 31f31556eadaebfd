// ui feature PRINTER FEATURE: what a control of the settings pages bound to FEATURE would show, from
// the display info the control factory would make for it, over the printer's default settings
// (loaded with store kind 0, as `model show` loads them) and the description's constraint rules.
//
// Prints "feature NAME", "kind select|select-text|text|value|plain" (the display info chosen by the
// feature's keywords), "display DISPLAY", "state N (WORDS)" with the display state 0-7, then for an
// option list "options: N (V visible)" and one line per option
// "  NAME<TAB>DISPLAY<TAB>state N (WORDS)<TAB>visible|hidden" with " current" behind the current
// one; for a text "text TEXT" and "length MIN..MAX"; for a number "value N", "range MIN..MAX" and
// "length MIN..MAX". An unknown feature is an error.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace {

using qvhost::Field;

const char* StateWords(int state) {
  switch (state) {
    case 0: return "normal";
    case 1:
    case 2:
    case 3: return "selectable, marked";
    case 4: return "listed, not selectable";
    case 5: return "checked";
    case 6: return "disabled";
    case 7: return "hidden";
    default: return "unknown";
  }
}

std::string State(int state) { return std::to_string(state) + " (" + StateWords(state) + ")"; }

std::string Kind(Qvpf::CDspInfo* info) {
  if (dynamic_cast<Qvpf::CDspInfo_SelectText*>(info)) return "select-text";
  if (dynamic_cast<Qvpf::CDspInfo_Select*>(info)) return "select";
  if (dynamic_cast<Qvpf::CDspInfo_Value*>(info)) return "value";
  if (dynamic_cast<Qvpf::CDspInfo_Text*>(info)) return "text";
  return "plain";
}

void Feature(const std::string& printer, const std::string& feature) {
  qvhost::PrinterModel model(printer, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  manager.LoadSettings(model.Handle(), 0, true, false);
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  if (std::find(features.begin(), features.end(), feature) == features.end())
    throw qvhost::CommandError{"unknown feature \"" + Field(feature) + "\" of \"" + Field(printer) + "\"", 2};
  // The manager's own constraint handler, as the settings pages use it, with its feature states
  // computed for the loaded settings.
  if (!manager.EnsureConstraintHandler() || !manager.GetCstHandler())
    throw qvhost::CommandError{"the constraint rules of \"" + Field(printer) + "\" could not be loaded"};
  manager.GetCstHandler()->RefreshFeaturesInfo();
  Qvpf::CDataMgr data;
  data.SetModelMgr(&manager);
  data.SetCstHandler(manager.GetCstHandler());

  std::unique_ptr<Qvpf::CDspInfo> info(Qvpf::CreateDspInfo(&data, feature, nullptr));
  info->Update(feature);
  info->LoadValue();
  const std::string kind = Kind(info.get());
  std::cout << "feature " << Field(feature) << "\n";
  std::cout << "kind " << kind << "\n";
  std::cout << "display " << Field(info->GetDisplayName()) << "\n";
  std::cout << "state " << State(info->GetState()) << "\n";
  if (kind == "select" || kind == "select-text") {
    std::cout << "options: " << info->GetCount() << " (" << info->CountVisible() << " visible)\n";
    for (unsigned i = 0; i < info->GetCount(); ++i) {
      const int state = info->GetOptionState(i);
      std::cout << "  " << Field(info->GetOptionName(i)) << "\t" << Field(info->GetOptionDisplayName(i)) << "\t"
                << "state " << State(state) << "\t" << (state == 7 ? "hidden" : "visible")
                << (i == info->GetCurrentIndex() ? " current" : "") << "\n";
    }
  }
  if (kind == "select-text" || kind == "text") {
    std::cout << "text " << Field(info->GetText()) << "\n";
    std::cout << "length " << info->GetMinLength() << ".." << info->GetMaxLength() << "\n";
  }
  if (kind == "value") {
    std::cout << "value " << info->GetNumber() << "\n";
    std::cout << "range " << info->GetMinValue() << ".." << info->GetMaxValue() << "\n";
    std::cout << "length " << info->GetMinLength() << ".." << info->GetMaxLength() << "\n";
  }
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  static std::string printer, feature;
  auto* command = group->add_subcommand("feature", "what a control bound to a feature shows: state, options, value");
  command->add_option("PRINTER", printer, "installed printer")->required();
  command->add_option("FEATURE", feature, "feature of the device model")->required();
  command->callback([] { Feature(printer, feature); });
});

}  // namespace
