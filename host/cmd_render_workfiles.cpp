// render workfiles [PRINTER] [--clean]: the render engine's temporary files that jobs registered
// under HKEY_LOCAL_MACHINE, so that files a job left behind are deleted by a later one. The key base
// is the printer's driver key ("Software\" + the description's "*RegSubKey:" + "\"), as a job of
// that printer sets it, or the engine's default base without a printer. Each line: the file's path,
// the time it was registered and what a job's clean-up finds (present, locked, missing, not a
// work file, not a full path). --clean runs that clean-up and prints each registration it removed
// (with its file, or the file was missing), each it dropped (a name that is no full path: nothing is
// deleted) and each it kept, with the state that kept it.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "render/engine/sink/work_file_registry.h"

namespace {

std::u16string BaseOf(const std::optional<std::string>& printerName) {
  if (!printerName) return kDefaultWorkFileRegistryBase;
  qvhost::Printer printer(*printerName, PRINTER_ACCESS_USE);
  const int32_t taken = SetWorkFileRegistryBaseOf(printer.get());
  if (taken < 0)
    throw qvhost::CommandError{"the description of printer \"" + qvhost::Field(*printerName) + "\" cannot be read"};
  if (taken > 0)
    std::cout << "the description of printer \"" << qvhost::Field(*printerName)
              << "\" gives no usable *RegSubKey: (missing, empty or too long): a job keeps the default base\n";
  return GetWorkFileRegistryBase();
}

void WorkFiles(const std::optional<std::string>& printerName, bool clean) {
  const std::u16string base = BaseOf(printerName);
  std::cout << "base " << qvhost::Field(base) << "\n";
  const auto files = ListRegisteredWorkFiles(base);
  if (!clean) {
    if (files.empty()) std::cout << "no registered work files\n";
    for (const auto& file : files)
      std::cout << qvhost::Field(file.path) << " "
                << (file.registered.empty() ? "[no time]" : qvhost::Field(file.registered)) << " "
                << RegisteredFileStateName(file.state) << "\n";
    return;
  }
  // What each file was before the clean-up says why its registration went or stayed.
  auto stateOf = [&files](const std::u16string& path) -> std::string {
    for (const auto& file : files)
      if (file.path == path) return RegisteredFileStateName(file.state);
    return "?";
  };
  StaleCleanupReport report;
  const int32_t result = DeleteStaleWorkFiles(base, &report);
  for (const auto& path : report.removed)
    std::cout << "removed " << qvhost::Field(path) << (stateOf(path) == "present" ? " (file deleted)" : " (missing)")
              << "\n";
  for (const auto& path : report.dropped)
    std::cout << "dropped " << qvhost::Field(path) << " (not a full path; nothing deleted)\n";
  for (const auto& path : report.kept) std::cout << "kept " << qvhost::Field(path) << " (" << stateOf(path) << ")\n";
  if (report.removed.empty() && report.kept.empty() && report.dropped.empty()) std::cout << "nothing to clean\n";
  if (result != 0) throw qvhost::CommandError{"the clean-up could not finish: a registration could not be removed"};
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* render = qvhost::Subcommand(app, "render", "the rendering plug-in's side");
  auto* workfiles = render->add_subcommand("workfiles", "registered work files and their state; --clean cleans up");
  auto printer = std::make_shared<std::string>();
  auto clean = std::make_shared<bool>(false);
  workfiles->add_option("printer", *printer, "installed printer whose driver key holds the registrations");
  workfiles->add_flag("--clean", *clean, "remove registrations of missing files and delete the files no job holds");
  workfiles->callback([workfiles, printer, clean] {
    WorkFiles(workfiles->count("printer") ? std::optional<std::string>(*printer) : std::nullopt, *clean);
  });
});

}  // namespace
