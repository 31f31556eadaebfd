/*
 * Runs the printer auto-configuration requests of CADCInfomationControl against a settings model
 * held in memory and a pretend device described by an ini text, and checks what they store, return
 * and send. A test puts its starting settings into data_ and writes the answers with Device before
 * it makes a request, which reads both. The outcome is then visible in three places: the request's
 * result map, the values left in data_, and the log of calls to the auto-configuration library.
 * That log and the library's binding outlive a single request, so the fixture resets both around
 * each test, and tests that count calls must empty the log at the right moment.
 */
#include "ui/controls/adc_info_control.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "platform/base/utf.h"
#include "platform/machine/call_log.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"
#include "ui/controls/tests/adc_table_model.h"
#include "ui/core/tests/scripted_sheet_data.h"

namespace Qvpf {
namespace {

// A model of the features auto-configuration reaches, with the printer "QV" of the sample driver
// behind it for the driver's folder and the printer's names.
class AdcData : public test::CAdcTableModel {
 public:
  // Options that GetOptionsInfo reports for a feature; the tray composition test uses it to take a
  // choice away from the mapping.
  std::map<std::string, std::set<std::string>> hidden;
  // A feature without a row here has no flag at all. The lock tests store "NotChange" and pair it
  // with a row in defaults, because an answer equal to the default still passes a lock.
  std::map<std::string, std::string> customizeFlags;
  std::map<std::pair<std::string, std::string>, std::string> featureKeywords;  // (feature, keyword)
  // Keeps the UTF-16 text exactly as it was set. Only SetCurrentOptionW fills it, so a row here
  // also shows which call stored the setting.
  std::map<std::string, std::u16string> wide;
  // Only the feature and option of each record are passed on; the third member plays no part in
  // this model.
  std::vector<CstSettingRecord> solutions;

  // Looks in three places in a fixed order: the lock flags, then featureKeywords, then the
  // scripted base class. A feature without a lock flag fails at once and never reaches the base,
  // so scripted data cannot lock a feature by accident.
  HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                            std::vector<std::string>& out) override {
    if (keyword == "*CustomizeFlag:") {
      auto it = customizeFlags.find(feature);
      if (it == customizeFlags.end()) return E_FAIL;
      out = {it->second};
      return S_OK;
    }
    if (auto it = featureKeywords.find({feature, keyword}); it != featureKeywords.end()) {
      out = {it->second};
      return S_OK;
    }
    return CScriptedSheetData::GetFeatureKeyword(feature, keyword, out);
  }
  // Indexing hidden creates an empty set for a feature not listed, so the call still succeeds and
  // simply adds nothing.
  bool GetOptionsInfo(const std::string& feature, CCstOptionsInfo& info) override {
    for (const auto& option : hidden[feature]) info.Add(option, 9, "");
    return true;
  }
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& value) override {
    setCalls.push_back(feature + "=" + qv::Utf16ToUtf8(value));
    wide[feature] = value;
    values[feature] = qv::Utf16ToUtf8(value);  // one store, so a plain clear shows too
    return S_OK;
  }
  HRESULT GetResourceDllName(const std::u16string& kind, std::u16string& name) override {
    if (kind != u"String") return E_FAIL;
    name = u"qvres.dll";
    return S_OK;
  }
  bool GetResourceString(UINT id, std::u16string& text) override { return LoadStringFromDlls(u"", id, text); }
  // Hands out the solutions in their listed order and leaves info untouched when it fails. It sets
  // no value itself: a test that finds a solution among the settings has shown that the request
  // applied it.
  HRESULT ResolveAndCheckLocks(const std::string& feature, const std::string& option,
                               CFinalSolutionsInfo& info) override {
    // Only the opening event settles the device's answers; any other change would resolve other rules.
    if (feature != "AllProp" || option != "OPEN") return E_FAIL;
    for (const auto& s : solutions) info.SetSolution(s.feature, s.option);
    return S_OK;
  }
  // The features set since the last look, in order, and forgotten.
  std::vector<std::string> TakeSets() {
    std::vector<std::string> sets = std::move(setCalls);
    // A moved-from vector is valid but not sure to be empty, so it is cleared before further calls
    // are collected.
    setCalls.clear();
    return sets;
  }
};

// Gives each test the installed sample driver, an open printer and a filled model. Most tests call
// Device first, then ApplyWith or a request of their own, and read the result through EntryOf,
// Value and TakeCalls.
class AdcInfoControlTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The library path is fixed by the first request that uses it and would carry over into the
    // next test, so it is forgotten here and again in TearDown.
    ForgetAdcLibraryBinding();
    module_ = test::InstallSampleAndLoadLibrary(SamplesBuildDir());
    // A failed assertion ends SetUp early, but GoogleTest still calls TearDown, which is why
    // TearDown tests both handles for null.
    ASSERT_NE(module_, nullptr);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"QV"), &printer_, nullptr));
    data_.printer = printer_;
    data_.globals = {{"*DriverADCDLL:", "qvadc.dll"}, {"*AddResoDLL:", "qvadcres.dll"},
                     {"*DeviceDLL:", "qvdevice.dll"}, {"*SysObjectID:", "1.3.6.1.4.1"}};
    // Strings 30107 and 30108 are the two texts the button test expects in ADCResult, for success
    // and for failure.
    data_.strings = {{8308, u"1033"}, {30107, u"Settings were read from the printer."},
                     {30108, u"The printer could not be asked."}};
    // The stored address is the one Device writes by default, so a request finds the device unless
    // a test changes either side. The trimmer starts as "False", which keeps both creep sizes at
    // 0.
    data_.values = {{"pfsst_FeatureSet", "QV"}, {"NetworkAddress", "192.0.2.20"}, {"CommunityName", "public"},
                    {"TrimmerSquareFold", "False"}, {"TrayComposition", "1Tray"}};
    data_.FillAdcTables();
    // Installing the driver and opening the printer may leave log entries of their own; dropping
    // them lets a test count only what it causes.
    qv::ClearLoggedCalls();
  }
  // Releases in the reverse order of SetUp, with the base class last because the handles belong to
  // the machine it set up.
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    if (module_) FreeLibrary(module_);
    ForgetAdcLibraryBinding();
    MachineTest::TearDown();
  }

  // The pretend device the stand-in answers for, at the stored address unless it says otherwise.
  void Device(std::string text) {
    // The default section is added only when the text has none, so a test can give its own
    // address, community or failure code. An empty text therefore still describes a device that
    // can be reached but answers nothing else.
    if (text.find("[device]") == std::string::npos) text = "[device]\naddress=192.0.2.20\n" + text;
    const auto folder = machine().DriveC() / "qv";
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the text is complete on disk
    // before a request reads it. Binary mode keeps the line ends as written.
    std::ofstream(folder / "device.ini", std::ios::binary) << text;
    // Names the same file by its path inside the simulated machine, where DriveC() is the root of
    // C:.
    machine().SetKnob("standin.qvadc.profile", "C:\\qv\\device.ini");
  }
  // The calls the auto-configuration library got since the last look: "ENTRY ARGUMENTS" lines.
  std::vector<std::string> TakeCalls() {
    // A line is built from the function name and the second logged text; the first text names the
    // library and serves as the filter. The size is tested first because shorter entries have no
    // second text. The whole log is cleared afterwards, entries of other libraries included.
    std::vector<std::string> calls;
    for (const auto& call : qv::ProcessLoggedCalls())
      if (call.texts.size() > 1 && qv::Utf16ToUtf8(call.texts[0]) == "qvadc.dll")
        calls.push_back(call.function + " " + qv::Utf16ToUtf8(call.texts[1]));
    qv::ClearLoggedCalls();
    return calls;
  }
  // Counts lines that contain the text, not occurrences: a line holding it twice adds one. A short
  // text also matches longer names that contain it.
  static int Count(const std::vector<std::string>& calls, const std::string& what) {
    int n = 0;
    for (const auto& call : calls) n += call.find(what) != std::string::npos ? 1 : 0;
    return n;
  }
  // Mode 3 as at sheet initialisation: no read-back, the answers applied on result 0.
  INT ApplyWith(const std::vector<std::string>& list, AdcOptionMap& map) {
    // Replaces the whole option list, so nothing from an earlier call is requested again. The
    // caller's map is overwritten even when the request fails, which lets the lock test check that
    // a refused request leaves no entries.
    data_.options["InstallableOptionList"] = list;
    CADCInfomationControl request(nullptr, &data_);
    std::string address;
    INT result = request.Run(3, address);
    map = request.ResultMap();
    return result;
  }
  // A request for `list` over the settings `values` and the device file `device`.
  AdcOptionMap ApplyOver(const std::map<std::string, std::string>& values, const std::string& device,
                         const std::vector<std::string>& list) {
    // Replaces all settings, so a case cannot see what an earlier one applied; the other tables of
    // the model stay as they are. The result is checked with EXPECT because a fatal assertion
    // cannot be used in a function that returns a value.
    data_.values = values;
    Device(device);
    AdcOptionMap map;
    EXPECT_EQ(ApplyWith(list, map), kAdcResultOk);
    return map;
  }
  // The request's entry for `feature`, "-" for none.
  static std::string EntryOf(const AdcOptionMap& map, const std::string& feature) {
    auto it = map.find(feature);
    return it == map.end() ? "-" : it->second;
  }
  // "(unset)" keeps a setting that was never stored apart from one stored as an empty text, which
  // is what a cleared custom name becomes.
  std::string Value(const std::string& feature) {
    auto it = data_.values.find(feature);
    return it == data_.values.end() ? "(unset)" : it->second;
  }

  // Both handles are owned by the fixture and stay null until SetUp succeeds. data_.printer is
  // only a copy of printer_, so a test may set it to null without losing the handle.
  HMODULE module_ = nullptr;
  HANDLE printer_ = nullptr;
  AdcData data_;
};

// One case per group of rows: the device's answers and what each listed feature becomes
// ("-" for no entry).
TEST_F(AdcInfoControlTest, InstallableOptionRows) {
  // The model's rows are laid over the base settings for one case only. The keys of expected have
  // a second use: together they form the option list of the request.
  struct Case {
    const char* what;
    std::string device;
    std::map<std::string, std::string> model;
    std::map<std::string, std::string> expected;
  };
  // A number followed by ";code=5" is an answer whose call fails, so it gives no entry even though
  // a value is present. For the mailbox bits, 5 is binary 101: bits 0 and 2 are set, so mailboxes
  // 1 and 3 become "False" and the others "True". Limits are tested on both sides: 998 speed dials
  // give "False" and 999 give "True", while a booklet count of 999 is accepted and 1000 gives no
  // entry.
  const Case cases[] = {
      {"booleans: answered, unanswered, failing", "[bool]\nHardDisk=1\nRamDisk=0\nDuplexModule=1;code=5\n", {},
       {{"HardDisk", "True"}, {"RamDisk", "False"}, {"DuplexOption", "-"}, {"Stacker", "-"}}},
      {"integers to True/False",
       "[int]\nEnvelopeTraySetting=1\nUseEnvelopeAsPaperType=2\nFAXType=2\nFAXMaxSpeedDial=998\n"
       "PrintLimitedOffCoating1=3;code=8\nSpeedModeSetting=0\nPaperSize8KSetting=1\nSmallTraySetting=1;code=4\n",
       {},
       {{"EnvelopeTraySetting", "True"}, {"EnvelopeFuser", "False"}, {"FaxKit2", "True"},
        {"PhonebookExpansion", "False"}, {"CancelGlossLimitation", "True"}, {"SpeedModeSetting", "False"},
        {"SwitchPaperSize", "Taiwan"}, {"SmallSizeFeederSetting", "-"}}},
      {"texts with their limits",
       "[int]\nMinPasswordLength=100\nFinisherBookletImpression=999\nPaperSizeGroupSetting=6\nUserPromptSetting=3\n"
       "FAXMaxSpeedDial=999\n",
       {},
       {{"MinDigitPasscode", "-"}, {"MaxBookletNumber", "MaxBookletNum_999"}, {"RegionalPaperSetting", "-"},
        {"SelectAccountingID", "Both"}, {"PhonebookExpansion", "True"}}},
      {"texts within their limits", "[int]\nMinPasswordLength=12\nFinisherBookletImpression=1000\nPaperSizeGroupSetting=4\n",
       {}, {{"MinDigitPasscode", "12"}, {"MaxBookletNumber", "-"}, {"RegionalPaperSetting", "Kai"}}},
      {"mailbox permissions from bits", "[int]\nMonopolyMailboxBin=5\n", {},
       {{"PermissionMailbox1", "False"}, {"PermissionMailbox2", "True"}, {"PermissionMailbox3", "False"},
        {"PermissionMailbox4", "True"}, {"PermissionMailbox10", "True"}}},
      {"entries made in every case, the device silent", "", {},
       {{"OffsetCatchTray", "False"}, {"HCFTray", "None"}, {"TrayComposition", "1Tray"},
        {"HolePunchingSettings", "None"}, {"NormalPaperCreepSize", "0"}, {"ThickPaperCreepSize", "0"}}},
      {"offset catch without finisher, second high-capacity feeder, creep read with the trimmer",
       "[bool]\nOffsetCatch=1\nFinisher=0\nInTrayHCF2=1\nInTrayHCFA3=1\n[int]\n"
       "TrimmingShiftValueStationaryPaper=12\nTrimmingShiftValueThickPaper=3;code=9\n",
       {{"TrimmerSquareFold", "True"}},
       {{"OffsetCatchTray", "True"}, {"HCFTray", "HCF2"}, {"NormalPaperCreepSize", "12"},
        {"ThickPaperCreepSize", "0"}}},
      {"finisher with fold", "[bool]\nFinisherFolder=1\n[int]\nFinisherType=5\n", {},
       {{"Finisher", "DFinisherFold"}, {"TriFoldOutputTray", "True"}}},
      {"finisher types", "[int]\nFinisherType=8\n", {}, {{"Finisher", "AFinisher"}, {"TriFoldOutputTray", "-"}}},
      {"unknown finisher type", "[int]\nFinisherType=3\n", {}, {{"Finisher", "None"}}},
      {"punch 2+3 holes", "[bool]\nFinisherPunchHole2=1\nFinisherPunchHole3=1\n", {},
       {{"HolePunchingSettings", "2_3_Holes"}}},
      {"punch 2+3 holes with the C finisher", "[bool]\nFinisherPunchHole2_3=1\n[int]\nFinisherType=4\n", {},
       {{"HolePunchingSettings", "3_Holes"}, {"Finisher", "CFinisher"}}},
      {"punch 3+4", "[bool]\nFinisherPunchHole3=1\nFinisherPunchHole4=1\n", {},
       {{"HolePunchingSettings", "3_4Holes"}}},
      {"tray composition: high capacity wins", "[bool]\nInTrayEx1=1\nInTrayEx2=1\nInTrayEx3HCF=1\n", {},
       {{"TrayComposition", "4TrayHC"}}},
      {"tray composition: three trays", "[bool]\nInTrayEx2=1\n", {}, {{"TrayComposition", "3Tray"}}},
      {"memory by its mapped size", "[int]\nMemorySizeInMByte=1024\n", {}, {{"InstalledMemory", "Mem1024"}}},
      {"memory no option maps", "[int]\nMemorySizeInMByte=300\n", {}, {{"InstalledMemory", "-"}}},
      {"firmware below the first limit", "[int]\nPrinterRomVersionMajor=1\nPrinterRomVersionMinor=1\nPrinterRomVersionRevision=9\n",
       {}, {{"ROMVersion", "Rom1"}}},
      {"firmware between the limits", "[int]\nPrinterRomVersionMajor=1\nPrinterRomVersionMinor=5\nPrinterRomVersionRevision=0\n",
       {}, {{"ROMVersion", "Rom2"}}},
      {"firmware at the last limit", "[int]\nPrinterRomVersionMajor=2\nPrinterRomVersionMinor=0\nPrinterRomVersionRevision=0\n",
       {}, {{"ROMVersion", "Rom3"}}},
      {"firmware not fully read", "[int]\nPrinterRomVersionMajor=2\nPrinterRomVersionMinor=0;code=3\n", {},
       {{"ROMVersion", "-"}}},
  };
  // Each case requests the features of all cases, so a rule also runs when the device says nothing
  // about it. Features named in several cases, such as TrayComposition, appear more than once in
  // the list, and the request has to cope with that. "NotARule" shows that an unknown name is
  // passed over without an entry.
  std::vector<std::string> list = {"NotARule"};
  for (const auto& c : cases)
    for (const auto& [feature, option] : c.expected) list.push_back(feature);
  // Requests write into data_.values, so the starting settings are copied here and put back before
  // each case; otherwise an option applied in one case would still stand in the next.
  const auto base = data_.values;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Device(c.device);
    data_.values = base;
    for (const auto& [feature, value] : c.model) data_.values[feature] = value;
    AdcOptionMap map;
    ASSERT_EQ(ApplyWith(list, map), kAdcResultOk);
    EXPECT_EQ(map.count("NotARule"), 0u);
    for (const auto& [feature, option] : c.expected) {
      EXPECT_EQ(EntryOf(map, feature), option) << feature;
      // Without an entry the feature keeps whatever value the case began with, so the settings are
      // compared only where an entry is expected.
      if (option != "-") {
        EXPECT_EQ(Value(feature), option) << feature << " applied";
      }
    }
  }
}

// The device reports 1.5.0, which InstallableOptionRows maps to Rom2 when the limits are good. The
// missing entry is therefore caused by the limit alone, and a bad limit gives no entry rather than
// the next option. In "1.2.300" the last part is too large for a byte.
TEST_F(AdcInfoControlTest, FirmwareLimitsThatDoNotReadEndTheMapping) {
  // The last one reads as 1.2.0 but is longer than a limit may be.
  for (const char* limit : {"1.x", "0", "1.2.3.4", "1.2.300", "1.2.0000000000000000000000000000"}) {
    data_.optionKeywords[{"ROMVersion", "Rom2", "*Talvex_ROMLimit:"}] = {limit};
    Device("[int]\nPrinterRomVersionMajor=1\nPrinterRomVersionMinor=5\nPrinterRomVersionRevision=0\n");
    AdcOptionMap map;
    ASSERT_EQ(ApplyWith({"ROMVersion"}, map), kAdcResultOk);
    EXPECT_EQ(map.count("ROMVersion"), 0u) << limit;
  }
  // InTrayEx2 alone normally gives "3Tray". With that option hidden the mapping moves on to the
  // next larger one, "4Tray".
  data_.hidden["TrayComposition"] = {"3Tray"};
  Device("[bool]\nInTrayEx2=1\n");
  AdcOptionMap map;
  ASSERT_EQ(ApplyWith({"TrayComposition"}, map), kAdcResultOk);
  EXPECT_EQ(map["TrayComposition"], "4Tray") << "three trays hidden by the rules";
}

// Follows tray answers into the paper settings. Device trays 0 and 1 become settings trays 1 and
// 2, while 2, 3 and 5 become 5, 6 and 7, so settings trays 3 and 4 must stay unset.
TEST_F(AdcInfoControlTest, TraysBecomeTrayPaper) {
  // A name the device does not report, stored beforehand so that clearing it can be seen.
  data_.values["Custom_PaperType01_CustomName"] = "old";
  // Each row tests one rule. Row 0 carries custom names in brackets, row 1 has the sides swapped,
  // row 2 is 500 short of A4 in length and lacks a closing bracket, row 3 has a size and a colour
  // the tables do not know, and row 5 has a zero width and empty names. Row 4 would fail if it
  // were asked for, which would stop all tray settings from being stored.
  Device("[bool]\nInTrayEx2HCF=1\n[trays]\n"
         "0=210000,297000,customPaper3(Glossy A),custom2(Sky)\n"
         "1=297000,210000,specialStock,sand\n"
         "2=210000,296500,customPaper(Broken,white\n"
         "3=100000,150000,stationery,nocolour\n"
         "4=0,0,stationery,white;code=5\n"
         "5=0,297000,,\n");
  AdcOptionMap map;
  ASSERT_EQ(ApplyWith({"TrayComposition"}, map), kAdcResultOk);
  const auto calls = TakeCalls();
  EXPECT_EQ(Count(calls, "QVZADC_GetInputTrayInfo"), 5);
  EXPECT_EQ(Count(calls, "index=4"), 0) << "device tray 4 is never asked";
  EXPECT_EQ(data_.wide["Custom_PaperType03_CustomName"], u"Glossy A");
  EXPECT_EQ(data_.wide["Custom02_CustomName"], u"Sky");
  EXPECT_EQ(Value("Custom_PaperType01_CustomName"), "") << "the other custom names are cleared";
  // 210000 by 297000 gives A4 with "LEF", and the swapped sides give A4 with "SEF". A length of
  // 296500 still counts as A4, but 100000 by 150000 matches nothing and is kept as a "*Size:"
  // text. The unclosed bracket makes the paper type "*Undefined" without spoiling the size of the
  // same tray.
  const std::map<std::string, std::string> expected = {
      {"PaperSize_Tray1", "A4"},         {"PaperDirection_Tray1", "LEF"},
      {"PaperType_Tray1", "Custom_PaperType03"}, {"PaperColor_Tray1", "Custom02"},
      {"PaperWidth_Tray1", "210000"},    {"PaperLength_Tray1", "297000"},
      {"PaperSize_Tray2", "A4"},         {"PaperDirection_Tray2", "SEF"},
      {"PaperType_Tray2", "Special"},    {"PaperColor_Tray2", "Sand"},
      {"PaperSize_Tray5", "A4"},         {"PaperType_Tray5", "*Undefined"},
      {"PaperSize_Tray6", "*Size:100000,150000"}, {"PaperDirection_Tray6", "LEF"},
      {"PaperType_Tray6", "Plain"},      {"PaperColor_Tray6", "*Undefined"},
      {"PaperSize_Tray7", "*Undefined"}, {"PaperType_Tray7", "None"},
      {"PaperColor_Tray7", "*Undefined"},  // no colour row for the empty name, no option named by it
      {"PaperSize_Tray3", "(unset)"},    {"PaperSize_Tray4", "(unset)"},
  };
  for (const auto& [feature, value] : expected) EXPECT_EQ(Value(feature), value) << feature;
}

// Tray settings are stored all together or not at all. In the first text tray 0 is good and tray 3
// fails, so nothing may be stored or cleared until every tray has been read. The second text fails
// with a code for the whole section and the third reports an impossible count.
TEST_F(AdcInfoControlTest, AFailingTrayChangesNoTrayPaper) {
  // These two settings are what a half-finished update would change: the size of tray 1 and the
  // custom name that tray 0 would replace.
  data_.values["PaperSize_Tray1"] = "A3";
  data_.values["Custom_PaperType03_CustomName"] = "Kept";
  for (const char* trays : {"[trays]\n0=210000,297000,customPaper3(New),white\n3=1,1,stationery,white;code=5\n",
                            "[trays]\ncode=7\n0=210000,297000,stationery,white\n",
                            "[trays]\ncount=65535\n0=210000,297000,stationery,white\n"}) {
    SCOPED_TRACE(trays);
    Device(std::string("[bool]\nHardDisk=1\n") + trays);
    AdcOptionMap map;
    ASSERT_EQ(ApplyWith({"HardDisk"}, map), kAdcResultOk);
    EXPECT_EQ(Value("HardDisk"), "True") << "the installable options are still applied";
    EXPECT_EQ(Value("PaperSize_Tray1"), "A3");
    EXPECT_EQ(Value("Custom_PaperType03_CustomName"), "Kept") << "no custom name cleared";
    // Removed so that the next round has to apply the option again; a value left over would pass
    // the check by itself.
    data_.values.erase("HardDisk");
  }
}

// GetPrinterInfo's report by the request's outcome.
TEST_F(AdcInfoControlTest, ButtonReportsTheOutcome) {
  // The applied flag stands for three settings that must change together: HardDisk and the two
  // Caps...Changed marks. The address and community are the values expected in the settings
  // afterwards.
  struct Case {
    const char* what;
    std::string device;
    const char* bidi;
    const char16_t* result;
    bool applied;
    const char* address;
    const char* community;
  };
  // The read-back and the final result are separate outcomes. With select=8 the address and
  // community are read and stored and the tray flag is "On", yet the request fails and applies no
  // options. If either read-back fails, both stored values are kept, even when the other one was
  // read. A device that cannot be opened clears the address but leaves the community. Texts of 32
  // and 256 characters fill their fields with no room for the closing NUL and count as failed
  // reads.
  const Case cases[] = {
      {"answered", "[device]\naddress=192.0.2.77\ncommunity=private\n[bool]\nHardDisk=1\n", "On",
       u"Settings were read from the printer.", true, "192.0.2.77", "private"},
      {"selected with 8", "[device]\naddress=192.0.2.77\nselect=8\n[bool]\nHardDisk=1\n", "On",
       u"The printer could not be asked.", false, "192.0.2.77", ""},  // the device answered an empty one
      {"read-back failing", "[device]\naddress=192.0.2.77;code=5\ncommunity=private\n[bool]\nHardDisk=1\n", "Off",
       u"The printer could not be asked.", false, "192.0.2.20", "public"},
      {"community failing", "[device]\naddress=192.0.2.77\ncommunity=x;code=40\n[bool]\nHardDisk=1\n", "Off",
       u"The printer could not be asked.", false, "192.0.2.20", "public"},
      {"community without its NUL", "[device]\naddress=192.0.2.77\ncommunity=" + std::string(32, 'c') + "\n", "Off",
       u"The printer could not be asked.", false, "192.0.2.20", "public"},
      {"address without its NUL", "[device]\naddress=" + std::string(256, '7') + "\n", "Off",
       u"The printer could not be asked.", false, "192.0.2.20", "public"},
      {"not reachable", "[device]\nreachable=no\n", "Off", u"The printer could not be asked.", false, "", "public"},
      {"bad device line", "[int]\nFinisherType=x\n", "Off", u"The printer could not be asked.", false, "", "public"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    data_.values = {{"pfsst_FeatureSet", "QV"}, {"NetworkAddress", "192.0.2.20"}, {"CommunityName", "public"}};
    data_.options["InstallableOptionList"] = {"HardDisk"};
    Device(c.device);
    CADCInfomationControl request(nullptr, &data_);
    std::string address = "unchanged";
    request.GetPrinterInfo(address);
    EXPECT_EQ(Value("GetTrayInfomation"), c.bidi);
    EXPECT_EQ(data_.wide["ADCResult"], c.result);
    EXPECT_EQ(Value("HardDisk"), c.applied ? "True" : "(unset)");
    EXPECT_EQ(Value("CapsPapersChanged"), c.applied ? "On" : "(unset)");
    EXPECT_EQ(Value("CapsOtherChanged"), c.applied ? "On" : "(unset)");
    EXPECT_EQ(Value("NetworkAddress"), c.address);
    EXPECT_EQ(Value("CommunityName"), c.community);
    const auto calls = TakeCalls();
    // The two counts are compared with each other, not with a fixed number, so the check also
    // holds for cases that open nothing.
    EXPECT_EQ(Count(calls, "QVZADC_OpenDevice"), Count(calls, "QVZADC_CloseDevice")) << "every handle closed once";
  }
}

// Compares mode 2, which reads the device's address back and applies nothing, with mode 3, which
// applies the answers and uses the stored address. In mode 2 the device's own code, here 5, is
// returned and the caller's address is left alone.
TEST_F(AdcInfoControlTest, StatusButtonAndSheetModes) {
  Device("[device]\naddress=192.0.2.20;code=5\n[bool]\nHardDisk=1\n");
  data_.options["InstallableOptionList"] = {"HardDisk"};
  {
    CADCInfomationControl request(nullptr, &data_);
    std::string address = "unchanged";
    EXPECT_EQ(request.Run(2, address), 5) << "the failing read is the result: nothing to open";
    EXPECT_EQ(address, "unchanged");
  }
  Device("[device]\naddress=192.0.2.20\n[bool]\nHardDisk=1\n");
  {
    CADCInfomationControl request(nullptr, &data_);
    std::string address;
    EXPECT_EQ(request.Run(2, address), kAdcResultOk);
    EXPECT_EQ(address, "192.0.2.20");
    EXPECT_EQ(Value("HardDisk"), "(unset)") << "the status button applies nothing";
  }
  // Drops the calls of the mode 2 requests, which do read the address back, so that the zero
  // expected below counts mode 3 only.
  TakeCalls();
  {
    CADCInfomationControl request(nullptr, &data_);
    std::string address;
    EXPECT_EQ(request.Run(3, address), kAdcResultOk);
    EXPECT_EQ(address, "192.0.2.20") << "the stored address";
    EXPECT_EQ(Value("HardDisk"), "True");
    const auto calls = TakeCalls();
    EXPECT_EQ(Count(calls, "_QVZADC_NetworkAddress"), 0) << "sheet initialisation reads nothing back";
    EXPECT_EQ(Count(calls, "name=\"_QVZADC_EWSTryAddress\" value=\"192.0.2.20\""), 1);
    EXPECT_EQ(Count(calls, "name=\"_QVZADC_LangId\" value=1033"), 1);
    EXPECT_EQ(Count(calls, "name=\"_QVZADC_Mode\" value=3"), 1);
  }
}

// The address given is stored once the request succeeds, but the community is used for that
// request only and the stored one stays "public". The second call fails with 16 and must leave the
// address stored by the first.
TEST_F(AdcInfoControlTest, RunForAddressKeepsTheSettingsOwnOnFailure) {
  Device("[device]\naddress=192.0.2.88\ncommunity=secret\n");
  CADCInfomationControl request(nullptr, &data_);
  EXPECT_EQ(request.RunForAddress("192.0.2.88", "secret"), kAdcResultOk);
  EXPECT_EQ(Value("NetworkAddress"), "192.0.2.88");
  EXPECT_EQ(Value("CommunityName"), "public");
  // Taken before the second request, which is given the same community and could add to the count.
  const auto calls = TakeCalls();
  EXPECT_EQ(Count(calls, "value=\"secret\""), 1) << "the given community is sent";
  EXPECT_EQ(request.RunForAddress("192.0.2.99", "secret"), 16) << "no device at that address";
  EXPECT_EQ(Value("NetworkAddress"), "192.0.2.88");
}

TEST_F(AdcInfoControlTest, LockedOptionAppliesNothing) {
  // The lock holds HardDisk at its default "False" while the device answers 1, which maps to
  // "True". This one conflict refuses the whole request: the unlocked RamDisk and the tray paper
  // stay unset too.
  data_.customizeFlags["HardDisk"] = "NotChange";
  data_.defaults["HardDisk"] = {"False"};
  data_.values["TrayComposition"] = "1Tray";
  Device("[bool]\nHardDisk=1\nRamDisk=1\n[trays]\n0=210000,297000,stationery,white\n");
  // Emptied so that the message boxes counted below come from this request alone.
  qv::user::Recorder::Clear();
  AdcOptionMap map;
  EXPECT_EQ(ApplyWith({"HardDisk", "RamDisk"}, map), kAdcResultFailed);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(Value("RamDisk"), "(unset)");
  EXPECT_EQ(Value("PaperSize_Tray1"), "(unset)");
  int boxes = 0;
  for (const auto& call : qv::user::Recorder::Calls()) boxes += call.function == "MessageBoxW" ? 1 : 0;
  EXPECT_EQ(boxes, 1) << "message 116";

  // HardDisk=0 maps to "False", the same as the locked default, so there is no conflict and
  // RamDisk is applied.
  Device("[bool]\nHardDisk=0\nRamDisk=1\n");
  EXPECT_EQ(ApplyWith({"HardDisk", "RamDisk"}, map), kAdcResultOk) << "the locked option's own default passes";
  EXPECT_EQ(Value("RamDisk"), "True");
}

// The model takes what SetValue writes as it is: a device number beyond the feature's range is
// brought within it, and an answer the feature has no option for is not applied (nor checked
// against a lock); the setting keeps its value.
TEST_F(AdcInfoControlTest, AnswersAreHeldToWhatTheDescriptionAllows) {
  // With the trimmer off the creep sizes would be 0 whatever the device says, so it is switched on
  // for the ranges to matter.
  data_.values["TrimmerSquareFold"] = "True";
  // NormalPaperCreepSize has both ends of its range, ThickPaperCreepSize only the upper one.
  data_.featureKeywords = {{{"NormalPaperCreepSize", "*MinValue:"}, "0"},
                           {{"NormalPaperCreepSize", "*MaxValue:"}, "50"},
                           {{"ThickPaperCreepSize", "*MaxValue:"}, "40"}};
  // The booklet count and passcode length are choices from a list, so a number between two options
  // is dropped and not rounded to a neighbour.
  data_.options["MaxBookletNumber"] = {"MaxBookletNum_15", "MaxBookletNum_20"};
  data_.options["MinDigitPasscode"] = {"1", "4", "12"};
  // The booklet count is locked: an answer the driver could not apply must not refuse the rest.
  data_.customizeFlags["MaxBookletNumber"] = "NotChange";
  data_.defaults["MaxBookletNumber"] = {"MaxBookletNum_15"};
  struct Case {
    const char* what;
    std::string device;
    std::map<std::string, std::string> expected;  // "-" for no entry
  };
  // Numbers are moved to the nearest end of the range: 999 becomes 50, 2147483647 becomes 40 and
  // -5 becomes 0. The lowest 32-bit number passes unchanged for thick paper, which has no minimum.
  // A booklet count of 30 and a passcode length of 13 name no option and give no entry; a count of
  // 15 equals the locked default and passes.
  const Case cases[] = {
      {"within",
       "[int]\nTrimmingShiftValueStationaryPaper=25\nTrimmingShiftValueThickPaper=40\nFinisherBookletImpression=15\n"
       "MinPasswordLength=12\n",
       {{"NormalPaperCreepSize", "25"}, {"ThickPaperCreepSize", "40"}, {"MaxBookletNumber", "MaxBookletNum_15"},
        {"MinDigitPasscode", "12"}}},
      {"beyond",
       "[int]\nTrimmingShiftValueStationaryPaper=999\nTrimmingShiftValueThickPaper=2147483647\n"
       "FinisherBookletImpression=30\nMinPasswordLength=13\n",
       {{"NormalPaperCreepSize", "50"}, {"ThickPaperCreepSize", "40"}, {"MaxBookletNumber", "-"},
        {"MinDigitPasscode", "-"}}},
      {"below", "[int]\nTrimmingShiftValueStationaryPaper=-5\nTrimmingShiftValueThickPaper=-2147483648\n",
       {{"NormalPaperCreepSize", "0"}, {"ThickPaperCreepSize", "-2147483648"}}},  // no minimum given
  };
  const std::vector<std::string> list = {"NormalPaperCreepSize", "ThickPaperCreepSize", "MaxBookletNumber",
                                         "MinDigitPasscode"};
  // Copied after the trimmer was switched on, because ApplyOver replaces all settings and would
  // otherwise switch it off again.
  const auto base = data_.values;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AdcOptionMap map = ApplyOver(base, c.device, list);
    for (const auto& [feature, option] : c.expected) {
      EXPECT_EQ(EntryOf(map, feature), option) << feature;
      EXPECT_EQ(Value(feature), option == "-" ? "(unset)" : option) << feature;
    }
  }
}

// An entry whose default cannot be read is not applied, so a lock on its feature refuses nothing.
TEST_F(AdcInfoControlTest, AnEntryThatIsNotAppliedMeetsNoLock) {
  // The creep size gets an entry of "0" even when the device is silent, so the request does meet
  // this locked feature; only the removed default keeps the entry from being applied.
  data_.defaults.erase("NormalPaperCreepSize");
  data_.customizeFlags["NormalPaperCreepSize"] = "NotChange";
  Device("[bool]\nHardDisk=1\n");
  AdcOptionMap map;
  EXPECT_EQ(ApplyWith({"NormalPaperCreepSize", "HardDisk"}, map), kAdcResultOk);
  EXPECT_EQ(Value("HardDisk"), "True");
  EXPECT_EQ(Value("NormalPaperCreepSize"), "(unset)");
}

// After the button's request the rules that run when the sheet opens settle what the new options
// imply; sheet initialisation (mode 3) leaves that to the sheet, and a refused answer sets nothing.
TEST_F(AdcInfoControlTest, TheButtonSettlesTheOpeningRules) {
  // The second solution sets the same feature as the device's answer, to a different value.
  // Whichever is found at the end shows which of the two was written last.
  data_.solutions = {{"StapleInMenu", "Off", 0}, {"Finisher", "Installed", 0}};
  data_.options["InstallableOptionList"] = {"Finisher", "Stacker"};
  Device("[int]\nFinisherType=2\n");
  std::string address;
  CADCInfomationControl(nullptr, &data_).Run(3, address);
  EXPECT_EQ(Value("Finisher"), "BFinisher");
  EXPECT_EQ(Value("StapleInMenu"), "(unset)") << "sheet initialisation runs no rules";

  CADCInfomationControl(nullptr, &data_).GetPrinterInfo(address);
  EXPECT_EQ(Value("StapleInMenu"), "Off");
  EXPECT_EQ(Value("Finisher"), "Installed") << "the rules come after the device's answers";

  // Removes the result of the first button request, so that "Off" could only come back if the
  // refused request ran the rules.
  data_.values.erase("StapleInMenu");
  // Stacker is locked at "False" and the device now reports OutTrayHCS, so this answer meets the
  // lock and the button request is refused.
  data_.customizeFlags["Stacker"] = "NotChange";
  data_.defaults["Stacker"] = {"False"};
  Device("[bool]\nOutTrayHCS=1\n[int]\nFinisherType=2\n");
  CADCInfomationControl(nullptr, &data_).GetPrinterInfo(address);
  EXPECT_EQ(Value("StapleInMenu"), "(unset)") << "a locked answer applies nothing, the rules included";
  EXPECT_EQ(Value("GetTrayInfomation"), "Off");
}

// Answers no device should give are refused or read within their fields, never beyond them.
TEST_F(AdcInfoControlTest, ImpossibleAnswers) {
  // A name filling its 64 bytes is followed at once by the colour field: it must not run into it.
  const std::string longName(64, 'k');
  // Gives the 64-character name an option of its own. The type can match "Long" only if the name
  // is read to its full length and stops there, before the colour that follows.
  data_.options["PaperType"].push_back("Long");
  data_.optionKeywords[{"PaperType", "Long", "*TalvexName:"}] = {longName};
  // A paper dimension of the description beyond 32 bits is no size to match, and no overflow.
  data_.options["PaperSize"].insert(data_.options["PaperSize"].begin(), "Huge");
  // Subtracting this number from an ordinary size such as 210000 would overflow 64 bits, so it has
  // to be ruled out before any sizes are compared.
  data_.optionKeywords[{"PaperSize", "Huge", "PaperDimension"}] = {"-9223372036854775807", "-9223372036854775807"};
  struct Case {
    const char* what;
    std::string device;
    std::map<std::string, std::string> expected;  // "-" for no entry
  };
  // A mailbox value of -1 has all bits set, so every mailbox permission becomes "False", while
  // negative counts give no entry. 256 is the first number that does not fit a byte. A negative
  // paper width is still stored as it was read, although the size becomes "*Undefined". A colour
  // name of 64 characters matches no colour and does not disturb the size of its tray.
  const Case cases[] = {
      {"negative counts and lengths", "[int]\nMinPasswordLength=-1\nFinisherBookletImpression=-5\nMonopolyMailboxBin=-1\n",
       {{"MinDigitPasscode", "-"}, {"MaxBookletNumber", "-"}, {"PermissionMailbox1", "False"},
        {"PermissionMailbox10", "False"}}},
      {"a firmware part over a byte", "[int]\nPrinterRomVersionMajor=1\nPrinterRomVersionMinor=256\nPrinterRomVersionRevision=0\n",
       {{"ROMVersion", "-"}}},
      {"a firmware level of zero", "[int]\nPrinterRomVersionMajor=0\nPrinterRomVersionMinor=0\nPrinterRomVersionRevision=0\n",
       {{"ROMVersion", "-"}}},
      {"negative tray sizes, names without their NUL",
       "[trays]\n0=-210000,-297000," + longName + ",white\n1=210000,297000,stationery," + std::string(64, 'w') + "\n",
       {{"PaperSize_Tray1", "*Undefined"}, {"PaperWidth_Tray1", "-210000"}, {"PaperType_Tray1", "Long"},
        {"PaperColor_Tray1", "White"}, {"PaperSize_Tray2", "A4"}, {"PaperColor_Tray2", "*Undefined"}}},
  };
  std::vector<std::string> list = {"MinDigitPasscode", "MaxBookletNumber", "PermissionMailbox1", "PermissionMailbox10",
                                   "ROMVersion"};
  const auto base = data_.values;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AdcOptionMap map = ApplyOver(base, c.device, list);
    for (const auto& [feature, option] : c.expected) {
      // Tray paper is written straight to the settings and is not part of the request's map, so
      // these rows are looked up with Value.
      if (feature.find("_Tray") != std::string::npos) {
        EXPECT_EQ(Value(feature), option) << feature;
        continue;
      }
      EXPECT_EQ(EntryOf(map, feature), option) << feature;
    }
  }

  // A device file that is not there opens no device.
  machine().SetKnob("standin.qvadc.profile", "C:\\qv\\missing.ini");
  // The starting text shows that a failed request does not write to the caller's address.
  std::string address = "unchanged";
  EXPECT_EQ(CADCInfomationControl(nullptr, &data_).Run(2, address), kAdcResultFailed);
  EXPECT_EQ(address, "unchanged");
}

// Once a request has bound the library, a different name in the description makes later requests
// fail instead of loading a second library. The binding has to be forgotten before another name
// can be tried for its own sake.
TEST_F(AdcInfoControlTest, LibraryPathIsFixedByTheFirstRequest) {
  Device("[device]\naddress=192.0.2.20\n");
  std::string address;
  EXPECT_EQ(CADCInfomationControl(nullptr, &data_).Run(2, address), kAdcResultOk);
  data_.globals["*DriverADCDLL:"] = "other.dll";
  EXPECT_EQ(CADCInfomationControl(nullptr, &data_).Run(2, address), kAdcResultFailed);

  ForgetAdcLibraryBinding();
  // At 304 characters the name exceeds the 260 of MAX_PATH. It must be refused whole, since a
  // shortened path could name a different file.
  data_.globals["*DriverADCDLL:"] = std::string(300, 'x') + ".dll";
  EXPECT_EQ(CADCInfomationControl(nullptr, &data_).Run(2, address), kAdcResultFailed) << "never cut";
  data_.globals["*DriverADCDLL:"] = "missing.dll";
  EXPECT_EQ(CADCInfomationControl(nullptr, &data_).Run(2, address), kAdcResultFailed);
  ForgetAdcLibraryBinding();
  // Without this keyword there is no library name to build a path from, so the request fails.
  data_.globals.erase("*DriverADCDLL:");
  EXPECT_EQ(CADCInfomationControl(nullptr, &data_).Run(1, address), kAdcResultFailed);
  // The good name is restored so that the null printer is the only reason left for the last
  // failure. TearDown still closes the real handle through printer_.
  data_.globals["*DriverADCDLL:"] = "qvadc.dll";
  data_.printer = nullptr;
  EXPECT_EQ(CADCInfomationControl(nullptr, &data_).Run(1, address), kAdcResultFailed) << "no printer to read";
}

}  // namespace
}  // namespace Qvpf
