/*
 * Tests a printer DC from CreateDC to DeleteDC with a fake rendering plug-in, in a simulated
 * Windows machine. Each test installs a printer, opens a DC on it, drives it through GDI calls and
 * compares what happened with two logs: the plug-in's own record, read through its exports, and
 * the host's RenderCalls. Spool files, job records, last-error codes and counts of open DCs and
 * live palettes show the remaining effects. The plug-in's record lives inside its library, so the
 * fixture holds a reference of its own to read it after the host has let go. Environment variables
 * and machine knobs provoke failures, and are set just before the call they are meant for.
 */
#include "platform/coredriver/render_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/win_errors.h"
#include "platform/coredriver/core_driver.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/engine.h"
#include "platform/kernel/modules.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/spooler/spool_files.h"
#include "platform/testing/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using qv::DevmodeView;
using qv::coredriver::CallDdi;
using qv::coredriver::RenderCalls;
using qv::coredriver::RenderDeviceOf;

// Every test installs under this one name, so a test that installs more than once removes the
// printer first.
constexpr char16_t kPrinter[] = u"Fake Render";
// The installed place of the file that InstallWith puts in the source folder as fakerender.dll.
// The tests use it to load the library themselves or to ask whether it is still loaded, so the
// file name must agree in both places.
constexpr char16_t kPluginPath[] = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\fakerender.dll";

class RenderDeviceTest : public qv::test::MachineTest {
 protected:
  // Installs the sample driver with `plugin` (a host file, or none) as its rendering plug-in, more
  // lines for the INI's [OEMFiles], and, when `paperGpi` is given, the GPD's paper sizes replaced by it
  // and a 300 x 150 dpi resolution added.
  void InstallWith(const fs::path& plugin, const std::string& iniValue = "fakerender.dll",
                   const std::string& moreIni = "", const std::string& paperGpi = "") {
    // The folder must not yet hold these files, since copy_file without options fails on an
    // existing target. A test that installs repeatedly deletes the folder before each pass.
    fs::path folder = Root() / "driver-source";
    fs::create_directories(folder);
    // The sample's own rendering plug-in stays behind: the INI below names the one under test.
    for (const auto& entry : fs::directory_iterator(SamplesBuildDir() / "driver"))
      if (entry.path().filename() != "qvrender.dll") fs::copy_file(entry.path(), folder / entry.path().filename());
    // Without a plug-in, a placeholder lets the driver install and then goes from the installed
    // folder, as a file lost after the install (the spooler refuses a driver that lacks it).
    const bool lost = plugin.empty() && iniValue == "fakerender.dll";
    // The plug-in gets the same name whatever the host file is called, so the INI value and
    // kPluginPath fit any library or plain file under test.
    if (!plugin.empty()) fs::copy_file(plugin, folder / "fakerender.dll");
    else if (lost) std::ofstream(folder / "fakerender.dll") << "placeholder";
    // The extra lines go in as they stand, in front of OEMDriverFile1, so each must bring its own
    // newline or the key would run on behind it.
    std::ofstream(folder / "qvsample.ini") << "[OEMFiles]\n" << moreIni << "OEMDriverFile1=" << iniValue << "\n";
    if (!paperGpi.empty()) {
      // Replaces the copied paper file whole; what the GPD takes from it is then exactly the given
      // text.
      std::ofstream(folder / "qvsample_paper.gpi", std::ios::trunc) << paperGpi;
      AddUnevenResolution(folder / "qvsample.gpd");
    }
    // An ASSERT in a helper returns from the helper alone, so after a failed install the calling
    // test still runs on.
    ASSERT_EQ(qv::spooler::InstallPrinter({kPrinter, u"", folder, qv::spooler::CoreKind::Unidrv}), ERROR_SUCCESS);
    if (lost) fs::remove(machine().DriveC() / "Windows/System32/spool/drivers/W32X86/3/fakerender.dll");
  }
  // A resolution option of unequal dots across and down beside the sample's, so that a DEVMODE can
  // ask for it: the core takes only resolutions its description has.
  static void AddUnevenResolution(const fs::path& gpd) {
    // Read and written in binary so that the text found and the text put back keep their line ends
    // unchanged.
    std::ifstream in(gpd, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string anchor = "*Name: \"Resolution\"\n    *DefaultOption: Option1\n";
    const std::size_t at = text.find(anchor);
    ASSERT_NE(at, std::string::npos);
    // Inserted behind the DefaultOption line, so Option1 stays the default and the uneven dots
    // apply only when a DEVMODE asks for them.
    text.insert(at + anchor.size(), "    *Option: Uneven\n    {\n        *Name: \"300 x 150 dpi\"\n"
                                    "        *DPI: PAIR(300, 150)\n    }\n");
    std::ofstream(gpd, std::ios::binary | std::ios::trunc) << text;
  }
  // Installs the fake plug-in and keeps it loaded, so that its record outlives the host's use.
  void InstallFake(const std::string& moreIni = "", const std::string& paperGpi = "") {
    InstallWith(fs::path(QV_FAKE_RENDER), "fakerender.dll", moreIni, paperGpi);
    // Loads by the installed path, so this is the same module the host loads later, with one
    // shared record. A test that checks whether the host released the library must do without this
    // reference, and so calls InstallWith instead.
    module_ = LoadLibraryExW(kPluginPath, nullptr, 0);
    ASSERT_NE(module_, nullptr);
  }
  // The host's log is cleared before the test body, so that a comparison with the whole log, or
  // with its first entry, sees nothing left by an earlier test.
  void SetUp() override {
    MachineTest::SetUp();
    qv::coredriver::ClearRenderCalls();
  }
  // Drops the fixture's reference while the simulated machine still exists. A test that frees the
  // library itself must set module_ to null, or it would be freed twice.
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    MachineTest::TearDown();
  }
  // Returns the plug-in's record, one call per line. The first read, with no buffer, gives the
  // size and the second fills the string; going through c_str() ends the text at the first NUL, so
  // a terminator inside the buffer does not become a line. Needs module_, hence InstallFake.
  std::vector<std::string> FakeCalls() {
    auto read = reinterpret_cast<std::size_t (*)(char*, std::size_t)>(GetProcAddress(module_, "FakeRenderCalls"));
    std::string text(read(nullptr, 0), '\0');
    read(text.data(), text.size());
    std::vector<std::string> lines;
    std::istringstream in(text.c_str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The four values GetPDEVAdjustment of `type` was last sent, after checking it got all 16 bytes.
  std::vector<LONG> Adjustment(DWORD type) {
    // The cast must repeat the export's signature exactly, as nothing checks it. An adjustment the
    // plug-in was not sent gives an empty vector, which fails any comparison with four values.
    auto read = reinterpret_cast<bool (*)(DWORD, DWORD*, LONG*)>(GetProcAddress(module_, "FakeRenderAdjustment"));
    DWORD size = 0;
    LONG values[4] = {};
    if (!read(type, &size, values)) return {};
    EXPECT_EQ(size, 16u) << type;
    return std::vector<LONG>(values, values + 4);
  }
  // Empties the plug-in's record, not the host's RenderCalls; a test that compares both from a
  // given point has to clear both.
  void ClearFakeCalls() { reinterpret_cast<void (*)()>(GetProcAddress(module_, "FakeRenderClearCalls"))(); }
  // Without a DEVMODE the DC takes the printer's default. The caller owns the DC and must delete
  // it.
  static HDC Open(const DEVMODEW* devmode = nullptr) { return CreateDCW(u"WINSPOOL", kPrinter, nullptr, devmode); }
  // Reads the spool file in binary, byte for byte. A file that cannot be opened also reads as an
  // empty string.
  static std::string Spooled(DWORD job) {
    std::ifstream in(qv::spooler::SpoolFilePath(job), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Returns StartDoc's result, which on success is the spooler's job id; the tests pass it on to
  // FindJob and Spooled.
  static int Start(HDC dc) {
    DOCINFOW doc{sizeof(DOCINFOW), u"Test document", nullptr, nullptr, 0};
    return StartDocW(dc, &doc);
  }
  HMODULE module_ = nullptr;
};

// Pins the full sequence for a plain two-page job. The calls nest: EnableDriver and DisableDriver
// enclose EnablePDEV and DisablePDEV, which enclose the document and its pages. The record is read
// after DeleteDC, so that the closing calls down to the last Release are in it.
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
  EXPECT_EQ(FakeCalls(), (std::vector<std::string>{"DllGetClassObject",
                                                   "CreateInstance",
                                                   "PublishDriverInterface",
                                                   "core helper",
                                                   "core helper base",
                                                   "GetInfo 1",
                                                   "GetInfo 3",
                                                   "GetInfo 5",
                                                   "EnableDriver",
                                                   "DevMode 1",
                                                   "DevMode 2",
                                                   "DevMode 4",
                                                   "GetPDEVAdjustment 8",
                                                   "GetPDEVAdjustment 16",
                                                   "EnablePDEV gdi 304 dev 300 res 600x600 ht 6 patterns 6 oemdm",
                                                   "DriverDMS",
                                                   "DrvStartDoc " + id,
                                                   "DrvStartPage",
                                                   "DrvSendPage",
                                                   "DrvStartPage",
                                                   "DrvSendPage",
                                                   "DrvEndDoc 0",
                                                   "DisablePDEV 1",
                                                   "DisableDriver",
                                                   "Release 0"}));
  // The job's record remains after the DC is gone, and holds one page for each StartPage and
  // EndPage pair.
  auto record = qv::spooler::FindJob(static_cast<DWORD>(job));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->pages, 2u);
  EXPECT_EQ(record->datatype, u"RAW");
  EXPECT_EQ(qv::gdi::LivePaletteCount(), 0u);
  // The plug-in could unload, so the host freed its reference (ours keeps it loaded).
  auto log = RenderCalls();
  EXPECT_EQ(log.back(), "FreeLibrary fakerender.dll");
}

// A drawing call goes to the plug-in on two conditions: its function table has the entry and the
// mask given through DriverDMS has the hook. The five calls cover both, table alone, mask alone
// and neither, and all five return success, so only the logs tell who did the work.
TEST_F(RenderDeviceTest, DrawingCallsReachThePluginOnlyWhenHookedAndInItsTable) {
  InstallFake();
  HDC dc = Open();
  ASSERT_NE(dc, nullptr);
  auto device = RenderDeviceOf(dc);
  ASSERT_TRUE(device);
  // The surface's dhpdev carries the DEVOBJ, which is how a drawing function finds its device from
  // the SURFOBJ it is handed.
  SURFOBJ* so = device->Surface();
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(static_cast<DEVOBJ*>(so->dhpdev), device->DevObj());
  EXPECT_GT(so->sizlBitmap.cx, 0);
  // Opening the DC has filled both logs; they are emptied so that the comparisons below list the
  // drawing calls and nothing else.
  ClearFakeCalls();
  qv::coredriver::ClearRenderCalls();
  RECTL rect{0, 0, 10, 10};
  EXPECT_TRUE(CallDdi<INDEX_DrvBitBlt>(*device, so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr,
                                       nullptr, nullptr, ROP4{0xCCCC}));
  EXPECT_TRUE(CallDdi<INDEX_DrvTextOut>(*device, so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, MIX{13}));
  // In the table but not in the DriverDMS mask; in the mask (HOOK_FILLPATH) but not in the table;
  // in neither.
  EXPECT_TRUE(CallDdi<INDEX_DrvStrokePath>(*device, so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, MIX{13}));
  EXPECT_TRUE(CallDdi<INDEX_DrvFillPath>(*device, so, nullptr, nullptr, nullptr, nullptr, MIX{13}, FLONG{0}));
  EXPECT_TRUE(
      CallDdi<INDEX_DrvLineTo>(*device, so, nullptr, nullptr, LONG{0}, LONG{0}, LONG{1}, LONG{1}, nullptr, MIX{13}));
  EXPECT_EQ(FakeCalls(), (std::vector<std::string>{"DrvBitBlt", "DrvTextOut"}));
  // Compared here, ahead of the further calls below, which would otherwise have to be listed if
  // the host logs them too.
  EXPECT_EQ(RenderCalls(),
            (std::vector<std::string>{"DrvBitBlt -> plug-in", "DrvTextOut -> plug-in", "DrvStrokePath -> core",
                                      "DrvFillPath -> core", "DrvLineTo -> core"}));
  // Core bodies that have no answer without the plug-in fail rather than claim success.
  EXPECT_EQ(
      CallDdi<INDEX_DrvQueryFontData>(*device, nullptr, nullptr, QFD_MAXEXTENTS, HGLYPH{0}, nullptr, nullptr, ULONG{0}),
      FD_ERROR);
  EXPECT_FALSE(CallDdi<INDEX_DrvQueryAdvanceWidths>(*device, nullptr, nullptr, ULONG{0}, nullptr, nullptr, ULONG{0}));
  EXPECT_FALSE(CallDdi<INDEX_DrvRealizeBrush>(*device, nullptr, so, nullptr, nullptr, nullptr, ULONG{0}));
  EXPECT_TRUE(DeleteDC(dc));
}

// The plug-in writes by two routes, the core's spool buffer and WritePrinter. The file must read
// ABCD in the order of the escapes, so neither route may hold back bytes that the other then
// overtakes.
TEST_F(RenderDeviceTest, SpoolBytesFollowCallOrderAndEscapesPassThroughUnchanged) {
  InstallFake();
  HDC dc = Open();
  ASSERT_NE(dc, nullptr);
  int job = Start(dc);
  ASSERT_GT(job, 0);
  EXPECT_EQ(ExtEscape(dc, 0x7001, 2, "AB", 0, nullptr), 2);  // DrvWriteSpoolBuf
  EXPECT_EQ(ExtEscape(dc, 0x7002, 2, "CD", 0, nullptr), 2);  // WritePrinter on the DEVOBJ's handle
  DWORD asked = 0x7003;
  // The input of QUERYESCSUPPORT is the number of the escape asked about. The plug-in knows 0x7003
  // and answers 1; it does not know 0x7777 and answers 0.
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 1);
  asked = 0x7777;
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 0);
  char out[2] = {};
  // The plug-in's own return value, 42, and its output bytes come back to the caller unaltered.
  EXPECT_EQ(ExtEscape(dc, 0x7003, 0, nullptr, 2, out), 42);
  EXPECT_EQ(std::string(out, 2), "OK");
  // Null buffers and sizes that do not match them reach the plug-in as given.
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, nullptr, 100, nullptr), 0);
  auto calls = FakeCalls();
  EXPECT_EQ(calls.back(), "DrvEscape 8 in 4 null out 100 null");
  EXPECT_GT(EndDoc(dc), 0);
  // Read after EndDoc, and made of the two writing escapes alone: the queries and 0x7003 leave no
  // bytes in the job.
  EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "ABCD");
  EXPECT_TRUE(DeleteDC(dc));
}

// The knob "3:1" lets the third write take one byte. Writes count together whichever route they
// use, as the second goes through the spool buffer. The four calls return 2, 2, 1 and 2, so the
// file holds XY, XY, X and XY, that is XYXYXXY.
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
  // The same DC starts a second document, and the count has begun anew: its first write is the one
  // that fails. The failed write leaves no bytes and the next goes through, so the file is XY.
  job = Start(dc);
  EXPECT_EQ(ExtEscape(dc, 0x7002, 2, "XY", 0, nullptr), 0);
  EXPECT_EQ(ExtEscape(dc, 0x7002, 2, "XY", 0, nullptr), 2);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "XY");
  DeleteDC(dc);
}

// An abort removes the job from the spooler and still ends the document for the plug-in, with the
// abort flag. The DC outlives the aborted document, as the reset that follows shows.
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
  // ResetDC gives back the same handle. The expected list has no EnableDriver or DisableDriver:
  // the plug-in stays enabled and only its PDEV is exchanged, with DriverDMS called for the new
  // one last.
  EXPECT_EQ(ResetDCW(dc, nullptr), dc);
  // The plug-in hears of the new PDEV (2) before the old one (1) goes.
  EXPECT_EQ(FakeCalls(), (std::vector<std::string>{"DevMode 1", "DevMode 2", "DevMode 4", "GetPDEVAdjustment 8",
                                                   "GetPDEVAdjustment 16",
                                                   "EnablePDEV gdi 304 dev 300 res 600x600 ht 6 patterns 6 oemdm",
                                                   "ResetPDEV 1 -> 2", "DisablePDEV 1", "DriverDMS"}));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(qv::gdi::LivePaletteCount(), 0u);
}

// A dmSize that cannot be true, too small or too large, is refused before a DC exists. After
// DeleteDC the old handle must fail in each entry point with ERROR_INVALID_HANDLE instead of
// reaching freed state.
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
  // There are no 3000 bytes behind this local variable, so reading the private part it claims
  // would run past its end.
  devmode.dmDriverExtra = 3000;
  devmode.dmFields = DM_ORIENTATION;
  devmode.dmOrientation = DMORIENT_LANDSCAPE;
  HDC dc = Open(&devmode);
  ASSERT_NE(dc, nullptr);
  auto device = RenderDeviceOf(dc);
  EXPECT_EQ(device->DevObj()->pPublicDM->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_GT(device->Surface()->sizlBitmap.cx, device->Surface()->sizlBitmap.cy);
  devmode.dmSize = 3;
  // The refused reset leaves the DC alive, and so the DeleteDC after it still succeeds.
  EXPECT_EQ(ResetDCW(dc, &devmode), nullptr);
  EXPECT_TRUE(DeleteDC(dc));

  DOCINFOW doc{sizeof(DOCINFOW), u"x", nullptr, nullptr, 0};
  SetLastError(0);
  EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // These four share one signature and can run in a loop. The last error is cleared each time, so
  // that a code left by the previous call cannot pass for this one's.
  for (int (*call)(HDC) : {&StartPage, &EndPage, &EndDoc, &AbortDoc}) {
    SetLastError(0);
    EXPECT_EQ(call(dc), SP_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  SetLastError(0);
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0);
  EXPECT_EQ(ResetDCW(dc, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// One way for a plug-in to be unusable, with the last error CreateDC must then leave. The name
// appears in failure messages only. With no file, the INI value decides: "fakerender.dll" installs
// and then loses its file, while another value is refused as a name.
struct BrokenPlugin {
  const char* name;
  std::string file;  // "" for none, "fake_module" for a library without DllGetClassObject, else text
  std::string iniValue;
  DWORD error;
};

// Uses InstallWith instead of InstallFake, since the fixture's own reference would keep the module
// loaded and spoil the GetModuleHandle check.
TEST_F(RenderDeviceTest, BrokenPluginsMakeCreateDcFailWithoutLeaks) {
  const BrokenPlugin cases[] = {
      {"missing file", "", "fakerender.dll", ERROR_MOD_NOT_FOUND},
      {"not a shared object", "this is text", "fakerender.dll", ERROR_BAD_EXE_FORMAT},
      {"no DllGetClassObject", "fake_module", "fakerender.dll", ERROR_PROC_NOT_FOUND},
      {"a path instead of a name", "", "..\\other.dll", ERROR_BAD_PATHNAME},
      {"a name too long for a file name", "", std::string(300, 'r') + ".dll", ERROR_BAD_PATHNAME},
  };
  // Gives each text file a name of its own under the root.
  int n = 0;
  for (const auto& c : cases) {
    fs::path file;
    if (c.file == "fake_module") file = fs::path(QV_FAKE_MODULE);
    else if (!c.file.empty()) std::ofstream(file = Root() / ("plain" + std::to_string(n))) << c.file;
    // Clears away the previous case, both the printer of the same name and the source folder that
    // InstallWith fills.
    qv::spooler::RemovePrinter(kPrinter);
    fs::remove_all(Root() / "driver-source");
    InstallWith(file, c.iniValue);
    SetLastError(0);
    EXPECT_EQ(Open(), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    // However far the load got, the failure must leave neither a DC nor a loaded library.
    EXPECT_EQ(qv::gdi::OpenDcCount(), 0u) << c.name;
    EXPECT_EQ(GetModuleHandleW(kPluginPath), nullptr) << c.name;
    ++n;
  }
}

// EnablePDEV fails after EnableDriver has succeeded, so the host must undo what it did:
// DisableDriver, the last Release, then FreeLibrary. There is no DisablePDEV just ahead of them,
// as no PDEV came into being.
TEST_F(RenderDeviceTest, AFailingEnablePdevLeavesNothingBehind) {
  InstallFake();
  setenv("QV_FAKE_RENDER_FAIL_ENABLEPDEV", "1", 1);
  SetLastError(0);
  HDC dc = Open();
  // Unset at once, before any assertion can leave the test, so that the failure does not carry
  // over into later tests.
  unsetenv("QV_FAKE_RENDER_FAIL_ENABLEPDEV");
  EXPECT_EQ(dc, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(qv::gdi::OpenDcCount(), 0u);
  EXPECT_EQ(qv::gdi::LivePaletteCount(), 0u);
  auto calls = FakeCalls();
  // Guards the index two places from the end.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 2], "DisableDriver");
  EXPECT_EQ(calls.back(), "Release 0");
  auto log = RenderCalls();
  EXPECT_EQ(log.back(), "FreeLibrary fakerender.dll");
}

// The fake library is not loaded here and module_ stays null, so FakeCalls cannot be used; the
// host's log is the evidence.
TEST_F(RenderDeviceTest, WithoutAPluginTheCoreAnswersAndTheJobIsEmpty) {
  InstallWith({}, "");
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
  // Spooler calls enclose the driver's: StartDocPrinter and StartPagePrinter come before
  // DrvStartDoc and DrvStartPage, while DrvSendPage and DrvEndDoc come before the matching end
  // calls. A plug-in writing from any of these functions therefore finds the document open.
  EXPECT_EQ(RenderCalls(),
            (std::vector<std::string>{"DrvEnablePDEV core", "DrvEnableSurface hooks 0x00000000",
                                      "StartDocPrinterW RAW -> job " + id, "DrvStartDoc job " + id + " -> core",
                                      "StartPagePrinter", "DrvStartPage -> core", "DrvEscape -> core",
                                      "DrvSendPage -> core", "EndPagePrinter", "DrvEndDoc -> core",
                                      "EndDocPrinter job " + id, "DrvDisableSurface", "DrvDisablePDEV core"}));
  EXPECT_EQ(qv::gdi::LivePaletteCount(), 0u);
}

// Sets up its own folder because InstallWith installs for Unidrv. The INI names a working plug-in,
// so its absence from memory is due to the PostScript core and not to a missing file.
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
  // The size stops short of lpszOutput, though the structure does hold a path there. Taking it
  // would redirect the job, so the record must show the name and no output file.
  int job = StartDocW(dc, &doc);
  ASSERT_GT(job, 0);
  auto record = qv::spooler::FindJob(static_cast<DWORD>(job));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->document, u"Short");
  EXPECT_EQ(record->outputFile, u"");
  EXPECT_GT(EndDoc(dc), 0);
  // Four bytes do not reach as far as the document name, and that is refused, as is a null
  // DOCINFOW.
  doc.cbSize = 4;
  EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(StartDocW(dc, nullptr), SP_ERROR);
  EXPECT_TRUE(DeleteDC(dc));
}

// Stores a default DEVMODE with SetPrinter level 8, then opens a DC without one. Landscape and
// three copies must arrive in the DEVOBJ's public DEVMODE.
TEST_F(RenderDeviceTest, ANullDevmodeTakesThePrintersDefault) {
  InstallFake();
  HANDLE printer = nullptr;
  // Changing a printer's settings needs administrative access, which OpenPrinter does not grant
  // unless asked.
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

// DllCanUnloadNow answers S_FALSE, and the host then skips FreeLibrary: the question is the last
// entry in its log.
TEST_F(RenderDeviceTest, APluginThatCannotUnloadKeepsItsLibrary) {
  InstallFake();
  setenv("QV_FAKE_RENDER_STAY", "1", 1);
  HDC dc = Open();
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(DeleteDC(dc));
  // Unset after DeleteDC, since the library is asked about unloading while the DC is being torn
  // down.
  unsetenv("QV_FAKE_RENDER_STAY");
  auto log = RenderCalls();
  EXPECT_EQ(log.back(), "DllCanUnloadNow S_FALSE");
  FreeLibrary(module_);
  // Keeps TearDown from freeing the reference a second time.
  module_ = nullptr;
  // Only our own reference went: the host's stays, as the library asked.
  EXPECT_NE(GetModuleHandleW(kPluginPath), nullptr);
}

// The two values are bad in the same ways as the OEMDriverFile1 names that make CreateDC fail. In
// OEMConfigFile1, which is for the user interface, they must not matter to rendering.
TEST_F(RenderDeviceTest, ABadUserInterfaceKeyDoesNotStopRendering) {
  for (const std::string& uiValue : {std::string("..\\ui.dll"), std::string(300, 'u')}) {
    qv::spooler::RemovePrinter(kPrinter);
    fs::remove_all(Root() / "driver-source");
    InstallWith(fs::path(QV_FAKE_RENDER), "fakerender.dll", "OEMConfigFile1=" + uiValue + "\n");
    HDC dc = Open();
    EXPECT_NE(dc, nullptr) << uiValue;
    EXPECT_TRUE(DeleteDC(dc));
  }
}

// dmFields says which members of a caller's DEVMODE count; the others come from the core's
// defaults. The unmarked members are filled with values unlike the defaults, so that taking any of
// them would show.
TEST_F(RenderDeviceTest, OnlyTheMarkedFieldsOfTheCallersDevmodeAreTaken) {
  InstallFake();
  auto core = qv::coredriver::CoreDriver::ForPrinter(kPrinter);
  const DEVMODEW defaults = DevmodeView(core->DefaultDevmode()).Public();
  DEVMODEW devmode{};
  devmode.dmSize = sizeof(DEVMODEW);
  devmode.dmFields = DM_ORIENTATION;
  devmode.dmOrientation = DMORIENT_LANDSCAPE;
  // Values of fields the caller did not mark: none of them may be taken.
  devmode.dmCopies = 9;
  devmode.dmScale = 7;
  devmode.dmPaperSize = 99;
  devmode.dmPrintQuality = 72;
  HDC dc = Open(&devmode);
  ASSERT_NE(dc, nullptr);
  const DEVMODEW* dm = RenderDeviceOf(dc)->DevObj()->pPublicDM;
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm->dmCopies, 1);
  EXPECT_EQ(dm->dmScale, 100);
  EXPECT_EQ(dm->dmPaperSize, defaults.dmPaperSize);
  EXPECT_EQ(dm->dmPrintQuality, defaults.dmPrintQuality);
  // Just the caller's mark is added to the default ones; the unmarked members leave no trace here
  // either.
  EXPECT_EQ(dm->dmFields, defaults.dmFields | DM_ORIENTATION);

  // A marked field beyond the caller's dmSize keeps its default.
  devmode.dmSize = offsetof(DEVMODEW, dmCopies);
  // dmSize now ends exactly where dmCopies begins, so orientation lies inside and copies outside.
  // The structure still holds 9 copies, and the expected 1 proves that the size outranks the mark.
  devmode.dmFields = DM_ORIENTATION | DM_COPIES;
  devmode.dmOrientation = DMORIENT_PORTRAIT;
  ASSERT_EQ(ResetDCW(dc, &devmode), dc);
  // Fetched again, because the reset replaced the PDEV and the earlier pointer belongs to the old
  // set-up.
  dm = RenderDeviceOf(dc)->DevObj()->pPublicDM;
  EXPECT_EQ(dm->dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(dm->dmCopies, 1);
  EXPECT_TRUE(DeleteDC(dc));
}

// The PDEV numbers tell which attempts got how far: the DC opens with 1, the accepted reset makes
// 2 and the refused ResetPDEV concerns 3. The reset inside the page, the false size and the
// failing EnablePDEV use up no number.
TEST_F(RenderDeviceTest, ResetDcWaitsForThePageBoundaryAndARefusalLeavesTheDcAsItWas) {
  InstallFake();
  DEVMODEW landscape{};
  landscape.dmSize = sizeof(DEVMODEW);
  landscape.dmFields = DM_ORIENTATION;
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  HDC dc = Open(&landscape);
  ASSERT_NE(dc, nullptr);
  // Fetched once and kept: the same device object serves through every reset, and what its
  // accessors return follows the accepted set-up.
  auto device = RenderDeviceOf(dc);
  int job = Start(dc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  SetLastError(0);
  EXPECT_EQ(ResetDCW(dc, nullptr), nullptr);  // inside a page
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(device->DevObj()->pPublicDM->dmOrientation, DMORIENT_LANDSCAPE);
  ASSERT_GT(EndPage(dc), 0);

  // Between pages of an open document the new set-up is taken and the document goes on.
  DEVMODEW portrait = landscape;
  portrait.dmOrientation = DMORIENT_PORTRAIT;
  ASSERT_EQ(ResetDCW(dc, &portrait), dc);
  // Remembered to compare after the refusals: the same DEVOBJ address and the same size mean that
  // nothing was exchanged or rebuilt.
  const DEVOBJ* devobj = device->DevObj();
  const SIZEL size = device->Surface()->sizlBitmap;
  EXPECT_EQ(devobj->pPublicDM->dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_LT(size.cx, size.cy);

  // Refusals: a lying DEVMODE (the plug-in hears nothing), a failing EnablePDEV, a failing ResetPDEV.
  ClearFakeCalls();
  DEVMODEW lying = landscape;
  lying.dmSize = 3;
  SetLastError(0);
  EXPECT_EQ(ResetDCW(dc, &lying), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The size check comes before the plug-in is asked anything, so its record stays empty.
  EXPECT_TRUE(FakeCalls().empty());
  setenv("QV_FAKE_RENDER_FAIL_ENABLEPDEV", "1", 1);
  SetLastError(0);
  EXPECT_EQ(ResetDCW(dc, &landscape), nullptr);
  unsetenv("QV_FAKE_RENDER_FAIL_ENABLEPDEV");
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  setenv("QV_FAKE_RENDER_FAIL_RESETPDEV", "1", 1);
  qv::coredriver::ClearRenderCalls();
  ClearFakeCalls();
  EXPECT_EQ(ResetDCW(dc, &landscape), nullptr);
  unsetenv("QV_FAKE_RENDER_FAIL_RESETPDEV");
  // The refused new PDEV (3) goes without the surface it never had.
  auto calls = FakeCalls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "ResetPDEV 2 -> 3");
  EXPECT_EQ(calls.back(), "DisablePDEV 3");
  auto log = RenderCalls();
  // A single DrvDisableSurface would mean that the old surface had been torn down, or that one was
  // claimed for the refused PDEV.
  EXPECT_EQ(std::count(log.begin(), log.end(), "DrvDisableSurface"), 0);
  EXPECT_EQ(device->DevObj(), devobj);
  EXPECT_EQ(devobj->pPublicDM->dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(device->Surface()->sizlBitmap.cx, size.cx);
  // The fake keeps its number at pdevOEM, so 2 confirms that the DC still has the PDEV from the
  // accepted reset.
  EXPECT_EQ(*static_cast<int*>(devobj->pdevOEM), 2);

  // The document survived one reset and several refusals: a second page prints and the job counts
  // two.
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_EQ(qv::spooler::FindJob(static_cast<DWORD>(job))->pages, 2u);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(qv::gdi::LivePaletteCount(), 0u);
}

TEST_F(RenderDeviceTest, TheCoreHelperBelongsToThePrinterNotToTheFirstDc) {
  InstallFake();
  // A DEVMODE of this printer whose private part selects long-edge duplex.
  auto core = qv::coredriver::CoreDriver::ForPrinter(kPrinter);
  // Makes the default DEVMODE leave room for the fake plug-in's 16 private bytes, so that the one
  // built here has the layout of the DC's own.
  core->SetPluginSize(16);
  std::vector<BYTE> duplex = core->DefaultDevmode();
  // One option index per feature, in the order of the description's features. Only Duplex is
  // changed before they are written back, so the rest keeps its defaults.
  auto indexes = qv::coredriver::ReadOptionIndexes(core->Description(), duplex);
  ASSERT_TRUE(indexes);
  int feature = core->Description().FindFeature("Duplex");
  // The result is used as an index below, so a feature that was not found must stop the test here.
  ASSERT_GE(feature, 0);
  (*indexes)[feature] = static_cast<BYTE>(core->Description().features[feature].FindOption("VERTICAL"));
  ASSERT_TRUE(qv::coredriver::WriteOptionIndexes(core->Description(), duplex, *indexes));

  // The duplex DC is opened first on purpose: a helper that took its settings from the first DC
  // would answer VERTICAL for the second as well.
  HDC first = Open(reinterpret_cast<const DEVMODEW*>(duplex.data()));
  ASSERT_NE(first, nullptr);
  HDC second = Open();
  ASSERT_NE(second, nullptr);
  char answer[64] = {};
  // The helper's own DEVMODE is the printer's; the first DC's setting is read through its DEVMODE.
  ASSERT_EQ(ExtEscape(first, 0x7004, 0, nullptr, sizeof answer, answer), 1);
  EXPECT_STREQ(answer, "NONE/VERTICAL");
  EXPECT_TRUE(DeleteDC(first));
  // Asked after the first DC is gone: the second one's helper still works, and both halves of its
  // answer are the printer's NONE.
  ASSERT_EQ(ExtEscape(second, 0x7004, 0, nullptr, sizeof answer, answer), 1);
  EXPECT_STREQ(answer, "NONE/NONE");
  EXPECT_TRUE(DeleteDC(second));
}

// Paper of 10 x 15 inches with portrait margins of 0.5 (left), 2 (top), 1.5 (right) and 1 (bottom) inch.
constexpr char kUnevenPaper[] = R"(*Feature: PaperSize
{
    *Name: "Paper Size"
    *DefaultOption: UNEVEN
    *Option: UNEVEN
    {
        *Name: "Uneven"
        *PageDimensions: PAIR(12000, 18000)
        *PrintableArea: PAIR(9600, 14400)
        *PrintableOrigin: PAIR(600, 2400)
    }
    *Option: A5 { *Name: "A5" }
}
)";

// The description counts 1200 units to the inch. At 600 dpi each value is halved: origin 600, 2400
// becomes 300, 1200, area 9600 x 14400 becomes 4800 x 7200, and paper 12000 x 18000 becomes 6000 x
// 9000. Four different margins make any mix-up of sides visible.
TEST_F(RenderDeviceTest, TheDevmodesResolutionAndATurnedPageSetUpThePdev) {
  InstallFake("", kUnevenPaper);
  HDC portrait = Open();
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(Adjustment(8), (std::vector<LONG>{300, 1200, 4800, 7200}));
  EXPECT_EQ(Adjustment(16), (std::vector<LONG>{6000, 9000, 0, 0}));
  EXPECT_EQ(GetDeviceCaps(portrait, LOGPIXELSX), 600);
  EXPECT_TRUE(DeleteDC(portrait));

  // Landscape turns the page a quarter: left = portrait bottom, top = portrait left, right = portrait
  // top, bottom = portrait right; 300 dpi across and 150 down.
  DEVMODEW devmode{};
  devmode.dmSize = sizeof(DEVMODEW);
  devmode.dmFields = DM_ORIENTATION | DM_PRINTQUALITY | DM_YRESOLUTION;
  devmode.dmOrientation = DMORIENT_LANDSCAPE;
  devmode.dmPrintQuality = 300;
  devmode.dmYResolution = 150;
  HDC landscape = Open(&devmode);
  ASSERT_NE(landscape, nullptr);
  // Left is 1 inch at 300 dpi, 300; top is 0.5 inch at 150 dpi, 75. Across, 15 inches less 1 and 2
  // leave 12, which is 3600 dots; down, 10 less 0.5 and 1.5 leave 8, which is 1200.
  EXPECT_EQ(Adjustment(8), (std::vector<LONG>{300, 75, 3600, 1200}));
  // The turned paper is 15 inches across at 300 dpi, 4500 dots, and 10 inches down at 150 dpi,
  // 1500 dots.
  EXPECT_EQ(Adjustment(16), (std::vector<LONG>{4500, 1500, 0, 0}));
  EXPECT_EQ(GetDeviceCaps(landscape, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(landscape, LOGPIXELSY), 150);
  auto calls = FakeCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "EnablePDEV gdi 304 dev 300 res 300x150 ht 6 patterns 6 oemdm"),
            calls.end());

  // A quality level (negative) is no resolution: the core's 600 dpi stays.
  devmode.dmFields = DM_PRINTQUALITY;
  devmode.dmPrintQuality = -4;  // DMRES_HIGH
  // The DC was at 300 x 150, yet both directions return to 600: a reset starts from the printer's
  // defaults and not from the current set-up, and the 150 still in dmYResolution is no longer
  // marked.
  ASSERT_EQ(ResetDCW(landscape, &devmode), landscape);
  EXPECT_EQ(GetDeviceCaps(landscape, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(landscape, LOGPIXELSY), 600);
  EXPECT_TRUE(DeleteDC(landscape));
}

// The four printable values are left, top, width and height. So the surface is 4800 x 6700 while
// PHYSICALWIDTH reports the paper's 5000, and HORZRES agrees with the surface.
TEST_F(RenderDeviceTest, ThePluginsPdevAdjustmentSizesTheSurface) {
  InstallFake();
  // The surface starts at the printable area's corner and is as large as that area, not the paper.
  setenv("QV_FAKE_RENDER_PAPER", "5000,7000", 1);
  setenv("QV_FAKE_RENDER_PRINTABLE", "100,120,4800,6700", 1);
  HDC dc = Open();
  unsetenv("QV_FAKE_RENDER_PAPER");
  unsetenv("QV_FAKE_RENDER_PRINTABLE");
  ASSERT_NE(dc, nullptr);
  const SURFOBJ* surface = RenderDeviceOf(dc)->Surface();
  EXPECT_EQ(surface->sizlBitmap.cx, 4800);
  EXPECT_EQ(surface->sizlBitmap.cy, 6700);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 5000);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4800);
  EXPECT_TRUE(DeleteDC(dc));
}

// Here the library loads and has its DllGetClassObject, but that refuses the class; the error
// differs from the one for a missing export. Having loaded it, the host must still ask
// DllCanUnloadNow and, on S_OK, free its reference.
TEST_F(RenderDeviceTest, AClassObjectRefusedAfterTheLoadGivesTheLibraryBack) {
  InstallFake();
  setenv("QV_FAKE_RENDER_NO_CLASS", "1", 1);
  SetLastError(0);
  HDC dc = Open();
  unsetenv("QV_FAKE_RENDER_NO_CLASS");
  EXPECT_EQ(dc, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  EXPECT_EQ(qv::gdi::OpenDcCount(), 0u);
  auto log = RenderCalls();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "DllCanUnloadNow S_OK");
  EXPECT_EQ(log.back(), "FreeLibrary fakerender.dll");
}

}  // namespace
