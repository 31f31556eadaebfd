// dxd tree FILE... : parses description files as one set and prints the merged tree.
//
// The files are the person's own files on this computer (host paths), not files of the machine
// root: the command reads them itself and hands their text to the parser. Included files are found
// next to the including file; a '\' in an include name is taken as a folder separator. A packed
// image among the files is merged like the description cache merges one.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_tree_dump.h"
#include "host/command_registry.h"
#include "host/host_dxd_files.h"

using Qvpf::DumpDxdTree;

namespace {

void PrintTree(const std::vector<std::string>& files) {
  qvhost::CHostDxdTree tree;
  qvhost::LoadHostSet(tree, files);
  DumpDxdTree(tree.GetRoot(), std::cout);
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* dxd = qvhost::Subcommand(app, "dxd", "device descriptions (.dxd): features, options, rules; parse, pack, query");
  auto* tree = dxd->add_subcommand("tree", "parse description files as one set and print the merged tree");
  auto files = std::make_shared<std::vector<std::string>>();
  tree->add_option("files", *files, "the main file, then each further file of the set in order")->required();
  tree->callback([files] { PrintTree(*files); });
});

}  // namespace
