// The job-monitor library's loader: where it finds the library, and that every failure answers
// "not available" with nothing left loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/utf.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/proc_faults.h"
#include "platform/registry/registry.h"
#include "platform/testing/machine_fixture.h"
#include "ui/docevents/jobdata/dorrik_loader.h"

namespace Qvpf {
namespace {

using qv::outside::kTallyglassKey;
using qv::outside::kTallyglassValue;

class DorrikLoaderTest : public qv::test::MachineTest {
 protected:
  // Copies a built stand-in into C:/<folder> (a host path below drive C) as "Dorrik32.dll".
  void InstallLibrary(const std::string& folder, const std::string& standIn = "Dorrik32.dll") {
    std::filesystem::path source = SamplesBuildDir() / "tools" / standIn;
    if (!std::filesystem::exists(source)) source = SamplesBuildDir() / "driver" / standIn;
    const auto target = machine().DriveC() / folder;
    std::filesystem::create_directories(target);
    std::filesystem::copy_file(source, target / "Dorrik32.dll", std::filesystem::copy_options::overwrite_existing);
  }
  static void SetValue(HKEY root, DWORD type, const std::u16string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, kTallyglassKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, kTallyglassValue, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(DorrikLoaderTest, TheLibraryIsFoundThroughEitherHiveAndAFileStandsForItsFolder) {
  EXPECT_FALSE(IsDorrikAvailable()) << "no tool installed";
  InstallLibrary("Tools/Tallyglass");
  InstallLibrary("Other");
  // The machine-wide value serves when the user has none.
  SetValue(HKEY_LOCAL_MACHINE, REG_SZ, u"C:\\Tools\\Tallyglass");
  std::u16string folder;
  ASSERT_TRUE(DorrikInstallFolder(1, folder));
  EXPECT_EQ(folder, u"C:\\Tools\\Tallyglass\\");
  EXPECT_TRUE(IsDorrikAvailable());
  // The user's value comes first, and a file names its own folder.
  SetValue(HKEY_CURRENT_USER, REG_SZ, u"C:\\Other\\Dorrik32.dll");
  ASSERT_TRUE(DorrikInstallFolder(1, folder));
  EXPECT_EQ(folder, u"C:\\Other\\");
  HANDLE handle = DorrikLoader_Init(1);
  ASSERT_NE(handle, nullptr);
  const auto* dll = static_cast<const DorrikDll*>(handle);
  EXPECT_EQ(dll->size, kDorrikDllMark);
  EXPECT_NE(dll->context, 0u);
  EXPECT_NE(dll->send, nullptr);
  DorrikLoader_Uninit(handle);
  // A handle that is not (or no longer) the loader's is left alone.
  DorrikLoader_Uninit(handle);
  DorrikLoader_Uninit(nullptr);
  DorrikDll foreign;
  DorrikLoader_Uninit(&foreign);
  // Monitor 0 reads another key, which nobody wrote.
  EXPECT_EQ(DorrikLoader_Init(0), nullptr);
}

// Each bad registry value moves on to the next try; with no good one left the library is not
// available.
TEST_F(DorrikLoaderTest, BadValuesAndLibrariesAnswerNotAvailable) {
  struct Case {
    const char* name;
    DWORD type;
    std::u16string value;
    const char* library;  // the stand-in copied as the library, or none
  };
  const std::u16string longFolder = u"C:\\" + std::u16string(258, u'a');
  const Case cases[] = {
      {"a value of another type", REG_EXPAND_SZ, u"C:\\Tools", "Dorrik32.dll"},
      {"a value over 260 characters", REG_SZ, longFolder + u"\\x", "Dorrik32.dll"},
      {"a missing folder", REG_SZ, u"C:\\Missing", "Dorrik32.dll"},
      {"a missing file", REG_SZ, u"C:\\Tools\\Gone.dll", "Dorrik32.dll"},
      {"a folder without the library", REG_SZ, u"C:\\Tools", nullptr},
      {"a library without the entry points", REG_SZ, u"C:\\Tools", "qvdh.dll"},
      {"an empty value", REG_SZ, u"", "Dorrik32.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(machine().DriveC() / "Tools");
    std::filesystem::create_directories(machine().DriveC() / "Tools");
    if (c.library) InstallLibrary("Tools", c.library);
    SetValue(HKEY_CURRENT_USER, c.type, c.value);
    EXPECT_FALSE(IsDorrikAvailable());
    EXPECT_EQ(GetModuleHandleW(u"Dorrik32.dll"), nullptr) << "nothing stays loaded";
  }
  // The same folder through the machine's hive still serves.
  InstallLibrary("Tools");
  SetValue(HKEY_LOCAL_MACHINE, REG_SZ, u"C:\\Tools\\");
  EXPECT_TRUE(IsDorrikAvailable());
  // A library that refuses to start, or lacks one entry point, is not available.
  machine().SetKnob("standin.dorrik.fail", "Dorrik_Init=0");
  EXPECT_FALSE(IsDorrikAvailable());
  machine().ClearKnob("standin.dorrik.fail");
  machine().SetKnob(qv::kFaultGetProcAddressKnob, "DORRIK32.DLL:Dorrik_Send");
  EXPECT_FALSE(IsDorrikAvailable());
  EXPECT_EQ(GetModuleHandleW(u"Dorrik32.dll"), nullptr);
}

}  // namespace
}  // namespace Qvpf
