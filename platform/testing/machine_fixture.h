// Test support: every test gets a fresh machine root in a temporary folder, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/machine/machine.h"

namespace qv::test {

// Makes an empty temporary folder and removes it (with everything in it) when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Base fixture: opens a fresh machine before each test and closes it after.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  qv::Machine& machine() { return qv::Machine::Current(); }
  const std::filesystem::path& Root() const { return dir_.Path(); }
  // The folder of the source tree's samples/ (the sample printer's driver files).
  static std::filesystem::path SamplesDir();
  // The build folder that holds compiled sample modules (the resource library).
  static std::filesystem::path SamplesBuildDir();
  // The built qvhost executable, for integration tests that run it as a person would.
  static std::filesystem::path QvhostPath();
  // The folder of the source file that `file` (__FILE__) names. ccache hands the compiler paths
  // relative to the build folder, so __FILE__ alone does not find fixtures beside a test.
  static std::filesystem::path SourceFileDir(const char* file);

 private:
  TempDir dir_;
};

}  // namespace qv::test
