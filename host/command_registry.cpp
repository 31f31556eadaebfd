/*
 * Assembles the command line from a shared list of callbacks. Groups are appended to the list
 * before BuildApp runs, and BuildApp sets the top-level options and help, then lets each callback
 * add its commands to the app.
 */
#include "host/command_registry.h"

namespace qvhost {

std::vector<CommandGroup>& CommandGroups() {
  // A function-local static is constructed on first use, so a group that registers from another
  // source file's static initialiser finds a ready vector whatever the initialisation order.
  static std::vector<CommandGroup> groups;
  return groups;
}

void BuildApp(CLI::App& app, std::string& root) {
  app.description("qvhost - runs the qv printer driver on a machine root");
  app.require_subcommand(1);
  // Every command's help shares this formatter; a narrower name column leaves room for descriptions
  // within 100 characters.
  app.get_formatter()->column_width(24);
  app.add_option("--root", root, "machine root folder (else $QV_ROOT, else ~/.local/share/qv)");
  app.footer(
      "Start here, the main road in five commands (P=\"QV Office MFP C4500\", the sample printer;\n"
      "DRIVER=build/sanitize/samples/driver, which scripts/demo builds):\n"
      "  qvhost machine init                            make the machine root\n"
      "  qvhost printer add \"$P\" --driver \"$DRIVER\"      install the sample printer\n"
      "  qvhost model show \"$P\" Duplex                  a setting, its options and where it is kept\n"
      "  qvhost model set \"$P\" Duplex=None              change it as the settings pages do\n"
      "  qvhost print \"$P\"; qvhost jobs show 1 --data   print a page, then read the bytes of job 1\n"
      "Each command's --help tells more, e.g. qvhost printer --help.");
  for (auto& group : CommandGroups()) group(app);
}

}  // namespace qvhost
