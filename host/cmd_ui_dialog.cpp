// ui dialog PRINTER LAYOUT [--device] [--no-permission] [--set FEATURE=VALUE]... [--do STEPS]
//           [--dialog STEPS]... [--controls] [--png DIR]
// Opens one dialog of the printer's layout as the plug-in's callers open it (the display factory
// makes it, the dialog command runs it inside a backup of the settings) over the printer's default
// settings, without a sheet around it: the way a dialog asked for at print time appears, and a
// quick look at any dialog. The user does STEPS in it (the dialog steps of
// platform/user/dialog_script.h; "cancel" when not given) and each --dialog's STEPS in the dialogs
// it opens in turn. Each --set is written through the data manager before the dialog opens, as the
// control that opens it would (the watermark list's New sets "IsNewWatermark" "True"); a value the
// setting refuses stops the command. Nothing is saved. Prints:
//   controls:                 (with --controls) the dialog's items as it ended, as `ui sheet
//                             --controls` prints them
//   pictures:                 (with --png) each dialog as it ended, written as DIR/LAYOUTNAME.png
//   steps:                    each step and whether it was done, then each --dialog whose dialog
//                             never opened
//   answer N                  the dialog's end code: 1 OK, 2 Cancel, -1 not shown, 0 no dialog made
//   changed FEATURE "OLD" -> "NEW"   each setting the dialog left changed as it ended, in feature
//                             order
//   put back by the cancel    when the dialog's command put the settings back after a cancel
// --device opens it as the device sheet would (printer-wide settings), --no-permission as for a
// user who may not change the settings. The status is 2 when a step failed or LAYOUT is no dialog
// of the printer's layout.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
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
#include "host/host_plugin_beside.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/machine/machine.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"
#include "platform/user/window_paint.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/layout_handler.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_base.h"
#include "ui/core/pages/open_dlg_command.h"
#include "ui/specialpages/dialogs/special_pages_dialog_classes.h"

namespace {

using qvhost::CommandError;
using qvhost::Field;

constexpr int kDefaultsLoadKind = 0;
// The layout type of "*Dialog:" entries (the display factory's own number).
constexpr int kDialogLayoutType = 2;

struct DialogOptions {
  std::string printer;
  std::string layout;
  bool device = false;
  bool noPermission = false;
  std::string steps = "cancel";
  std::vector<std::string> sets;
  std::vector<std::string> dialogs;
  bool controls = false;
  std::string png;
};

// Every feature's value, in feature order.
std::vector<std::pair<std::string, std::string>> Values(Qvpf::IDataMgr_UI& data, Qvpf::CDeviceModelMgr& manager) {
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  std::vector<std::pair<std::string, std::string>> values;
  for (const auto& feature : features) {
    std::string value;
    if (data.GetValue(feature, value) != S_OK) value.clear();
    values.emplace_back(feature, std::move(value));
  }
  return values;
}

// The data manager that keeps the settings as the dialog left them when the dialog's command puts
// them back after a cancel.
class CWatchedDataMgr : public Qvpf::CDataMgr {
 public:
  void RestoreOptions(const std::map<std::string, std::string>& options) override {
    if (!atEnd && manager) atEnd = Values(*this, *manager);
    Qvpf::CDataMgr::RestoreOptions(options);
  }

  Qvpf::CDeviceModelMgr* manager = nullptr;
  std::optional<std::vector<std::pair<std::string, std::string>>> atEnd;
};

void OpenDialog(const DialogOptions& o) {
  qvhost::CheckStepsOfOneWindow(o.steps, "--do");
  for (const auto& dialog : o.dialogs) qvhost::CheckStepsOfOneWindow(dialog, "--dialog");

  qvhost::PrinterModel model(o.printer, o.device && !o.noPermission ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  manager.LoadSettings(model.Handle(), kDefaultsLoadKind, true, false);
  qvhost::PluginBeside plugin(model.Handle(), true);
  Qvpf::CLayoutHandler layout;
  if (!layout.Initialize(manager.GetDescription(), &manager))
    throw CommandError{"the layout of \"" + Field(o.printer) + "\" could not be read"};
  try {
    if (layout.GetLayoutTypeID(o.layout) != kDialogLayoutType)
      throw CommandError{"\"" + Field(o.layout) + "\" is no dialog of the layout of \"" + Field(o.printer) + "\"", 2};
  } catch (const std::invalid_argument&) {
    throw CommandError{"\"" + Field(o.layout) + "\" is not in the layout of \"" + Field(o.printer) + "\"", 2};
  }
  std::unique_ptr<Qvpf::CCstHandler> rules(Qvpf::CreateCstHandler(manager.GetDescription(), &manager));
  if (!rules) throw CommandError{"the constraint rules of \"" + Field(o.printer) + "\" could not be loaded"};
  CResourceHandler resources(manager.GetDescription()->GetFolder());
  CWatchedDataMgr data;
  data.manager = &manager;
  data.SetModelMgr(&manager);
  data.SetLayoutHandler(&layout);
  data.SetCstHandler(rules.get());
  data.SetResourceHandler(&resources);
  data.RefreshFeaturesInfo();

  Qvpf::CSystemUIInfo context(nullptr, nullptr, nullptr, o.device ? Qvpf::kDeviceSheet : Qvpf::kDocumentSheet);
  context.SetPermission(!o.noPermission);
  Qvpf::CDspDialogOpener opener;
  context.SetDialogOpener(&opener);
  Qvpf::RegisterSpecialPagesDialogClasses();

  auto& machine = qv::Machine::Current();
  std::string scripts = o.steps;
  for (const auto& dialog : o.dialogs) scripts += "|" + dialog;
  machine.SetKnob(qv::user::kDialogScript, scripts);
  qv::user::Recorder::Clear();
  qv::user::Recorder::SetWanted(o.controls ? Qvpf::kControlRecordCall : "");
  struct Reset {
    ~Reset() {
      qv::user::Recorder::SetWanted("");
      qv::Machine::Current().ClearKnob(qv::user::kWindowPngKnob);
      while (qv::Machine::Current().Knob(qv::user::kDialogScript)) qv::user::TakeDialogScript();
    }
  } reset;
  if (!o.png.empty()) machine.SetKnob(qv::user::kWindowPngKnob, qvhost::PictureFolder(o.png));

  for (const std::string& set : o.sets) {
    const std::size_t equals = set.find('=');
    if (equals == std::string::npos || equals == 0)
      throw CommandError{"--set takes FEATURE=VALUE, not \"" + Field(set) + "\"", 2};
    const std::string feature = set.substr(0, equals), value = set.substr(equals + 1);
    if (data.SetValue(feature, value) != S_OK)
      throw CommandError{"the setting \"" + Field(feature) + "\" does not take \"" + Field(value) + "\"", 2};
  }
  const auto before = Values(data, manager);
  Qvpf::ActionDialog request;
  request.layout = o.layout;
  int answer = 0;
  try {
    answer = opener.OpenActionDialog(&context, &data, request);
  } catch (const std::invalid_argument& e) {
    throw CommandError{"\"" + Field(o.layout) + "\" could not be opened: " + e.what(), 2};
  }
  std::size_t unused = 0;
  while (machine.Knob(qv::user::kDialogScript)) {
    qv::user::TakeDialogScript();
    ++unused;
  }
  // The steps of the dialog itself count among the waiting scripts when it never showed.
  unused = std::min(unused, o.dialogs.size());

  if (o.controls) qvhost::PrintControlRecords();
  if (!o.png.empty()) qvhost::PrintPictures();
  const bool failed = qvhost::PrintDialogSteps("the dialog");
  for (std::size_t i = o.dialogs.size() - unused; i < o.dialogs.size(); ++i)
    std::cout << "  --dialog \"" << Field(o.dialogs[i]) << "\" not used: no dialog opened for it\n";
  std::cout << "answer " << answer << "\n";
  const auto after = data.atEnd ? *data.atEnd : Values(data, manager);
  for (std::size_t i = 0; i < after.size() && i < before.size(); ++i)
    if (after[i].second != before[i].second)
      std::cout << "changed " << Field(after[i].first) << " \"" << Field(before[i].second) << "\" -> \""
                << Field(after[i].second) << "\"\n";
  if (data.atEnd) std::cout << "put back by the cancel\n";
  std::cout.flush();
  if (failed) throw CommandError{qvhost::FailedStepReason(), 2};
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  auto options = std::make_shared<DialogOptions>();
  auto* command = group->add_subcommand(
      "dialog", "open one dialog of the layout, run the steps, say what changed");
  command->add_option("PRINTER", options->printer, "installed printer")->required();
  command->add_option("LAYOUT", options->layout, "the dialog's layout name, e.g. DLG_D030_EnterUserDetails")
      ->required();
  command->add_flag("--device", options->device, "as the device sheet opens it (printer-wide settings)");
  command->add_flag("--no-permission", options->noPermission, "the user may not change the settings");
  command->add_option("--set", options->sets, "FEATURE=VALUE written before the dialog opens (repeatable)");
  command->add_option("--do", options->steps, "the user's steps in the dialog, e.g. \"type:#1070=user;ok\"");
  command->add_option("--dialog", options->dialogs, "the user's steps in the next dialog it opens (repeatable)");
  command->add_flag("--controls", options->controls, "print the dialog's items as it ends: class, feature, id, window");
  command->add_option("--png", options->png, "write each dialog as it ends to DIR/LAYOUTNAME.png");
  command->callback([options] { OpenDialog(*options); });
});

}  // namespace
