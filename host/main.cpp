// qvhost: the command line through which a person sets up a machine root, installs a printer and
// runs the driver here.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <string>

#include "host/command_registry.h"
#include "platform/coredriver/spooler_sinks.h"
#include "platform/machine/machine.h"

int main(int argc, char** argv) {
  CLI::App app;
  std::string root;
  qvhost::BuildApp(app, root);
  // The spooler tells a printer's core driver, and so its UI plug-in, of printers added and removed.
  qv::coredriver::InstallPrinterEventSink();
  qv::coredriver::InstallDeviceCapabilitiesSink();
  // A printer with no global default DEVMODE set has its driver's default.
  qv::coredriver::InstallDriverDefaultDevmodeSource();
  // Open the machine before any command callback runs. A root named on the command line must hold a
  // machine already, so that a mistyped one is not silently made a new machine; `machine init` makes
  // one, and the default root is made on first use.
  app.parse_complete_callback([&] {
    const bool init = app.got_subcommand("machine") && app.get_subcommand("machine")->got_subcommand("init");
    if (!root.empty() && !init && !std::filesystem::exists(std::filesystem::path(root) / "machine.db"))
      throw qvhost::CommandError{"no machine at " + root + " (make one with: qvhost --root " + root +
                                 " machine init)"};
    qv::Machine::Open(root.empty() ? qv::Machine::DefaultRoot() : std::filesystem::path(root));
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help is no error; a command line that cannot be read ends with 2, as bad input does. Words
    // that name no command are said so, rather than only that a command is missing.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    const std::vector<std::string> unexpected = app.remaining(true);
    if (dynamic_cast<const CLI::RequiredError*>(&e) && !unexpected.empty())
      app.exit(CLI::ExtrasError(unexpected));
    else
      app.exit(e);
    return 2;
  } catch (const qvhost::CommandError& e) {
    std::cerr << "error: " << e.message << "\n";
    return e.status;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
