// `qvhost print` with what the document events send: the announcement, the render data package, the
// job-information file and single escapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "render/plugin/entry/tests/job_data_builders.h"

namespace {

namespace fs = std::filesystem;
using qv::test::BytesOf;
using qv::test::RenderPackageBuilder;
using qvhost::test::Lines;

const std::string kPrinter = "QV Office MFP C4500";

// Files a test makes go under Root(), and WriteFile hands back their paths for the command line.
// The machine's own folders, where the Temp files and the trace are looked up after a run, lie
// under machine().Root().
class PrintJobDataCliTest : public qvhost::test::CliTest {
 protected:
  // These tests send by hand what the document events send, so the printer's driver is the sample's
  // without its settings plug-in, whose document events would announce every job first.
  void AddSamplePrinter() {
    const fs::path folder = Root() / "driver-without-settings-plugin";
    fs::create_directories(folder);
    // copy_file takes regular files only and fails when the target exists, so the driver folder
    // has to stay flat and a test can call this helper once.
    for (const auto& entry : fs::directory_iterator(SamplesBuildDir() / "driver"))
      fs::copy_file(entry.path(), folder / entry.path().filename());
    // This has to follow the copy loop: it replaces the copied qvsample.ini, while an ini written
    // first would make copy_file fail on the existing name. The new text names the renderer alone.
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // printer is added.
    std::ofstream(folder / "qvsample.ini", std::ios::binary | std::ios::trunc)
        << "[OEMFiles]\r\nOEMDriverFile1=qvrender.dll\r\n";
    ASSERT_EQ(Run({"printer", "add", kPrinter, "--driver", folder.string()}).status, 0);
    // The job log times the job: a clock that stands still keeps the spool sizes fixed.
    ASSERT_EQ(Run({"machine", "set", "clock=2026-12-13T07:00:00"}).status, 0);
  }
  std::string WriteFile(const std::string& name, const std::vector<BYTE>& bytes) {
    const fs::path path = Root() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  fs::path TempFolder() { return machine().Root() / "drive_c/Windows/Temp"; }
  // The job-information files now in the machine's Temp folder, in no fixed order. The folder is
  // checked first because directory_iterator throws when it is missing; without it the list is
  // empty.
  std::vector<fs::path> JobInfoFiles() {
    std::vector<fs::path> files;
    if (fs::exists(TempFolder()))
      for (const auto& entry : fs::directory_iterator(TempFolder()))
        if (entry.path().extension() == ".fif") files.push_back(entry.path());
    return files;
  }
  // Two digits a byte without separators, the form the input part of --escape takes: bytes 02 00
  // become "0200".
  static std::string Hex(const std::vector<BYTE>& bytes) {
    std::string text;
    char digits[3];
    for (BYTE b : bytes) {
      std::snprintf(digits, sizeof digits, "%02X", b);
      text += digits;
    }
    return text;
  }
  // The form in which print shows an escape's output, for building expected lines. The blank goes
  // before each byte but the first, so digits needs room for four characters: blank, two digits
  // and the terminating null.
  static std::string Spaced(const std::vector<BYTE>& bytes) {
    std::string text;
    char digits[4];
    for (BYTE b : bytes) {
      std::snprintf(digits, sizeof digits, text.empty() ? "%02X" : " %02X", b);
      text += digits;
    }
    return text;
  }
};

// Built anew on each call with the same content, so the tests can use it both as the package's
// block 0x2001 and as the answer they expect back.
std::vector<BYTE> Settings() { return qv::test::SettingsBlock({{"Collate", "True"}}); }

// The report lines follow the order of the options. 0x53524B6D is the 'mKRS' of the event trace,
// its low byte 0x6D being 'm', and its input is two little-endian 32-bit numbers: 0200000000000000
// is {2, 0}. Query 5 gives back the bytes of block 0x2001. The 0x5034 answer 52 03 00 00 is 0x352,
// or 850, the size of that block's data.
TEST_F(PrintJobDataCliTest, AnAnnouncedJobTakesThePackageAndAnswersEscapes) {
  AddSamplePrinter();
  const std::string package = WriteFile("pkg.bin", RenderPackageBuilder{}.Block(0x2001, Settings()).Build());
  const std::string settingsSize = std::to_string(Settings().size());
  auto result = Run({"print", kPrinter, "--announce", "--package", package, "--escape", "0x5034:0000,4", "--escape",
                     "0x53524B6D:0200000000000000,8", "--escape", "0x53524B6D:0600000000000000,8", "--escape",
                     "0x53524B6D:0500000000000000," + settingsSize});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{"announce: 1",
                                                         "package: 1",
                                                         "escape 0x5034: 1",
                                                         "  output: 52 03 00 00",
                                                         // no longer announced: the job started
                                                         "escape 0x53524B6D: 8",
                                                         "  output: 00 00 00 00 00 00 00 00",
                                                         "escape 0x53524B6D: 8",
                                                         "  output: 01 00 00 00 00 00 00 00",
                                                         "escape 0x53524B6D: " + settingsSize,
                                                         "  output: " + Spaced(Settings()),
                                                         "job: 1",
                                                         "spool size: 2010"}));
}

// Query 5 shows whether the file was taken: it returns the settings in the first run, but 0 and an
// untouched, all-zero buffer in the announced run. Both runs share one machine, so the second job
// is number 2.
TEST_F(PrintJobDataCliTest, AJobNotAnnouncedReadsItsJobInformationFileAndAnAnnouncedOneLeavesIt) {
  AddSamplePrinter();
  const std::string file = WriteFile("job.fif", RenderPackageBuilder{}.Block(0x2001, Settings()).Build());
  const std::string query = "0x53524B6D:0500000000000000," + std::to_string(Settings().size());
  auto plain = Run({"print", kPrinter, "--jobfile", file, "--escape", query});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(Lines(plain.out), (std::vector<std::string>{"jobfile: read and deleted",
                                                        "escape 0x53524B6D: " + std::to_string(Settings().size()),
                                                        "  output: " + Spaced(Settings()), "job: 1",
                                                        "spool size: 2010"}));
  // Only the copy in Temp is gone; the source file under Root() is still there, as the next run
  // passes it again.
  EXPECT_TRUE(JobInfoFiles().empty());

  auto announced = Run({"print", kPrinter, "--announce", "--jobfile", file, "--escape", query});
  ASSERT_EQ(announced.status, 0) << announced.err;
  EXPECT_EQ(Lines(announced.out), (std::vector<std::string>{"announce: 1", "jobfile: left in place",
                                                            "escape 0x53524B6D: 0", "  output: " +
                                                                std::string(Spaced(std::vector<BYTE>(Settings().size(), 0))),
                                                            "job: 2", "spool size: 2010"}));
  EXPECT_EQ(JobInfoFiles().size(), 1u);
}

TEST_F(PrintJobDataCliTest, TheDocumentEventsJobWritesItsJobDataFileAndDrawsNoPage) {
  // A driver whose jobs are made by the document event.
  const fs::path folder = Root() / "driver-source";
  fs::create_directories(folder);
  // Here the sample's ini stays as it is, unlike in AddSamplePrinter, since this test needs the
  // settings plug-in's document events to make the job.
  for (const auto& entry : fs::directory_iterator(SamplesBuildDir() / "driver"))
    fs::copy_file(entry.path(), folder / entry.path().filename());
  std::stringstream dxd;
  dxd << std::ifstream(folder / "qvsample.dxd", std::ios::binary).rdbuf();
  std::string text = dxd.str();
  const std::size_t feature = text.find("*Feature: DocEventCreateJobType");
  ASSERT_NE(feature, std::string::npos);
  // Searching from the feature's own position passes over the default options of features listed
  // earlier. The 17 in the replace below is the length of "*DefaultOption: 0", so just the digit
  // changes.
  const std::size_t at = text.find("*DefaultOption: 0", feature);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 17, "*DefaultOption: 1");
  std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::trunc) << text;
  ASSERT_EQ(Run({"printer", "add", "DocEvent", "--driver", folder.string()}).status, 0);
  std::ofstream(machine().Root() / "drive_c/Windows/System32/spool/drivers/W32X86/3/TRQBMVK.CFG") << "[LOG]\r\nLog=0x3\r\n";

  const std::vector<BYTE> packageBytes = RenderPackageBuilder{}.Block(0x2003, BytesOf("block A")).Build();
  const std::string package = WriteFile("pkg.bin", packageBytes);
  const std::string jobfile = WriteFile("job.fif", packageBytes);
  // The job-data file takes a job-info file's name only (another job's, as a relay job names it).
  const std::u16string name = std::u16string(166, u'A') + u".fif";
  const std::string nameText(name.begin(), name.end());
  // The escape that names the job-data file comes before the package, whose bytes then land in
  // that file. The spool size is therefore 0, and the job data line reports the package's size.
  auto result = Run({"print", "DocEvent", "--jobfile", jobfile, "--escape",
                     "0x53524B6E:" + Hex(qv::test::WideName(name)), "--package", package, "--pages", "2"});
  // The job's data went to the job-data file, not to the spooled job: printed all the same.
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{
                                   "jobfile: left in place", "escape 0x53524B6E: 1", "  output: (none)", "package: 1",
                                   "job: 1", "spool size: 0",
                                   "job data: " + nameText + ", " + std::to_string(packageBytes.size()) + " bytes"}));
  std::stringstream written;
  // If the file were missing, nothing would be inserted and the comparison would fail on an empty
  // string.
  written << std::ifstream(TempFolder() / nameText, std::ios::binary).rdbuf();
  EXPECT_EQ(written.str(), std::string(packageBytes.begin(), packageBytes.end()));
  // The pages never reach the engine: only the document events' record escapes do (the renderer's
  // state, its two blocks, each page's record and the end of the document's).
  std::ifstream log(machine().Root() / "drive_c/DEBUG_LOG/WIN2000/DDI_UM_TRACE_LOG.txt");
  std::vector<std::string> entries;
  // "IN <<" is five characters, so substr(5) leaves the function's name. DrvEscape entries are
  // dropped, and the exact list below then proves that neither of the two pages caused a drawing
  // or page call.
  for (std::string line; std::getline(log, line);)
    if (line.rfind("IN <<", 0) == 0 && line.substr(5) != "DrvEscape") entries.push_back(line.substr(5));
  EXPECT_EQ(entries, (std::vector<std::string>{"DrvEnableDriver", "GetSurfaceSize", "DrvEnablePDEV", "DrvStartDoc",
                                               "DrvEndDoc", "DrvDisablePDEV", "DrvDisableDriver"}));
}

// ABC has an odd number of digits and ZZ has none that are hex. The size 99999999 is refused
// although it is all digits, so there is an upper limit as well as a ban on negative sizes.
TEST_F(PrintJobDataCliTest, BadEscapeTextsAndMissingFilesAreClearErrors) {
  AddSamplePrinter();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--escape", "0x5034:ABC,4"}, "--escape \"0x5034:ABC,4\": the input needs pairs of hex digits"},
      {{"--escape", "0x5034:ZZ"}, "--escape \"0x5034:ZZ\": the input needs pairs of hex digits"},
      {{"--escape", "code"}, "--escape \"code\": the code is not a number"},
      {{"--escape", "0x5034,99999999"}, "--escape \"0x5034,99999999\": the output size is not a number"},
      {{"--escape", "0x5034,-1"}, "the output size is not a number"},
      {{"--package", (Root() / "missing.bin").string()}, "cannot read the file"},
      {{"--jobfile", (Root() / "missing.fif").string()}, "cannot read the file"},
  };
  // The message is looked for as a part of the error text, so a case may give just its telling
  // end. Empty output means the command stopped before reporting any step or job.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"print", kPrinter};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = Run(args);
    EXPECT_NE(result.status, 0) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
}

}  // namespace
