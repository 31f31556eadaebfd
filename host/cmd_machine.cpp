// machine init | show
#include <iostream>

#include "host/command_registry.h"
#include "platform/machine/machine.h"

namespace {

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* machine = app.add_subcommand("machine", "machine root and its knobs")->require_subcommand(1);
  machine->add_subcommand("init", "create the machine root")->callback([] {
    std::cout << qv::Machine::Current().Root().string() << "\n";
  });
});

}  // namespace
