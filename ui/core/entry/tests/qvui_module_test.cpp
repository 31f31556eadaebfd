// The built qvui.dll as the core driver loads it: its exports, its entry point, its manifest
// resource and its own copy of the framework.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "framework/description/support/core_driver_kind.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/oem_ui.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/spooler/drivers.h"
#include "platform/testing/machine_fixture.h"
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

}  // namespace
