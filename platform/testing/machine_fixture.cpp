/*
 * Gives each test its own temporary folder with a machine opened inside it, and derives the
 * sample, build and source paths tests need.
 */
#include "platform/testing/machine_fixture.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace qv::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so pattern then holds the real folder name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error code overload reports file system failures without throwing, as a destructor must
  // not.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void MachineTest::SetUp() { qv::Machine::Open(dir_.Path() / "machine"); }

void MachineTest::TearDown() { qv::Machine::Close(); }

std::filesystem::path MachineTest::SamplesDir() { return QV_SOURCE_DIR "/samples"; }

std::filesystem::path MachineTest::SamplesBuildDir() { return QV_BINARY_DIR "/samples"; }

std::filesystem::path MachineTest::QvhostPath() { return QV_BINARY_DIR "/host/qvhost"; }

std::filesystem::path MachineTest::SourceFileDir(const char* file) {
  std::filesystem::path path(file);
  if (path.is_relative()) path = std::filesystem::path(QV_BINARY_DIR) / path;
  return path.lexically_normal().parent_path();
}

}  // namespace qv::test
