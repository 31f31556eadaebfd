// The job-monitor library's loader: where it finds the library, and that every failure answers
// "not available" with nothing left loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/support/plugin_act_ctx.h"

#include "platform/base/utf.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/proc_faults.h"
#include "platform/registry/registry.h"
#include "platform/testing/machine_fixture.h"
#include "ui/docevents/jobdata/dorrik_loader.h"
#include "ui/docevents/jobdata/tests/monitor_library_fixture.h"

namespace Qvpf {
namespace {

using DorrikLoaderTest = test::MonitorLibraryTest;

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
  EXPECT_TRUE(DorrikLoader_Uninit(handle));
  // A handle that is not (or no longer) the loader's is left alone; none is nothing to release.
  EXPECT_FALSE(DorrikLoader_Uninit(handle));
  EXPECT_TRUE(DorrikLoader_Uninit(nullptr));
  DorrikDll foreign;
  EXPECT_FALSE(DorrikLoader_Uninit(&foreign));
  // A library that cannot stop its context is reported, and released all the same.
  handle = DorrikLoader_Init(1);
  ASSERT_NE(handle, nullptr);
  machine().SetKnob("standin.dorrik.fail", "Dorrik_Uninit=0");
  EXPECT_FALSE(DorrikLoader_Uninit(handle));
  machine().ClearKnob("standin.dorrik.fail");
  EXPECT_EQ(GetModuleHandleW(u"Dorrik32.dll"), nullptr);
  EXPECT_FALSE(DorrikLoader_Uninit(handle)) << "released once";
  // Monitor 0 reads another key, which nobody wrote.
  EXPECT_EQ(DorrikLoader_Init(0), nullptr);
}

// The library is loaded with the plug-in's activation context active, so that it and what it loads
// use the plug-in's common controls; without a plug-in module there is none to activate.
TEST_F(DorrikLoaderTest, TheLibraryIsLoadedUnderThePluginsActivationContext) {
  std::filesystem::create_directories(machine().DriveC() / "Plugin");
  std::filesystem::copy_file(SamplesBuildDir() / "driver" / "qvui.dll", machine().DriveC() / "Plugin" / "qvui.dll");
  HMODULE plugin = LoadLibraryExW(u"C:\\Plugin\\qvui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(plugin, nullptr);
  std::filesystem::create_directories(machine().DriveC() / "Tools");
  std::filesystem::copy_file(QV_ACTIVATION_PROBE, machine().DriveC() / "Tools" / "Dorrik32.dll");
  SetValue(HKEY_CURRENT_USER, REG_SZ, u"C:\\Tools");
  const std::pair<HMODULE, const char*> cases[] = {{plugin, "probe: context active"}, {nullptr, "probe: no context"}};
  for (const auto& [module, seen] : cases) {
    SCOPED_TRACE(seen);
    SetPluginModule(module);
    qv::ClearLoggedCalls();
    EXPECT_EQ(DorrikLoader_Init(1), nullptr) << "the probe has no entry points";
    const auto traces = Traces();
    ASSERT_GE(traces.size(), 2u);
    EXPECT_EQ(traces[1], seen);
  }
  SetPluginModule(nullptr);
  FreeLibrary(plugin);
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

// The folder value fits, but the folder with the library's name must still fit a 260-character
// buffer with its terminator: "C:\\" + the folder + "\\Dorrik32.dll" is the folder's length + 16.
TEST_F(DorrikLoaderTest, TheLibrarysPathMustFitTheBufferWithItsTerminator) {
  struct Case {
    std::size_t folderChars;
    bool available;
  };
  const Case cases[] = {{243, true}, {244, false}, {250, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folderChars);
    const std::string folder(c.folderChars, 'd');
    InstallLibrary(folder);
    SetValue(HKEY_CURRENT_USER, REG_SZ, u"C:\\" + qv::Utf8ToUtf16(folder));
    EXPECT_EQ(IsDorrikAvailable(), c.available);
    EXPECT_EQ(GetModuleHandleW(u"Dorrik32.dll"), nullptr);
    std::filesystem::remove_all(machine().DriveC() / folder);
  }
}

// Each loader function names itself in the debug output, and its failure after the step's own
// trace; the first entry point the library lacks is named by its short name.
TEST_F(DorrikLoaderTest, TheTraceNamesEachCallAndWhatFailed) {
  using Traced = std::vector<std::string>;
  qv::ClearLoggedCalls();
  EXPECT_EQ(DorrikLoader_Init(1), nullptr);
  EXPECT_EQ(Traces(), (Traced{"DorrikLoader_Init", "DorrikDll::GetInstallDir: failed", "DorrikLoader_Init failed"}));

  InstallMonitor();
  const std::pair<const char*, const char*> entries[] = {
      {"Dorrik_SetLogMethodW", "SetLogMethod"}, {"Dorrik_Init", "Init"},   {"Dorrik_Uninit", "Uninit"},
      {"Dorrik_GetClientIdW", "GetClientId"},   {"Dorrik_GetJobIdW", "GetJobId"}, {"Dorrik_SetW", "Set"},
      {"Dorrik_Send", "Send"}};
  for (const auto& [entry, shortName] : entries) {
    SCOPED_TRACE(entry);
    machine().SetKnob(qv::kFaultGetProcAddressKnob, std::string("DORRIK32.DLL:") + entry);
    qv::ClearLoggedCalls();
    EXPECT_EQ(DorrikLoader_Init(1), nullptr);
    EXPECT_EQ(Traces(), (Traced{"DorrikLoader_Init", std::string("DorrikDll::DorrikDll: GetProcAddress(") + shortName + ") failed",
                                "DorrikDll::DorrikDll: failed", "DorrikLoader_Init failed"}));
    EXPECT_EQ(GetModuleHandleW(u"Dorrik32.dll"), nullptr);
  }
  machine().ClearKnob(qv::kFaultGetProcAddressKnob);

  // A started library: each call is traced; refusals and bad handles are failures, never throws.
  HANDLE handle = DorrikLoader_Init(1);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(DorrikDll::Get(handle), handle);
  qv::ClearLoggedCalls();
  ASSERT_NE(DorrikLoader_GetClientId(handle), nullptr);
  EXPECT_EQ(std::u16string(DorrikLoader_GetClientId(handle)), u"QVCLIENT01");
  char16_t job[65] = {};
  EXPECT_TRUE(DorrikLoader_GetJobId(handle, job, 65));
  EXPECT_EQ(std::u16string(job), u"J0001");
  EXPECT_FALSE(DorrikLoader_Set(handle, nullptr));
  std::vector<BYTE> notARecord(qv::outside::kDorrikRecordASize, 0);
  EXPECT_FALSE(DorrikLoader_Set(handle, notARecord.data()));
  EXPECT_FALSE(DorrikLoader_Send(handle)) << "nothing was set";
  EXPECT_EQ(Traces(), (Traced{"DorrikLoader_GetClientId", "DorrikLoader_GetClientId", "DorrikLoader_GetJobId",
                              "DorrikLoader_Set: info is null", "DorrikLoader_Set", "DorrikLoader_Set failed",
                              "DorrikLoader_Send", "DorrikLoader_Send failed"}));
  machine().SetKnob("standin.dorrik.fail", "Dorrik_GetClientIdW=0");
  EXPECT_EQ(DorrikLoader_GetClientId(handle), nullptr);
  machine().ClearKnob("standin.dorrik.fail");
  DorrikDll foreign;
  EXPECT_THROW(DorrikDll::Get(&foreign), DorrikDll::Error);
  EXPECT_THROW(DorrikDll::Get(nullptr), DorrikDll::Error);
  EXPECT_EQ(DorrikLoader_GetClientId(&foreign), nullptr);
  EXPECT_FALSE(DorrikLoader_GetJobId(nullptr, job, 65));
  EXPECT_FALSE(DorrikLoader_Send(&foreign));
  EXPECT_TRUE(DorrikLoader_Uninit(handle));
  EXPECT_FALSE(DorrikLoader_Send(handle)) << "released";
}

}  // namespace
}  // namespace Qvpf
