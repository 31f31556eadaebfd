// The user-interface plug-in's entry points, class factory and IOemUI, linked statically.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/log.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_devmode.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/oem_ui.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/sync.h"
#include "platform/machine/knobs.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/com_prop_sheet.h"
#include "platform/user/recorder.h"
#include "ui/core/entry/oem_ui.h"
#include "ui/core/entry/ui_dll_entry.h"
#include "ui/core/entry/ui_plugin_state.h"
#include "ui/core/pages/prop_sheet.h"

namespace {

using Qvpf::GetCoreDriverKindFlag;
using Qvpf::UiState;

// Fixture for driving the plug-in as its host would. A test calls Install, or sets core_ itself,
// before it calls Helper or CoreUI, because both create their objects from core_. The fixture owns
// the printer handle and one reference to each object it hands out, so tests borrow these
// pointers.
class UiPluginTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The plug-in is linked into the test program, so its state outlives a single test. The live
    // object count, the core driver kind and the unload flag would otherwise carry over, and
    // checks such as liveObjects == 1 depend on a fresh start.
    Qvpf::ResetUiPluginStateForTest();
  }
  void TearDown() override {
    // Each entry in held_ stands for exactly one reference. A test that releases such an object
    // itself has to take it out of held_ first, or it is released twice here.
    for (IUnknown* object : held_) object->Release();
    held_.clear();
    if (printer_) ClosePrinter(printer_);
    // Teardown mirrors setup: objects and printer handle go first, then the plug-in state, and the
    // simulated machine last, since the earlier steps still work against it.
    Qvpf::ResetUiPluginStateForTest();
    MachineTest::TearDown();
  }

  // Creates the object by the route a COM host takes: class object, factory, instance. The factory
  // is released at once because the instance does not need it. The checks are EXPECT and not
  // ASSERT because ASSERT can only be used in functions that return void.
  IPrintOemUI2* NewObject() {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    void* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, &object), S_OK);
    factory->Release();
    // The reference that CreateInstance returned passes to held_; the returned pointer carries
    // none of its own.
    held_.push_back(static_cast<IPrintOemUI2*>(object));
    return static_cast<IPrintOemUI2*>(object);
  }
  // Reaches the members that are not part of the COM interface, such as IsPScript, PropSheet and
  // DataMgr. The downcast is valid only for objects that this plug-in's factory made, which is
  // what NewObject returns.
  Qvpf::IOemUI& Inner(IPrintOemUI2* object) { return *static_cast<Qvpf::IOemUI*>(object); }

  // Installs the sample driver (or `folder`) as `name` on `core` and opens it.
  void Install(qv::spooler::CoreKind core, std::filesystem::path folder = {}) {
    if (folder.empty()) folder = SamplesBuildDir() / "driver";
    ASSERT_EQ(qv::spooler::InstallPrinter({kPrinter, u"", folder, core}), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Overwrites printer_ without closing an earlier handle. A test that installs more than once
    // therefore closes the handle and removes the printer between passes.
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, &defaults));
    core_ = qv::coredriver::CoreDriver::ForPrinter(kPrinter);
  }
  // Each call creates a new helper on the same core, so calling it twice offers the plug-in two
  // different objects of one kind.
  IUnknown* Helper() {
    IUnknown* helper = core_->CreateHelper();
    held_.push_back(helper);
    return helper;
  }
  IUnknown* CoreUI() {
    IUnknown* ui = core_->CreateCoreUI();
    held_.push_back(ui);
    return ui;
  }

  // The sample driver copied with two installable features, their defaults given, and a string
  // library list of two names.
  std::filesystem::path DriverWithDisks(const char* hardDisk, const char* ramDisk) {
    const auto folder = Root() / "disks";
    // Copying fails on files that already exist, so a test that calls this again removes the
    // "disks" folder first.
    std::filesystem::copy(SamplesBuildDir() / "driver", folder);
    std::ifstream in(folder / "qvsample.dxd");
    std::stringstream text;
    text << in.rdbuf();
    std::string dxd = text.str();
    const std::string from = "*Option: StringRes { *Name: \"qvres.dll\" }";
    // The sample description must contain this exact text: if find misses, it returns npos and
    // replace throws std::out_of_range. The second name is the one that printer initialisation is
    // later expected to store.
    dxd.replace(dxd.find(from), from.size(), "*Option: StringRes { *Name: \"a.dll,b.dll\" }");
    // Appends one pick-one feature block per disk. With hardDisk "True" the HardDisk block ends up
    // with "*DefaultOption: True", so the argument has to be "False" or "True", the two options
    // that the block declares.
    for (auto [feature, value] : {std::pair{"HardDisk", hardDisk}, std::pair{"RamDisk", ramDisk}})
      dxd += std::string("\n*Feature: ") + feature + "\n{\n    *Name: \"" + feature +
             "\"\n    *OEMDataType: TEMPORARY\n    *InputType: PickOne\n    *DefaultOption: " + value +
             "\n    *Option: False { *Name: \"No\" }\n    *Option: True { *Name: \"Yes\" }\n}\n";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller installs from the folder.
    std::ofstream(folder / "qvsample.dxd", std::ios::trunc) << dxd;
    return folder;
  }

  static constexpr const char16_t* kPrinter = u"QV Office MFP C4500";
  // Open handle to kPrinter, or null. Whoever closes it early sets it back to null, because
  // TearDown closes whatever is left here.
  HANDLE printer_ = nullptr;
  // The core driver that supplies helpers, core UIs and DEVMODEs. It comes from the installed
  // printer, or from a bare description when a test needs no printer.
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  std::vector<IUnknown*> held_;
};

// Checks the return value together with the last error, the reported size and the buffer, because
// a refusal may touch some of these and leave the others alone.
TEST_F(UiPluginTest, GetInfoAnswersSignatureVersionAndHelpersAndRefusesTheRest) {
  IPrintOemUI2* ui = NewObject();
  struct Row {
    DWORD mode;
    DWORD size;
    HRESULT hr;
    DWORD lastError;
    DWORD needed;
    DWORD value;
  };
  // The refusals differ in what they write. A short buffer still reports the 4 bytes needed, an
  // unsupported request reports 0, and an invalid request leaves the size at its 0xEEEE filler. In
  // each refusal the buffer keeps 0xCCCCCCCC.
  const Row rows[] = {
      {OEMGI_GETSIGNATURE, 4, S_OK, 0, 4, 0x51565046},
      {OEMGI_GETSIGNATURE, 3, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0xCCCCCCCC},
      {OEMGI_GETINTERFACEVERSION, 4, E_FAIL, ERROR_INVALID_PARAMETER, 0xEEEE, 0xCCCCCCCC},
      {OEMGI_GETVERSION, 4, S_OK, 0, 4, 0x64130000},
      {OEMGI_GETPUBLISHERINFO, 4, E_FAIL, ERROR_NOT_SUPPORTED, 0, 0xCCCCCCCC},
      {OEMGI_GETREQUESTEDHELPERINTERFACES, 4, S_OK, 0, 4, OEMPUBLISH_IPRINTCOREHELPER},
      {6, 4, E_FAIL, ERROR_INVALID_PARAMETER, 0xEEEE, 0xCCCCCCCC},
  };
  for (const Row& row : rows) {
    DWORD value = 0xCCCCCCCC;
    DWORD needed = 0xEEEE;
    // A successful call need not clear the last error, so it is zeroed before each row; otherwise
    // the error of the row before could be read as this row's.
    SetLastError(0);
    EXPECT_EQ(ui->GetInfo(row.mode, &value, row.size, &needed), row.hr) << row.mode << "/" << row.size;
    EXPECT_EQ(GetLastError(), row.lastError) << row.mode << "/" << row.size;
    EXPECT_EQ(needed, row.needed) << row.mode << "/" << row.size;
    EXPECT_EQ(value, row.value) << row.mode << "/" << row.size;
  }
  EXPECT_EQ(Qvpf::GetDriverVersionDword(), 0x64130000u);
  DWORD value = 0;
  DWORD needed = 0;
  SetLastError(0);
  // Without a place for the size the request is invalid even though the buffer is large enough.
  EXPECT_EQ(ui->GetInfo(OEMGI_GETSIGNATURE, &value, 4, nullptr), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  // A null buffer is answered like one that is too small, even with a size of 4 given, so a caller
  // can use it to ask for the size.
  EXPECT_EQ(ui->GetInfo(OEMGI_GETSIGNATURE, nullptr, 4, &needed), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, 4u);
}

TEST_F(UiPluginTest, ClassObjectAndFactoryServeOnlyTheirInterfaces) {
  EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, nullptr), E_POINTER);
  // The output starts as a non-null filler, so the null check below shows that the refusal itself
  // cleared it.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  // Both classes go through the same checks, so the factory rules hold for the provider class as
  // well as for the user-interface class.
  for (const CLSID& clsid : {CLSID_OEMUI, CLSID_OEMPTPROVIDER}) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    void* other = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->QueryInterface(IID_IPrintOemUI2, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(factory->QueryInterface(IID_IUnknown, &other), S_OK);
    // A successful QueryInterface adds a reference. It is given back here, or the last Release of
    // the factory below would not return 0.
    static_cast<IUnknown*>(other)->Release();
    other = reinterpret_cast<void*>(0x1);
    // Any non-null outer object asks for aggregation; the factory merely serves as a convenient
    // one.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IPrintOemUI2, &other),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, nullptr), E_POINTER);
    // A refused interface destroys the object again, and the provider refuses it too.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &other), E_NOINTERFACE);
    // CreateInstance has failed, so no pointer came back to release. A count of 0 shows that the
    // object made on the way was not left behind.
    EXPECT_EQ(UiState().liveObjects, 0);
    for (const IID& iid : {IID_IUnknown, IID_IPrintOemUI, IID_IPrintOemUI2}) {
      EXPECT_EQ(factory->CreateInstance(nullptr, iid, &other), S_OK);
      EXPECT_EQ(UiState().liveObjects, 1);
      static_cast<IUnknown*>(other)->Release();
    }
    // Release returns the references that remain, so 0 shows that none of the calls above, refused
    // or not, kept one on the factory.
    EXPECT_EQ(factory->Release(), 0u);
  }
  EXPECT_EQ(UiState().liveObjects, 0);
}

TEST_F(UiPluginTest, UnloadWaitsForServerLocksAndLiveObjects) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);  // a factory alone is counted only through its locks
  factory->Release();
  ASSERT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  // The locks are counted, not just switched on and off. Two locks and one unlock leave 1, so
  // unloading is refused; the second unlock brings the count to 0 and allows it.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  factory->Release();
  IPrintOemUI2* ui = NewObject();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  // The test drops the object's only reference itself, so held_ must forget the pointer first or
  // TearDown would release it again.
  held_.clear();
  ui->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(UiPluginTest, BeforeWindows7OneDelayedUnloadThreadHoldsTheModuleFor2000Ms) {
  // Version 6.0 lies below 6.1, the version of Windows 7, and so selects the delayed unload.
  machine().SetKnob(qv::knob::kWindowsVersion, "6.0.6002");
  // The plug-in's module: the installed sample's resource library stands in for it here.
  Install(qv::spooler::CoreKind::Unidrv);
  const std::u16string path = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvres.dll";
  // This load gives the test one reference of its own. The unload thread is expected to hold
  // another, and the end of the test tells the two apart.
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  UiState().module = module;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<DWORD> sleeps;
  bool release = false;
  // Runs on the unload thread in place of the real sleep. It records the requested time and then
  // blocks until the test sets release, which keeps the unload pending for as long as the checks
  // need. It captures locals by reference, so the test waits for the thread to finish before it
  // returns.
  Qvpf::SetUnloadSleepForTest([&](DWORD ms) {
    std::unique_lock lock(mutex);
    sleeps.push_back(ms);
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  });
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  {
    std::unique_lock lock(mutex);
    // The time limit turns a thread that never started into a failed check instead of a test that
    // hangs.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return !sleeps.empty(); }));
  }
  EXPECT_EQ(UiState().unloadPending, 1);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);  // within the 2000 ms: no second thread
  {
    std::unique_lock lock(mutex);
    // Still a single entry after two DllCanUnloadNow calls: the second one saw the pending unload
    // and started nothing.
    EXPECT_EQ(sleeps, std::vector<DWORD>{2000});
    release = true;
  }
  changed.notify_all();
  // The thread clears the flag and drops its reference as it ends; ours is then the last one.
  for (int i = 0; i < 1000 && InterlockedCompareExchange(&UiState().unloadPending, 0, 0) != 0; ++i) Sleep(5);
  EXPECT_EQ(UiState().unloadPending, 0);
  // While the thread still holds its reference, our FreeLibrary takes the count from 2 to 1 and
  // the module stays visible, so the reference is taken back and the loop tries again. Once the
  // thread's reference is gone, ours takes the count to 0, GetModuleHandleW finds nothing and the
  // loop ends. At 5 ms a pass the wait is limited to about 5 seconds.
  for (int i = 0; i < 1000 && FreeLibrary(module) && GetModuleHandleW(path.c_str()); ++i) {
    // The thread's FreeLibrary may not have run yet: take our reference back and wait.
    ASSERT_NE(LoadLibraryW(path.c_str()), nullptr);
    Sleep(5);
  }
  EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
  // The module is unloaded by now, so the state must not keep its handle.
  UiState().module = nullptr;
}

// Before Windows 7, a module whose path cannot be read is not pinned: no thread starts, nothing is
// pending, and the next answer tries again.
TEST_F(UiPluginTest, BeforeWindows7AModuleWithoutAPathStartsNoDelayedUnload) {
  machine().SetKnob(qv::knob::kWindowsVersion, "6.0.6002");
  int sleeps = 0;
  Qvpf::SetUnloadSleepForTest([&](DWORD) { ++sleeps; });
  // Two ways of having no path: no module at all, and a handle that belongs to no loaded module.
  // Each is asked twice, since a first answer that left something pending would change the second.
  for (HMODULE module : {static_cast<HMODULE>(nullptr), reinterpret_cast<HMODULE>(0x7654)}) {
    UiState().module = module;
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    EXPECT_EQ(UiState().unloadPending, 0);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    EXPECT_EQ(UiState().unloadPending, 0);
  }
  UiState().module = nullptr;
  EXPECT_EQ(sleeps, 0);
}

TEST_F(UiPluginTest, FreeLibraryAndExitThreadRefusesAThreadThePlatformDidNotStart) {
  SetLastError(0);
  // On success this function does not return. The test runs on a thread that the platform did not
  // start, so the call comes back with an error and the test can go on.
  FreeLibraryAndExitThread(nullptr, 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
}

TEST_F(UiPluginTest, PublishDriverInterfaceTakesTheHelperOnceThenTheCoreUiOnce) {
  for (auto core : {qv::spooler::CoreKind::Unidrv, qv::spooler::CoreKind::PostScript}) {
    SCOPED_TRACE(core == qv::spooler::CoreKind::Unidrv ? "unidrv" : "ps");
    // Clears the core driver kind that the previous pass set, so that the check for the unknown
    // kind below means something on the second pass too.
    Qvpf::ResetUiPluginStateForTest();
    qv::coredriver::CoreDescription description;
    description.kind = core;
    // The core is built from a bare description, since publishing interfaces needs neither an
    // installed printer nor a handle.
    core_ = qv::coredriver::CoreDriver::FromDescription(description, u"QV");
    IPrintOemUI2* ui = NewObject();
    // A null interface is refused and must not settle the core driver kind.
    EXPECT_EQ(ui->PublishDriverInterface(nullptr), E_FAIL);
    EXPECT_EQ(GetCoreDriverKindFlag(), Qvpf::kCoreDriverKindUnknown);
    EXPECT_EQ(ui->PublishDriverInterface(Helper()), S_OK);
    // The kind is kept in the plug-in's shared state, while IsPScript is asked of the object; one
    // published helper has to set both.
    EXPECT_EQ(GetCoreDriverKindFlag(), core == qv::spooler::CoreKind::Unidrv ? Qvpf::kCoreDriverKindUnidrv
                                                                             : Qvpf::kCoreDriverKindPScript);
    EXPECT_EQ(Inner(ui).IsPScript(), core == qv::spooler::CoreKind::PostScript);
    // A second helper is not taken as a helper; it is no core UI either.
    EXPECT_EQ(ui->PublishDriverInterface(Helper()), E_FAIL);
    // The refused second helper has not used up the place for the core UI, which still accepts its
    // first object and then refuses the next.
    EXPECT_EQ(ui->PublishDriverInterface(CoreUI()), S_OK);
    EXPECT_EQ(ui->PublishDriverInterface(CoreUI()), E_FAIL);
  }
  // The core UI alone first: kept, and the kind stays unknown.
  Qvpf::ResetUiPluginStateForTest();
  IPrintOemUI2* ui = NewObject();
  // core_ is still the PostScript core of the last pass, yet the kind stays unknown: only the
  // helper reveals it.
  EXPECT_EQ(ui->PublishDriverInterface(CoreUI()), S_OK);
  EXPECT_NE(Inner(ui).CoreUI(), nullptr);
  EXPECT_EQ(Inner(ui).CoreHelper(), nullptr);
  EXPECT_EQ(GetCoreDriverKindFlag(), Qvpf::kCoreDriverKindUnknown);
  EXPECT_EQ(ui->PublishDriverInterface(CoreUI()), E_FAIL);
}

TEST_F(UiPluginTest, SmallEntriesAnswerWithoutDoingWork) {
  IPrintOemUI2* ui = NewObject();
  // DevMode outside the four requests touches nothing.
  EXPECT_EQ(ui->DevMode(5, nullptr), S_OK);
  EXPECT_FALSE(Inner(ui).HasDevmodeHandler());
  // Size is one of the four handled requests, so unlike request 5 it needs its parameter block and
  // rejects null.
  EXPECT_EQ(ui->DevMode(OEMDM_SIZE, nullptr), E_INVALIDARG);
  // UpgradePrinter on an object that never loaded settings opens nothing: the name is not read.
  DRIVER_UPGRADE_INFO_1 upgrade{};
  EXPECT_EQ(ui->UpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)), E_NOTIMPL);
  EXPECT_EQ(ui->DocumentEvent(nullptr, nullptr, 1, 0, nullptr, 0, nullptr, nullptr), S_OK);
  // Filler value, so that the 1 expected below must have been written by the call.
  INT result = 77;
  EXPECT_EQ(ui->DocumentEvent(nullptr, nullptr, 1, 0, nullptr, 0, nullptr, &result), S_OK);
  // CREATEDCPRE makes the handle's event object, which DELETEDC takes away again.
  EXPECT_EQ(result, 1);
  result = 77;
  EXPECT_EQ(ui->DocumentEvent(nullptr, nullptr, 10, 0, nullptr, 0, nullptr, &result), S_OK);
  EXPECT_EQ(result, 1);
  OEMCUIPPARAM items{};
  // A non-zero start shows that the entry writes the count itself: it answers that it adds no
  // option items.
  items.cOEMOptItems = 9;
  EXPECT_EQ(ui->CommonUIProp(OEMCUIP_DOCPROP, &items), S_OK);
  EXPECT_EQ(items.cOEMOptItems, 0u);
  SetLastError(0);
  EXPECT_EQ(ui->CommonUIProp(3, &items), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ui->HideStandardUI(1), S_OK);
  EXPECT_EQ(ui->DeviceCapabilities(nullptr, nullptr, nullptr, 2, nullptr, nullptr, nullptr, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(ui->PrinterEvent(nullptr, 9, 0, 0), E_NOTIMPL);
  // Events for a printer that does not exist end quietly.
  std::u16string missing = u"No Such Printer";
  EXPECT_EQ(ui->PrinterEvent(missing.data(), PRINTER_EVENT_INITIALIZE, 0, 0), S_OK);
  EXPECT_EQ(ui->PrinterEvent(missing.data(), PRINTER_EVENT_DELETE, 0, 0), S_OK);
}

TEST_F(UiPluginTest, DevModeDefaultFromTheStoredDefaultNeverBuildsTheModel) {
  Install(qv::spooler::CoreKind::Unidrv);
  IPrintOemUI2* ui = NewObject();
  ASSERT_EQ(ui->PublishDriverInterface(Helper()), S_OK);
  // The size request comes first because cbBufSize tells how large a buffer the later requests
  // need for the plug-in's part.
  OEMDMPARAM size{};
  size.cbSize = sizeof size;
  size.hPrinter = printer_;
  ASSERT_EQ(ui->DevMode(OEMDM_SIZE, &size), S_OK);
  ASSERT_GT(size.cbBufSize, 28u);
  std::vector<BYTE> devmode = core_->CurrentDevmode();
  std::vector<BYTE> part(size.cbBufSize);
  // The copy keeps the printer handle and the buffer size from the size request; only the pointers
  // are filled in.
  OEMDMPARAM param = size;
  param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(devmode.data());
  param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(devmode.data());
  param.pOEMDMOut = part.data();
  // The first default has none stored: the model is built and the result stored.
  ASSERT_EQ(ui->DevMode(OEMDM_DEFAULT, &param), S_OK);
  EXPECT_TRUE(Inner(ui).HasDescription());
  std::vector<BYTE> again(size.cbBufSize);
  // A second object starts without a loaded description. It must give the same bytes as the first
  // and still have none afterwards, which shows that the answer came from the stored default.
  IPrintOemUI2* fresh = NewObject();
  ASSERT_EQ(fresh->PublishDriverInterface(Helper()), S_OK);
  param.pOEMDMOut = again.data();
  ASSERT_EQ(fresh->DevMode(OEMDM_DEFAULT, &param), S_OK);
  EXPECT_FALSE(Inner(fresh).HasDescription());
  EXPECT_EQ(again, part);
  // A buffer that says it is smaller than the part is refused, never overrun.
  param.cbBufSize = 8;
  EXPECT_EQ(fresh->DevMode(OEMDM_DEFAULT, &param), E_OUTOFMEMORY);
}

TEST_F(UiPluginTest, ConvertAndMergeAreTracedWhenTheSupportLogAsksForIt) {
  const auto folder = Root() / "traced";
  std::filesystem::copy(SamplesBuildDir() / "driver", folder);
  {
    std::ifstream in(folder / "qvsample.cfg");
    std::stringstream text;
    text << in.rdbuf();
    std::string cfg = text.str();
    // Replaces exactly the five characters of "Log=0", so the sample configuration must contain
    // that text. It is edited in a copied folder, which leaves the shared sample as it was.
    cfg.replace(cfg.find("Log=0"), 5, "Log=0x03000001");
    std::ofstream(folder / "qvsample.cfg", std::ios::trunc) << cfg;
  }
  Install(qv::spooler::CoreKind::Unidrv, folder);
  IPrintOemUI2* ui = NewObject();
  ASSERT_EQ(ui->PublishDriverInterface(Helper()), S_OK);
  // From here the core passes its DEVMODE requests to the plug-in object. CurrentDevmode is
  // expected to bring about the convert request and MergeDevmode the merge request, the two that
  // the log is searched for.
  core_->SetDevModeHook([ui](DWORD mode, OEMDMPARAM* param) { return ui->DevMode(mode, param); }, printer_);
  const std::vector<BYTE> made = core_->CurrentDevmode();
  ASSERT_TRUE(core_->MergeDevmode(made).has_value());
  // The hook holds a bare pointer to the object, so it is removed before TearDown releases that
  // object.
  core_->SetDevModeHook(nullptr);
  Qvpf::ResetLogStateForTest();  // closes the log file
  std::ifstream in(machine().Root() / "drive_c" / "DEBUG_LOG" / "DEBUG_LOG.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("<IOemUI::DevMode OEMDM_CONVERT> in"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("<IOemUI::DevMode OEMDM_MERGE> out"), std::string::npos) << text.str();
}

TEST_F(UiPluginTest, PrinterInitialisationWritesTheUserPathDefaultAndLibraryAndDeleteDropsTheUserKey) {
  // This variant of the driver lists the string libraries as "a.dll,b.dll", which gives the
  // ResourseStringdll check below two names to choose between.
  Install(qv::spooler::CoreKind::Unidrv, DriverWithDisks("False", "False"));
  IPrintOemUI2* ui = NewObject();
  ASSERT_EQ(ui->PublishDriverInterface(Helper()), S_OK);
  std::u16string name = kPrinter;
  ASSERT_EQ(ui->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0), S_OK);
  std::u16string identity;
  ASSERT_TRUE(Qvpf::GetPrinterIdentity(printer_, &identity));
  std::u16string value;
  ASSERT_TRUE(Qvpf::GetPrinterDataString(printer_, u"", u"UserEntrySubPath", &value));
  EXPECT_EQ(value, u"Software\\QV\\QV Office MFP C4500\\" + identity);
  ASSERT_TRUE(Qvpf::GetPrinterDataString(printer_, u"", u"ResourseStringdll", &value));
  EXPECT_EQ(value, u"b.dll");
  // The value 7 cannot pass for the expected 0, so the check shows that a stored value was really
  // read.
  DWORD customized = 7;
  EXPECT_TRUE(Qvpf::GetPrinterDataDword(printer_, u"", u"CustomizedDriver", &customized));
  EXPECT_EQ(customized, 0u);

  // The user's key of the printer goes with the printer.
  const std::u16string userKey = u"Software\\QV\\QV Office MFP C4500\\" + identity;
  // Writing one value creates the user's key. Without it the check after the delete event would
  // pass even if the event removed nothing.
  ASSERT_TRUE(Qvpf::WritePerUserString(printer_, u"Test", u"Value", u"1"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, userKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(ui->PrinterEvent(name.data(), PRINTER_EVENT_DELETE, 0, 0), S_OK);
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, userKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
}

// Printer initialisation stores the default font substitution table on Unidrv only: on PScript5
// the core driver keeps the table.
TEST_F(UiPluginTest, PrinterInitialisationStoresTheDefaultFontTableOnUnidrvOnly) {
  for (auto core : {qv::spooler::CoreKind::Unidrv, qv::spooler::CoreKind::PostScript}) {
    SCOPED_TRACE(qv::Utf16ToUtf8(qv::spooler::CoreKindName(core)));
    Install(core);
    IPrintOemUI2* ui = NewObject();
    ASSERT_EQ(ui->PublishDriverInterface(Helper()), S_OK);
    std::u16string name = kPrinter;
    ASSERT_EQ(ui->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0), S_OK);
    DWORD tableSize = 0;
    // The return value tells whether the value exists at all. Its absence is the expected result
    // on PostScript, so it is compared with the core kind and not asserted.
    const bool stored = Qvpf::GetPrinterDataDword(printer_, u"", u"FontSubTableSize", &tableSize);
    EXPECT_EQ(stored, core == qv::spooler::CoreKind::Unidrv);
    // "Arial", "Courier New" and "Times New Roman" with the files of their device fonts.
    if (stored) {
      EXPECT_EQ(tableSize, 114u);
    }
    // The next pass installs under the same printer name, so the handle is closed and the printer
    // removed first.
    ClosePrinter(printer_);
    printer_ = nullptr;
    ASSERT_EQ(qv::spooler::RemovePrinter(kPrinter), ERROR_SUCCESS);
    Qvpf::ResetUiPluginStateForTest();
  }
}

TEST_F(UiPluginTest, QueryJobAttributesKeepsOneDriverCopyWithoutDisksOnPScriptOnly) {
  struct Row {
    const char* hardDisk;
    bool collate;
    DWORD copies;
  };
  // Only the first row changes the count: without a hard disk and with collation the 5 copies
  // become 1. A hard disk, or switching collation off, leaves all 5.
  for (const Row& row : {Row{"False", true, 1}, Row{"True", true, 5}, Row{"False", false, 5}}) {
    SCOPED_TRACE(std::string(row.hardDisk) + (row.collate ? " collated" : " not collated"));
    Qvpf::ResetUiPluginStateForTest();
    // Cleans up after the previous row. On the first row there is nothing to clean, which is why
    // the results are ignored.
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    qv::spooler::RemovePrinter(kPrinter);
    std::filesystem::remove_all(Root() / "disks");
    Install(qv::spooler::CoreKind::PostScript, DriverWithDisks(row.hardDisk, "False"));
    IPrintOemUI2* ui = NewObject();
    ASSERT_EQ(ui->PublishDriverInterface(Helper()), S_OK);
    ATTRIBUTE_INFO_3 info{};
    info.dwDrvNumberOfCopies = 5;
    // "Collate" is the PScript5 core's own feature: set in the DEVMODE the core works on, the job's.
    auto* helper = static_cast<IPrintCoreHelper*>(Helper());
    PRINT_FEATURE_OPTION collate{"Collate", row.collate ? "True" : "False"};
    DWORD written = 0;
    DWORD result = 0;
    // The option goes into the core's own DEVMODE, as none is passed in. It has to be set before
    // CurrentDevmode is read below, or the job would not carry it.
    ASSERT_EQ(helper->SetOptions(nullptr, 0, FALSE, &collate, 1, &written, &result), S_OK);
    std::vector<BYTE> devmode = core_->CurrentDevmode();
    EXPECT_EQ(ui->QueryJobAttributes(printer_, reinterpret_cast<DEVMODEW*>(devmode.data()), 3,
                                     reinterpret_cast<LPBYTE>(&info)),
              S_OK);
    EXPECT_EQ(info.dwDrvNumberOfCopies, row.copies);
  }
  // Unidrv leaves the job attributes to the core, as does an object that knows no core yet.
  Qvpf::ResetUiPluginStateForTest();
  // This object was given no helper, so it cannot tell which core it serves and declines.
  IPrintOemUI2* ui = NewObject();
  ATTRIBUTE_INFO_3 info{};
  info.dwDrvNumberOfCopies = 5;
  EXPECT_EQ(ui->QueryJobAttributes(printer_, nullptr, 3, reinterpret_cast<LPBYTE>(&info)), E_NOTIMPL);
  if (printer_) ClosePrinter(printer_);
  printer_ = nullptr;
  qv::spooler::RemovePrinter(kPrinter);
  std::filesystem::remove_all(Root() / "disks");
  Install(qv::spooler::CoreKind::Unidrv, DriverWithDisks("False", "False"));
  ui = NewObject();
  ASSERT_EQ(ui->PublishDriverInterface(Helper()), S_OK);
  std::vector<BYTE> devmode = core_->CurrentDevmode();
  EXPECT_EQ(ui->QueryJobAttributes(printer_, reinterpret_cast<DEVMODEW*>(devmode.data()), 3,
                                   reinterpret_cast<LPBYTE>(&info)),
            E_NOTIMPL);
  // The 5 set before the first refused call is still there: declining twice has left the structure
  // untouched.
  EXPECT_EQ(info.dwDrvNumberOfCopies, 5u);
}

}  // namespace

namespace sheets {

// The sheet callback is a plain function pointer and cannot carry state, so the calls are recorded
// in a global, which the test clears before each sequence it checks.
std::vector<UINT> g_functions;
// Stands in for the host's property sheet function. The call is recorded before the answer is
// formed, so an added page gets a distinct non-zero handle, 101 if it is the first call; other
// functions get 1.
LONG_PTR RecordingComPropSheet(HANDLE, UINT function, LPARAM, LPARAM) {
  g_functions.push_back(function);
  return function == CPSFUNC_ADD_PROPSHEETPAGEW ? 100 + static_cast<LONG_PTR>(g_functions.size()) : 1;
}

}  // namespace sheets

// The first sheet call with its parameters makes the one sheet object, which both entries reach;
// without parameters nothing is made and S_OK answers.
TEST_F(UiPluginTest, TheFirstSheetCallMakesTheSheetBothEntriesReach) {
  Install(qv::spooler::CoreKind::Unidrv);
  IPrintOemUI2* ui = NewObject();
  ASSERT_EQ(ui->PublishDriverInterface(Helper()), S_OK);
  EXPECT_EQ(ui->DocumentPropertySheets(nullptr, 0), S_OK);
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.pfnComPropSheet = sheets::RecordingComPropSheet;
  EXPECT_EQ(ui->DocumentPropertySheets(&info, 0), S_OK);
  EXPECT_EQ(Inner(ui).PropSheet(), nullptr);

  std::vector<BYTE> devmode = core_->CurrentDevmode();
  std::u16string name = kPrinter;
  // The sheet gets this block through a pointer in lParamInit, so the block, the DEVMODE and the
  // name have to live until the last sheet call of the test.
  OEMUIPSPARAM params{};
  params.hPrinter = printer_;
  params.pPrinterName = name.data();
  params.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
  // Points into the same DEVMODE buffer and is not a copy, so the public part and the plug-in's
  // part stay together.
  params.pOEMDM = qv::coredriver::PluginAreaOf(core_->Kind(), devmode);
  params.dwFlags = DM_USER_DEFAULT;
  info.lParamInit = reinterpret_cast<LPARAM>(&params);
  sheets::g_functions.clear();
  EXPECT_EQ(ui->DocumentPropertySheets(&info, 0), S_OK);
  ASSERT_NE(Inner(ui).PropSheet(), nullptr);
  // Seven dialog pages, the advanced tab's option tree, then the special pages' and the watermark/form pages.
  EXPECT_EQ(sheets::g_functions, (std::vector<UINT>{1, 1, 1, 1, 1, 1, 1, 3, 1, 1}));
  // The device entry reaches the same sheet: the document sheet's tabs again.
  sheets::g_functions.clear();
  // The pointer is remembered so that the check after the device entry compares identity: a newly
  // made sheet would show the same tabs but fail there.
  Qvpf::CPropSheet* sheet = Inner(ui).PropSheet();
  EXPECT_EQ(ui->DevicePropertySheets(&info, 0), S_OK);
  EXPECT_EQ(Inner(ui).PropSheet(), sheet);
  EXPECT_EQ(sheets::g_functions.size(), 10u);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(ui->DocumentPropertySheets(&info, 0), S_OK);
  // Destroying the sheet empties its tabs, but the object stays with the plug-in object, so the
  // pointer may still be used here.
  EXPECT_TRUE(sheet->Tabs().empty());
  // Another version: refused by the sheet, the info untouched.
  info.Version = 0x0101;
  // Filler value; it must still be 5 after the refused call. The entry answers S_OK all the same,
  // so the refusal shows only in the last error.
  info.Result = 5;
  SetLastError(0);
  EXPECT_EQ(ui->DocumentPropertySheets(&info, 0), S_OK);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(info.Result, 5u);
}

// A description that does not parse (a feature block left open at its end): every entry answers
// without letting an exception out of the object, on both cores; printer initialisation says it
// failed.
TEST_F(UiPluginTest, ABrokenDescriptionLetsNoExceptionOutOfAnyEntry) {
  for (auto core : {qv::spooler::CoreKind::Unidrv, qv::spooler::CoreKind::PostScript}) {
    SCOPED_TRACE(qv::Utf16ToUtf8(qv::spooler::CoreKindName(core)));
    const auto folder = Root() / "broken";
    std::filesystem::remove_all(folder);
    std::filesystem::copy(SamplesBuildDir() / "driver", folder);
    // Appends a feature block that is opened and never closed, which leaves the description
    // unfinished at its end.
    std::ofstream(folder / "qvsample.dxd", std::ios::app) << "\n*Feature: Broken\n{\n";
    Install(core, folder);
    IPrintOemUI2* ui = NewObject();
    ASSERT_EQ(ui->PublishDriverInterface(Helper()), S_OK);
    std::u16string name = kPrinter;
    OEMDMPARAM size{};
    size.cbSize = sizeof size;
    size.hPrinter = printer_;
    // Only the absence of an exception is checked here; what the entry answers for a broken
    // description is left open.
    EXPECT_NO_THROW(ui->DevMode(OEMDM_SIZE, &size));
    std::vector<BYTE> devmode = core_->CurrentDevmode();
    // The size request may have failed and left 0, so a 64-byte buffer stands by to let the
    // default request run in either case.
    std::vector<BYTE> part(size.cbBufSize ? size.cbBufSize : 64);
    OEMDMPARAM param = size;
    param.cbBufSize = static_cast<DWORD>(part.size());
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(devmode.data());
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(devmode.data());
    param.pOEMDMOut = part.data();
    EXPECT_NO_THROW(ui->DevMode(OEMDM_DEFAULT, &param));
    // The inner check looks at the answer and the outer one catches an exception, so the two kinds
    // of failure are reported separately.
    EXPECT_NO_THROW(EXPECT_EQ(ui->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0), E_FAIL));
    DWORD result = 0;
    EXPECT_NO_THROW(ui->DeviceCapabilities(nullptr, printer_, name.data(), 2, nullptr, nullptr, nullptr, 0, &result));
    OEMUIPSPARAM params{};
    params.hPrinter = printer_;
    params.pPrinterName = name.data();
    params.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.lParamInit = reinterpret_cast<LPARAM>(&params);
    EXPECT_NO_THROW(EXPECT_EQ(ui->DocumentPropertySheets(&info, 0), S_OK));
    EXPECT_NO_THROW(EXPECT_EQ(ui->DevicePropertySheets(&info, 0), S_OK));
    ATTRIBUTE_INFO_3 attributes{};
    EXPECT_NO_THROW(ui->QueryJobAttributes(printer_, reinterpret_cast<DEVMODEW*>(devmode.data()), 3,
                                           reinterpret_cast<LPBYTE>(&attributes)));
    DRIVER_UPGRADE_INFO_1 upgrade{};
    upgrade.pPrinterName = name.data();
    EXPECT_NO_THROW(EXPECT_EQ(ui->UpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)), E_NOTIMPL));
    EXPECT_NO_THROW(EXPECT_EQ(ui->PrinterEvent(name.data(), PRINTER_EVENT_DELETE, 0, 0), S_OK));
    // Done inside the loop, not left to TearDown, because the next core reuses the printer name
    // and starts from a reset state. held_ is cleared so that nothing is released again later.
    for (IUnknown* object : held_) object->Release();
    held_.clear();
    ClosePrinter(printer_);
    printer_ = nullptr;
    qv::spooler::RemovePrinter(kPrinter);
    Qvpf::ResetUiPluginStateForTest();
  }
}

// The core UI reaches the data manager on the device sheet only, with the sheet's UI object: there
// the printer memory goes to the PostScript core; from the document sheet nothing is sent.
TEST_F(UiPluginTest, OnlyTheDeviceSheetHandsTheCoreUiToThePages) {
  Install(qv::spooler::CoreKind::PostScript);
  std::vector<BYTE> devmode = core_->CurrentDevmode();
  std::u16string name = kPrinter;
  // A marker value that is only compared and never dereferenced by the test. Finding it in the
  // recorded call shows that the sheet's own UI object was passed through.
  const auto uiObject = reinterpret_cast<POEMUIOBJ>(static_cast<std::uintptr_t>(0x5150));
  for (bool device : {false, true}) {
    SCOPED_TRACE(device ? "device sheet" : "document sheet");
    IPrintOemUI2* ui = NewObject();
    ASSERT_EQ(ui->PublishDriverInterface(Helper()), S_OK);
    ASSERT_EQ(ui->PublishDriverInterface(CoreUI()), S_OK);
    OEMUIPSPARAM params{};
    params.hPrinter = printer_;
    params.pPrinterName = name.data();
    params.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
    params.pOEMDM = qv::coredriver::PluginAreaOf(core_->Kind(), devmode);
    params.poemuiobj = uiObject;
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    // Asking for the header is enough to make the sheet object, so no pages have to be added for
    // this test. For this reason the second argument points to the header to fill.
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    info.lParamInit = reinterpret_cast<LPARAM>(&params);
    PROPSHEETUI_INFO_HEADER header{};
    const LPARAM lParam = reinterpret_cast<LPARAM>(&header);
    ASSERT_EQ(device ? ui->DevicePropertySheets(&info, lParam) : ui->DocumentPropertySheets(&info, lParam), S_OK);
    ASSERT_NE(Inner(ui).PropSheet(), nullptr);
    // Both sheets hand this object on to the outside libraries (the fax library's start).
    EXPECT_EQ(Inner(ui).PropSheet()->Context().PluginObject(), static_cast<void*>(&Inner(ui)));
    // Both passes share one core and its list of calls, so the test compares with the length
    // before the change and not with a fixed number.
    const std::size_t before = core_->CoreUiSetOptionsCalls().size();
    // The same change succeeds on the device sheet and adds one call to the core UI. On the
    // document sheet it fails and adds none, although that object was given a core UI as well.
    EXPECT_EQ(Inner(ui).DataMgr().SetValue("UsedPSMemory", "8192"), device ? S_OK : E_FAIL);
    const auto calls = core_->CoreUiSetOptionsCalls();
    ASSERT_EQ(calls.size(), before + (device ? 1 : 0));
    if (device) {
      EXPECT_EQ(calls.back().uiObject, uiObject);
    }
  }
}
