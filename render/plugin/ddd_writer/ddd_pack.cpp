// Packs a device-data pair from its text source (the format is described in ddd_pair_source.h):
//   qv_ddd_pack SOURCE MAIN.ddd
// writes MAIN.ddd and MAIN.cdd beside it. A fault in the source stops with its line and no file.
#include <fstream>
#include <iostream>

#include "render/plugin/ddd_writer/ddd_pair_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qv_ddd_pack SOURCE MAIN.ddd\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  try {
    ddd::writer::ParsePairSource(in).WriteFiles(argv[2]);
  } catch (const std::exception& error) {
    std::cerr << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
