// Test support: a fresh machine with the built stand-ins copied to C:\qv\, loaded through the
// module loader as the plug-ins load them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/utf.h"
#include "platform/kernel/modules.h"
#include "platform/machine/call_log.h"
#include "platform/testing/machine_fixture.h"

namespace qv::test {

class StandInTest : public MachineTest {
 protected:
  // Copies the stand-in (from the sample driver folder, else the tools folder) and loads it.
  HMODULE Load(const std::string& file) {
    std::filesystem::path source = SamplesBuildDir() / "driver" / file;
    if (!std::filesystem::exists(source)) source = SamplesBuildDir() / "tools" / file;
    std::filesystem::create_directories(machine().DriveC() / "qv");
    std::filesystem::copy_file(source, machine().DriveC() / "qv" / file,
                               std::filesystem::copy_options::overwrite_existing);
    std::u16string path = u"C:\\qv\\" + Utf8ToUtf16(file);
    HMODULE module = LoadLibraryW(path.c_str());
    EXPECT_NE(module, nullptr) << file;
    return module;
  }
  template <class Proc>
  Proc Entry(HMODULE module, const char* name) {
    auto proc = reinterpret_cast<Proc>(GetProcAddress(module, name));
    EXPECT_NE(proc, nullptr) << name;
    return proc;
  }
  // Writes a file under C:\ and answers its Windows path.
  std::string Put(const std::string& relative, const std::string& bytes) {
    std::filesystem::path host = machine().DriveC() / relative;
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
    std::string windows = "C:\\" + relative;
    for (char& c : windows)
      if (c == '/') c = '\\';
    return windows;
  }
  std::string Read(const std::string& relative) {
    std::ifstream in(machine().DriveC() / relative, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The arguments recorded with the last call of `entry`, or "" when it was not recorded.
  std::string LastArguments(const std::string& entry) {
    auto calls = ProcessLoggedCalls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->function == entry && it->texts.size() == 2) return Utf16ToUtf8(it->texts[1]);
    return {};
  }
};

}  // namespace qv::test
