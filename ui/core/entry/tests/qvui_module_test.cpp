// The built qvui.dll as the core driver loads it: its exports, its entry point, its manifest
// resource and its own copy of the framework.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "framework/description/support/core_driver_kind.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/oem_ui.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/shared_object_resources.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/testing/machine_fixture.h"
#include "platform/testing/other_character_locale.h"
#include "platform/user/activation_context.h"
#include "platform/user/recorder.h"

namespace {

constexpr const char16_t* kPath = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvui.dll";

class QvuiModuleTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_EQ(qv::spooler::InstallPrinter({u"QV", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::PostScript}),
              ERROR_SUCCESS);
    qv::user::Recorder::Clear();
  }
};

TEST_F(QvuiModuleTest, LoadsWithItsEntryPointAndExportsOnlyTheThree) {
  HMODULE module = LoadLibraryExW(kPath, nullptr, 0);
  ASSERT_NE(module, nullptr) << GetLastError();
  // DllMain ran although it is no export: the loader found it as the module's entry point.
  const auto calls = qv::user::Recorder::Calls();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const qv::user::RecordedCall& call) {
    return call.function == "OutputDebugStringW" && !call.texts.empty() && call.texts[0] == u"UI Process attach.\n";
  }));
  for (const char* name : {"DllCanUnloadNow", "DllGetClassObject", "Pr_NotStealModule"})
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  for (const char* name : {"DllMain", "_ZN4Qvpf6IOemUI7GetInfoEjPvjPj", "SetCoreDriverKindFlag"})
    EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;

  // The plug-in's framework is its own: the core kind it learns is not this process's.
  Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnknown);
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, &object), S_OK);
  factory->Release();
  auto* ui = static_cast<IPrintOemUI2*>(object);
  auto core = qv::coredriver::CoreDriver::ForPrinter(u"QV");
  IPrintCoreHelper* helper = core->CreateHelper();
  EXPECT_EQ(ui->PublishDriverInterface(helper), S_OK);
  EXPECT_EQ(Qvpf::GetCoreDriverKindFlag(), Qvpf::kCoreDriverKindUnknown);
  ui->Release();
  helper->Release();
  auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
  EXPECT_EQ(canUnload(), S_OK);
  EXPECT_TRUE(FreeLibrary(module));
}

// The host's locale is its own: loading the plug-in leaves the process's locale as it was.
TEST_F(QvuiModuleTest, LoadingLeavesTheProcessLocaleAlone) {
  const qv::test::OtherCharacterLocale environment;
  HMODULE module = LoadLibraryExW(kPath, nullptr, 0);
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), environment.Locale());
  EXPECT_TRUE(FreeLibrary(module));
}

// Each document-event object keeps the plug-in loaded while it lives: a replaced object and DELETEDC
// give back what they held, so the plug-in goes with the core driver's last reference.
TEST_F(QvuiModuleTest, DocumentEventObjectsHoldTheModuleUntilDeleteDc) {
  // The core keeps a plug-in it loaded until the process ends: after an earlier test in this process
  // made it load one, the unload cannot be seen here.
  if (GetModuleHandleW(u"qvui.dll")) GTEST_SKIP() << "qvui.dll is kept loaded by an earlier test's core";
  auto newUi = [](HMODULE module) -> IPrintOemUI2* {
    auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    if (!getClassObject || getClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK)
      return nullptr;
    void* object = nullptr;
    const HRESULT made = factory->CreateInstance(nullptr, IID_IPrintOemUI2, &object);
    factory->Release();
    return made == S_OK ? static_cast<IPrintOemUI2*>(object) : nullptr;
  };
  auto event = [](IPrintOemUI2* ui, std::uintptr_t printer, INT code) {
    INT result = 77;
    EXPECT_EQ(ui->DocumentEvent(reinterpret_cast<HANDLE>(printer), nullptr, code, 0, nullptr, 0, nullptr, &result), S_OK);
    return result;
  };
  HMODULE module = LoadLibraryExW(kPath, nullptr, 0);
  ASSERT_NE(module, nullptr) << GetLastError();
  IPrintOemUI2* ui = newUi(module);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(event(ui, 0x4711, 1), 1);   // CREATEDCPRE
  EXPECT_EQ(event(ui, 0x4711, 1), 1);   // replaces the object
  EXPECT_EQ(event(ui, 0x4711, 10), 1);  // DELETEDC
  EXPECT_EQ(event(ui, 0x4712, 1), 1);   // a DC that outlives the core driver's reference
  ui->Release();
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_NE(GetModuleHandleW(u"qvui.dll"), nullptr) << "the live object holds the plug-in";

  module = LoadLibraryExW(kPath, nullptr, 0);
  ASSERT_NE(module, nullptr);
  ui = newUi(module);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(event(ui, 0x4712, 10), 1);
  ui->Release();
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleW(u"qvui.dll"), nullptr) << "nothing holds the plug-in any more";
}

TEST_F(QvuiModuleTest, CarriesItsManifestForTheCommonControls) {
  HMODULE module = LoadLibraryExW(kPath, nullptr, 0);
  ASSERT_NE(module, nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(2), RT_MANIFEST);
  ASSERT_NE(found, nullptr) << GetLastError();
  HGLOBAL loaded = LoadResource(module, found);
  ASSERT_NE(loaded, nullptr);
  const std::string_view manifest(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
  EXPECT_NE(manifest.find("name=\"KORVANEL.PrinterDriver.PLUGINDLL\" version=\"5.1.0.0\" processorArchitecture=\"x86\""),
            std::string_view::npos);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string_view::npos);

  ACTCTXW context{};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = kPath;
  context.lpResourceName = MAKEINTRESOURCEW(2);
  HANDLE made = CreateActCtxW(&context);
  ASSERT_NE(made, INVALID_HANDLE_VALUE) << GetLastError();
  ReleaseActCtx(made);
  context.lpResourceName = MAKEINTRESOURCEW(1);
  EXPECT_EQ(CreateActCtxW(&context), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(module));
}

// A copy of qvui.dll whose resource section is damaged does not load; one whose section is gone
// loads without resources.
TEST_F(QvuiModuleTest, ADamagedResourceSectionIsRefusedAndAMissingOneLeavesNoResources) {
  const auto source = SamplesBuildDir() / "driver" / "qvui.dll";
  std::ifstream in(source, std::ios::binary);
  const std::vector<char> original{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto section = qv::SharedObjectResources(source);
  ASSERT_TRUE(section.has_value());
  ASSERT_GT(section->size(), 8u);
  const auto at = std::search(original.begin(), original.end(), section->begin(), section->end(),
                              [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  ASSERT_NE(at, original.end());
  const std::string_view name(".rsrc", 6);  // with its terminating zero, as the section names hold it
  const auto nameAt = std::search(original.begin(), original.end(), name.begin(), name.end());
  ASSERT_NE(nameAt, original.end());
  ASSERT_EQ(std::search(nameAt + 1, original.end(), name.begin(), name.end()), original.end()) << "one section name";

  const auto folder = machine().Root() / "drive_c" / "copies";
  std::filesystem::create_directories(folder);
  struct Row {
    const char16_t* path;
    const char* file;
    std::ptrdiff_t offset;
    char replacement;
  };
  for (const Row& row : {Row{u"C:\\copies\\damaged.dll", "damaged.dll", at - original.begin(), '\xFF'},
                         Row{u"C:\\copies\\bare.dll", "bare.dll", nameAt - original.begin() + 4, 'X'}}) {
    SCOPED_TRACE(row.file);
    std::vector<char> bytes = original;
    for (int i = 0; i < (row.replacement == 'X' ? 1 : 8); ++i)
      bytes[static_cast<std::size_t>(row.offset + i)] = row.replacement;
    std::ofstream(folder / row.file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    SetLastError(0);
    HMODULE module = LoadLibraryExW(row.path, nullptr, 0);
    if (row.replacement != 'X') {
      EXPECT_EQ(module, nullptr);
      EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
      if (module) FreeLibrary(module);
      continue;
    }
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(2), RT_MANIFEST), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(module));
  }
}

}  // namespace
