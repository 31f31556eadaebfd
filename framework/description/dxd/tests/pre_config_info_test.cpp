/*
 * Checks how a printer driver's ".cfg" file turns into display, default and enforced settings,
 * into generated description text, and finally into the loaded description. The fixture installs a
 * test printer, and a test then rewrites the installed ".cfg" and builds a fresh CPreConfigInfo on
 * it, or loads the description through CDXDSingleton. The parsing tests look at the maps and the
 * text. The loading tests also use the parse counter and the cache key to tell a description taken
 * from the cache file from a newly parsed one. Resetting the description cache stands for starting
 * a new process.
 */
#include "framework/description/dxd/pre_config_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_access.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/support/qv_file.h"
#include "platform/kernel/files.h"
#include "platform/kernel/find_file.h"
#include "platform/kernel/system_folders.h"
#include "platform/machine/knobs.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::CPreConfigInfo;
using Qvpf::DescriptionParseCount;
using Qvpf::ResetDescriptionCacheForTest;

namespace {

namespace fs = std::filesystem;
using Map = std::map<std::string, std::string>;

// The driver folder as the emulated machine sees it. It ends in a backslash, so file names are
// appended directly.
constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\";
// The installed ".cfg", which the tests overwrite. The copy SetUp puts in "driver-source" is only
// what the printer is installed from.
const std::u16string kConfig = std::u16string(kDriverFolder) + u"qvtest.cfg";

// What "SECURE_PRINT=1" generates, byte for byte.
constexpr char kSecurePrintText[] =
    "*ForcedConstraintsArray: PreConfig_HardDisk_display_DIMOUT\n"
    "{\n"
    "*Constraint: LIST(HardDisk, DIMOUT, NONE)\n"
    "}\n"
    "*ForcedConstraintsArray: PreConfig_JobType_display_DIMOUT\n"
    "{\n"
    "*Constraint: LIST(JobType, DIMOUT, NONE)\n"
    "}\n"
    "*Feature: HardDisk\n"
    "{\n"
    "*DefaultOption: True\n"
    "}\n"
    "*ForcedConstraintsArray: PreConfig_HardDisk_enforced_True\n"
    "{\n"
    "*Constraint: LIST(HardDisk.!True, SILENTCHANGE, HardDisk.True)\n"
    "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, HardDisk.True)\n"
    "*Constraint: LIST(Printing:START, SILENTCHANGE, HardDisk.True)\n"
    "}\n"
    "*ConstraintsArray: PreConfig_HardDisk_dimout_True\n"
    "{\n"
    "*Constraint: LIST(HardDisk.!True, DIMOUT, NONE)\n"
    "}\n"
    "*Feature: JobType\n"
    "{\n"
    "*DefaultOption: SecurePrint\n"
    "}\n"
    "*ForcedConstraintsArray: PreConfig_JobType_enforced_SecurePrint\n"
    "{\n"
    "*Constraint: LIST(JobType.!SecurePrint, SILENTCHANGE, JobType.SecurePrint)\n"
    "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, JobType.SecurePrint)\n"
    "*Constraint: LIST(Printing:START, SILENTCHANGE, JobType.SecurePrint)\n"
    "}\n"
    "*ConstraintsArray: PreConfig_JobType_dimout_SecurePrint\n"
    "{\n"
    "*Constraint: LIST(JobType.!SecurePrint, DIMOUT, NONE)\n"
    "}\n";

// Writes on the host's own file system, for the files a printer is installed from. Binary mode
// keeps "\n" as one byte, and an existing file is replaced.
void WriteHostFile(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Writes through the machine's file layer, where the installed driver files are. The ASSERT macros
// need a void function and leave only this helper: on a failure the calling test is marked failed
// but runs on.
void WriteMachineFile(const std::u16string& path, std::string_view text) {
  CQvFile file;
  ASSERT_TRUE(file.Open(path, CQvFile::kModeWrite));
  ASSERT_EQ(file.Write(text.data(), static_cast<DWORD>(text.size())), text.size());
}

// Sizes the buffer from the file first and then reads it in one go. A failed open or a short read
// gives an empty string, so a comparison with a non-empty expected text fails instead of passing
// on partial bytes.
std::string ReadMachineFile(const std::u16string& path) {
  std::string bytes(Qvpf::GetFileSizeByName(path), '\0');
  CQvFile file;
  if (!file.Open(path, CQvFile::kModeRead) || file.Read(bytes.data(), static_cast<DWORD>(bytes.size())) != bytes.size())
    bytes.clear();
  return bytes;
}

// GetTempPathW returns the length without the terminating null, and the path ends in a backslash,
// so callers append a file name or pattern directly.
std::u16string TempFolder() {
  std::vector<char16_t> buffer(8192);
  const DWORD length = GetTempPathW(8192, buffer.data());
  return std::u16string(buffer.data(), length);
}

// The generated files "DXD*.tmp" left in the temporary folder.
int GeneratedFilesLeft() {
  WIN32_FIND_DATAW data{};
  // Looks in the folder GetTempPathW reports at this moment, so a test that makes the temporary
  // folder unavailable must undo that before counting.
  HANDLE find = FindFirstFileW((TempFolder() + u"DXD*.tmp").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  // FindFirstFileW has already delivered the first match, so counting starts at 1 and the loop
  // adds the others.
  int count = 1;
  while (FindNextFileW(find, &data)) ++count;
  FindClose(find);
  return count;
}

// Gives each test a newly installed printer and an open handle to it. The description cache is
// reset on both sides of a test, so that a description loaded for one ".cfg" is not served to a
// test that wrote another.
class PreConfigInfoTest : public qv::test::MachineTest {
 protected:
  // A printer whose driver is named "Model 7-PCL/6", with a small description that knows JobType and
  // Duplex, and a ".cfg" the test rewrites.
  void SetUp() override {
    // The base fixture goes first because the steps below build on Root() and on the machine.
    MachineTest::SetUp();
    ResetDescriptionCacheForTest();
    const fs::path source = Root() / "driver-source";
    fs::create_directories(source);
    // The defaults here, NormalPrint and None, differ from what the loading tests configure, so a
    // loaded SecurePrint or DuplexLongEdge can only come from the ".cfg". HardDisk is left out,
    // though SECURE_PRINT also generates blocks for it.
    WriteHostFile(source / "qvtest.dxd",
                  "*Feature: JobType\n{\n*DefaultOption: NormalPrint\n*Option: NormalPrint\n*Option: SecurePrint\n}\n"
                  "*Feature: Duplex\n{\n*DefaultOption: None\n*Option: None\n*Option: DuplexLongEdge\n}\n");
    // Starts empty, so a test that writes no settings gets none.
    WriteHostFile(source / "qvtest.cfg", "");
    WriteHostFile(source / "qvtest.gpd", "*GPD\n");
    // Names the cache file, which the driver's name (with its "/") could not.
    WriteHostFile(source / "qvtest.dxdc", "");
    qv::spooler::PrinterInstall install;
    install.printerName = u"QV Test";
    // The spaces, "-" and "/" matter: the section of the ".cfg" is looked up under a form of this
    // name with those characters replaced.
    install.driverName = u"Model 7-PCL/6";
    install.driverFolder = source;
    // The handle can be opened only once the printer exists, so a failed installation ends SetUp
    // here and the test body is not run.
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(u"QV Test", &printer_, nullptr));
  }

  void TearDown() override {
    // Undoes SetUp in reverse: the cached description goes first, then the handle, then the
    // machine beneath both.
    ResetDescriptionCacheForTest();
    ClosePrinter(printer_);
    MachineTest::TearDown();
  }

  // The loaded description's "*DefaultOption:" of a feature, or "" without one.
  std::string LoadedDefault(const std::string& feature) {
    // Searches from the top level (a null node) for the "*Feature:" whose value is the given
    // keyword, then takes its first "*DefaultOption:". If either step finds nothing, the option
    // keeps its initial empty value. The description is loaded here if the cache does not hold it
    // yet.
    CDXDAccess access(CDXDSingleton::GetInstance()->GetDescription(printer_));
    DxdNodeHandle node;
    std::string option;
    if (access.FindNodeByValue(nullptr, "*Feature:", feature, &node))
      access.FindValue(&node, "*DefaultOption:", 0, option);
    return option;
  }

  // The values of a top-level keyword of the loaded description.
  std::vector<std::string> LoadedValues(const std::string& keyword) {
    // The values come back in the order the description gives them, and the tests compare them as
    // vectors, so a changed block order fails as well as a missing block.
    CDXDAccess access(CDXDSingleton::GetInstance()->GetDescription(printer_));
    std::vector<std::string> values;
    access.GetValues(nullptr, keyword, values);
    return values;
  }

  // Opened by SetUp and closed by TearDown; a test that opens another printer closes that handle
  // itself.
  HANDLE printer_ = nullptr;
};

// One macro line sets two features at once: it enforces an option on each and dims both out in the
// display.
TEST_F(PreConfigInfoTest, SecurePrintMacroGivesItsMapsAndTheExactText) {
  WriteMachineFile(kConfig, "[DEFAULT]\nSECURE_PRINT=1\n");
  const CPreConfigInfo info(printer_);
  EXPECT_EQ(info.DisplayMap(), (Map{{"HardDisk", "DIMOUT"}, {"JobType", "DIMOUT"}}));
  // A macro enforces and does not set a default, so this map stays empty although the generated
  // text holds "*DefaultOption:" lines for the enforced options.
  EXPECT_EQ(info.DefaultMap(), Map{});
  EXPECT_EQ(info.EnforcedMap(), (Map{{"HardDisk", "True"}, {"JobType", "SecurePrint"}}));
  // The text has the display blocks first, then the blocks of each enforced feature. Within a
  // group features follow the map's key order, hence HardDisk before JobType.
  EXPECT_EQ(info.GenerateDescriptionText(), kSecurePrintText);

  std::string option;
  EXPECT_TRUE(info.GetEnforcedValue("JobType", option));
  EXPECT_EQ(option, "SecurePrint");
  EXPECT_FALSE(info.GetEnforcedValue("jobtype", option)) << "feature keywords are exact";
  EXPECT_FALSE(info.GetDefaultValue("JobType", option));

  std::u16string path;
  ASSERT_TRUE(info.WriteConstraintFile(path));
  // rfind with position 0 can match only at the start, so a result of 0 means the path begins with
  // the temporary folder and "DXD".
  EXPECT_EQ(path.rfind(TempFolder() + u"DXD", 0), 0u);
  EXPECT_EQ(ReadMachineFile(path), kSecurePrintText);
  // WriteConstraintFile leaves the file to its caller, which must delete it; GeneratedFilesLeft
  // would count it otherwise.
  DeleteFileW(path.c_str());
}

TEST_F(PreConfigInfoTest, EachLineFormGivesItsMapEntryOrNone) {
  // One settings line and the three maps it must give. Three empty maps mean the line is ignored.
  struct Case {
    const char* line;
    Map display, defaults, enforced;
  };
  // A line is alias, ".", kind, "=", value, and letter case does not matter in the first row:
  // DUPLEX_LONG stands for 1, and option 1 of Duplex is DuplexLongEdge. Likewise hole2or3 stands
  // for 4, which is 2_3_Holes for Punch_Hole. The memory size has no such table: 512 just gets
  // "MB" appended.
  const Case cases[] = {
      {"duplex.ENFORCED=DUPLEX_LONG", {}, {}, {{"Duplex", "DuplexLongEdge"}}},
      {"Duplex.default=2", {}, {{"Duplex", "DuplexShortEdge"}}, {}},
      {"Option_Finisher.default=FinisherA", {}, {{"Finisher", "AFinisher"}}, {}},
      {"Option_Finisher.default=10", {}, {{"Finisher", "AFinisher"}}, {}},
      {"Option_MemorySelect.default=512", {}, {{"InstalledMemory", "512MB"}}, {}},
      {"ColorMode.display=hide", {{"OutputColor", "HIDE"}}, {}, {}},
      {"Option_Duplex.display=SHOW", {{"DuplexOption", "SHOW"}}, {}, {}},
      {"Popup_admin.enforced=TRUE", {}, {}, {{"AccountPopup_Admin", "On"}}},
      {"Option_OCT.default=off", {}, {{"OffsetCatchTray", "False"}}, {}},
      {"Punch_Hole.enforced=hole2or3", {}, {}, {{"HolePunchingSettings", "2_3_Holes"}}},
      {"monocolor_print=ON", {{"OutputColor", "DIMOUT"}}, {}, {{"OutputColor", "Gray"}}},
      {"secure_print=ON",
       {{"HardDisk", "DIMOUT"}, {"JobType", "DIMOUT"}},
       {},
       {{"HardDisk", "True"}, {"JobType", "SecurePrint"}}},
      {"Banner_Print=1", {{"BannerSheet", "DIMOUT"}}, {}, {{"BannerSheet", "StartPage"}}},
      {"duplex_print_long=On",
       {{"Duplex", "DIMOUT"}, {"DuplexOption", "DIMOUT"}},
       {},
       {{"Duplex", "DuplexLongEdge"}, {"DuplexOption", "True"}}},
      {"DUPLEX_PRINT_SHORT=1",
       {{"Duplex", "DIMOUT"}, {"DuplexOption", "DIMOUT"}},
       {},
       {{"Duplex", "DuplexShortEdge"}, {"DuplexOption", "True"}}},
      // Rejected: a value no table of the alias holds, an unknown alias, word or kind, the "=" before
      // the ".", a number written otherwise than in the table, a display value out of range, a
      // switched-off macro, and a memory size that is not a plain keyword.
      {"Option_Finisher.default=8", {}, {}, {}},
      {"Staple.default=1", {}, {}, {}},
      {"Duplex.default=sideways", {}, {}, {}},
      {"Duplex.current=1", {}, {}, {}},
      {"Duplex=1.5", {}, {}, {}},
      {"JobType.default=01", {}, {}, {}},
      {"JobType.display=3", {}, {}, {}},
      {"SECURE_PRINT=off", {}, {}, {}},
      {"SECURE_PRINT=yes", {}, {}, {}},
      {"Option_MemorySelect.default=512 }", {}, {}, {}},
      {"Option_MemorySelect.default=", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The file is replaced before a new object reads it, so a case sees its own line and nothing
    // from the one before.
    WriteMachineFile(kConfig, std::string("[DEFAULT]\n") + c.line + "\n");
    const CPreConfigInfo info(printer_);
    EXPECT_EQ(info.DisplayMap(), c.display);
    EXPECT_EQ(info.DefaultMap(), c.defaults);
    EXPECT_EQ(info.EnforcedMap(), c.enforced);
  }
}

TEST_F(PreConfigInfoTest, MacroLinesComeFirstAndTheFirstLineOfAFeatureWins) {
  // SECURE_PRINT stands near the end, yet it beats the JobType line above it and the HardDisk
  // display line below it, because macros are applied before the ordinary lines. Between the two
  // Duplex defaults the earlier one stays. The line without "=" and the ";" line give nothing.
  WriteMachineFile(kConfig,
                   "[DEFAULT]\n"
                   "JobType.enforced=normal_print\n"
                   "Duplex.default=duplex_short\n"
                   "Duplex.default=duplex_long\n"
                   "Duplex.enforced\n"
                   "; a comment\n"
                   "SECURE_PRINT=1\n"
                   "Option_HardDisk.display=show\n");
  const CPreConfigInfo info(printer_);
  EXPECT_EQ(info.EnforcedMap(), (Map{{"HardDisk", "True"}, {"JobType", "SecurePrint"}}));
  EXPECT_EQ(info.DefaultMap(), (Map{{"Duplex", "DuplexShortEdge"}}));
  EXPECT_EQ(info.DisplayMap(), (Map{{"HardDisk", "DIMOUT"}, {"JobType", "DIMOUT"}}));
}

TEST_F(PreConfigInfoTest, TheFirstMacroOfAFeatureWins) {
  struct Case {
    const char* lines;
    const char* duplex;
  };
  // Macros compete among themselves in file order, and an ordinary line loses to them wherever it
  // stands. In the third case DUPLEX_PRINT_LONG=0 is switched off and claims nothing, so the later
  // DUPLEX_PRINT_SHORT wins, still ahead of Duplex.enforced=0.
  const Case cases[] = {
      {"Duplex.enforced=0\nDUPLEX_PRINT_SHORT=1\nDUPLEX_PRINT_LONG=1\n", "DuplexShortEdge"},
      {"DUPLEX_PRINT_LONG=on\nDuplex.enforced=0\nDUPLEX_PRINT_SHORT=on\n", "DuplexLongEdge"},
      {"DUPLEX_PRINT_LONG=0\nDuplex.enforced=0\nDUPLEX_PRINT_SHORT=on\n", "DuplexShortEdge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    WriteMachineFile(kConfig, std::string("[DEFAULT]\n") + c.lines);
    std::string option;
    EXPECT_TRUE(CPreConfigInfo(printer_).GetEnforcedValue("Duplex", option));
    EXPECT_EQ(option, c.duplex);
  }
}

TEST_F(PreConfigInfoTest, EveryValueWordStandsForItsNumber) {
  // Each number with the words that stand for it. The words are not tied to one alias: "tray2",
  // "gray" and "hcf1" all mean 1, and the alias's own options decide what 1 selects.
  const std::pair<const char*, std::vector<const char*>> words[] = {
      {"1",
       {"on", "true", "gray", "dimout", "secure_print", "start_page", "duplex_long", "ab_series", "simp",
        "LightFinisher", "option1", "hole2", "tray2", "hcf1"}},
      {"0",
       {"off", "false", "auto_color", "hide", "normal_print", "use_setting", "none_duplex", "ab13in_series", "trad",
        "option0", "hole_none", "tray1", "hcf_none"}},
      {"2",
       {"color", "show", "sample_print", "none", "duplex_short", "ab8k16k_series", "FinisherB", "option2", "hole2or4",
        "tray3", "hcf2"}},
      {"3", {"box_print", "ab13in14in_series", "FinisherC", "option3", "hole3", "tray4", "hcf1a3"}},
      {"4", {"delay_print", "inch_series", "FinisherD", "option4", "hole2or3", "tray4hc", "hcf2a3"}},
      {"5", {"dfax_print", "FinisherC_Booklet", "option5"}},
      {"6", {"FinisherD_CZFold", "option6"}},
      {"7", {"FinisherSB", "option7"}},
      {"8", {"option8"}},
      {"9", {"option9"}},
      {"10", {"FinisherA"}},
  };
  // The memory size takes any value and appends "MB", so it shows the number a word stands for; a
  // text that is no word stays as written.
  std::size_t count = 0;
  for (const auto& [number, group] : words)
    for (const char* word : group) {
      SCOPED_TRACE(word);
      ++count;
      // For example "hole2" stands for 1, so the memory line yields "1MB".
      WriteMachineFile(kConfig, std::string("[DEFAULT]\nOption_MemorySelect.default=") + word + "\n");
      std::string option;
      EXPECT_TRUE(CPreConfigInfo(printer_).GetDefaultValue("InstalledMemory", option));
      EXPECT_EQ(option, std::string(number) + "MB");
    }
  // Guards the table itself: a word dropped from it would otherwise just go untested.
  EXPECT_EQ(count, 62u);
  // The optionN words end at option9, so option10 is kept as text and becomes "option10MB" rather
  // than "10MB".
  WriteMachineFile(kConfig, "[DEFAULT]\nOption_MemorySelect.default=option10\n");
  EXPECT_EQ(CPreConfigInfo(printer_).DefaultMap(), (Map{{"InstalledMemory", "option10MB"}}));
}

TEST_F(PreConfigInfoTest, EveryAliasNamesItsFeatureAndItsOptions) {
  // Options by number from 0; null where the number has none. Numbers past the list have none.
  const std::vector<const char*> yesNo = {"False", "True"}, onOff = {"Off", "On"};
  // The alias is what the ".cfg" writes, and the feature is the description keyword under which
  // the maps hold the result. The two often differ, as with ColorMode and OutputColor.
  struct Case {
    const char* alias;
    const char* feature;
    std::vector<const char*> options;
  };
  // A position in the list is the number written in the file. Finisher has gaps at 8 and 9 and an
  // option at 10, hence the null entries. The memory list stops at "10MB" only because the loop
  // below does.
  const Case cases[] = {
      {"JobType", "JobType", {"NormalPrint", "SecurePrint", "SamplePrint", "SaveToMailBox", "DelayedPrint", "Fax"}},
      {"Option_HardDisk", "HardDisk", yesNo},
      {"BannerSheet", "BannerSheet", {"Printer", "StartPage", "None"}},
      {"ColorMode", "OutputColor", {"Auto", "Gray", "Color"}},
      {"Option_Duplex", "DuplexOption", yesNo},
      {"Duplex", "Duplex", {"None", "DuplexLongEdge", "DuplexShortEdge"}},
      {"Banner", "CoverType", {"Off", "PrintedCovers", "BlankCovers"}},
      {"Fonttype", "UseTrueTypeFontReplaceBitmapFont", onOff},
      {"Font_subst", "TrueTypeFont", {"UseTrueTypeFontReplacePrinterFont", "UseTrueTypeFont", "UsePrinterFont"}},
      {"AccountMode", "AccountMode", {"Administrator", "User"}},
      {"Popup_admin", "AccountPopup_Admin", onOff},
      {"Popup_user", "AccountPopup_User", onOff},
      {"Option_HiCapacityTray", "HCFTray", {"None", "HCF1", "HCF2", "HCF1A3", "HCF2A3"}},
      {"Option_SideTray", "SideOutputTray", yesNo},
      {"Option_FoldedPaperTray", "TriFoldOutputTray", yesNo},
      {"Option_BookletTray", "BookletTray", yesNo},
      {"Option_Interposer", "SeparatorsCoversTray", yesNo},
      {"Punch_Hole", "HolePunchingSettings", {"None", "2_Holes", "2_4_Holes", "3_Holes", "2_3_Holes"}},
      {"Option_OCT", "OffsetCatchTray", yesNo},
      {"Option_MemorySelect",
       "InstalledMemory",
       {"0MB", "1MB", "2MB", "3MB", "4MB", "5MB", "6MB", "7MB", "8MB", "9MB", "10MB"}},
      {"Option_MailBox", "MailboxTray", yesNo},
      {"Option_FaxKit", "FaxKit2", yesNo},
      {"Paper_Setting", "RegionalPaperSetting", {"Legal13", "Mm", "Kai", "Legal", "Inch"}},
      {"Paper_Switch_8K16K", "SwitchPaperSize", {"Taiwan", "GCO"}},
      {"Option_Glossy", "SpeedModeSetting", yesNo},
      {"Option_Exit2", "InnerOutputTray", yesNo},
      {"Option_PBExp", "PhonebookExpansion", yesNo},
      {"Option_Intray", "TrayComposition", {"1Tray", "2Tray", "3Tray", "4Tray", "4TrayHC"}},
      {"Option_Finisher",
       "Finisher",
       {"None", "Light", "BFinisher", "CFinisher", "DFinisher", "CFinisherBooklet", "DFinisherFold", "SBFinisher",
        nullptr, nullptr, "AFinisher"}},
      {"Option_HCS", "Stacker", yesNo},
      {"Option_GBCPuncher", "CoilPunch", yesNo},
      {"Option_TrimmerSquareFold", "TrimmerSquareFold", yesNo},
      {"Option_EnvelopeTray", "EnvelopeTraySetting", yesNo},
      {"IndependentScaling", "IndependentScaling", onOff},
      {"ImageableAreaSetting", "ImageableAreaSetting", onOff},
  };
  // Keeps the table complete: an alias removed from it by mistake fails here.
  ASSERT_EQ(std::size(cases), 35u);
  // The display words by number. They are the same for each alias, unlike the options.
  const char* display[] = {"HIDE", "DIMOUT", "SHOW"};
  // One file per number, holding a "default" and a "display" line of every alias.
  for (std::size_t number = 0; number <= 10; ++number) {
    SCOPED_TRACE(number);
    std::string file = "[DEFAULT]\n";
    for (const auto& c : cases) {
      file += std::string(c.alias) + ".default=" + std::to_string(number) + "\n";
      file += std::string(c.alias) + ".display=" + std::to_string(number) + "\n";
    }
    WriteMachineFile(kConfig, file);
    const CPreConfigInfo info(printer_);
    Map defaults, shown;
    for (const auto& c : cases) {
      // The size is checked before indexing, and a null entry is skipped because a string cannot
      // be made from it. A feature without an option must be absent from the map, not present with
      // an empty value.
      if (number < c.options.size() && c.options[number]) defaults[c.feature] = c.options[number];
      if (number < std::size(display)) shown[c.feature] = display[number];
    }
    EXPECT_EQ(info.DefaultMap(), defaults);
    EXPECT_EQ(info.DisplayMap(), shown);
  }
}

TEST_F(PreConfigInfoTest, TheDriversSectionIsReadElseDefault) {
  // The space, "-" and "/" each become "_", which gives the name a section must carry to apply to
  // this driver.
  EXPECT_EQ(CPreConfigInfo::SectionForDriverName(u"Model 7-PCL/6"), "Model_7_PCL_6");
  struct Case {
    const char* file;
    const char* duplexDefault;
  };
  // The driver's own section wins even when it follows [DEFAULT], and its name matches in any
  // letter case. If it holds no lines, [DEFAULT] is used. A section written with the raw driver
  // name does not match, and with neither section present there is no setting at all.
  const Case cases[] = {
      {"[DEFAULT]\nDuplex.default=1\n[Model_7_PCL_6]\nDuplex.default=2\n", "DuplexShortEdge"},
      {"[DEFAULT]\nDuplex.default=1\n[model_7_pcl_6]\nDuplex.default=0\n", "None"},
      {"[Model_7_PCL_6]\n[DEFAULT]\nDuplex.default=1\n", "DuplexLongEdge"},
      {"[Model 7-PCL/6]\nDuplex.default=2\n[DEFAULT]\nDuplex.default=1\n", "DuplexLongEdge"},
      {"[Other]\nDuplex.default=2\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteMachineFile(kConfig, c.file);
    std::string option;
    const CPreConfigInfo info(printer_);
    // The condition is evaluated first, so option is already filled when it is chosen.
    EXPECT_EQ(info.GetDefaultValue("Duplex", option) ? option : "", c.duplexDefault);
  }
}

TEST_F(PreConfigInfoTest, DisplayLinesAloneGiveDisplayBlocksAndTheShownLookup) {
  // ColorMode comes first in the file but second in the text below, because the blocks follow the
  // feature keywords, and "Duplex" sorts before "OutputColor".
  WriteMachineFile(kConfig, "[DEFAULT]\nColorMode.display=hide\nDuplex.display=show\n");
  const CPreConfigInfo info(printer_);
  EXPECT_EQ(info.GenerateDescriptionText(),
            "*ForcedConstraintsArray: PreConfig_Duplex_display_SHOW\n{\n*Constraint: LIST(Duplex, SHOW, NONE)\n}\n"
            "*ForcedConstraintsArray: PreConfig_OutputColor_display_HIDE\n{\n"
            "*Constraint: LIST(OutputColor, HIDE, NONE)\n}\n");
  // Queried by feature keyword, not by the alias in the file. Only SHOW counts as shown: HIDE is
  // false, and so is a feature with no display line.
  EXPECT_FALSE(info.IsDisplayShown("OutputColor"));
  EXPECT_TRUE(info.IsDisplayShown("Duplex"));
  EXPECT_FALSE(info.IsDisplayShown("JobType")) << "no display line";
}

TEST_F(PreConfigInfoTest, DefaultsAloneGiveFeatureBlocks) {
  // A default produces just a feature block with its option. The constraint arrays that hold a
  // user to an option appear for enforced settings only.
  WriteMachineFile(kConfig, "[DEFAULT]\nDuplex.default=duplex_long\nColorMode.default=gray\n");
  EXPECT_EQ(CPreConfigInfo(printer_).GenerateDescriptionText(),
            "*Feature: Duplex\n{\n*DefaultOption: DuplexLongEdge\n}\n"
            "*Feature: OutputColor\n{\n*DefaultOption: Gray\n}\n");
}

TEST_F(PreConfigInfoTest, NothingToReadGivesEmptyMapsAndNoFile) {
  const std::u16string missing = std::u16string(kDriverFolder) + u"absent.cfg";
  // A file over 1 MiB is not read, though its section would give settings.
  std::string overLong = "[DEFAULT]\nSECURE_PRINT=1\n";
  while (overLong.size() <= (std::size_t{1} << 20)) overLong += "; padding of an over-long file\n";
  struct Case {
    const char* what;
    std::optional<std::string> file;  // none: the path names no file
  };
  // The padding loop stops at the first size above 1048576 bytes, so the last case is refused by a
  // narrow margin and for its size alone; the same SECURE_PRINT line takes effect in a small file.
  const Case cases[] = {
      {"empty file", ""},
      {"no setting line", "[DEFAULT]\nno equals sign\nUnknown.default=1\n"},
      {"missing file", std::nullopt},
      {"file over 1 MiB", overLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file) WriteMachineFile(kConfig, *c.file);
    // The second argument replaces the path otherwise found through the printer. The missing case
    // needs it, since kConfig still exists from the earlier cases.
    const CPreConfigInfo info(printer_, c.file ? kConfig : missing);
    EXPECT_TRUE(info.DisplayMap().empty() && info.DefaultMap().empty() && info.EnforcedMap().empty());
    EXPECT_EQ(info.GenerateDescriptionText(), "");
    // A marker value: with no text to write, the call must return false and leave the caller's
    // path alone.
    std::u16string path = u"unchanged";
    EXPECT_FALSE(info.WriteConstraintFile(path));
    EXPECT_EQ(path, u"unchanged");
    EXPECT_EQ(GeneratedFilesLeft(), 0);
  }
}

TEST_F(PreConfigInfoTest, WithoutATemporaryFolderNoFileIsWritten) {
  WriteMachineFile(kConfig, "[DEFAULT]\nSECURE_PRINT=1\n");
  const CPreConfigInfo info(printer_);
  std::u16string path;
  // Set only after info was built, so the settings are already read and only the writing of the
  // file can fail.
  machine().SetKnob(qv::knob::kFaultTempPath, "1");
  EXPECT_FALSE(info.WriteConstraintFile(path));
  // Cleared before the count below, which itself asks for the temporary folder.
  machine().ClearKnob(qv::knob::kFaultTempPath);
  EXPECT_EQ(path, u"");
  EXPECT_EQ(GeneratedFilesLeft(), 0);
}

TEST_F(PreConfigInfoTest, TheDescriptionLoadTakesThePreConfigurationAndDeletesItsFile) {
  // Combines the rules from the parsing tests: the macro overrides the JobType line, while the
  // plain Duplex default is kept beside it.
  WriteMachineFile(kConfig, "[DEFAULT]\nJobType.enforced=normal_print\nSECURE_PRINT=1\nDuplex.default=1\n");
  EXPECT_EQ(LoadedDefault("JobType"), "SecurePrint");
  EXPECT_EQ(LoadedDefault("Duplex"), "DuplexLongEdge");
  // Same order as in the generated text: display blocks for both features, then the enforced ones.
  EXPECT_EQ(LoadedValues("*ForcedConstraintsArray:"),
            (std::vector<std::string>{"PreConfig_HardDisk_display_DIMOUT", "PreConfig_JobType_display_DIMOUT",
                                      "PreConfig_HardDisk_enforced_True", "PreConfig_JobType_enforced_SecurePrint"}));
  EXPECT_EQ(LoadedValues("*ConstraintsArray:"),
            (std::vector<std::string>{"PreConfig_HardDisk_dimout_True", "PreConfig_JobType_dimout_SecurePrint"}));
  // The load writes the generated text to a temporary file, which must be gone once the
  // description is loaded.
  EXPECT_EQ(GeneratedFilesLeft(), 0);

  // The cache file holds the description with the pre-configuration: the next process takes it.
  ResetDescriptionCacheForTest();
  // Taken after the reset and before the load, so the comparison below measures that load alone.
  const unsigned parses = DescriptionParseCount();
  EXPECT_EQ(LoadedDefault("JobType"), "SecurePrint");
  EXPECT_EQ(DescriptionParseCount(), parses);

  // Editing the ".cfg" changes what the next process loads: the cache file is not taken.
  ResetDescriptionCacheForTest();
  WriteMachineFile(kConfig, "[Model_7_PCL_6]\nDuplex.default=0\n");
  EXPECT_EQ(LoadedDefault("JobType"), "NormalPrint");
  EXPECT_EQ(LoadedDefault("Duplex"), "None");
  EXPECT_EQ(LoadedValues("*ForcedConstraintsArray:"), std::vector<std::string>{});
  // One parse since the baseline: the load from the cache file added none, and the three lookups
  // after the edit share a single parse.
  EXPECT_EQ(DescriptionParseCount(), parses + 1);
}

TEST_F(PreConfigInfoTest, WithoutATemporaryFolderTheDescriptionLoadsWithoutThePreConfiguration) {
  struct Case {
    const char* what;
    const char* knob;
    const char* value;
  };
  // The two cases fail at different points. In the first no folder name is obtained; in the second
  // GetTempPathW reports the folder without checking that it exists, so the trouble starts only
  // when a file is created there.
  const Case cases[] = {
      {"no temporary folder", qv::knob::kFaultTempPath, "1"},
      {"a temporary folder that does not exist", "env.TMP", "C:\\No such folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case its own ".cfg", so that no earlier cache file matches.
    WriteMachineFile(kConfig, std::string("[DEFAULT]\nSECURE_PRINT=1\n; ") + c.what + "\n");
    ResetDescriptionCacheForTest();
    machine().SetKnob(c.knob, c.value);
    // A failed temporary file must not cost the whole description: it loads with its own default
    // and without generated constraints.
    EXPECT_EQ(LoadedDefault("JobType"), "NormalPrint");
    EXPECT_EQ(LoadedValues("*ForcedConstraintsArray:"), std::vector<std::string>{});
    // Read while the knob is still set and before the next reset, so it is the key of the
    // description without the pre-configuration.
    const DWORD keyWithout = CDXDSingleton::GetInstance()->GetDescription(printer_)->GetCacheKey();
    // The folder must be back before the leftover files are counted and before the second load
    // below, which is expected to succeed.
    machine().ClearKnob(c.knob);
    EXPECT_EQ(GeneratedFilesLeft(), 0);

    // That description is not keyed as one with the ".cfg": the next process loads the
    // pre-configuration although the file is unchanged, and the setting stores, whose caches follow
    // the key, do not take what they kept for the description without it.
    ResetDescriptionCacheForTest();
    const unsigned parses = DescriptionParseCount();
    EXPECT_EQ(LoadedDefault("JobType"), "SecurePrint");
    // The extra parse proves that the cache file, if one was written by the incomplete load, was
    // not accepted.
    EXPECT_EQ(DescriptionParseCount(), parses + 1);
    EXPECT_NE(CDXDSingleton::GetInstance()->GetDescription(printer_)->GetCacheKey(), keyWithout);
  }
}

}  // namespace

TEST_F(PreConfigInfoTest, AnotherModelOfTheSameDriverFilesDoesNotTakeTheCachedPreConfiguration) {
  // A second model installed from the same files: the same description, ".cfg" and cache file, but
  // its own section of the ".cfg".
  qv::spooler::PrinterInstall install;
  install.printerName = u"QV Other";
  install.driverName = u"Model 9";
  // The same source folder as in SetUp, so both printers rest on one set of driver files and
  // differ only in name and driver name.
  install.driverFolder = Root() / "driver-source";
  ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
  HANDLE other = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"QV Other", &other, nullptr));
  // The sections give opposite results: the first model gets SecurePrint and no Duplex default,
  // the second a Duplex default and no JobType setting. Either value shows whose section was used.
  WriteMachineFile(kConfig, "[Model_7_PCL_6]\nSECURE_PRINT=1\n[Model_9]\nDuplex.default=1\n");

  // This load comes first so that a cache file made for the first model exists. The reset after it
  // then forces the second model to decide whether to take that file.
  EXPECT_EQ(LoadedDefault("JobType"), "SecurePrint");
  ResetDescriptionCacheForTest();
  // Looks the values up by hand because LoadedDefault works only on the fixture's own printer.
  CDXDAccess access(CDXDSingleton::GetInstance()->GetDescription(other));
  DxdNodeHandle node;
  std::string jobType, duplex;
  ASSERT_TRUE(access.FindNodeByValue(nullptr, "*Feature:", "JobType", &node));
  access.FindValue(&node, "*DefaultOption:", 0, jobType);
  ASSERT_TRUE(access.FindNodeByValue(nullptr, "*Feature:", "Duplex", &node));
  access.FindValue(&node, "*DefaultOption:", 0, duplex);
  // SecurePrint here would mean the first model's cached description had been taken; NormalPrint
  // is the description's own default.
  EXPECT_EQ(jobType, "NormalPrint");
  EXPECT_EQ(duplex, "DuplexLongEdge");
  // TearDown closes only printer_, so this handle is closed here.
  ClosePrinter(other);
}
