// core features PRINTER: what the core driver's stand-in sees of an installed printer.
#include <iostream>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/core_kind.h"

namespace {

// Hands the registry, during static initialization, a function that adds the "core features"
// command to the parser. When the command is parsed, its callback looks up the printer's core
// driver and prints the driver's kind, then each feature followed by its indented options.
const bool registered = qvhost::Register([](CLI::App& app) {
  auto* core = app.add_subcommand("core", "the core driver's view of a printer")->require_subcommand(1);
  auto* features = core->add_subcommand(
      "features", "core features: 'feature NAME<TAB>DISPLAY<TAB>default=OPTION', then options");
  // Static because the parser writes the argument here and the captureless callback reads it after
  // this function has returned.
  static std::string printer;
  features->add_option("PRINTER", printer, "installed printer")->required();
  features->callback([] {
    // Declared outside the try so that only the lookup's invalid_argument becomes a CommandError;
    // one thrown while printing passes through unchanged.
    std::shared_ptr<qv::coredriver::CoreDriver> driver;
    try {
      driver = qv::coredriver::CoreDriver::ForPrinter(qv::Utf8ToUtf16(printer));
    } catch (const std::invalid_argument& e) {
      throw qvhost::CommandError{e.what(), 2};
    }
    std::cout << "core " << qv::Utf16ToUtf8(qv::spooler::CoreKindName(driver->Kind())) << "\n";
    for (const auto& feature : driver->Description().features) {
      std::cout << "feature " << qvhost::Field(feature.name) << "\t" << qvhost::Field(feature.displayName)
                << "\tdefault=" << qvhost::Field(feature.defaultOption);
      // A feature line has three tab-separated fields, and a fourth only when the group type is
      // not empty.
      if (!feature.groupType.empty()) std::cout << "\tgroup=" << qvhost::Field(feature.groupType);
      std::cout << "\n";
      for (const auto& option : feature.options)
        std::cout << "  option " << qvhost::Field(option.name) << "\t" << qvhost::Field(option.displayName) << "\n";
    }
  });
});

}  // namespace
