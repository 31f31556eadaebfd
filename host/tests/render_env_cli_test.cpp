#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/tests/qvhost_runner.h"
#include "platform/machine/knobs.h"

namespace {

namespace fs = std::filesystem;

class RenderEnvCliTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    driverFolder_ = machine().DriveC() / "Windows/System32/spool/drivers/W32X86/3";
    machine().SetKnob(qv::knob::kProcessCommandLine, "C:\\Windows\\splwow64.exe 8192");
    machine().SetKnob("locale.LOCALE_ICOUNTRY", "86");
    machine().SetKnob(qv::knob::kWindowsVersion, "4.0.1381");
    qv::Machine::Close();  // qvhost opens the machine root itself
    // The sample driver without its rendering plug-in: the tests put their own stand-in there. The
    // install needs every file the plug-in INI names, so the plug-in goes once it is installed.
    ASSERT_EQ(Run({"printer", "add", "Office", "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
    fs::remove(driverFolder_ / "qvrender.dll");
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }

  qvhost::test::RunResult Run(std::vector<std::string> args) {
    return qvhost::test::RunQvhost(QvhostPath(), root_, args);
  }

  // Puts a render plug-in in the driver folder (the sample resource library stands in for it) and
  // the trace switch beside it.
  void InstallPluginWithSwitch(const std::string& switchText) {
    fs::copy_file(SamplesBuildDir() / "driver" / "qvres.dll", driverFolder_ / "qvrender.dll");
    std::ofstream(driverFolder_ / "TRQBMVK.CFG") << switchText;
  }

  fs::path root_;
  fs::path driverFolder_;
};

TEST_F(RenderEnvCliTest, PrintsTheProcessRegionAndVersionAnswers) {
  auto result = Run({"render", "env"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "exe-name splwow64.exe\n"
            "splwow64 yes\n"
            "extended-hooks no\n"
            "user User\n"
            "paper-region 2\n"
            "region-class 2\n"
            "region-class-flagged 1\n"
            "region-flag 1\n"
            "version-code 513\n"
            "xp-or-later no\n"
            "ansi-code-page 1252\n"
            "plugin-folder none (no printer given)\n"
            "trace-word 0x00000000\n"
            "trace-ids\n"
            "trace-lines off\n"
            "trace-devmode-blocks off\n"
            "trace-output none\n"
            "trace-log C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt (missing)\n");
  // The log path is worked out, not made.
  EXPECT_FALSE(fs::exists(root_ / "drive_c" / "DEBUG_LOG"));
}

TEST_F(RenderEnvCliTest, HelpSaysThatThePrinterDataMayBeWritten) {
  auto result = Run({"render", "env", "--help"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("ResourseStringdll"), std::string::npos) << result.out;
}

TEST_F(RenderEnvCliTest, PrinterWithItsPluginShowsTheTraceAndTheStringLibrary) {
  InstallPluginWithSwitch("[LOG]\nLog=0x3\nLOGOUT.DDMID=5\nLOGOUT.DDMID=5\nLOGOUT.DDMID=0x10009\n");
  auto result = Run({"render", "env", "Office"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string tail =
      "plugin-folder C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\\n"
      "trace-switch C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\TRQBMVK.CFG\n"
      "trace-word 0x00000003\n"
      "trace-ids 5 9\n"
      "trace-lines on\n"
      "trace-devmode-blocks DrvEnablePDEV DrvResetPDEV DrvStartDoc DrvStartPage\n"  // the ids enable them
      "trace-output file\n"
      "trace-log C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt (missing)\n"
      "resource-string-dll qvres.dll (from printer data \"ResourseStringdll\")\n"  // written at printer initialisation
      "resource-string-library loaded\n"
      "custom-size-name User Defined 1\n"  // string 26102 of the sample library
      "language-code 1033\n";  // string 8308 of the sample library
  ASSERT_GE(result.out.size(), tail.size());
  EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
  EXPECT_FALSE(fs::exists(root_ / "drive_c" / "DEBUG_LOG"));

  // The name was stored: the next run finds it in the printer data. An existing log is not missing.
  fs::create_directories(root_ / "drive_c" / "DEBUG_LOG" / "WIN2000");
  std::ofstream(root_ / "drive_c" / "DEBUG_LOG" / "WIN2000" / "DDI_UM_TRACE_LOG.txt") << "IN <<DrvStartPage\n";
  result = Run({"render", "env", "Office"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("trace-log C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt\n"
                            "resource-string-dll qvres.dll (from printer data \"ResourseStringdll\")\n"),
            std::string::npos)
      << result.out;
}

TEST_F(RenderEnvCliTest, ControlCharactersInNamesItPrintsAreEscaped) {
  auto set = Run({"printer", "data", "set", "Office", "PrinterDriverData", "ResourseStringdll", "res\nfake.dll"});
  ASSERT_EQ(set.status, 0) << set.err;
  auto result = Run({"render", "env", "Office"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("resource-string-dll res\\nfake.dll (from printer data"), std::string::npos) << result.out;
}

TEST_F(RenderEnvCliTest, DevmodeBlocksAloneStillWriteToTheLog) {
  struct Case {
    const char* switchText;
    const char* report;
  } cases[] = {
      {"[LOG]\nLog=0x10011\n", "trace-lines off\ntrace-devmode-blocks DrvEnablePDEV\ntrace-output file\n"},
      {"[LOG]\nLog=0x11\n",
       "trace-lines off\ntrace-devmode-blocks DrvEnablePDEV DrvResetPDEV DrvStartDoc DrvStartPage\ntrace-output "
       "file\n"},
      {"[LOG]\nLog=0x1\nLOGOUT.DDMID=7\n",
       "trace-lines off\ntrace-devmode-blocks DrvEnablePDEV DrvResetPDEV DrvStartDoc DrvStartPage\ntrace-output "
       "file\n"},
      {"[LOG]\nLog=0x180021\n", "trace-lines off\ntrace-devmode-blocks DrvStartDoc DrvStartPage\ntrace-output file\n"},
      {"[LOG]\nLog=0x1\n", "trace-lines off\ntrace-devmode-blocks off\ntrace-output none\n"},
      {"[LOG]\nLog=0x32\n", "trace-lines off\ntrace-devmode-blocks off\ntrace-output none\n"},  // no 0x1
      {"[LOG]\nLog=0x80000011\n",
       "trace-lines off\ntrace-devmode-blocks DrvEnablePDEV DrvResetPDEV DrvStartDoc DrvStartPage\n"
       "trace-output debugger\n"},
  };
  InstallPluginWithSwitch("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switchText);
    std::ofstream(driverFolder_ / "TRQBMVK.CFG", std::ios::trunc) << c.switchText;
    auto result = Run({"render", "env", "Office"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(std::string(c.report) + "trace-log C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt"),
              std::string::npos)
        << result.out;
  }
}

TEST_F(RenderEnvCliTest, LogFolderBlockedByAFileIsReported) {
  InstallPluginWithSwitch("[LOG]\nLog=0x3\n");
  std::ofstream(root_ / "drive_c" / "DEBUG_LOG") << "a file in the way";
  auto result = Run({"render", "env", "Office"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("trace-output file\ntrace-log C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt (the folder "
                            "C:\\DEBUG_LOG cannot be made: a file has its name; nothing is written)\n"),
            std::string::npos)
      << result.out;
}

TEST_F(RenderEnvCliTest, PrinterWithoutPluginLeavesTheTraceOff) {
  std::ofstream(driverFolder_ / "TRQBMVK.CFG") << "[LOG]\nLog=3\n";
  auto result = Run({"render", "env", "Office"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(
      result.out.find("plugin-folder none (no qvrender.dll in C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\)\n"
                      "trace-word 0x00000000\n"),
      std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("trace-output none\ntrace-log C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt (missing)\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("resource-string-library not loaded (plug-in folder unknown)\n"), std::string::npos)
      << result.out;
}

TEST_F(RenderEnvCliTest, MissingSwitchFileIsMarked) {
  fs::copy_file(SamplesBuildDir() / "driver" / "qvres.dll", driverFolder_ / "qvrender.dll");
  auto result = Run({"render", "env", "Office"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("trace-switch C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\TRQBMVK.CFG (missing)\n"
                            "trace-word 0x00000000\n"),
            std::string::npos)
      << result.out;
}

TEST_F(RenderEnvCliTest, NegativeWordGoesToTheDebuggerAndAGarbageSwitchIsOff) {
  InstallPluginWithSwitch("[LOG]\nLog=0x80000003\n");
  auto result = Run({"render", "env", "Office"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("trace-word 0x80000003\ntrace-ids\ntrace-lines on\ntrace-devmode-blocks off\n"
                            "trace-output debugger\n"),
            std::string::npos)
      << result.out;

  std::ofstream(driverFolder_ / "TRQBMVK.CFG") << "[LOG]\nLog=0x123456789\n\x01\xff[[\n";
  result = Run({"render", "env", "Office"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("trace-word 0x00000000\n"), std::string::npos);
}

TEST_F(RenderEnvCliTest, UnknownPrinterIsAnError) {
  auto result = Run({"render", "env", "Nope"});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("Nope"), std::string::npos);
}

}  // namespace
