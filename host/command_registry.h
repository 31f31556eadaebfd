// qvhost's command groups register themselves here (one source file per group), so that groups can
// be added without touching main.cpp.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace qvhost {

// Adds a group's sub-commands to the application. The callbacks the group installs run after the
// machine root is open.
using CommandGroup = std::function<void(CLI::App& app)>;

std::vector<CommandGroup>& CommandGroups();

// The whole command line: the top-level options and help, and every group's commands. `root` receives
// --root; it must outlive the parse.
void BuildApp(CLI::App& app, std::string& root);

// Use at namespace scope in a group's source file: `static const bool registered = qvhost::Register(...)`.
inline bool Register(CommandGroup group) {
  CommandGroups().push_back(std::move(group));
  return true;
}

// The top-level command of that name, made by whichever group asks first, so that groups sharing
// one command ("dxd") may register in any order. A new command requires one of its sub-commands.
inline CLI::App* Subcommand(CLI::App& app, const std::string& name, const std::string& description) {
  auto same = app.get_subcommands([&](CLI::App* sub) { return sub->get_name() == name; });
  if (!same.empty()) return same.front();
  return app.add_subcommand(name, description)->require_subcommand(1);
}

// Thrown by a command to end qvhost with a message on standard error and a non-zero status.
struct CommandError {
  std::string message;
  int status = 1;
};

}  // namespace qvhost
