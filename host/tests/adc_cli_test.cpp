// qvhost adc: the pretend device edited and printed, and requests as the dialog's button, the
// status button and the settings exchange make them, over the installed sample printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class AdcCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  static constexpr const char* kPrinter = "QV Office MFP C4500";
  std::string Out(const std::vector<std::string>& args) {
    const auto run = Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
  static bool Has(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
  }
  // The message boxes shown since the last look, as "TEXT\tCAPTION".
  std::vector<std::string> TakeMessageBoxes() {
    std::vector<std::string> boxes;
    for (const auto& line : qvhost::test::Lines(Run({"calls", "list"}).out))
      if (line.rfind("MessageBoxW\t", 0) == 0) {
        std::size_t texts = 0;
        for (int field = 0; field < 4; ++field) texts = line.find('\t', texts) + 1;  // past FLAGS, RESULT, SHOWN
        boxes.push_back(line.substr(texts));
      }
    Run({"calls", "clear"});
    return boxes;
  }
  // A printer `name` on a copy of the sample driver with one more site file.
  void AddSampleCopy(const std::string& name, const std::string& siteFile, const std::string& siteText) {
    namespace fs = std::filesystem;
    const fs::path driver = root_ / (name + "-driver");
    fs::create_directories(driver);
    for (const auto& file : fs::directory_iterator(SamplesBuildDir() / "driver"))
      if (file.is_regular_file()) fs::copy_file(file.path(), driver / file.path().filename());
    std::ofstream(driver / siteFile, std::ios::binary) << siteText;
    ASSERT_EQ(Run({"printer", "add", name, "--driver", driver.string()}).status, 0);
  }
  // The options of a feature as `model show` lists them.
  std::set<std::string> OptionsOf(const std::string& printer, const std::string& feature) {
    std::set<std::string> options;
    bool inside = false;
    for (const auto& line : qvhost::test::Lines(Out({"model", "show", printer, feature}))) {
      if (line.rfind("feature ", 0) == 0) inside = line.rfind("feature " + feature + "\t", 0) == 0;
      else if (inside && line.rfind("  option ", 0) == 0) options.insert(line.substr(9, line.find('\t', 9) - 9));
    }
    return options;
  }
};

TEST_F(AdcCliTest, DeviceAnswersBecomeSettings) {
  const std::string device =
      Out({"adc", "device", "--clear", "device.address=192.0.2.30", "int.FinisherType=5", "bool.FinisherFolder=1",
           "bool.InTrayEx2HCF=1", "--tray", "1=297000,420000,customPaper3(Glossy A),custom2(Sky)"});
  EXPECT_TRUE(Has(device, "attribute FinisherType int 5 code 0")) << device;
  EXPECT_TRUE(Has(device, "trays code 0 count 2")) << device;
  EXPECT_TRUE(Has(device, "tray 1 297000x420000 type \"customPaper3(Glossy A)\" colour \"custom2(Sky)\" code 0"))
      << device;

  const std::string run = Out({"adc", "run", kPrinter, "--mode", "1"});
  for (const char* line : {"result 0", "address \"192.0.2.30\"", "changed Finisher \"None\" -> \"DFinisherFold\"",
                           "changed TrayComposition \"1Tray\" -> \"4TrayHC\"",
                           "changed PaperType_Tray2 \"Plain\" -> \"Custom_PaperType03\"",
                           "changed Custom_PaperType03_CustomName \"\" -> \"Glossy A\"",
                           "changed CapsPapersChanged \"Off\" -> \"On\""})
    EXPECT_TRUE(Has(run, line)) << line << "\n" << run;
  EXPECT_TRUE(Has(run, "changed PaperType_Tray1 \"Plain\" -> \"None\"")) << "device tray 0 is an empty tray\n" << run;
  EXPECT_TRUE(Has(run, "changed PaperColor_Tray1 \"White\" -> \"*Undefined\"")) << run;

  EXPECT_TRUE(Has(Out({"adc", "run", kPrinter, "--mode", "2"}), "url http://192.0.2.30/"));
  const std::string elsewhere =
      Out({"adc", "run", kPrinter, "--mode", "3", "--address", "192.0.2.99", "--community", "public"});
  EXPECT_TRUE(Has(elsewhere, "result 16")) << elsewhere;
  EXPECT_EQ(elsewhere.find("changed"), std::string::npos) << elsewhere;

}

TEST_F(AdcCliTest, BadDeviceLinesAreNamed) {
  auto bad = Run({"adc", "device", "int.FinisherType=five"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("[int] FinisherType"), std::string::npos) << bad.err;
  ASSERT_EQ(Run({"adc", "device", "--clear"}).status, 0);
  {
    std::ofstream file(root_ / "drive_c" / "ProgramData" / "QV" / "qvadc-device.ini", std::ios::trunc);
    file << "[device]\nreachable=maybe\n";
  }
  bad = Run({"adc", "device"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("line 2: [device] reachable"), std::string::npos) << bad.err;
  const std::string run = Out({"adc", "run", kPrinter, "--mode", "1"});
  EXPECT_TRUE(Has(run, "result 16")) << "a device described wrongly does not answer\n" << run;
}

// The Device Options tab's two dialogs through the device sheet: what each control shows and which
// hand changes forget the detected address.
TEST_F(AdcCliTest, TheDeviceOptionsDialogs) {
  Out({"adc", "device", "--clear", "device.address=192.0.2.30", "bool.HardDisk=1"});
  struct Case {
    const char* what;
    std::vector<std::string> steps;  // the sheet's, then each dialog's
    std::vector<std::string> shown;  // parts of the --controls lines, the last dialog's where both open
    const char* address;             // what the printer keeps after OK
    const char* hardDisk = "True";   // the device reports one
  };
  const std::string done = "\"The printer's configuration was read and applied.\"";
  const std::string edit = "EDT_D038_ADCResult CEdit_ADCResult ADCResult #1581: 1581 Edit ";
  const std::string on = "RBN_D038_BiDirectionalCommunication CRadioButtons_BiDirectionalCommunication "
                         "GetTrayInfomation #30096: 30096 Button \"On\" 12,13 90x16 weight 400 checked";
  const Case cases[] = {
      {"the get-information button", {"page:2;click:#1551;ok", "click:#1580;ok"}, {edit + done, on}, "192.0.2.30"},
      {"switching on asks the device", {"page:2;click:#1551;ok", "click:#30096;ok"}, {edit + done}, "192.0.2.30"},
      {"switching off asks nothing", {"page:2;click:#1551;ok", "click:#1583;ok"}, {edit + "\"\""}, "192.0.2.30"},
      {"each opening starts without the last result",
       {"page:2;click:#1551;click:#1551;ok", "click:#1580;ok", "ok"}, {edit + "\"\""}, "192.0.2.30"},
      {"the driver's name", {"page:2;click:#1550;ok", "ok"},
       {"ST_D032_ProductName CStaticText_ProductName InstallableOptionList #1562: 1562 Static \"" +
        std::string(kPrinter) + "\""},
       "192.0.2.30"},
      {"another choice of settings forgets the address", {"page:2;click:#1550;ok", "select:#1563=Tray Paper;ok"}, {},
       ""},
      {"the defaults forget the address and the options", {"page:2;click:#1550;ok", "click:#1565;ok"}, {}, "",
       "False"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Out({"adc", "run", kPrinter, "--mode", "1"});  // the device's address, kept by the printer
    std::vector<std::string> args = {"ui", "sheet", kPrinter, "--device", "--do", c.steps[0], "--controls"};
    for (std::size_t i = 1; i < c.steps.size(); ++i) args.insert(args.end(), {"--dialog", c.steps[i]});
    const std::string sheet = Out(args);
    EXPECT_TRUE(Has(sheet, "answer 1")) << sheet;
    for (const std::string& part : c.shown) {
      const std::size_t at = sheet.rfind(part.substr(0, part.find('#')));
      EXPECT_NE(at, std::string::npos) << part << "\n" << sheet;
      if (at != std::string::npos) {
        EXPECT_EQ(sheet.compare(at, part.size(), part), 0) << part << "\n" << sheet;
      }
    }
    const std::string kept = Out({"model", "show", kPrinter, "NetworkAddress", "HardDisk"});
    EXPECT_NE(kept.find("\tNetwork Address\tcurrent=" + std::string(c.address) + "\t"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\tHard Disk\tcurrent=" + std::string(c.hardDisk) + "\t"), std::string::npos) << kept;
  }

  Out({"adc", "device", "device.reachable=no"});
  const std::string lost =
      Out({"ui", "sheet", kPrinter, "--device", "--do", "page:2;click:#1551;ok", "--dialog", "click:#1580;ok", "--controls"});
  EXPECT_NE(lost.find(edit + "\"The printer's configuration could not be read.\""), std::string::npos) << lost;
  EXPECT_NE(lost.find("RBN_D038_BiDirectionalCommunication_Off - - #1583: 1583 Button \"Off\" 108,13 90x16 weight 400 "
                      "checked"),
            std::string::npos)
      << lost;
}

// The address the device answered on is a setting of the printer: the next program asks the
// device there first, and a device that moved is not found at the old address.
TEST_F(AdcCliTest, TheDeviceAddressIsKeptForTheNextRequest) {
  Out({"adc", "device", "--clear", "device.address=192.0.2.30", "device.community=private"});
  const std::string found = Out({"adc", "run", kPrinter, "--mode", "1"});
  EXPECT_TRUE(Has(found, "changed NetworkAddress \"\" -> \"192.0.2.30\"")) << found;
  EXPECT_TRUE(Has(found, "changed CommunityName \"\" -> \"private\"")) << found;

  const std::string again = Out({"adc", "run", kPrinter, "--mode", "3"});
  EXPECT_TRUE(Has(again, "result 0")) << again;
  EXPECT_TRUE(Has(again, "address \"192.0.2.30\"")) << "the stored address, in a new process\n" << again;

  Out({"adc", "device", "device.address=192.0.2.31"});
  const std::string moved = Out({"adc", "run", kPrinter, "--mode", "3"});
  EXPECT_TRUE(Has(moved, "result 16")) << "no device at the stored address\n" << moved;
  EXPECT_TRUE(Has(Out({"adc", "run", kPrinter, "--mode", "1"}), "changed NetworkAddress \"192.0.2.30\" -> \"192.0.2.31\""));
}

// The Basic tab's web-page button asks the device for its address and opens the printer's page
// there; it applies none of the device's answers, and opens nothing when the device cannot be
// found or gives an address that is no host.
TEST_F(AdcCliTest, TheWebPageButtonOpensThePageAtTheAddressTheDeviceGives) {
  struct Case {
    const char* name;
    std::vector<std::string> device;
    std::vector<std::string> opened;
  } cases[] = {
      {"found", {"device.address=192.0.2.30"}, {"http://192.0.2.30/"}},
      {"a name and a port", {"device.address=printer-7.example:8080"}, {"http://printer-7.example:8080/"}},
      {"not reachable", {"device.address=192.0.2.30", "device.reachable=no"}, {}},
      {"the address unreadable", {"device.address=192.0.2.30;code=16"}, {}},
      {"no address", {}, {}},
      {"a path", {"device.address=192.0.2.30/admin?x"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"adc", "device", "--clear", "int.FinisherType=5"};
    args.insert(args.end(), c.device.begin(), c.device.end());
    Out(args);
    Run({"calls", "clear"});
    Out({"ui", "sheet", kPrinter, "--do", "click:#1098;ok"});
    std::vector<std::string> opened;
    for (const auto& line : qvhost::test::Lines(Run({"calls", "list"}).out))
      if (line.rfind("ShellExecuteW\t", 0) == 0) {
        const std::size_t at = line.find("\thttp");
        if (at != std::string::npos) opened.push_back(line.substr(at + 1, line.find('\t', at + 1) - at - 1));
      }
    EXPECT_EQ(opened, c.opened);
    EXPECT_NE(Out({"model", "show", kPrinter, "Finisher"}).find("current=None"), std::string::npos)
        << "nothing the device answers is applied";
  }
}

// With bidirectional communication on as a sheet opens (here the default of a copy of the sample),
// the opening asks the device at the stored address and takes its installable options; with it
// off (the sample's default) the device is not asked.
TEST_F(AdcCliTest, TheSheetAsksTheDeviceAsItOpensWhenBidirectionalCommunicationIsOn) {
  AddSampleCopy("Bidi", "qvbidi.dxds", "*Feature: GetTrayInfomation\r\n{\r\n *DefaultOption: On\r\n}\r\n");
  if (HasFatalFailure()) return;
  Out({"adc", "device", "--clear", "device.address=192.0.2.30", "int.FinisherType=5"});
  ASSERT_NE(Out({"adc", "run", "Bidi", "--mode", "1"}).find("changed NetworkAddress \"\" -> \"192.0.2.30\""),
            std::string::npos);
  Out({"adc", "device", "int.FinisherType=2"});

  const auto requests = [&](const std::string& printer) {
    Run({"calls", "clear"});
    Out({"ui", "sheet", printer, "--do", "ok"});
    std::vector<std::string> calls;
    for (const auto& line : qvhost::test::Lines(Run({"calls", "list"}).out))
      if (line.find("\tqvadc.dll\t") != std::string::npos &&
          (line.rfind("QVZADC_OpenDevice\t", 0) == 0 || line.find("name=\"_QVZADC_EWSTryAddress\"") != std::string::npos))
        calls.push_back(line.substr(0, line.find('\t')) + " " + line.substr(line.rfind('\t') + 1));
    return calls;
  };
  EXPECT_EQ(requests("Bidi"), (std::vector<std::string>{
                                  "QVZADC_OpenDevice resources=\"qvadcres.dll\" device=\"qvdevice.dll\" zero=0",
                                  "QVZADC_SetAttribute handle=1 name=\"_QVZADC_EWSTryAddress\" value=\"192.0.2.30\""}));
  EXPECT_NE(Out({"model", "show", "Bidi", "Finisher"}).find("current=BFinisher"), std::string::npos);

  EXPECT_TRUE(requests(kPrinter).empty());
  EXPECT_NE(Out({"model", "show", kPrinter, "Finisher"}).find("current=None"), std::string::npos);
}

// The device's numbers are held to what the sample allows: a creep size outside the feature's
// range is brought within it, and a booklet count the sample has no option for is not applied.
TEST_F(AdcCliTest, DeviceNumbersAreHeldToTheRangesAndOptionsOfTheDescription) {
  Out({"adc", "device", "--clear", "bool.TrimmerSquareFold=1"});
  ASSERT_TRUE(Has(Out({"adc", "run", kPrinter, "--mode", "1"}), "changed TrimmerSquareFold \"False\" -> \"True\""))
      << "the creep sizes are the device's only with the unit installed";
  struct Case {
    const char* what;
    std::vector<std::string> device;
    std::vector<std::string> changed;
    bool bookletChanges;
  } cases[] = {
      {"within",
       {"int.TrimmingShiftValueStationaryPaper=25", "int.TrimmingShiftValueThickPaper=100",
        "int.FinisherBookletImpression=20"},
       {"changed NormalPaperCreepSize \"30\" -> \"25\"", "changed ThickPaperCreepSize \"55\" -> \"100\"",
        "changed MaxBookletNumber \"Max_15\" -> \"MaxBookletNum_20\""},
       true},
      {"beyond",
       {"int.TrimmingShiftValueStationaryPaper=999", "int.TrimmingShiftValueThickPaper=-7",
        "int.FinisherBookletImpression=30"},
       {"changed NormalPaperCreepSize \"30\" -> \"50\"", "changed ThickPaperCreepSize \"55\" -> \"0\""},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"adc", "device"};
    args.insert(args.end(), c.device.begin(), c.device.end());
    Out(args);
    const std::string run = Out({"adc", "run", kPrinter, "--mode", "1"});
    EXPECT_TRUE(Has(run, "result 0")) << run;
    for (const std::string& line : c.changed) EXPECT_TRUE(Has(run, line)) << line << "\n" << run;
    EXPECT_EQ(run.find("changed MaxBookletNumber ") != std::string::npos, c.bookletChanges) << run;
  }
}

// A customised build (here a copy of the sample with a site file saying so) locks the stacker to
// "not installed": a device that reports one is refused with a message and nothing changes. The
// plain sample honours no lock.
TEST_F(AdcCliTest, ACustomisedBuildRefusesADeviceThatChangesALockedOption) {
  AddSampleCopy("Custom", "qvcustom.dxds", "*CustomizedDriver: True\r\n");
  if (HasFatalFailure()) return;

  Out({"adc", "device", "--clear", "bool.OutTrayHCS=1", "int.FinisherType=5"});
  Run({"calls", "clear"});
  const std::string refused = Out({"adc", "run", "Custom", "--mode", "1"});
  EXPECT_TRUE(Has(refused, "result 1")) << refused;
  EXPECT_TRUE(Has(refused, "changed ADCResult \"\" -> \"The printer's configuration could not be read.\""))
      << refused;
  for (const char* feature : {"Stacker", "Finisher", "TrayComposition", "CapsPapersChanged"})
    EXPECT_EQ(refused.find(std::string("changed ") + feature + " "), std::string::npos) << feature << "\n" << refused;
  EXPECT_EQ(TakeMessageBoxes(),
            std::vector<std::string>{"The device reports options that this driver locks: no setting was changed.\t"
                                     "Device Options"});

  const std::string plain = Out({"adc", "run", kPrinter, "--mode", "1"});
  EXPECT_TRUE(Has(plain, "result 0")) << plain;
  EXPECT_TRUE(Has(plain, "changed Stacker \"False\" -> \"True\"")) << plain;
  EXPECT_TRUE(TakeMessageBoxes().empty());

  Out({"adc", "device", "bool.OutTrayHCS=0"});
  const std::string fixed = Out({"adc", "run", "Custom", "--mode", "1"});
  EXPECT_TRUE(Has(fixed, "result 0")) << "the locked option's own value passes\n" << fixed;
  EXPECT_TRUE(Has(fixed, "changed Finisher \"None\" -> \"DFinisher\"")) << fixed;
}

// The device's media names become options of the paper type and colour, by the device's tables or
// by an option that names the medium (*TalvexName:).
TEST_F(AdcCliTest, TrayMediaBecomeOptionsOfTheDescription) {
  Out({"adc", "device", "--clear", "--tray", "0=210000,297000,heavyWeight2A(reverse),goldenrod", "--tray",
       "1=297000,420000,kraftPaper,sand", "--tray", "2=210000,297000,customPaper5(Linen),custom4(Mint)", "--tray",
       "3=210000,297000,labels,xxxxx"});
  const std::string run = Out({"adc", "run", kPrinter, "--mode", "1"});
  const auto types = OptionsOf(kPrinter, "PaperType"), colours = OptionsOf(kPrinter, "PaperColor");
  const std::vector<std::tuple<std::string, std::string, const std::set<std::string>*>> expected = {
      {"PaperType_Tray1", "Thick2ABackside", &types}, {"PaperColor_Tray1", "Goldenrod", &colours},
      {"PaperType_Tray2", "Kraft", &types},           {"PaperColor_Tray2", "Sand", &colours},
      {"PaperType_Tray3", "Custom_PaperType05", &types}, {"PaperColor_Tray3", "Custom04", &colours},
      {"PaperType_Tray4", "Label", &types},           {"PaperColor_Tray4", "Auto", &colours},
  };
  for (const auto& [feature, option, options] : expected) {
    std::string line;
    for (const auto& l : qvhost::test::Lines(run))
      if (l.rfind("changed " + feature + " ", 0) == 0) line = l;
    EXPECT_TRUE(line.ends_with(" -> \"" + option + "\"")) << feature << ": " << line << "\n" << run;
    EXPECT_TRUE(options->count(option)) << option << " is an option of the description";
  }
  EXPECT_TRUE(Has(run, "changed Custom_PaperType05_CustomName \"\" -> \"Linen\"")) << run;
  EXPECT_TRUE(Has(run, "changed Custom04_CustomName \"\" -> \"Mint\"")) << run;
}

}  // namespace
