// qvhost: the command line through which a person sets up a machine root, installs a printer and
// runs the driver here.
#include <CLI/CLI.hpp>

#include <iostream>

#include "host/command_registry.h"
#include "platform/coredriver/ui_plugin_host.h"
#include "platform/machine/machine.h"

namespace qvhost {
std::vector<CommandGroup>& CommandGroups() {
  static std::vector<CommandGroup> groups;
  return groups;
}
}  // namespace qvhost

int main(int argc, char** argv) {
  CLI::App app{"qvhost - runs the qv printer driver on a machine root"};
  app.require_subcommand(1);
  std::string root;
  app.add_option("--root", root, "machine root folder (else $QV_ROOT, else ~/.local/share/qv)");
  // The spooler tells a printer's core driver, and so its UI plug-in, of printers added and removed.
  qv::coredriver::InstallPrinterEventSink();
  // Open the machine before any command callback runs.
  app.parse_complete_callback(
      [&] { qv::Machine::Open(root.empty() ? qv::Machine::DefaultRoot() : std::filesystem::path(root)); });
  for (auto& group : qvhost::CommandGroups()) group(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const qvhost::CommandError& e) {
    std::cerr << "error: " << e.message << "\n";
    return e.status;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
