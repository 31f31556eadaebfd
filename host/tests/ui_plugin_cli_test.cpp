// qvhost with the sample driver's UI plug-in, qvui.dll: printer initialisation through it, the
// ui info / ui jobattr / printer upgrade commands, and drivers whose plug-in cannot be loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class UiPluginCliTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    qv::Machine::Close();  // qvhost opens the machine root itself
    driver_ = (SamplesBuildDir() / "driver").string();
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }
  qvhost::test::RunResult Run(std::vector<std::string> args) {
    return qvhost::test::RunQvhost(QvhostPath(), root_, args);
  }
  // The sample driver copied with its plug-in INI naming `plugin`, and that file written with
  // `content` unless it is empty.
  std::string DriverWithPlugin(const std::string& plugin, const std::string& content) {
    const auto folder = dir_.Path() / "driver";
    std::filesystem::copy(SamplesBuildDir() / "driver", folder);
    std::filesystem::remove(folder / "qvui.dll");
    std::ofstream(folder / "qvsample.ini", std::ios::trunc) << "[OEMFiles]\nOEMConfigFile1=" << plugin << "\n";
    if (!content.empty()) std::ofstream(folder / plugin, std::ios::binary) << content;
    return folder.string();
  }

  qv::test::TempDir dir_;
  std::filesystem::path root_;
  std::string driver_;
};

TEST_F(UiPluginCliTest, AddingAPrinterInitialisesItThroughThePlugin) {
  ASSERT_EQ(Run({"printer", "add", "QV Office MFP C4500", "--driver", driver_}).status, 0);
  auto listed = Run({"printer", "data", "list", "QV Office MFP C4500", "PrinterDriverData"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const std::string prnidStart = "PRNID\tREG_SZ\t";
  const auto at = listed.out.find(prnidStart);
  ASSERT_NE(at, std::string::npos) << listed.out;
  const std::string prnid = listed.out.substr(at + prnidStart.size(), listed.out.find('\n', at) - at - prnidStart.size());
  EXPECT_NE(listed.out.find("UserEntrySubPath\tREG_SZ\tSoftware\\QV\\QV Office MFP C4500\\" + prnid + "\n"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("CustomizedDriver\tREG_DWORD\t0x00000000\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("ResourseStringdll\tREG_SZ\tqvres.dll\n"), std::string::npos) << listed.out;
  // The printer's default private part is stored when the printer is added, before any DEVMODE
  // command asks for it.
  EXPECT_NE(listed.out.find("Default OEM Devmode\tREG_BINARY\t"), std::string::npos) << listed.out;
  // Removing the printer removes the user's key of it (a key marked as this machine's printer's).
  const std::string userKey = "HKCU\\Software\\QV\\QV Office MFP C4500\\" + prnid;
  ASSERT_EQ(Run({"reg", "set", userKey, "", "0x20000000", "--type", "REG_DWORD"}).status, 0);
  ASSERT_EQ(Run({"reg", "set", userKey, "Test", "1"}).status, 0);
  ASSERT_EQ(Run({"reg", "query", userKey}).status, 0);
  EXPECT_EQ(Run({"printer", "remove", "QV Office MFP C4500"}).status, 0);
  EXPECT_NE(Run({"reg", "query", userKey}).status, 0);
}

TEST_F(UiPluginCliTest, InfoShowsHowTheCoreLoadsThePluginAndWhatItAnswers) {
  ASSERT_EQ(Run({"printer", "add", "QV Office MFP C4500", "--driver", driver_}).status, 0);
  auto info = Run({"ui", "info", "QV Office MFP C4500"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out,
            "call LoadLibraryExW qvui.dll\n"
            "call DllGetClassObject CLSID_OEMUI IID_IClassFactory: S_OK\n"
            "call CreateInstance IID_IPrintOemUI2: S_OK\n"
            "call GetInfo 5: S_OK 0x00000001\n"
            "call PublishDriverInterface IPrintCoreHelperUni: S_OK\n"
            "call PublishDriverInterface IPrintCoreUI2: S_OK\n"
            "call GetInfo 1: S_OK 0x51565046\n"
            "call GetInfo 3: S_OK 0x64130000\n"
            "plugin C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvui.dll\n"
            "getinfo 1 S_OK value=0x51565046 needed=4\n"
            "getinfo 2 E_FAIL needed=0 error=87\n"
            "getinfo 3 S_OK value=0x64130000 needed=4\n"
            "getinfo 4 E_FAIL needed=0 error=50\n"
            "getinfo 5 S_OK value=0x00000001 needed=4\n"
            "accepts IUnknown yes\n"
            "accepts IPrintOemUI yes\n"
            "accepts IPrintOemUI2 yes\n"
            "accepts IClassFactory no\n"
            "accepts IPrintOemUni3 no\n"
            "published IPrintCoreHelperUni S_OK\n"
            "published IPrintCoreUI2 S_OK\n"
            "core-kind unidrv 0 (from the helper it took)\n");
}

TEST_F(UiPluginCliTest, JobAttributesReachThePluginOnPScriptOnlyAndUpgradeIsLeftToTheCore) {
  ASSERT_EQ(Run({"printer", "add", "PS", "--core", "ps", "--driver", driver_}).status, 0);
  ASSERT_EQ(Run({"printer", "add", "Uni", "--driver", driver_}).status, 0);
  auto ps = Run({"ui", "jobattr", "PS"});
  ASSERT_EQ(ps.status, 0) << ps.err;
  EXPECT_NE(ps.out.find("call PublishDriverInterface IPrintCoreHelperPS: S_OK\n"), std::string::npos) << ps.out;
  EXPECT_NE(ps.out.find("QueryJobAttributes 3 S_OK\n"), std::string::npos) << ps.out;
  // Collate is on and neither disk of the sample is installed: the driver makes one copy at a time.
  EXPECT_NE(ps.out.find("dwDrvNumberOfCopies=1\n"), std::string::npos) << ps.out;
  auto uni = Run({"ui", "jobattr", "Uni"});
  ASSERT_EQ(uni.status, 0) << uni.err;
  EXPECT_NE(uni.out.find("QueryJobAttributes 3 E_NOTIMPL\n"), std::string::npos) << uni.out;
  auto upgrade = Run({"printer", "upgrade", "Uni"});
  ASSERT_EQ(upgrade.status, 0) << upgrade.err;
  EXPECT_NE(upgrade.out.find("UpgradePrinter 1 E_NOTIMPL\n"), std::string::npos) << upgrade.out;
}

TEST_F(UiPluginCliTest, ADriverWhosePluginDoesNotLoadWorksWithoutIt) {
  struct Row {
    const char* plugin;
    const char* content;
    const char* step;
  };
  for (const Row& row : {Row{"missing.dll", "", "call LoadLibraryExW missing.dll: error 126\n"},
                         Row{"broken.dll", "not a shared object", "call LoadLibraryExW broken.dll: error 193\n"}}) {
    SCOPED_TRACE(row.plugin);
    std::filesystem::remove_all(dir_.Path() / "driver");
    // A plug-in file the driver lacks is refused at install: the missing one is lost afterwards.
    const bool lost = std::string(row.content).empty();
    const std::string driver = DriverWithPlugin(row.plugin, lost ? "placeholder" : row.content);
    ASSERT_EQ(Run({"printer", "add", "Office", "--driver", driver}).status, 0);
    if (lost) std::filesystem::remove(root_ / "drive_c/Windows/System32/spool/drivers/W32X86/3" / row.plugin);
    auto info = Run({"ui", "info", "Office"});
    EXPECT_NE(info.status, 0);
    EXPECT_EQ(info.out, row.step);
    EXPECT_NE(info.err.find("no UI plug-in loaded"), std::string::npos) << info.err;
    // The framework answers the DevMode requests in its place.
    auto devmode = Run({"devmode", "default", "Office"});
    EXPECT_EQ(devmode.status, 0) << devmode.err;
    EXPECT_NE(devmode.out.find("request DEFAULT -> 0x00000000\n"), std::string::npos) << devmode.out;
    auto listed = Run({"printer", "data", "list", "Office", "PrinterDriverData"});
    EXPECT_EQ(listed.out.find("UserEntrySubPath"), std::string::npos) << listed.out;
    ASSERT_EQ(Run({"printer", "remove", "Office"}).status, 0);
  }
  // Bad names: an unknown printer.
  auto unknown = Run({"ui", "info", "Nobody"});
  EXPECT_NE(unknown.status, 0);
}

}  // namespace
