#include "platform/coredriver/render_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/win_errors.h"
#include "platform/gdi/engine.h"
#include "platform/kernel/modules.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using qv::coredriver::CallDdi;
using qv::coredriver::RenderCalls;
using qv::coredriver::RenderDeviceOf;

constexpr char16_t kPrinter[] = u"Fake Render";
constexpr char16_t kPluginPath[] = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\fakerender.dll";

class RenderDeviceTest : public qv::test::MachineTest {
 protected:
  // Installs the sample driver with `plugin` (a host file, or none) as its rendering plug-in.
  void InstallWith(const fs::path& plugin, const std::string& iniValue = "fakerender.dll") {
    fs::path folder = Root() / "driver-source";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(SamplesBuildDir() / "driver"))
      fs::copy_file(entry.path(), folder / entry.path().filename());
    if (!plugin.empty()) fs::copy_file(plugin, folder / "fakerender.dll");
    std::ofstream(folder / "qvsample.ini") << "[OEMFiles]\nOEMDriverFile1=" << iniValue << "\n";
    ASSERT_EQ(qv::spooler::InstallPrinter({kPrinter, u"", folder, qv::spooler::CoreKind::Unidrv}), ERROR_SUCCESS);
  }
  // Installs the fake plug-in and keeps it loaded, so that its record outlives the host's use.
  void InstallFake() {
    InstallWith(fs::path(QV_FAKE_RENDER));
    module_ = LoadLibraryExW(kPluginPath, nullptr, 0);
    ASSERT_NE(module_, nullptr);
  }
  void SetUp() override {
    MachineTest::SetUp();
    qv::coredriver::ClearRenderCalls();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    MachineTest::TearDown();
  }
  std::vector<std::string> FakeCalls() {
    auto read = reinterpret_cast<std::size_t (*)(char*, std::size_t)>(GetProcAddress(module_, "FakeRenderCalls"));
    std::string text(read(nullptr, 0), '\0');
    read(text.data(), text.size());
    std::vector<std::string> lines;
    std::istringstream in(text.c_str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void ClearFakeCalls() { reinterpret_cast<void (*)()>(GetProcAddress(module_, "FakeRenderClearCalls"))(); }
  static HDC Open(const DEVMODEW* devmode = nullptr) { return CreateDCW(u"WINSPOOL", kPrinter, nullptr, devmode); }
  static std::string Spooled(DWORD job) {
    std::ifstream in(qv::spooler::SpoolFilePath(job), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static int Start(HDC dc) {
    DOCINFOW doc{sizeof(DOCINFOW), u"Test document", nullptr, nullptr, 0};
    return StartDocW(dc, &doc);
  }
  HMODULE module_ = nullptr;
};

TEST_F(RenderDeviceTest, TwoPagesMakeTheHostsCallsInOrder) {
  InstallFake();
  HDC dc = Open();
  ASSERT_NE(dc, nullptr);
  int job = Start(dc);
  ASSERT_GT(job, 0);
  for (int page = 0; page < 2; ++page) {
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
  }
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  std::string id = std::to_string(job);
  EXPECT_EQ(FakeCalls(), (std::vector<std::string>{
                             "DllGetClassObject", "CreateInstance", "PublishDriverInterface", "core helper",
                             "GetInfo 1", "GetInfo 3", "GetInfo 5", "EnableDriver", "DevMode 1", "DevMode 2",
                             "DevMode 4", "GetPDEVAdjustment 8", "GetPDEVAdjustment 16",
                             "EnablePDEV gdi 304 dev 300 res 600 oemdm", "DriverDMS", "DrvStartDoc " + id,
                             "DrvStartPage", "DrvSendPage", "DrvStartPage", "DrvSendPage", "DrvEndDoc 0",
                             "DisablePDEV", "DisableDriver", "Release 0"}));
  auto record = qv::spooler::FindJob(static_cast<DWORD>(job));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->pages, 2u);
  EXPECT_EQ(record->datatype, u"RAW");
  EXPECT_EQ(qv::gdi::LivePaletteCount(), 0u);
  // The plug-in could unload, so the host freed its reference (ours keeps it loaded).
  auto log = RenderCalls();
  EXPECT_EQ(log.back(), "FreeLibrary fakerender.dll");
}

TEST_F(RenderDeviceTest, DrawingCallsReachThePluginOnlyWhenHookedAndInItsTable) {
  InstallFake();
  HDC dc = Open();
  ASSERT_NE(dc, nullptr);
  auto device = RenderDeviceOf(dc);
  ASSERT_TRUE(device);
  SURFOBJ* so = device->Surface();
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(static_cast<DEVOBJ*>(so->dhpdev), device->DevObj());
  EXPECT_GT(so->sizlBitmap.cx, 0);
  ClearFakeCalls();
  qv::coredriver::ClearRenderCalls();
  RECTL rect{0, 0, 10, 10};
  EXPECT_TRUE(CallDdi<INDEX_DrvBitBlt>(*device, so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr,
                                       nullptr, nullptr, ROP4{0xCCCC}));
  EXPECT_TRUE(CallDdi<INDEX_DrvTextOut>(*device, so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, MIX{13}));
  // In the table but not in the DriverDMS mask; and not in the table at all.
  EXPECT_TRUE(CallDdi<INDEX_DrvStrokePath>(*device, so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, MIX{13}));
  EXPECT_TRUE(CallDdi<INDEX_DrvFillPath>(*device, so, nullptr, nullptr, nullptr, nullptr, MIX{13}, FLONG{0}));
  EXPECT_EQ(FakeCalls(), (std::vector<std::string>{"DrvBitBlt", "DrvTextOut"}));
  EXPECT_EQ(RenderCalls(), (std::vector<std::string>{"DrvBitBlt -> plug-in", "DrvTextOut -> plug-in",
                                                     "DrvStrokePath -> core", "DrvFillPath -> core"}));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(RenderDeviceTest, SpoolBytesFollowCallOrderAndEscapesPassThroughUnchanged) {
  InstallFake();
  HDC dc = Open();
  ASSERT_NE(dc, nullptr);
  int job = Start(dc);
  ASSERT_GT(job, 0);
  EXPECT_EQ(ExtEscape(dc, 0x7001, 2, "AB", 0, nullptr), 2);  // DrvWriteSpoolBuf
  EXPECT_EQ(ExtEscape(dc, 0x7002, 2, "CD", 0, nullptr), 2);  // WritePrinter on the DEVOBJ's handle
  DWORD asked = 0x7003;
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 1);
  asked = 0x7777;
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 0);
  char out[2] = {};
  EXPECT_EQ(ExtEscape(dc, 0x7003, 0, nullptr, 2, out), 42);
  EXPECT_EQ(std::string(out, 2), "OK");
  // Null buffers and sizes that do not match them reach the plug-in as given.
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, nullptr, 100, nullptr), 0);
  auto calls = FakeCalls();
  EXPECT_EQ(calls.back(), "DrvEscape 8 in 4 null out 100 null");
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "ABCD");
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(RenderDeviceTest, TheWriteFaultKnobShortensTheThirdWrite) {
  InstallFake();
  machine().SetKnob(qv::spooler::kFaultWritePrinterKnob, "3:1");
  HDC dc = Open();
  ASSERT_NE(dc, nullptr);
  int job = Start(dc);
  EXPECT_EQ(ExtEscape(dc, 0x7002, 2, "XY", 0, nullptr), 2);
  EXPECT_EQ(ExtEscape(dc, 0x7001, 2, "XY", 0, nullptr), 2);
  EXPECT_EQ(ExtEscape(dc, 0x7002, 2, "XY", 0, nullptr), 1);
  EXPECT_EQ(ExtEscape(dc, 0x7002, 2, "XY", 0, nullptr), 2);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "XYXYXXY");
  // "N" alone fails that write outright.
  machine().SetKnob(qv::spooler::kFaultWritePrinterKnob, "1");
  job = Start(dc);
  EXPECT_EQ(ExtEscape(dc, 0x7002, 2, "XY", 0, nullptr), 0);
  EXPECT_EQ(ExtEscape(dc, 0x7002, 2, "XY", 0, nullptr), 2);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "XY");
  DeleteDC(dc);
}

TEST_F(RenderDeviceTest, AbortDocLeavesNoJobAndResetSwapsThePdevs) {
  InstallFake();
  HDC dc = Open();
  ASSERT_NE(dc, nullptr);
  int job = Start(dc);
  ASSERT_GT(job, 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_FALSE(qv::spooler::FindJob(static_cast<DWORD>(job)));
  EXPECT_EQ(FakeCalls().back(), "DrvEndDoc 1");  // ED_ABORTDOC

  ClearFakeCalls();
  EXPECT_EQ(ResetDCW(dc, nullptr), dc);
  EXPECT_EQ(FakeCalls(), (std::vector<std::string>{"DevMode 1", "DevMode 2", "DevMode 4", "GetPDEVAdjustment 8",
                                                   "GetPDEVAdjustment 16", "EnablePDEV gdi 304 dev 300 res 600 oemdm",
                                                   "ResetPDEV", "DisablePDEV", "DriverDMS"}));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(qv::gdi::LivePaletteCount(), 0u);
}

TEST_F(RenderDeviceTest, CallsOnADeletedDcAndLyingDevmodesAreRefused) {
  InstallFake();
  DEVMODEW devmode{};
  for (WORD size : {WORD{10}, WORD{5000}}) {
    devmode.dmSize = size;
    SetLastError(0);
    EXPECT_EQ(Open(&devmode), nullptr) << size;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // An honest public part with a foreign private part: the private part is not read.
  devmode.dmSize = sizeof(DEVMODEW);
  devmode.dmDriverExtra = 3000;
  devmode.dmFields = DM_ORIENTATION;
  devmode.dmOrientation = DMORIENT_LANDSCAPE;
  HDC dc = Open(&devmode);
  ASSERT_NE(dc, nullptr);
  auto device = RenderDeviceOf(dc);
  EXPECT_EQ(device->DevObj()->pPublicDM->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_GT(device->Surface()->sizlBitmap.cx, device->Surface()->sizlBitmap.cy);
  devmode.dmSize = 3;
  EXPECT_EQ(ResetDCW(dc, &devmode), nullptr);
  EXPECT_TRUE(DeleteDC(dc));

  DOCINFOW doc{sizeof(DOCINFOW), u"x", nullptr, nullptr, 0};
  SetLastError(0);
  EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  for (int result : {StartPage(dc), EndPage(dc), EndDoc(dc), AbortDoc(dc)}) EXPECT_EQ(result, SP_ERROR);
  SetLastError(0);
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ResetDCW(dc, nullptr), nullptr);
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

struct BrokenPlugin {
  const char* name;
  std::string file;  // "" for none, "fake_module" for a library without DllGetClassObject, else text
  std::string iniValue;
  DWORD error;
};

TEST_F(RenderDeviceTest, BrokenPluginsMakeCreateDcFailWithoutLeaks) {
  const BrokenPlugin cases[] = {
      {"missing file", "", "fakerender.dll", ERROR_MOD_NOT_FOUND},
      {"not a shared object", "this is text", "fakerender.dll", ERROR_BAD_EXE_FORMAT},
      {"no DllGetClassObject", "fake_module", "fakerender.dll", ERROR_PROC_NOT_FOUND},
      {"a path instead of a name", "", "..\\other.dll", ERROR_BAD_PATHNAME},
  };
  int n = 0;
  for (const auto& c : cases) {
    fs::path file;
    if (c.file == "fake_module") file = fs::path(QV_FAKE_MODULE);
    else if (!c.file.empty()) std::ofstream(file = Root() / ("plain" + std::to_string(n))) << c.file;
    qv::spooler::RemovePrinter(kPrinter);
    fs::remove_all(Root() / "driver-source");
    InstallWith(file, c.iniValue);
    SetLastError(0);
    EXPECT_EQ(Open(), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    EXPECT_EQ(qv::gdi::OpenDcCount(), 0u) << c.name;
    EXPECT_EQ(GetModuleHandleW(kPluginPath), nullptr) << c.name;
    ++n;
  }
}

TEST_F(RenderDeviceTest, AFailingEnablePdevLeavesNothingBehind) {
  InstallFake();
  setenv("QV_FAKE_RENDER_FAIL_ENABLEPDEV", "1", 1);
  SetLastError(0);
  HDC dc = Open();
  unsetenv("QV_FAKE_RENDER_FAIL_ENABLEPDEV");
  EXPECT_EQ(dc, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(qv::gdi::OpenDcCount(), 0u);
  EXPECT_EQ(qv::gdi::LivePaletteCount(), 0u);
  auto calls = FakeCalls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 2], "DisableDriver");
  EXPECT_EQ(calls.back(), "Release 0");
  auto log = RenderCalls();
  EXPECT_EQ(log.back(), "FreeLibrary fakerender.dll");
}

TEST_F(RenderDeviceTest, WithoutAPluginTheCoreAnswersAndTheJobIsEmpty) {
  ASSERT_EQ(qv::spooler::InstallPrinter({kPrinter, u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}),
            ERROR_SUCCESS);
  HDC dc = Open();
  ASSERT_NE(dc, nullptr);
  int job = Start(dc);
  ASSERT_GT(job, 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "");
  std::string id = std::to_string(job);
  EXPECT_EQ(RenderCalls(),
            (std::vector<std::string>{"DrvEnablePDEV core", "DrvEnableSurface hooks 0x00000000",
                                      "StartDocPrinterW RAW -> job " + id, "DrvStartDoc job " + id,
                                      "DrvStartDoc -> core", "DrvStartPage -> core", "DrvEscape -> core",
                                      "DrvSendPage -> core", "DrvEndDoc -> core", "EndDocPrinter job " + id,
                                      "DrvDisableSurface", "DrvDisablePDEV core"}));
  EXPECT_EQ(qv::gdi::LivePaletteCount(), 0u);
}


TEST_F(RenderDeviceTest, OnlyUnidrvPrintersLoadTheRenderingPluginAndDocInfoIsReadWithinItsSize) {
  fs::path folder = Root() / "ps-source";
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(SamplesBuildDir() / "driver"))
    fs::copy_file(entry.path(), folder / entry.path().filename());
  fs::copy_file(fs::path(QV_FAKE_RENDER), folder / "fakerender.dll");
  std::ofstream(folder / "qvsample.ini") << "[OEMFiles]\nOEMDriverFile1=fakerender.dll\n";
  ASSERT_EQ(qv::spooler::InstallPrinter({kPrinter, u"", folder, qv::spooler::CoreKind::PostScript}), ERROR_SUCCESS);
  HDC dc = Open();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(RenderCalls().front(), "DrvEnablePDEV core");
  EXPECT_EQ(GetModuleHandleW(kPluginPath), nullptr);

  // A DOCINFOW whose cbSize ends after the document name: the rest is not read.
  DOCINFOW doc{static_cast<int>(offsetof(DOCINFOW, lpszOutput)), u"Short", u"C:\\not-read.prn", nullptr, 0};
  int job = StartDocW(dc, &doc);
  ASSERT_GT(job, 0);
  auto record = qv::spooler::FindJob(static_cast<DWORD>(job));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->document, u"Short");
  EXPECT_EQ(record->outputFile, u"");
  EXPECT_GT(EndDoc(dc), 0);
  doc.cbSize = 4;
  EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(StartDocW(dc, nullptr), SP_ERROR);
  EXPECT_TRUE(DeleteDC(dc));
}


TEST_F(RenderDeviceTest, ANullDevmodeTakesThePrintersDefault) {
  InstallFake();
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, &access));
  DEVMODEW stored{};
  stored.dmSize = sizeof(DEVMODEW);
  stored.dmFields = DM_ORIENTATION | DM_COPIES;
  stored.dmOrientation = DMORIENT_LANDSCAPE;
  stored.dmCopies = 3;
  PRINTER_INFO_8W info{&stored};
  ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0));
  ClosePrinter(printer);

  HDC dc = Open();
  ASSERT_NE(dc, nullptr);
  const DEVMODEW* dm = RenderDeviceOf(dc)->DevObj()->pPublicDM;
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm->dmCopies, 3);
  EXPECT_EQ(std::u16string(dm->dmDeviceName), kPrinter);  // the core's own name, not the stored one
  EXPECT_GT(dm->dmDriverExtra, 16);                       // core part and the plug-in's 16 bytes
  EXPECT_TRUE(DeleteDC(dc));
}


TEST_F(RenderDeviceTest, APluginThatCannotUnloadKeepsItsLibrary) {
  InstallFake();
  setenv("QV_FAKE_RENDER_STAY", "1", 1);
  HDC dc = Open();
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(DeleteDC(dc));
  unsetenv("QV_FAKE_RENDER_STAY");
  auto log = RenderCalls();
  EXPECT_EQ(log.back(), "DllCanUnloadNow S_FALSE");
  FreeLibrary(module_);
  module_ = nullptr;
  // Only our own reference went: the host's stays, as the library asked.
  EXPECT_NE(GetModuleHandleW(kPluginPath), nullptr);
}

}  // namespace
