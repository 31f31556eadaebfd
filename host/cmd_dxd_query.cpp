// dxd pack FILE... -o OUT.dxdc : parses description files as one set and writes the packed image.
// dxd query features|options|value ... FILE... : answers description queries from a packed image
// (one file whose first 16-bit word is 0) or from description files parsed as one set.
// dxd query ... --printer NAME : answers them from an installed printer's description, loaded as the
// plug-ins load it (from its ".dxdc" cache file when that matches, else parsed and cached).
//
// The files are the person's own files on this computer (host paths), read by the command itself;
// included files are found next to the including file. Query paths name one node per step, steps
// separated by '/': "KEYWORD" takes the first child with that keyword, "KEYWORD=VALUE" the child
// with that keyword and value (features by name at any step), for example
// "*Feature:=Duplex/*Option:=On/*Name:".
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/dxd_access.h"
#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "host/command_registry.h"
#include "host/host_dxd_files.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/spooler/printers.h"

namespace {

// Packs the files as one set.
CDxdImage PackFiles(const std::vector<std::string>& files) {
  qvhost::CHostDxdTree tree;
  qvhost::LoadHostSet(tree, files);
  try {
    return Qvpf::PackDxdTree(tree.GetRoot());
  } catch (const std::invalid_argument& e) {
    throw qvhost::CommandError{e.what(), 2};
  }
}

// Where a query reads the description: files, or an installed printer.
struct Source {
  std::vector<std::string> files;
  std::string printer;
};

// One packed image file is used as it is; anything else is parsed and packed.
std::unique_ptr<CDeviceDescription_PlugIn_bin> LoadDescription(const std::vector<std::string>& files) {
  if (files.size() == 1) {
    const auto bytes = qvhost::ReadHostFile(qv::Utf8ToUtf16(files[0]));
    if (bytes && qvhost::IsPackedImage(*bytes))
      return std::make_unique<CDeviceDescription_PlugIn_bin>(qvhost::CheckedImage(files[0], *bytes));
  }
  return std::make_unique<CDeviceDescription_PlugIn_bin>(PackFiles(files));
}

void Pack(const std::vector<std::string>& files, const std::string& output, std::uint32_t key) {
  CDxdImage image = PackFiles(files);
  image.Stamp(key);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.Bytes().data()), static_cast<std::streamsize>(image.Bytes().size()));
  out.close();
  if (!out) throw qvhost::CommandError{"cannot write " + output};
  std::cout << output << ": " << image.NodeCount() << " node entries, " << image.StringCount() - 1 << " strings, "
            << image.Bytes().size() << " bytes\n";
}

void PrintLines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) std::cout << qvhost::Field(line) << "\n";
}

// Runs `query` over the description the source names.
template <typename Query>
void WithDescription(const Source& source, Query query) {
  if (source.printer.empty() == source.files.empty())
    throw qvhost::CommandError{"name either description files or --printer"};
  if (!source.printer.empty()) {
    qvhost::PrinterDescription description(source.printer);
    CDXDAccess access(description.Get());
    query(access);
  } else {
    auto description = LoadDescription(source.files);
    CDXDAccess access(description.get());
    query(access);
  }
}

void Features(CDXDAccess& access) {
  std::vector<std::string> names;
  access.GetValues(nullptr, "*Feature:", names);
  PrintLines(names);
}

void Options(CDXDAccess& access, const std::string& feature) {
  DxdNodeHandle node;
  if (!access.FindNodeByValue(nullptr, "*Feature:", feature, &node))
    throw qvhost::CommandError{"no feature " + feature};
  std::vector<std::string> options;
  access.GetValues(&node, "*Option:", options);
  PrintLines(options);
}

void Value(CDXDAccess& access, const std::string& path) {
  DxdNodeHandle node;
  const DxdNodeHandle* parent = nullptr;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('/', start);
    const std::string step = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t equals = step.find('=');
    DxdNodeHandle found;
    const bool ok = equals == std::string::npos
                        ? access.FindNode(parent, step, 0, &found)
                        : access.FindNodeByValue(parent, step.substr(0, equals), step.substr(equals + 1), &found);
    if (!ok) throw qvhost::CommandError{"not found: " + path.substr(0, end)};
    node = found;
    parent = &node;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string value;
  access.GetNodeValue(&node, value);
  std::cout << qvhost::Field(value) << "\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* dxd = qvhost::Subcommand(app, "dxd", "device descriptions (.dxd): features, options, rules; parse, pack, query");

  auto* pack = dxd->add_subcommand("pack", "parse description files as one set and write the packed image");
  auto packFiles = std::make_shared<std::vector<std::string>>();
  auto output = std::make_shared<std::string>();
  auto key = std::make_shared<std::uint32_t>(0);
  pack->add_option("files", *packFiles, "the main file, then each further file of the set in order")->required();
  pack->add_option("-o,--output", *output, "the image file to write")->required();
  pack->add_option("--key", *key, "cache key stamped into the image (default 0)");
  pack->callback([=] { Pack(*packFiles, *output, *key); });

  auto* query = dxd->add_subcommand("query", "answer description queries from a packed image or description files")
                    ->require_subcommand(1);
  // Every query reads description files or an installed printer.
  auto addSource = [](CLI::App* command) {
    auto source = std::make_shared<Source>();
    command->add_option("files", source->files, "one packed image, or the description files in order");
    command->add_option("--printer", source->printer, "an installed printer whose description is asked");
    return source;
  };

  auto* features = query->add_subcommand("features", "the feature names, one a line");
  auto featureSource = addSource(features);
  features->callback([=] { WithDescription(*featureSource, [](CDXDAccess& access) { Features(access); }); });

  auto optionFeature = std::make_shared<std::string>();
  auto* options = query->add_subcommand("options", "the options of a feature, one a line");
  options->add_option("feature", *optionFeature, "feature name")->required();
  auto optionSource = addSource(options);
  options->callback(
      [=] { WithDescription(*optionSource, [&](CDXDAccess& access) { Options(access, *optionFeature); }); });

  auto valuePath = std::make_shared<std::string>();
  auto* value = query->add_subcommand("value", "the value of the node at a path like \"*Feature:=Duplex/*Default:\"");
  value->add_option("path", *valuePath, "steps KEYWORD or KEYWORD=VALUE, separated by '/'")->required();
  auto valueSource = addSource(value);
  value->callback([=] { WithDescription(*valueSource, [&](CDXDAccess& access) { Value(access, *valuePath); }); });
});

}  // namespace
