// ui layout PRINTER [DOCPROP|DEVPROP|NAME]: the layout of the printer's settings sheets as the
// settings plug-in's layout handler reads it from the device description, with the switches
// resolved against the printer's default settings.
//
// Without a third argument, or with a sheet, each sheet's hierarchy: "sheet DOCPROP", then one line
// per layout it names, indented two spaces per level of nesting (at most 32 levels; a deeper one
// starts with "(depth N)"), then "top-levels" and the sorted
// names. With a layout name: its type id, level, feature (conditions applied) and every feature it
// may show, its "Resource", "Title" and "Name" references as library and id, its "*HelpTopic:",
// the layouts nested under it in the hierarchies, and its items in table order (with type id and
// feature, or "not indexed" for a container item inside a leaf item, which the index leaves out)
// and in document order. A name the layout handler has not indexed is an error.
#include <algorithm>
#include <iostream>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/spooler/printers.h"
#include "ui/core/data/layout_handler.h"

namespace {

using qvhost::Field;

std::string Words(const std::list<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += " " + Field(name);
  return out.empty() ? " none" : out;
}

void ShowSheet(Qvpf::CLayoutHandler& handler, const std::string& sheet) {
  std::cout << "sheet " << sheet << "\n";
  std::list<std::string> top;
  if (!handler.EnumTopLevels(sheet, top)) {
    std::cout << "  no hierarchy in the description\n";
    return;
  }
  const int kind = sheet == "DOCPROP" ? 1 : 2;
  // Indentation stops growing at kMaxIndentDepth, beyond which the depth is written out: a deeply
  // nested description then prints lines of bounded length, not a dump quadratic in its depth.
  constexpr std::size_t kMaxIndentDepth = 32;
  for (const auto& entry : handler.HierarchyList()) {
    if (entry.sheetKind != kind) continue;
    const auto depth = static_cast<std::size_t>(entry.depth);
    std::cout << std::string(2 * (std::min(depth, kMaxIndentDepth) + 1), ' ');
    if (depth > kMaxIndentDepth) std::cout << "(depth " << depth << ") ";
    std::cout << Field(entry.name) << "\n";
  }
  std::cout << "top-levels" << Words(top) << "\n";
}

void ShowLayout(Qvpf::CLayoutHandler& handler, const std::string& name) {
  std::cout << "layout " << Field(name) << "\n";
  std::cout << "type " << handler.GetLayoutTypeID(name) << "\n";
  std::cout << "level " << handler.GetLayoutLevel(name) << "\n";
  std::string feature;
  std::cout << "feature " << (handler.GetFeature(name, feature) ? Field(feature) : "none") << "\n";
  std::vector<std::string> features;
  handler.EnumFeatures(name, features);
  std::cout << "features" << Words({features.begin(), features.end()}) << "\n";
  for (const char* attribute : {"Resource", "Title", "Name"}) {
    std::u16string library;
    UINT id = 0;
    std::cout << "resource " << attribute;
    if (handler.GetResource(name, attribute, library, id)) std::cout << " " << Field(library) << " " << id << "\n";
    else std::cout << " none\n";
  }
  const std::string help = handler.GetLayoutAttrID("*HelpTopic:", name);
  std::cout << "help-topic " << (help.empty() ? "none" : Field(help)) << "\n";
  std::list<std::string> children;
  handler.EnumChildren(name, children, false);
  std::cout << "children" << Words(children) << "\n";
  std::list<std::string> items;
  handler.EnumLayout(name, items, false);
  std::cout << "items in table order" << (items.empty() ? " none" : "") << "\n";
  for (const auto& item : items) {
    std::cout << "  " << Field(item);
    // A container item inside a leaf item is named here but not indexed, so it has no answers.
    int type = 0;
    try {
      type = handler.GetLayoutTypeID(item);
    } catch (const std::invalid_argument&) {
      std::cout << "\tnot indexed\n";
      continue;
    }
    std::string itemFeature;
    const bool hasFeature = handler.GetFeature(item, itemFeature);
    std::cout << "\ttype " << type << "\tfeature " << (hasFeature ? Field(itemFeature) : "none") << "\n";
  }
  std::list<std::string> ordered;
  handler.EnumLayout(name, ordered, true);
  std::cout << "items in document order" << Words(ordered) << "\n";
}

void Layout(const std::string& printer, const std::string& what) {
  qvhost::PrinterModel model(printer, PRINTER_ACCESS_USE);
  Qvpf::CLayoutHandler handler;
  handler.Initialize(model.Manager().GetDescription(), &model.Manager());
  if (what.empty() || what == "DOCPROP" || what == "DEVPROP") {
    for (const char* sheet : {"DOCPROP", "DEVPROP"})
      if (what.empty() || what == sheet) ShowSheet(handler, sheet);
    return;
  }
  try {
    handler.GetLayoutTypeID(what);
  } catch (const std::invalid_argument&) {
    throw qvhost::CommandError{"no layout \"" + Field(what) + "\" in the description of \"" + Field(printer) + "\""};
  }
  ShowLayout(handler, what);
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  auto* layout = group->add_subcommand("layout", "the layout of the settings sheets, or of one layout name");
  static std::string printer;
  static std::string what;
  layout->add_option("PRINTER", printer, "installed printer")->required();
  layout->add_option("WHAT", what, "DOCPROP, DEVPROP or a layout name");
  layout->callback([] { Layout(printer, what); });
});

}  // namespace
