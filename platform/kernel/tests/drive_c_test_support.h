// Test support for the file and INI tests: a fresh machine with helpers that put and read files on
// its drive C: directly through the host, beside the Windows-shaped calls under test.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/machine_fixture.h"

namespace qv::test {

class DriveCTest : public MachineTest {
 protected:
  std::filesystem::path Host(const std::string& relative) { return machine().DriveC() / relative; }
  void Put(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories(Host(relative).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  std::string Bytes(const std::string& relative) {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
};

}  // namespace qv::test
