// Test support for the rendering plug-in's support code: a fresh machine, the plug-in's process
// state reset before and after each test, and the plug-in's own module stood in by a small
// resource library copied into the driver folder as "qvrender.dll".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/kernel/modules.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"
#include "render/plugin/support/plugin_environment.h"
#include "render/plugin/support/plugin_state.h"

namespace qv::test {

inline const std::u16string kDriverFolder = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\";

inline std::filesystem::path RenderTestData(const char* name) {
  return std::filesystem::path(QV_RENDER_PLUGIN_TESTDATA) / name;
}

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes bytes to a file given by its Windows path, making its folders.
inline void WriteMachineFile(const std::u16string& windowsPath, const std::string& bytes) {
  const auto host = qv::HostPathFromWindows(windowsPath);
  ASSERT_TRUE(host);
  std::filesystem::create_directories(host->parent_path());
  std::ofstream(*host, std::ios::binary | std::ios::trunc) << bytes;
}

// The file's bytes, or nullopt when it does not exist.
inline std::optional<std::string> ReadMachineFile(const std::u16string& windowsPath) {
  const auto host = qv::HostPathFromWindows(windowsPath);
  if (!host || !std::filesystem::is_regular_file(*host)) return std::nullopt;
  return ReadHostFile(*host);
}

class RenderPluginTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetRenderPluginForTest();
  }
  void TearDown() override {
    ResetRenderPluginForTest();
    if (module_) FreeLibrary(module_);
    MachineTest::TearDown();
  }

  // Loads the stand-in plug-in module from `folder` (ending in '\') and keeps it as the plug-in's.
  void InstallPluginModule(const std::u16string& folder = kDriverFolder) {
    WriteMachineFile(folder + u"qvrender.dll", ReadHostFile(RenderTestData("qvrplain.dll")));
    module_ = LoadLibraryExW((folder + u"qvrender.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr);
    SetPluginModule(module_);
  }

  HMODULE module_ = nullptr;
};

}  // namespace qv::test
