// A fresh machine for a benchmark of the stand-ins, with files of the sample driver folder copied
// to C:\qv\ where the benchmark loads them.
#pragma once

#include <filesystem>
#include <initializer_list>

#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

namespace qv::bench {

class BenchMachine {
 public:
  explicit BenchMachine(std::initializer_list<const char*> files = {}) {
    qv::Machine::Open(root_.Path());
    auto folder = qv::Machine::Current().DriveC() / "qv";
    std::filesystem::create_directories(folder);
    for (const char* file : files) std::filesystem::copy_file(DriverFolder() / file, folder / file);
  }
  ~BenchMachine() { qv::Machine::Close(); }
  BenchMachine(const BenchMachine&) = delete;
  BenchMachine& operator=(const BenchMachine&) = delete;

  static std::filesystem::path DriverFolder() { return Paths::SamplesBuildDir() / "driver"; }

 private:
  struct Paths : qv::test::MachineTest {
    using qv::test::MachineTest::SamplesBuildDir;
  };
  qv::test::TempDir root_;
};

}  // namespace qv::bench
