#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class SettingsCliTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    qv::Machine::Close();  // qvhost opens the machine root itself
    // The sample keeps toner saving with the job; here it stands for a value of the OEMDM store,
    // whose media these tests walk.
    driver_ = root_ / "oemdm-driver";
    std::filesystem::create_directories(driver_);
    for (const auto& file : std::filesystem::directory_iterator(SamplesBuildDir() / "driver"))
      std::filesystem::copy_file(file.path(), driver_ / file.path().filename());
    std::ofstream(driver_ / "zoemdm.dxd", std::ios::binary) << "*Feature: TonerSave\r\n{\r\n    *OEMDataType: OEMDM\r\n}\r\n";
    ASSERT_EQ(Run({"printer", "add", "Office", "--driver", driver_.string()}).status, 0);
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }

  qvhost::test::RunResult Run(std::vector<std::string> args) {
    return qvhost::test::RunQvhost(QvhostPath(), root_, args);
  }
  // The line of `settings show` that starts with `start`, or empty.
  std::string Line(const std::vector<std::string>& show, const std::string& start) {
    auto shown = Run(show);
    EXPECT_EQ(shown.status, 0) << shown.out << shown.err;
    for (std::size_t at = 0; at < shown.out.size();) {
      std::size_t end = shown.out.find('\n', at);
      std::string line = shown.out.substr(at, end - at);
      if (line.rfind(start, 0) == 0) return line;
      at = end == std::string::npos ? shown.out.size() : end + 1;
    }
    return {};
  }

  std::filesystem::path root_;
  std::filesystem::path driver_;
};

// A value set by one qvhost process is read back by another, for a device option (printer data
// and the per-user copy), a DEVMODE value (the private part of the printer's default DEVMODE) and
// an OEMDM value (printer data with kind 1); the show says where each lives and that it came from
// its medium.
TEST_F(SettingsCliTest, AValueSetInOneProcessIsReadBackByAnother) {
  // The sample's option features are "PickOne": their stores hold option names. The printer's
  // initialisation saved the device options' defaults to their medium.
  EXPECT_EQ(Line({"settings", "show", "Office"}, "feature Finisher\t"),
            "feature Finisher\tstore 7\tvalue=None\tfrom the medium");

  auto set = Run({"settings", "set", "Office", "Finisher=Installed"});
  ASSERT_EQ(set.status, 0) << set.out << set.err;
  EXPECT_EQ(set.out, "saved Finisher=Installed to printer data and the per-user copy\n");
  EXPECT_EQ(Line({"settings", "show", "Office"}, "feature Finisher\t"),
            "feature Finisher\tstore 7\tvalue=Installed\tfrom the medium");
  EXPECT_EQ(Line({"settings", "show", "Office"}, "feature StapleInMenu\t"),
            "feature StapleInMenu\tstore 0\tvalue=Off\tfrom the DEVMODE");
  set = Run({"settings", "set", "Office", "StapleInMenu=Staple1"});
  ASSERT_EQ(set.status, 0) << set.out << set.err;
  EXPECT_EQ(set.out, "saved StapleInMenu=Staple1 to the printer's default DEVMODE\n");
  EXPECT_EQ(Line({"settings", "show", "Office"}, "feature StapleInMenu\t"),
            "feature StapleInMenu\tstore 0\tvalue=Staple1\tfrom the DEVMODE");

  ASSERT_EQ(Run({"settings", "set", "Office", "--kind", "1", "TonerSave=Off"}).status, 0);
  EXPECT_EQ(Line({"settings", "show", "Office", "--kind", "1"}, "feature TonerSave\t"),
            "feature TonerSave\tstore 5\tvalue=Off\tfrom the medium");
  EXPECT_EQ(Line({"settings", "show", "Office", "--kind", "1"}, "store 5\t"),
            "store 5\tOEMDM\tloads from printer data");
  // Features that stand for a core-driver feature are kept by the core, not by a store.
  EXPECT_EQ(Line({"settings", "show", "Office"}, "feature Duplex\t"), "feature Duplex\tno store");
  EXPECT_EQ(Line({"settings", "show", "Office"}, "feature Collate\t"), "feature Collate\tno store");
}

// Each kind that saves the OEMDM store keeps what it says it saved: a load of the same kind in
// another process reads it back. Kinds 3 and 6 keep it in a doc-property file that the save makes
// and names in the DEVMODE, which must be kept with it.
TEST_F(SettingsCliTest, WhatASaveSaysItSavedReadsBackWithTheSameKind) {
  for (const char* kind : {"1", "3", "6", "8"}) {
    SCOPED_TRACE(std::string("kind ") + kind);
    for (const char* value : {"Off", "On"}) {
      const auto set = Run({"settings", "set", "Office", "--kind", kind, std::string("TonerSave=") + value});
      ASSERT_EQ(set.status, 0) << set.out << set.err;
      EXPECT_EQ(set.out.rfind("saved TonerSave=", 0), 0u) << set.out;
      EXPECT_EQ(Line({"settings", "show", "Office", "--kind", kind}, "feature TonerSave\t"),
                std::string("feature TonerSave\tstore 5\tvalue=") + value + "\tfrom the medium");
    }
  }
  // Kind 2 keeps it per user, which loads read only while "PrinterPreference" is True: it says so.
  const auto perUser = Run({"settings", "set", "Office", "--kind", "2", "TonerSave=Off"});
  ASSERT_EQ(perUser.status, 0) << perUser.err;
  EXPECT_EQ(perUser.out,
            "saved TonerSave=Off to per-user registry (read back only while PrinterPreference is True; loads read "
            "printer data now)\n");
}

// Refusals name the reason and change nothing.
TEST_F(SettingsCliTest, BadRequestsAreRefusedBeforeAnythingIsSaved) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"settings", "set", "Office", "Finisher=Sideways"}, "\"Finisher\" does not take \"Sideways\""},
      {{"settings", "set", "Office", "Duplex=None"}, "\"Duplex\" is kept by no setting store"},
      {{"settings", "set", "Office", "TonerSave=On"}, "which store kind 0 does not save (--kind 1, 2, 3, 5, 6, 7, 8 do); nothing"},
      {{"settings", "set", "Office", "Finisher"}, "expected FEATURE=VALUE"},
      {{"settings", "show", "Office", "--kind", "11"}, "store kind 11 is not one of 0 to 10"},
      {{"settings", "show", "Nobody"}, "printer \"Nobody\""},
      // The sample's description gives no "SettingName" for the saved-settings entry.
      {{"settings", "save", "Office", "--kind", "5"}, "named by \"SettingName\""},
      {{"settings", "show", "Office", "--kind", "5"}, "named by \"SettingName\""},
  };
  for (const auto& c : cases) {
    auto result = Run(c.args);
    EXPECT_NE(result.status, 0) << c.error;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
  }
  // Finisher=Installed was checked with the refused pair and is not saved either.
  auto mixed = Run({"settings", "set", "Office", "Finisher=Installed", "PaperTrays=Sideways"});
  EXPECT_NE(mixed.status, 0);
  EXPECT_EQ(Line({"settings", "show", "Office"}, "feature Finisher\t"),
            "feature Finisher\tstore 7\tvalue=None\tfrom the medium");
}

// `save` says per store what it wrote: "saved nothing" with the reason when the kind names a
// medium but the store holds no features. Kind 6 keeps the media of an earlier load, and a qvhost
// process has made none: `show` says so.
TEST_F(SettingsCliTest, SaveAndShowSayWhatTheStoresDid) {
  auto saved = Run({"settings", "save", "Office", "--kind", "7"});
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  EXPECT_EQ(saved.out,
            "store 1\tPRINTERDATA\tsaved to printer data\n"
            "store 2\tEXTERNAL/DOC_PROPERTY\tsaved nothing (it holds no features)\n"
            "store 3\tEXTERNAL/PRINTER_PROPERTY\tsaved to printer data\n"
            "store 4\tEXTERNAL/POPUP\tsaved nothing (it holds no features)\n"
            "store 5\tOEMDM\tsaved to printer data\n"
            "store 6\tTEMPORARY\tsaved nothing\n"
            "store 7\tEXTERNAL_PRINTERDATA/DEVICE_OPTIONS\tsaved to printer data\n"
            "store 8\tEXTERNAL_PRINTERDATA/DEVICE_COMMUNICATION\tsaved to printer data\n");
  EXPECT_EQ(Line({"settings", "show", "Office", "--kind", "6"}, "store 7\t"),
            "store 7\tEXTERNAL_PRINTERDATA/DEVICE_OPTIONS\tloads from the medium of an earlier load in this process, "
            "and there was none: nowhere (values stay as they are)");
}

// Printer data that cannot be written (a user without the right, on a printer set up before): the
// device option is kept per user, qvhost says what the store could not write and ends with status
// 1, and the newer per-user value wins in the next process.
TEST_F(SettingsCliTest, AWriteTheStoreCouldNotMakeIsReported) {
  ASSERT_EQ(Run({"settings", "set", "Office", "Finisher=Installed"}).status, 0);
  ASSERT_EQ(Run({"machine", "set", "fault.printerdata.write=1"}).status, 0);
  auto set = Run({"settings", "set", "Office", "Finisher=None"});
  EXPECT_EQ(set.status, 1) << set.out << set.err;
  EXPECT_EQ(set.out,
            "tried to save Finisher=None to printer data and the per-user copy\n"
            "problem store 1: could not write package DriverSettings\\PackageData_DriverSettings_Ex\n"
            // The sample's previous-account switches are the device portal's account settings.
            "problem store 1: could not write the account settings of the device portal\n"
            "problem store 7: could not write package DriverSettings\\DeviceOptions\\PackageData_DeviceOptions_Ex; "
            "the values are kept per user\n"
            "problem store 8: could not write package "
            "DriverSettings\\DeviceCommunication\\PackageData_DeviceCommunication_Ex; the values are kept per user\n");
  ASSERT_EQ(Run({"machine", "set", "fault.printerdata.write="}).status, 0);
  EXPECT_EQ(Line({"settings", "show", "Office"}, "feature Finisher\t"),
            "feature Finisher\tstore 7\tvalue=None\tfrom the medium");
}

// `reset` reads every store outside the DEVMODE from the description's defaults and saves them to
// printer data: values saved before, with any kind, are gone from where the next load reads them.
// The manager puts the store-defaults table's features back after the load, so the sample's
// AccountingSystem shows as set, to the default its class computes: the sample's feature set is "QV"
// and the test machine has no accounting tool installed, so "Standard" rather than the description's
// "None". It is kept in printer data, where the reset saved it.
TEST_F(SettingsCliTest, ResetPutsTheStoresBackToTheDescriptionsDefaults) {
  ASSERT_EQ(Run({"settings", "set", "Office", "Finisher=Installed"}).status, 0);
  ASSERT_EQ(Run({"settings", "set", "Office", "--kind", "1", "TonerSave=Off"}).status, 0);

  auto reset = Run({"settings", "reset", "Office"});
  ASSERT_EQ(reset.status, 0) << reset.out << reset.err;
  for (const char* line : {"store 5\tOEMDM\tsaved to printer data\n",
                           "store 7\tEXTERNAL_PRINTERDATA/DEVICE_OPTIONS\tsaved to printer data\n",
                           "feature TonerSave\tstore 5\tvalue=On\tdefault\n",
                           "feature Finisher\tstore 7\tvalue=None\tdefault\n",
                           "feature AccountingSystem\tstore 1\tvalue=Standard\tset\n"})
    EXPECT_NE(reset.out.find(line), std::string::npos) << line << reset.out;

  EXPECT_EQ(Line({"settings", "show", "Office"}, "feature Finisher\t"),
            "feature Finisher\tstore 7\tvalue=None\tfrom the medium");
  EXPECT_EQ(Line({"settings", "show", "Office", "--kind", "1"}, "feature TonerSave\t"),
            "feature TonerSave\tstore 5\tvalue=On\tfrom the medium");
  // Kinds that ask for no defaults leave every feature as its store gave it.
  EXPECT_EQ(Line({"settings", "show", "Office"}, "feature AccountingSystem\t"),
            "feature AccountingSystem\tstore 1\tvalue=Standard\tfrom the medium");
}

// A customised build locks Finisher and StapleInMenu to their defaults: `settings set` refuses any
// other value before it writes a store, as `model set` does, and takes the locked value itself.
TEST_F(SettingsCliTest, ALockedFeatureOfACustomisedDriverTakesOnlyItsCustomisedDefault) {
  namespace fs = std::filesystem;
  const fs::path driver = root_ / "custom-driver";
  fs::create_directories(driver);
  for (const auto& file : fs::directory_iterator(SamplesBuildDir() / "driver"))
    fs::copy_file(file.path(), driver / file.path().filename());
  std::stringstream read;
  read << std::ifstream(driver / "qvsample.dxd", std::ios::binary).rdbuf();
  std::string text = "*CustomizedDriver: True\n" + read.str();
  std::erase(text, '\r');  // the description reads the same with plain line feeds
  for (const std::string feature : {"Finisher", "StapleInMenu"}) {
    const std::string open = "*Feature: " + feature + "\n{\n";
    const std::size_t at = text.find(open);
    ASSERT_NE(at, std::string::npos) << feature;
    text.insert(at + open.size(), "    *CustomizeFlag: NotChange\n");
  }
  std::ofstream(driver / "qvsample.dxd", std::ios::binary | std::ios::trunc) << text;
  ASSERT_EQ(Run({"printer", "add", "Custom", "--driver", driver.string()}).status, 0);

  for (const auto& [pair, locked] : {std::pair<std::string, std::string>{"Finisher=Installed", "None"},
                                     {"StapleInMenu=Staple1", "Off"}}) {
    SCOPED_TRACE(pair);
    const auto set = Run({"settings", "set", "Custom", pair});
    EXPECT_EQ(set.status, 1) << set.out;
    EXPECT_EQ(set.out, "");
    const std::string feature = pair.substr(0, pair.find('='));
    EXPECT_EQ(set.err, "error: " + feature + " is locked to its customised default " + locked + "; " + pair +
                           " was refused; nothing was saved\n");
    EXPECT_NE(Line({"settings", "show", "Custom"}, "feature " + feature + "\t").find("\tvalue=" + locked + "\t"),
              std::string::npos);
  }
  const auto same = Run({"settings", "set", "Custom", "Finisher=None"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "saved Finisher=None to printer data and the per-user copy\n");
}

// A text value with control bytes shows escaped, the one way every command shows it, so that it
// can neither break a tab-separated line nor reach the terminal as an escape sequence.
TEST_F(SettingsCliTest, ControlBytesInAValueShowEscapedByEveryCommand) {
  const auto set = Run({"settings", "set", "Office", "SecurePrintUserID=ab\tc\x1b[31mRED"});
  ASSERT_EQ(set.status, 0) << set.err;
  const std::string shown = "ab\\tc\\x1b[31mRED";
  EXPECT_EQ(set.out.rfind("saved SecurePrintUserID=" + shown + " to ", 0), 0u) << set.out;
  struct Case {
    std::vector<std::string> command;
    std::string line;  // the start of the value's line
    std::string value;
  } cases[] = {
      {{"settings", "show", "Office"}, "feature SecurePrintUserID\t", "\tvalue=" + shown + "\t"},
      {{"model", "show", "Office", "SecurePrintUserID"}, "feature SecurePrintUserID\t", "\tcurrent=" + shown + "\t"},
  };
  for (const auto& c : cases) {
    const std::string line = Line(c.command, c.line);
    EXPECT_NE(line.find(c.value), std::string::npos) << c.command[0] << ": " << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << c.command[0];
  }
}

}  // namespace
