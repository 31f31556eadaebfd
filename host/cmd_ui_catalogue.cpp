// ui catalogue [NAME]...: the layout names the settings plug-in's control factory makes by name.
// With names, one line each:
//   NAME: CLASS (page creator N[; EXTRAS])            a named control
//   NAME: CLASS (named menu, layout type T)            a named pop-up menu (24) or menu item (25)
//   NAME: not named; the generic control or menu entry of its layout type
// where EXTRAS are the construction arguments beyond those of the class's family. Without names, the
// whole table: "named controls" with one line per name in chain order (position, name, class,
// extras, tab-separated), then "named menus" (type, name, class). Names are compared whole and
// case-sensitively, as the factory compares them.
#include <iostream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "ui/core/ctrlbase/ctrl_catalogue.h"

namespace {

using qvhost::Field;

// The mixed-size bitmap has no one class: its extras name the three.
std::string_view ClassOf(const Qvpf::CtrlCatalogueEntry& entry) {
  return entry.extras == Qvpf::CtrlExtras::kBySettings ? "by the current settings" : entry.className;
}

void ShowName(const std::string& name) {
  std::cout << Field(name) << ": ";
  if (const auto* control = Qvpf::FindNamedControl(name)) {
    std::cout << ClassOf(*control) << " (page creator " << control->position;
    if (const std::string extras = Qvpf::DescribeExtras(*control); !extras.empty()) std::cout << "; " << extras;
    std::cout << ")\n";
    return;
  }
  bool menu = false;
  for (const auto& entry : Qvpf::NamedMenus()) {
    if (entry.name != name) continue;
    std::cout << (menu ? "; " : "") << entry.className << " (named menu, layout type " << entry.typeId << ")";
    menu = true;
  }
  std::cout << (menu ? "\n" : "not named; the generic control or menu entry of its layout type\n");
}

void ShowTable() {
  std::cout << "named controls (" << Qvpf::ControlCatalogue().size() << " names, " << Qvpf::kCtrlCreatorCount
            << " page creators in chain order)\n";
  for (const auto& entry : Qvpf::ControlCatalogue()) {
    std::cout << "  " << entry.position << "\t" << entry.name << "\t" << ClassOf(entry);
    if (const std::string extras = Qvpf::DescribeExtras(entry); !extras.empty()) std::cout << "\t" << extras;
    std::cout << "\n";
  }
  std::cout << "named menus (" << Qvpf::NamedMenus().size() << " names)\n";
  for (const auto& entry : Qvpf::NamedMenus())
    std::cout << "  " << entry.typeId << "\t" << entry.name << "\t" << entry.className << "\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  auto* catalogue = group->add_subcommand(
      "catalogue", "the class the control factory gives each named control, or the whole table");
  static std::vector<std::string> names;
  catalogue->add_option("NAME", names, "layout names (compared whole and case-sensitively)");
  catalogue->callback([] {
    if (names.empty()) ShowTable();
    for (const auto& name : names) ShowName(name);
  });
});

}  // namespace
