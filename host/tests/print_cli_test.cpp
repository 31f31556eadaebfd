#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

namespace fs = std::filesystem;
using qvhost::test::Lines;

class PrintCliTest : public qvhost::test::CliTest {};

TEST_F(PrintCliTest, TheSamplePrinterPrintsThroughItsRenderingPlugin) {
  const std::string printer = "QV Office MFP C4500";
  ASSERT_EQ(Run({"printer", "add", printer, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  // The job log times the job: a clock that stands still keeps the spool size fixed.
  ASSERT_EQ(Run({"machine", "set", "clock=2026-12-13T07:00:00"}).status, 0);
  auto result = Run({"print", printer, "--pages", "2", "--calls"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Lines(result.out),
            (std::vector<std::string>{
                // The spool holds the job-control header (naming the document, the user, the computer and,
                // from the document events' job record, its address), the QNT prologue, one sheet per
                // empty page and the job-information trailer.
                "job: 1", "spool size: 2367", "calls:", "  LoadLibraryExW qvrender.dll",
                "  DllGetClassObject CLSID_OEMRENDER", "  IClassFactory::CreateInstance IPrintOemUni3",
                "  PublishDriverInterface", "  GetInfo 1", "  GetInfo 3", "  GetInfo 5", "  EnableDriver",
                "  DevMode SIZE", "  DevMode DEFAULT", "  DevMode MERGE", "  GetPDEVAdjustment 8",
                // The plug-in sizes the sample's Letter page at 600 dpi: 4.2 mm margins.
                "    -> offset 0 0 printable 4902 x 6402", "  GetPDEVAdjustment 16", "    -> paper 5100 x 6600",
                // The sample's transparency processing (Type2) adds the alpha-blend and transparent-blit hooks.
                "  EnablePDEV", "  DriverDMS", "  DrvEnableSurface hooks 0x0001A4EB",
                // The document events before the job: the announcement, the DEVMODE's size and bytes and
                // the renderer's state; after StartDoc: the renderer's two blocks (one size, one size and
                // its bytes), the connection query and the render data package; at each page the page
                // record (the first page also the renderer's settings list, its size and bytes), and at
                // the end of the document the page record once more.
                "  DrvEscape -> plug-in", "  DrvEscape -> plug-in", "  DrvEscape -> plug-in", "  DrvEscape -> plug-in",
                "  StartDocPrinterW RAW -> job 1", "  DrvStartDoc job 1 -> plug-in", "  DrvEscape -> plug-in",
                "  DrvEscape -> plug-in", "  DrvEscape -> plug-in", "  DrvEscape -> plug-in", "  DrvEscape -> plug-in",
                "  StartPagePrinter", "  DrvStartPage -> plug-in", "  DrvEscape -> plug-in", "  DrvEscape -> plug-in",
                "  DrvEscape -> plug-in", "  DrvSendPage -> plug-in", "  EndPagePrinter", "  StartPagePrinter",
                "  DrvStartPage -> plug-in", "  DrvEscape -> plug-in", "  DrvSendPage -> plug-in", "  EndPagePrinter",
                "  DrvEscape -> plug-in", "  DrvEndDoc -> plug-in", "  EndDocPrinter job 1", "  DrvDisableSurface",
                "  DisablePDEV", "  DisableDriver", "  Release", "  DllCanUnloadNow S_FALSE"}));
  auto job = Run({"jobs", "show", "1"});
  EXPECT_NE(job.out.find("pages: 2\n"), std::string::npos);
  EXPECT_NE(job.out.find("document: qvhost print\n"), std::string::npos);
}

// The entry filter of the switch picks the entries whose DEVMODE label blocks are written: here
// StartDoc and StartPage, not EnablePDEV.
TEST_F(PrintCliTest, TheDdiTraceWritesTheDevmodeBlocksOfTheEntriesItsFilterNames) {
  const std::string printer = "QV Office MFP C4500";
  ASSERT_EQ(Run({"printer", "add", printer, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  std::ofstream(machine().Root() / "drive_c/Windows/System32/spool/drivers/W32X86/3/TRQBMVK.CFG")
      << "[LOG]\r\nLog=0x180013\r\n";
  auto result = Run({"print", printer, "--pages", "2"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::ifstream in(machine().Root() / "drive_c/DEBUG_LOG/WIN2000/DDI_UM_TRACE_LOG.txt");
  std::vector<std::string> blocks;
  std::string entry;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("IN <<", 0) == 0) entry = line.substr(5);
    else if (!line.empty() && line.front() == '<') blocks.push_back(entry + " " + line);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{"DrvStartDoc <INPUT  DEVMODE>", "DrvStartPage <INPUT  DEVMODE>",
                                              "DrvStartPage <INPUT  DEVMODE>"}));
}

// The sample's site defaults (long-edge duplex, grey colour mode with toner saving) are what a new
// printer starts with, on either core: the model shows them without breaking the rule that toner
// saving needs the grey mode, and a job printed with the printer's default DEVMODE carries them.
TEST_F(PrintCliTest, ANewPrintersDefaultDevmodeCarriesTheSiteDefaults) {
  const std::string printer = "QV Office MFP C4500";
  for (const char* core : {"unidrv", "ps"}) {
    SCOPED_TRACE(core);
    const std::string name = printer + " " + core;
    std::vector<std::string> add = {"printer", "add", name, "--driver", (SamplesBuildDir() / "driver").string()};
    if (std::string(core) == "ps") add.insert(add.end(), {"--core", "ps"});
    ASSERT_EQ(Run(add).status, 0);
    auto shown = Run({"model", "show", name});
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::map<std::string, std::string> current;
    for (const auto& line : Lines(shown.out)) {
      const auto tab = line.find('\t');
      const auto at = line.find("\tcurrent=");
      if (line.rfind("feature ", 0) != 0 || tab == std::string::npos || at == std::string::npos) continue;
      current[line.substr(8, tab - 8)] = line.substr(at + 9, line.find('\t', at + 1) - at - 9);
    }
    EXPECT_EQ(current["Duplex"], "DuplexLongEdge");
    EXPECT_EQ(current["OutputColor"], "Gray");
    EXPECT_EQ(current["TonerSave"], "On");
  }
  // Only the Unidrv core renders here: its job's header carries the defaults.
  auto printed = Run({"print", printer + " unidrv", "--pages", "2"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  auto data = Run({"jobs", "show", "1", "--data"});
  ASSERT_EQ(data.status, 0) << data.err;
  // Each line of the job shows with its line feed escaped.
  for (const char* line : {"@PJL SET DUPLEX=ON\\n\n", "@PJL SET BINDING=LONGEDGE\\n\n",
                           "@PJL SET RENDERMODE=GRAYSCALE\\n\n", "@PJL SET ECONOMODE=ON\\n\n"})
    EXPECT_NE(data.out.find(line), std::string::npos) << line << data.out;
}

// A setting kept in the DEVMODE's private part reaches the rendered job: the renderer reads its
// copy of the part, not only a part inside the public DEVMODE's own bytes.
TEST_F(PrintCliTest, APrivatePartSettingReachesTheRenderedJob) {
  const std::string printer = "QV Office MFP C4500";
  ASSERT_EQ(Run({"printer", "add", printer, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  auto set = Run({"model", "set", printer, "TonerSave=Off"});
  ASSERT_EQ(set.status, 0) << set.err;
  auto printed = Run({"print", printer});
  ASSERT_EQ(printed.status, 0) << printed.err;
  auto data = Run({"jobs", "show", "1", "--data"});
  ASSERT_EQ(data.status, 0) << data.err;
  EXPECT_EQ(data.out.find("@PJL SET ECONOMODE=ON\\n\n"), std::string::npos) << data.out;
  EXPECT_NE(data.out.find("@PJL SET ECONOMODE=OFF\\n\n"), std::string::npos) << data.out;
}

// A printer setting passed with --set would print the job without it: the command refuses it, names
// where the setting is changed, and prints nothing; a document setting beside it changes nothing either.
TEST_F(PrintCliTest, APrinterSettingInTheDocumentsSettingsIsRefused) {
  const std::string printer = "QV Office MFP C4500";
  ASSERT_EQ(Run({"printer", "add", printer, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  for (const char* setting : {"ApplicationEscapeLock=Off", "MinDigitPasscode=4", "PJLInfo=CNAM"}) {
    auto refused = Run({"print", printer, "--set", "TonerSave=Off", "--set", setting});
    EXPECT_EQ(refused.status, 2) << setting;
    const std::string feature = std::string(setting).substr(0, std::string(setting).find('='));
    EXPECT_EQ(refused.err, "error: --set \"" + std::string(setting) + "\": \"" + feature +
                               "\" is a printer setting, which a document's DEVMODE does not carry "
                               "(`qvhost model set` changes it for every job)\n")
        << setting;
    EXPECT_TRUE(refused.out.empty()) << refused.out;
  }
  EXPECT_NE(Run({"jobs", "show", "1"}).status, 0) << "no job was made";
  EXPECT_EQ(Run({"print", printer, "--set", "TonerSave=Off"}).status, 0);
}

// A document setting is taken as the settings pages (and `model set`) take it: what the rules change
// with it is said and reaches the job; a setting the rules refuse prints nothing.
TEST_F(PrintCliTest, ADocumentSettingGoesThroughTheRulesAsModelSetTakesIt) {
  const std::string printer = "QV Office MFP C4500";
  ASSERT_EQ(Run({"printer", "add", printer, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  const struct {
    const char* setting;
    int status;
    std::string out;  // its beginning
    std::string err;
    const char* header;  // a line of the job's header, when a job is made
  } cases[] = {
      {"OutputColor=Auto", 0,
       "rules: OutputColor=Auto changes other settings with it (SILENTCHANGE), because TonerSave=On; the rules ask "
       "for TonerSave=Off\nalso changed: TonerSave=Off (was On)\njob: 1\n",
       "", "@PJL SET ECONOMODE=OFF\\n\n"},
      {"StapleInMenu=Staple1", 1, "rules: StapleInMenu=Staple1 is not allowed (NOTALLOW), because Finisher=None\n",
       "error: StapleInMenu=Staple1 was refused by the driver's rules; nothing was printed\n", nullptr},
  };
  for (const auto& c : cases) {
    const auto printed = Run({"print", printer, "--set", c.setting});
    EXPECT_EQ(printed.status, c.status) << c.setting << "\n" << printed.err;
    EXPECT_EQ(printed.out.substr(0, c.out.size()), c.out) << c.setting;
    EXPECT_EQ(printed.err, c.err) << c.setting;
    if (c.header) {
      EXPECT_NE(Run({"jobs", "show", "1", "--data"}).out.find(c.header), std::string::npos) << c.setting;
    }
  }
  EXPECT_NE(Run({"jobs", "show", "2"}).status, 0) << "the refused setting made no job";
}

TEST_F(PrintCliTest, TheDdiTraceOfTheSamplePluginFollowsTheJob) {
  const std::string printer = "QV Office MFP C4500";
  ASSERT_EQ(Run({"printer", "add", printer, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  // The switch file lies beside the installed plug-in.
  std::ofstream(machine().Root() / "drive_c/Windows/System32/spool/drivers/W32X86/3/TRQBMVK.CFG") << "[LOG]\r\nLog=0x3\r\n";
  auto result = Run({"print", printer, "--pages", "2"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::ifstream in(machine().Root() / "drive_c/DEBUG_LOG/WIN2000/DDI_UM_TRACE_LOG.txt");
  std::vector<std::string> entries;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("IN <<", 0) == 0) {
      entries.push_back(line.substr(5));
    } else if (!line.empty()) {
      EXPECT_EQ(line.rfind("OUT>>", 0), 0u) << line;
    }
  }
  // The surface size is asked once: the plug-in keeps the answer for the second adjustment. The
  // trace names the record escapes of the document events (the renderer's state, its two blocks, the
  // page records); the package and the queries of their own four-character codes it leaves out.
  EXPECT_EQ(entries, (std::vector<std::string>{"DrvEnableDriver", "GetSurfaceSize", "DrvEnablePDEV", "DrvEscape",
                                               "DrvStartDoc", "DrvEscape", "DrvEscape", "DrvEscape", "DrvStartPage",
                                               "DrvEscape", "DrvSendPage", "DrvStartPage", "DrvEscape", "DrvSendPage",
                                               "DrvEscape", "DrvEndDoc", "DrvDisablePDEV", "DrvDisableDriver"}));
}

TEST_F(PrintCliTest, AnExtendedHookHostGetsTheWholeHookMask) {
  const std::string printer = "QV Office MFP C4500";
  ASSERT_EQ(Run({"printer", "add", printer, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  ASSERT_EQ(Run({"machine", "set", "process.commandline=\"C:\\Program Files\\QV\\qvdraw.exe\" /p"}).status, 0);
  auto result = Run({"print", printer, "--calls"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto lines = Lines(result.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  DrvEnableSurface hooks 0x0003A5EF"), lines.end()) << result.out;
}

TEST_F(PrintCliTest, ARenderingPluginNamedInTheIniIsDrivenInTheCoreDriversOrder) {
  fs::path folder = Root() / "driver-source";
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(SamplesBuildDir() / "driver"))
    fs::copy_file(entry.path(), folder / entry.path().filename());
  fs::copy_file(fs::path(QV_FAKE_RENDER), folder / "fakerender.dll");
  std::ofstream(folder / "qvsample.ini") << "[OEMFiles]\nOEMDriverFile1=fakerender.dll\n";
  ASSERT_EQ(Run({"printer", "add", "Fake", "--driver", folder.string()}).status, 0);
  // The fake writes nothing for its pages: the job is a failure that says so, after the calls.
  auto result = Run({"print", "Fake", "--pages", "2", "--document", "Two pages", "--calls"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "error: job 1 holds no data: the rendering plug-in wrote no page data for 2 pages; nothing was printed\n");
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{"job: 1",
                                                         "spool size: 0",
                                                         "calls:",
                                                         "  LoadLibraryExW fakerender.dll",
                                                         "  DllGetClassObject CLSID_OEMRENDER",
                                                         "  IClassFactory::CreateInstance IPrintOemUni3",
                                                         "  PublishDriverInterface",
                                                         "  GetInfo 1",
                                                         "  GetInfo 3",
                                                         "  GetInfo 5",
                                                         "  EnableDriver",
                                                         "  DevMode SIZE",
                                                         "  DevMode DEFAULT",
                                                         "  DevMode MERGE",
                                                         "  GetPDEVAdjustment 8",
                                                         "  GetPDEVAdjustment 16",
                                                         "  EnablePDEV",
                                                         "  DriverDMS",
                                                         "  DrvEnableSurface hooks 0x00000049",
                                                         "  StartDocPrinterW RAW -> job 1",
                                                         "  DrvStartDoc job 1 -> plug-in",
                                                         "  StartPagePrinter",
                                                         "  DrvStartPage -> plug-in",
                                                         "  DrvSendPage -> plug-in",
                                                         "  EndPagePrinter",
                                                         "  StartPagePrinter",
                                                         "  DrvStartPage -> plug-in",
                                                         "  DrvSendPage -> plug-in",
                                                         "  EndPagePrinter",
                                                         "  DrvEndDoc -> plug-in",
                                                         "  EndDocPrinter job 1",
                                                         "  DrvDisableSurface",
                                                         "  DisablePDEV",
                                                         "  DisableDriver",
                                                         "  Release",
                                                         "  DllCanUnloadNow S_OK",
                                                         "  FreeLibrary fakerender.dll"}));
  EXPECT_NE(Run({"jobs", "show", "1"}).out.find("document: Two pages\n"), std::string::npos);
}

TEST_F(PrintCliTest, AnUnknownPrinterIsAClearErrorAndHelpSaysWhatTheCallListHolds) {
  auto help = Run({"print", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("host and spooler steps and DDI calls in order"), std::string::npos) << help.out;
  auto result = Run({"print", "Nobody"});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("printer \"Nobody\""), std::string::npos) << result.err;
  EXPECT_TRUE(result.out.empty());
}

}  // namespace
