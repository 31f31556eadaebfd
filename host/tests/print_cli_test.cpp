#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/tests/qvhost_runner.h"

namespace {

namespace fs = std::filesystem;
using qvhost::test::Lines;

class PrintCliTest : public qvhost::test::CliTest {};

TEST_F(PrintCliTest, TheSamplePrinterWithoutPluginsMakesAnEmptyJobThroughTheCore) {
  const std::string printer = "QV Office MFP C4500";
  ASSERT_EQ(Run({"printer", "add", printer, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  auto result = Run({"print", printer, "--pages", "2", "--calls"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Lines(result.out),
            (std::vector<std::string>{
                "job: 1", "spool size: 0", "calls:", "  DrvEnablePDEV core", "  DrvEnableSurface hooks 0x00000000",
                "  StartDocPrinterW RAW -> job 1", "  DrvStartDoc job 1 -> core", "  StartPagePrinter",
                "  DrvStartPage -> core", "  DrvSendPage -> core", "  EndPagePrinter", "  StartPagePrinter",
                "  DrvStartPage -> core", "  DrvSendPage -> core", "  EndPagePrinter", "  DrvEndDoc -> core",
                "  EndDocPrinter job 1", "  DrvDisableSurface", "  DrvDisablePDEV core"}));
  auto job = Run({"jobs", "show", "1"});
  EXPECT_NE(job.out.find("pages: 2\n"), std::string::npos);
  EXPECT_NE(job.out.find("document: qvhost print\n"), std::string::npos);
}

TEST_F(PrintCliTest, ARenderingPluginNamedInTheIniIsDrivenInTheCoreDriversOrder) {
  fs::path folder = Root() / "driver-source";
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(SamplesBuildDir() / "driver"))
    fs::copy_file(entry.path(), folder / entry.path().filename());
  fs::copy_file(fs::path(QV_FAKE_RENDER), folder / "fakerender.dll");
  std::ofstream(folder / "qvsample.ini") << "[OEMFiles]\nOEMDriverFile1=fakerender.dll\n";
  ASSERT_EQ(Run({"printer", "add", "Fake", "--driver", folder.string()}).status, 0);
  auto result = Run({"print", "Fake", "--pages", "2", "--document", "Two pages", "--calls"});
  ASSERT_EQ(result.status, 0) << result.err;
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
  EXPECT_NE(help.out.find("the host's and spooler's steps"), std::string::npos) << help.out;
  auto result = Run({"print", "Nobody"});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("printer \"Nobody\""), std::string::npos) << result.err;
  EXPECT_TRUE(result.out.empty());
}

}  // namespace
