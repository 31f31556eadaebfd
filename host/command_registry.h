// qvhost's command groups register themselves here (one source file per group), so that groups can
// be added without touching main.cpp.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <vector>

namespace qvhost {

// Adds a group's sub-commands to the application. The callbacks the group installs run after the
// machine root is open.
using CommandGroup = std::function<void(CLI::App& app)>;

std::vector<CommandGroup>& CommandGroups();

// Use at namespace scope in a group's source file: `static const bool registered = qvhost::Register(...)`.
inline bool Register(CommandGroup group) {
  CommandGroups().push_back(std::move(group));
  return true;
}

// Thrown by a command to end qvhost with a message on standard error and a non-zero status.
struct CommandError {
  std::string message;
  int status = 1;
};

}  // namespace qvhost
