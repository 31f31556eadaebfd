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
    ASSERT_EQ(Run({"printer", "add", "Office", "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }

  qvhost::test::RunResult Run(std::vector<std::string> args) { return qvhost::test::RunQvhost(QvhostPath(), root_, args); }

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
            "plugin-folder none\n"
            "trace-word 0x00000000\n"
            "trace-ids\n"
            "trace-lines off\n");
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
      "trace-lines file\n"
      "trace-log C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt\n"
      "resource-string-dll qvres.dll\n"
      "resource-string-library loaded\n"
      "custom-size-name ユーザー定義1\n"
      "language-code none\n";
  ASSERT_GE(result.out.size(), tail.size());
  EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
  // The path printed is where the lines go: its folders now exist.
  EXPECT_TRUE(fs::is_directory(root_ / "drive_c" / "DEBUG_LOG" / "WIN2000"));
}

TEST_F(RenderEnvCliTest, PrinterWithoutPluginLeavesTheTraceOff) {
  std::ofstream(driverFolder_ / "TRQBMVK.CFG") << "[LOG]\nLog=3\n";
  auto result = Run({"render", "env", "Office"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("plugin-folder none\ntrace-word 0x00000000\n"), std::string::npos);
  EXPECT_NE(result.out.find("resource-string-library not loaded\n"), std::string::npos);
}

TEST_F(RenderEnvCliTest, NegativeWordGoesToTheDebuggerAndAGarbageSwitchIsOff) {
  InstallPluginWithSwitch("[LOG]\nLog=0x80000003\n");
  auto result = Run({"render", "env", "Office"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("trace-word 0x80000003\ntrace-ids\ntrace-lines debugger\n"), std::string::npos);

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
