// Running a printer's property sheet with the user's scripted steps, as `ui sheet` does, for the
// commands that drive the sheet themselves (`ui favorites`).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/coredriver/core_sheets.h"

namespace qvhost {

struct SheetOptions {
  std::string printer;
  bool device = false;
  std::string from = "preferences";
  bool noPermission = false;
  std::string steps = "cancel";
  std::vector<std::string> dialogs;
  bool dump = false;
  bool controls = false;
  std::vector<std::string> reports;  // further plug-in reports wanted, by their recorded names
  std::string png;  // the folder of the pictures; empty: none
};

struct SheetRun {
  qv::coredriver::SheetOutcome outcome;
  // The last --dialog scripts that no dialog took.
  std::size_t unusedDialogs = 0;
};

// Opens the sheet under the settings lock with the plug-in loaded, runs the scripts (the recorder
// cleared first, so that its calls are this run's) and unloads the plug-in. Throws CommandError for a
// malformed script, an unknown printer or a printer without plug-in.
SheetRun RunSheet(const SheetOptions& options);

}  // namespace qvhost
