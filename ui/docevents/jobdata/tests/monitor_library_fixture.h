// A machine where the job-monitor library can be installed: the built stand-in copied into a folder
// of drive C and the registry value that names it, with readers of what the library was handed and
// of what the loader traced.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/machine/call_log.h"
#include "platform/outside/dorrik/dorrik.h"
#include "platform/registry/registry.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf::test {

// Writes the tool's install folder under `root` as the job-monitor library's registry value says it.
inline void SetMonitorFolderValue(HKEY root, DWORD type, const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, qv::outside::kTallyglassKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, qv::outside::kTallyglassValue, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Copies the built stand-in (of `samplesBuild`) as "Dorrik32.dll" into `target`.
inline void CopyMonitorLibrary(const std::filesystem::path& samplesBuild, const std::filesystem::path& target,
                               const std::string& standIn = "Dorrik32.dll") {
  std::filesystem::path source = samplesBuild / "tools" / standIn;
  if (!std::filesystem::exists(source)) source = samplesBuild / "driver" / standIn;
  std::filesystem::create_directories(target);
  std::filesystem::copy_file(source, target / "Dorrik32.dll", std::filesystem::copy_options::overwrite_existing);
}

class MonitorLibraryTest : public qv::test::MachineTest {
 protected:
  // Copies a built stand-in into C:/<folder> (a host path below drive C) as "Dorrik32.dll".
  void InstallLibrary(const std::string& folder, const std::string& standIn = "Dorrik32.dll") {
    CopyMonitorLibrary(SamplesBuildDir(), machine().DriveC() / folder, standIn);
  }
  static void SetValue(HKEY root, DWORD type, const std::u16string& text) { SetMonitorFolderValue(root, type, text); }
  // The library installed in C:\Tools and named by the user's value.
  void InstallMonitor() {
    InstallLibrary("Tools");
    SetValue(HKEY_CURRENT_USER, REG_SZ, u"C:\\Tools");
  }

 public:
  // What went to the debug output, oldest first.
  static std::vector<std::string> Traces() {
    std::vector<std::string> traces;
    for (const auto& call : qv::ProcessLoggedCalls())
      if (call.function == "OutputDebugStringW" && !call.texts.empty()) traces.push_back(qv::Utf16ToUtf8(call.texts[0]));
    return traces;
  }
  // The recorded arguments of each call of a library entry, oldest first.
  static std::vector<std::string> CallsOf(const std::string& entry) {
    std::vector<std::string> found;
    for (const auto& call : qv::ProcessLoggedCalls())
      if (call.function == entry && call.texts.size() == 2) found.push_back(qv::Utf16ToUtf8(call.texts[1]));
    return found;
  }
};

}  // namespace Qvpf::test
