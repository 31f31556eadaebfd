// ui icc PRINTER FILE... [--setting NAME]: the colour-profile page's check of each FILE, a path on
// the machine ("C:\..."; a relative one is taken from "C:\"), against the "*MaxLength:" of the path
// setting NAME ("MonitorICCSetting" unless given) of the printer's description.
//
// Prints one line per file, "FILE -> CODE MEANING": 1 "valid acsp", 2 "valid engine variant" ("ticc"
// or "nicc"), -2 "cannot open", -3 "short", -5 "signature", -6 "colour space" or "device class", -7
// "connection space", -10 "path length N > MAX". Exits with 1 when any file is refused; an unknown
// setting is an error.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/colour_profile.h"

namespace {

using qvhost::Field;

std::u16string MachinePath(const std::string& text) {
  std::u16string path;
  if (!qv::TryUtf8ToUtf16(text, path)) throw qvhost::CommandError{"\"" + Field(text) + "\" is no path", 2};
  const bool absolute = path.size() >= 2 && path[1] == u':';
  return absolute || path.empty() ? path : u"C:\\" + path;
}

void CheckFiles(const std::string& printer, const std::vector<std::string>& files, const std::string& setting) {
  qvhost::PrinterModel model(printer, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  if (std::find(features.begin(), features.end(), setting) == features.end())
    throw qvhost::CommandError{"unknown setting \"" + Field(setting) + "\" of \"" + Field(printer) + "\"", 2};
  Qvpf::CDataMgr data;
  data.SetModelMgr(&manager);
  std::size_t refused = 0;
  for (const std::string& file : files) {
    const std::u16string path = MachinePath(file);
    Qvpf::CCommCheckICCProFile checker(&data, setting);
    int code = 0;
    if (!checker.Check(path, code)) ++refused;
    std::string meaning = Qvpf::DescribeProfileReason(checker.LastReason(), code);
    if (code == Qvpf::CCommCheckICCProFile::kPathLength)
      meaning += " " + std::to_string(path.size()) + " > " + std::to_string(checker.GetMaxLength());
    std::cout << Field(file) << " -> " << code << " " << meaning << "\n";
  }
  if (refused > 0)
    throw qvhost::CommandError{std::to_string(refused) + " of " + std::to_string(files.size()) + " files refused", 1};
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  static std::string printer, setting = "MonitorICCSetting";
  static std::vector<std::string> files;
  auto* command = group->add_subcommand("icc", "the colour-profile page's check of ICC profile files");
  command->add_option("PRINTER", printer, "installed printer")->required();
  command->add_option("FILE", files, "profile path on the machine (C:\\...)")->required();
  command->add_option("--setting", setting, "path setting whose *MaxLength: applies (MonitorICCSetting)");
  command->callback([] { CheckFiles(printer, files, setting); });
});

}  // namespace
