// The settings road as a user meets it, over the sample printer on both core drivers, every step a
// qvhost process of its own: install, the default DEVMODE built through the DevMode requests, option
// changes through the constraint rules with the messages the user answers, the administrator's
// enforced value, saving and reloading by store kind, an application's DEVMODE merged, a setting by
// its numeric id, and the job header that carries the result. Each step checks the values the user
// set, so a step that silently loses one shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/base/byte_order.h"
#include "platform/base/devmode.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/testing/case_name.h"

namespace {

namespace fs = std::filesystem;
using qvhost::test::Lines;
using qvhost::test::RunResult;

// The administrator's pre-configuration of the road: a preset duplex, an enforced colour mode, and
// lines that are no settings at all, which the driver skips.
constexpr const char* kRoadConfig =
    "[Log]\r\nLog=0\r\n"
    "[DEFAULT]\r\n"
    "Duplex.default=duplex_long\r\n"
    "ColorMode.enforced=gray\r\n"
    "this line is no setting\r\n"
    "=gray\r\n"
    "Nothing.enforced=\r\n"
    "ColorMode.sideways=on\r\n"
    "\x01\x02\xff=\xfe\r\n";

// A rule that asks the user before it moves another setting, beside the sample's own rules, and the
// feature that has the driver show its warnings.
constexpr const char* kRoadRules =
    "*Feature: WarningDisplaying\r\n{\r\n    *OEMDataType: TEMPORARY\r\n    *InputType: PickOne\r\n"
    "    *DefaultOption: Show\r\n    *Option: Show\r\n    *Option: Hide\r\n}\r\n"
    "*ConstraintsArray: RecycledCollate\r\n{\r\n"
    "    *Constraint: (Collate.On, NORMAL, NONE)\r\n"
    "    *Constraint: (PaperType.Recycled, SELECTIONCHANGE, LIST(Collate.Off), MSG_RecycledCollate)\r\n}\r\n";

struct Core {
  friend void PrintTo(const Core& core, std::ostream* out) { *out << core.name; }
  const char* name;     // as `printer add --core` takes it
  const char* printer;  // the road's printer on that core
};

class SettingsRoadTest : public qv::test::MachineTest, public ::testing::WithParamInterface<Core> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    qv::Machine::Close();  // every step is a qvhost process of its own
    printer_ = GetParam().printer;
    driver_ = root_ / "road-driver";
    fs::create_directories(driver_);
    for (const auto& file : fs::directory_iterator(SamplesBuildDir() / "driver"))
      fs::copy_file(file.path(), driver_ / file.path().filename());
    if (Config()) std::ofstream(driver_ / "qvsample.cfg", std::ios::binary | std::ios::trunc) << Config();
    std::ofstream(driver_ / "zroad.dxd", std::ios::binary) << kRoadRules;
    // The default private part a driver package ships, of an older driver version: the first default
    // built on the machine replaces it.
    std::vector<BYTE> shipped(40, 0);
    qv::StoreLE<DWORD>(shipped.data(), 40);
    qv::StoreLE<DWORD>(shipped.data() + 4, kPrivatePartSignature);
    qv::StoreLE<DWORD>(shipped.data() + 8, 0x53000000);
    std::ofstream(driver_ / "qvsample.dxdm", std::ios::binary)
        .write(reinterpret_cast<const char*>(shipped.data()), static_cast<std::streamsize>(shipped.size()));
    ASSERT_EQ(Run({"machine", "set", "clock=2026-12-12T10:30:15"}).status, 0);
    const RunResult added = Run({"printer", "add", printer_, "--driver", driver_.string(), "--core", GetParam().name});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }

  // The administrator's pre-configuration the road's driver ships; none: the sample's own.
  virtual const char* Config() const { return kRoadConfig; }
  bool Unidrv() const { return std::string(GetParam().name) == "unidrv"; }

  RunResult Run(const std::vector<std::string>& args) { return qvhost::test::RunQvhost(QvhostPath(), root_, args); }
  // Runs a step that must succeed and answers its output.
  std::string Step(const std::vector<std::string>& args) {
    const RunResult run = Run(args);
    EXPECT_EQ(run.status, 0) << args[0] << " " << args[1] << ": " << run.err;
    return run.out;
  }
  // Each feature's current option as `model show` gives it, read by a process of its own.
  std::map<std::string, std::string> Shown() {
    std::map<std::string, std::string> current;
    for (const std::string& line : Lines(Step({"model", "show", printer_}))) {
      if (line.rfind("feature ", 0) != 0) continue;
      const std::size_t nameEnd = line.find('\t');
      const std::size_t at = line.find("\tcurrent=");
      if (nameEnd == std::string::npos || at == std::string::npos) continue;
      const std::size_t end = line.find('\t', at + 1);
      current[line.substr(8, nameEnd - 8)] = line.substr(at + 9, end - at - 9);
    }
    return current;
  }
  // The settings of a store kind as `settings show` gives them: "feature NAME<TAB>store N<TAB>VALUE".
  std::vector<std::string> StoreValues(int kind) {
    std::vector<std::string> values;
    for (const std::string& line : Lines(Step({"settings", "show", printer_, "--kind", std::to_string(kind)}))) {
      if (line.rfind("feature ", 0) != 0) continue;
      // The last column says where the value came from, which a reload changes; the value stays.
      const std::size_t last = line.rfind('\t');
      values.push_back(line.substr(0, last));
    }
    return values;
  }
  void SetAnswer(const std::string& answer) {
    ASSERT_EQ(Run({"machine", "set", "script.messagebox=" + answer}).status, 0);
  }
  // A DEVMODE an application hands over: the public part only, with the fields it names.
  fs::path ApplicationDevmode(const std::string& name, WORD size, WORD driverExtra, std::size_t fileBytes) {
    std::vector<BYTE> bytes(std::max<std::size_t>(fileBytes, sizeof(DEVMODEW)), 0);
    const std::u16string device = u"Some Application";
    for (std::size_t i = 0; i < device.size(); ++i) qv::StoreLE<WORD>(bytes.data() + 2 * i, device[i]);
    qv::StoreLE<WORD>(bytes.data() + offsetof(DEVMODEW, dmSpecVersion), 0x0401);
    qv::StoreLE<WORD>(bytes.data() + offsetof(DEVMODEW, dmSize), size);
    qv::StoreLE<WORD>(bytes.data() + offsetof(DEVMODEW, dmDriverExtra), driverExtra);
    qv::StoreLE<DWORD>(bytes.data() + offsetof(DEVMODEW, dmFields), DM_ORIENTATION | DM_COPIES | DM_DEFAULTSOURCE);
    qv::StoreLE<SHORT>(bytes.data() + offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE);
    qv::StoreLE<SHORT>(bytes.data() + offsetof(DEVMODEW, dmCopies), 3);
    qv::StoreLE<SHORT>(bytes.data() + offsetof(DEVMODEW, dmDefaultSource), 15);
    bytes.resize(fileBytes);
    const fs::path path = root_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // The value of `name=` in a DEVMODE print, or "<none>".
  static std::string Field(const std::string& printed, const std::string& name) {
    for (const std::string& line : Lines(printed))
      if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    return "<none>";
  }
  static fs::path Golden(const std::string& name) { return SourceFileDir(__FILE__) / "data" / name; }

  fs::path root_;
  fs::path driver_;
  std::string printer_;
};

TEST_P(SettingsRoadTest, WhatTheUserSetReachesEveryLaterStep) {
  // The default DEVMODE, built by the core driver through the DevMode requests, answered by the
  // framework; its private part is stored in printer data and in the driver's ".dxdm" file.
  const std::string built = Step({"devmode", "default", printer_, "--full"});
  EXPECT_NE(built.find("request SIZE -> 0x00000000"), std::string::npos) << built;
  EXPECT_NE(built.find("request DEFAULT -> 0x00000000"), std::string::npos) << built;
  const std::string partSize = Field(built, "private.size");
  ASSERT_NE(partSize, "<none>") << built;
  EXPECT_EQ(Field(built, "stored.printerData"), partSize + " bytes");
  const fs::path dxdm = root_ / "drive_c/Windows/System32/spool/drivers/W32X86/3/qvsample.dxdm";
  ASSERT_TRUE(fs::exists(dxdm));
  EXPECT_EQ(std::to_string(fs::file_size(dxdm)), partSize);
  // The same part, also after the next process has copied it instead of building one.
  const std::string privateFeatures = Field(built, "private.features");
  EXPECT_EQ(Field(Step({"devmode", "default", printer_, "--full"}), "private.features"), privateFeatures);

  // The administrator's preset and enforced values hold from the start; the garbage lines of the
  // ".cfg" are skipped.
  const std::string preconfig = Step({"printer", "preconfig", printer_});
  EXPECT_EQ(preconfig.find("sideways"), std::string::npos) << preconfig;
  auto shown = Shown();
  EXPECT_EQ(shown["Duplex"], "DuplexLongEdge");
  // The enforced grey reached the core's own colour mode, as the preset duplex did, when the printer
  // was added: the model opens on it.
  const std::string colourBefore = shown["OutputColor"];
  EXPECT_EQ(colourBefore, "Gray");

  // A change the user declines: nothing moves.
  Step({"model", "set", printer_, "Duplex=None", "Collate=On"});
  const std::string paperBefore = Shown()["PaperType"];
  SetAnswer("IDNO");
  const RunResult declined = Run({"model", "set", printer_, "PaperType=Recycled"});
  SetAnswer("");
  EXPECT_EQ(declined.status, 1);
  EXPECT_NE(declined.out.find("message: \"Settings Conflict\" [Yes, No]"), std::string::npos) << declined.out;
  EXPECT_NE(declined.err.find("the user answered IDNO"), std::string::npos) << declined.err;
  shown = Shown();
  EXPECT_EQ(shown["PaperType"], paperBefore);
  EXPECT_EQ(shown["Collate"], "On");

  // The same change accepted: the rule moves Collate with it, and the user saw why.
  SetAnswer("IDYES");
  const std::string accepted = Step({"model", "set", printer_, "PaperType=Recycled"});
  SetAnswer("");
  EXPECT_NE(accepted.find("also changed: Collate=Off (was On)"), std::string::npos) << accepted;
  shown = Shown();
  EXPECT_EQ(shown["PaperType"], "Recycled");
  EXPECT_EQ(shown["Collate"], "Off");

  // The enforced colour mode refuses a change away from it, and nothing is saved; the job header
  // below carries the enforced value.
  const RunResult enforced = Run({"model", "set", printer_, "OutputColor=Color"});
  EXPECT_EQ(enforced.status, 1) << enforced.out;
  const std::size_t asks = enforced.out.find("the rules ask for ");
  ASSERT_NE(asks, std::string::npos) << enforced.out;
  EXPECT_NE(enforced.out.find("OutputColor=Gray", asks), std::string::npos) << enforced.out;
  EXPECT_EQ(Shown()["OutputColor"], colourBefore);

  // Every store kind saves what it loaded, and a second process loads the same values. Kinds 7 and
  // 8 load the description's defaults outside the DEVMODE and save them (a reset), so they go first;
  // kind 5 needs a "SettingName", which the sample does not give.
  for (int kind : {7, 8, 0, 1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE("store kind " + std::to_string(kind));
    if (kind == 5) {
      const RunResult refused = Run({"settings", "save", printer_, "--kind", "5"});
      EXPECT_EQ(refused.status, 2);
      EXPECT_NE(refused.err.find("named by \"SettingName\""), std::string::npos) << refused.err;
      continue;
    }
    if (kind == 0) {
      // A device option, saved by one process and read by the next.
      EXPECT_EQ(Step({"settings", "set", printer_, "Finisher=Installed"}),
                "saved Finisher=Installed to printer data and the per-user copy\n");
    }
    // A save to the doc-property file makes one and names it in the DEVMODE, which is kept with it.
    const auto withoutFileName = [](std::vector<std::string> values) {
      std::erase_if(values, [](const std::string& v) { return v.rfind("feature DocPropFileName\t", 0) == 0; });
      return values;
    };
    const std::vector<std::string> before = withoutFileName(StoreValues(kind));
    ASSERT_FALSE(before.empty());
    const RunResult saved = Run({"settings", "save", printer_, "--kind", std::to_string(kind)});
    EXPECT_EQ(saved.status, 0) << saved.out << saved.err;
    EXPECT_EQ(withoutFileName(StoreValues(kind)), before);
  }
  shown = Shown();
  EXPECT_EQ(shown["OutputColor"], colourBefore);
  EXPECT_EQ(shown["PaperType"], "Recycled");
  EXPECT_EQ(shown["Collate"], "Off");
  EXPECT_EQ(shown["Finisher"], "Installed");

  // An application's DEVMODE merged into the printer's: its public fields come through and the
  // result carries the driver's private part.
  const fs::path application = ApplicationDevmode("application.dm", sizeof(DEVMODEW), 0, sizeof(DEVMODEW));
  const std::string merged = Step({"devmode", "merge", printer_, application.string()});
  EXPECT_NE(merged.find("request MERGE -> 0x00000000"), std::string::npos) << merged;
  EXPECT_EQ(Field(merged, "dmOrientation"), "2");
  EXPECT_EQ(Field(merged, "dmCopies"), "3");
  EXPECT_EQ(Field(merged, "dmDefaultSource"), "15");
  EXPECT_EQ(Field(merged, "private.size"), partSize);

  // DEVMODEs whose sizes lie are refused with an error, and the printer's settings stay as they are.
  const auto settingsBefore = Shown();
  for (const auto& [name, size, extra, bytes] :
       {std::tuple<const char*, WORD, WORD, std::size_t>{"extra beyond the file", sizeof(DEVMODEW), 512,
                                                         sizeof(DEVMODEW)},
        {"public part beyond the file", 0x7000, 0, sizeof(DEVMODEW)},
        {"public part too small", 20, 0, sizeof(DEVMODEW)},
        {"a file shorter than a DEVMODE", sizeof(DEVMODEW), 0, 40}}) {
    SCOPED_TRACE(name);
    const fs::path lying = ApplicationDevmode("lying.dm", size, extra, bytes);
    const RunResult refused = Run({"devmode", "merge", printer_, lying.string()});
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.err.find("does not hold a whole DEVMODE"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(Shown(), settingsBefore);

  // Settings by numeric id, written through the id's adapter and read back by another process:
  // the print quality (the high half of 0xE), which chooses the 1200 dpi resolution and so both
  // public resolution fields once saved, its plain field (0x14), the toner saving the job header
  // carries as ECONOMODE (0x528), the punching and the paper in tray 1.
  struct DdmCase {
    const char* id;
    const char* value;  // written first unless null
    const char* setOut;
    const char* readBack;
  };
  const std::vector<DdmCase> ddmCases = {
      {"0xE", "0x04B00000",
       "0xE: 0x4B00258 (78643800)\nnote: id 0xE reads otherwise once saved; the printer's default reads 0xE: 0x4B004B0 "
       "(78644400)\n",
       "0xE: 0x4B004B0 (78644400)\n"},
      {"0x14", nullptr, nullptr, "0x14: 0x4B0 (1200)\n"},
      {"0x528", "0", "0x528: 0x0 (0)\n", "0x528: 0x0 (0)\n"},
      // The punching (0x1BD: 1 four holes), which the finisher installed above allows.
      {"0x1BD", "1", "0x1BD: 0x1 (1)\n", "0x1BD: 0x1 (1)\n"},
      // The paper size in tray 1 (0x1801: 9 is A4).
      {"0x1801", nullptr, nullptr, "0x1801: 0x9 (9)\n"},
  };
  for (const DdmCase& c : ddmCases) {
    SCOPED_TRACE(c.id);
    if (c.value) {
      EXPECT_EQ(Step({"ddm", "set", printer_, c.id, c.value}), c.setOut);
    }
    EXPECT_EQ(Step({"ddm", "get", printer_, c.id}), c.readBack);
  }
  EXPECT_EQ(Shown()["Resolution"], "DPI1200");
  // The sample keeps the paper in each tray in the temporary store, which a saved DEVMODE does not
  // keep: the tray's write is refused and the tray reads as before.
  const RunResult tray = Run({"ddm", "set", printer_, "0x1801", "8"});
  EXPECT_EQ(tray.status, 1);
  EXPECT_EQ(tray.err,
            "error: id 0x1801 sets PaperSize_Tray1, kept in setting store 6 (TEMPORARY), which is not saved with the "
            "DEVMODE; nothing was saved\n");
  EXPECT_EQ(Step({"ddm", "get", printer_, "0x1801"}), "0x1801: 0x9 (9)\n");
  // The ids left what the road set as it was: the paper type the user agreed to, the collation the
  // rule moved; the punching is the model's too.
  shown = Shown();
  EXPECT_EQ(shown["PaperType"], "Recycled");
  EXPECT_EQ(shown["Collate"], "Off");
  EXPECT_EQ(shown["PunchHoleInMenu"], "4Hole");
  EXPECT_EQ(shown["PaperSize_Tray1"], "A4");

  // The job header carries the settings as the road left them, the punching set by its id among
  // them (the machine's clock is fixed).
  const std::string header = Step({"header", printer_, "--document", "Road Report", "--item", "5=ROADPC"});
  const fs::path golden = Golden(std::string("road_header_") + GetParam().name + ".txt");
  EXPECT_EQ(header, qvhost::test::ReadAll(golden)) << "golden " << golden;
}

// The road over the sample's own site settings and pre-configuration (grey, toner saving on,
// long-edge duplex): what a user sets must reach what `model show` lists, the job header and a
// printed job alike.
class SiteRoadTest : public SettingsRoadTest {
 protected:
  const char* Config() const override { return nullptr; }

  // The "@PJL SET" lines of a header, without those naming the user and the computer, which a
  // printed job takes from its own job record.
  static std::vector<std::string> SetLines(const std::string& header) {
    std::vector<std::string> lines;
    for (std::string line : Lines(header)) {
      if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\\n") == 0) line.resize(line.size() - 2);
      if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\\r") == 0) line.resize(line.size() - 2);
      if (line.rfind("@PJL SET ", 0) != 0) continue;
      if (line.find("@CNAM=") != std::string::npos || line.find("@LUNA=") != std::string::npos) continue;
      lines.push_back(line);
    }
    return lines;
  }
  std::vector<std::string> HeaderLines(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"header", printer_, "--document", "Road Report"};
    args.insert(args.end(), extra.begin(), extra.end());
    return SetLines(Step(args));
  }
  // The header lines of a printed job (the Unidrv core renders here; the PostScript core's job
  // fails, which the print test below checks).
  // The printed job's set lines without the client's network address, which the document events take
  // into the job's record at print time: `header` builds from the settings alone, with no job record.
  std::vector<std::string> PrintedLines() {
    std::string job;
    for (const std::string& line : Lines(Step({"print", printer_, "--document", "Road Report"})))
      if (line.rfind("job: ", 0) == 0) job = line.substr(5);
    std::vector<std::string> lines = SetLines(Step({"jobs", "show", job, "--data"}));
    std::erase(lines, std::string("@PJL SET JOBATTR=\"192.0.2.10\""));
    return lines;
  }
  // The spooled bytes of the job a print made, without the comment lines of its date and time.
  std::string JobBytes(const RunResult& printed) {
    std::string job;
    for (const std::string& line : Lines(printed.out))
      if (line.rfind("job: ", 0) == 0) job = line.substr(5);
    if (job.empty()) return {};
    std::string kept;
    for (const std::string& line : Lines(Step({"jobs", "show", job, "--data"})))
      if (line.find("@PJL COMMENT DATE=") == std::string::npos && line.find("@PJL COMMENT TIME=") == std::string::npos)
        kept += line + "\n";
    return kept;
  }
  void WalkTheHeaderFeatures(std::size_t shard);
  // The options of each of `features` as one `model show` lists them.
  std::map<std::string, std::vector<std::string>> OptionsOf(const std::vector<std::string>& features) {
    std::map<std::string, std::vector<std::string>> options;
    std::string current;
    for (const std::string& line : Lines(Step({"model", "show", printer_}))) {
      if (line.rfind("feature ", 0) == 0) {
        current = line.substr(8, line.find('\t') - 8);
        if (std::find(features.begin(), features.end(), current) == features.end()) current.clear();
        else options[current];
      } else if (!current.empty() && line.rfind("  option ", 0) == 0) {
        options[current].push_back(line.substr(9, line.find('\t') - 9));
      }
    }
    return options;
  }
};

TEST_P(SiteRoadTest, AColourModeTurnsTonerSavingOffInEveryJob) {
  auto shown = Shown();
  ASSERT_EQ(shown["OutputColor"], "Gray");
  ASSERT_EQ(shown["TonerSave"], "On");
  const std::string set = Step({"model", "set", printer_, "OutputColor=Auto"});
  EXPECT_NE(set.find("also changed: TonerSave=Off (was On)\n"), std::string::npos) << set;
  shown = Shown();
  EXPECT_EQ(shown["OutputColor"], "Auto");
  EXPECT_EQ(shown["TonerSave"], "Off");
  const std::vector<std::string> header = HeaderLines();
  EXPECT_NE(std::find(header.begin(), header.end(), "@PJL SET ECONOMODE=OFF"), header.end());
  EXPECT_EQ(std::find(header.begin(), header.end(), "@PJL SET ECONOMODE=ON"), header.end());
  if (Unidrv()) {
    EXPECT_EQ(PrintedLines(), header);
  }
}

// Every feature whose option the header builder reads (as `header --reads` names them, so a new
// header feature is walked without a change here), its first, middle and last option in three
// rounds: each set through `model set` one at a time, as a user would; `model show` then lists what
// was set (or what the rules or the core made of it, as `set` said), the header built from the stored
// settings equals one built from what `model show` lists, and a printed job carries that header.
// Each qvhost process costs about a second under the sanitizers: the features are walked in two
// halves that can run side by side.
void SiteRoadTest::WalkTheHeaderFeatures(std::size_t shard) {
  // The finishing features are read only with the finisher; the job types that hold a job on the
  // device print as chosen only with its disk.
  Step({"model", "set", printer_, "Finisher=Installed"});
  Step({"settings", "set", printer_, "HardDisk=True"});
  std::vector<std::string> read;
  for (const std::string& line : Lines(Step({"header", printer_, "--reads"})))
    if (line.rfind("reads ", 0) == 0) read.push_back(line.substr(6));
  std::map<std::string, std::string> stores;
  for (const std::string& line : Lines(Step({"model", "show", printer_})))
    if (line.rfind("feature ", 0) == 0) stores[line.substr(8, line.find('\t') - 8)] = line.substr(line.rfind('\t') + 1);
  const std::map<std::string, std::vector<std::string>> optionsOf = OptionsOf(read);
  std::vector<std::string> features;
  for (const std::string& feature : read) {
    // "pfsst_" features are the description's own switches of its device family, no user's choice.
    const auto listed = optionsOf.find(feature);
    if (feature.rfind("pfsst_", 0) == 0 || listed == optionsOf.end() || listed->second.size() < 2) continue;
    // A choice every job's header reads is kept where the job finds it.
    EXPECT_EQ(stores[feature].find("TEMPORARY"), std::string::npos) << feature << ": " << stores[feature];
    features.push_back(feature);
  }
  ASSERT_GE(features.size(), 20u) << "the header reads too few features to be walked";
  std::vector<std::string> half;
  for (std::size_t i = shard; i < features.size(); i += 2) half.push_back(features[i]);
  int taken = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // What `model show` must list afterwards: each option set, or what `set` said became of it.
    std::map<std::string, std::string> expected;
    for (const std::string& feature : half) {
      const std::vector<std::string>& options = optionsOf.at(feature);
      const std::string& option = options[round == 0 ? 0 : round == 1 ? options.size() / 2 : options.size() - 1];
      // A form registration stores the page on the device as a form: its spool carries no job header.
      if (feature == "JobType" && option == "Form") continue;
      // The rules may refuse an option here (a job type that needs an input, say); nothing is kept.
      const RunResult set = Run({"model", "set", printer_, feature + "=" + option});
      if (set.status != 0) continue;
      ++taken;
      expected[feature] = option;
      for (const std::string& line : Lines(set.out)) {
        // "also changed: F=O (was P)" and "note: F=O reads back as R: both are ...".
        const std::size_t equals = line.find('=');
        if (line.rfind("also changed: ", 0) == 0) {
          expected[line.substr(14, equals - 14)] = line.substr(equals + 1, line.find(' ', equals) - equals - 1);
          continue;
        }
        const std::size_t as = line.find(" reads back as ");
        if (line.rfind("note: ", 0) != 0 || as == std::string::npos) continue;
        const std::size_t start = as + 15;
        expected[line.substr(6, equals - 6)] = line.substr(start, line.find(':', start) - start);
      }
    }
    const std::map<std::string, std::string> shown = Shown();
    for (const auto& [feature, option] : expected) EXPECT_EQ(shown.at(feature), option) << feature;
    const std::vector<std::string> header = HeaderLines();
    EXPECT_FALSE(header.empty());
    std::vector<std::string> asShown;
    for (const std::string& f : features) asShown.insert(asShown.end(), {"--set", f + "=" + shown.at(f)});
    EXPECT_EQ(HeaderLines(asShown), header);
    if (!Unidrv()) continue;  // the PostScript core prints nothing here
    // The renderer writes QNT page data only: a printer set to another language gets no job whose
    // header would announce it.
    if (const std::string kind = shown.at("PDLKind"); kind != "QNT") {
      const RunResult refused = Run({"print", printer_});
      EXPECT_EQ(refused.status, 1);
      EXPECT_NE(refused.err.find("the rendering plug-in refused the job: the printer's page description language is " +
                                 kind + ", and this renderer writes QNT page data only"),
                std::string::npos)
          << refused.err;
      continue;
    }
    // Empty pages with blank pages skipped make a job of no page, which this walk does not judge.
    if (shown.at("SkipBlankPages") == "On") continue;
    EXPECT_EQ(PrintedLines(), header);
  }
  EXPECT_GT(taken, static_cast<int>(half.size()));
}

TEST_P(SiteRoadTest, ShowHeaderAndJobAgreeOnTheHeaderFeaturesInEvenPlaces) { WalkTheHeaderFeatures(0); }

TEST_P(SiteRoadTest, ShowHeaderAndJobAgreeOnTheHeaderFeaturesInOddPlaces) { WalkTheHeaderFeatures(1); }

// 1200 dpi reaches the public DEVMODE, the render device and the printed job's page layout.
TEST_P(SiteRoadTest, TheChosenResolutionReachesTheRenderer) {
  // The printable area the core lays the page out in, in device pixels, as `print --calls` shows it.
  const auto printableWidth = [this] {
    for (const std::string& line : Lines(Step({"print", printer_, "--calls"})))
      if (const std::size_t at = line.find("-> offset 0 0 printable "); at != std::string::npos)
        return std::stoi(line.substr(at + 24));
    return 0;
  };
  const int before = Unidrv() ? printableWidth() : 0;
  Step({"model", "set", printer_, "Resolution=DPI1200"});
  EXPECT_EQ(Shown()["Resolution"], "DPI1200");
  const std::string merged = Step({"devmode", "merge", printer_});
  EXPECT_EQ(Field(merged, "dmPrintQuality"), "1200");
  EXPECT_EQ(Field(merged, "dmYResolution"), "1200");
  EXPECT_NE(Step({"render", "pdev", printer_}).find(" logpixels 1200 x 1200\n"), std::string::npos);
  if (!Unidrv()) return;  // the PostScript core prints nothing here (see below)
  EXPECT_GT(before, 0);
  EXPECT_NEAR(printableWidth(), 2 * before, 2);
}

// Toner saving turned off on the document sheet is what `model show` lists afterwards.
TEST_P(SiteRoadTest, TheSheetsChangeShowsInTheModel) {
  ASSERT_EQ(Shown()["TonerSave"], "On");
  Step({"ui", "sheet", printer_, "--do", "page:Advanced;ecb:Document Options/Graphics/Color Mode;ok"});
  EXPECT_EQ(Shown()["TonerSave"], "Off");
  const std::vector<std::string> header = HeaderLines();
  EXPECT_NE(std::find(header.begin(), header.end(), "@PJL SET ECONOMODE=OFF"), header.end());
}

// The secure-print passcode a user gives is kept with the job's settings and reaches the printed job.
TEST_P(SiteRoadTest, TheSecurePrintPasscodeReachesTheJob) {
  // A secure job is held on the device's disk: without one it prints as a normal job.
  Step({"settings", "set", printer_, "HardDisk=True"});
  Step({"model", "set", printer_, "JobType=SecurePrint", "SecurePrintUserID=alice", "SecurePrintPasscode=4711"});
  const auto shown = Shown();
  EXPECT_EQ(shown.at("JobType"), "SecurePrint");
  EXPECT_EQ(shown.at("SecurePrintPasscode"), "4711");
  EXPECT_EQ(Step({"model", "show", printer_, "SecurePrintPasscode"}).find("store=none"), std::string::npos);
  if (!Unidrv()) return;  // the PostScript core prints nothing here
  const std::vector<std::string> printed = PrintedLines();
  EXPECT_NE(std::find(printed.begin(), printed.end(), "@PJL SET HOLD=STORE"), printed.end());
  EXPECT_NE(std::find(printed.begin(), printed.end(), "@PJL SET HOLDTYPE=PRIVATE"), printed.end());
  EXPECT_TRUE(std::any_of(printed.begin(), printed.end(),
                          [](const std::string& line) { return line.rfind("@PJL SET HOLDENCRYPTKEY=", 0) == 0; }));
}

// A job the driver cannot make is a failure with its reason, never a success with nothing or a
// fallback spooled.
TEST_P(SiteRoadTest, APrintThatMadeNothingFails) {
  const RunResult printed = Run({"print", printer_});
  if (Unidrv()) {
    EXPECT_EQ(printed.status, 0) << printed.err;
  } else {
    EXPECT_EQ(printed.status, 1);
    EXPECT_NE(printed.err.find("holds no data: the core driver wrote no page data for 1 page (the PostScript core's "
                               "rendering side is not part of this system)"),
              std::string::npos)
        << printed.err;
  }
  // A damaged copy of the description, installed by force as a printer of its own.
  const fs::path damaged = root_ / "damaged-driver";
  fs::create_directories(damaged);
  for (const auto& file : fs::directory_iterator(driver_)) fs::copy_file(file.path(), damaged / file.path().filename());
  std::ofstream(damaged / "qvsample.dxd", std::ios::binary | std::ios::app) << "\r\n*Feature: Broken\r\n{\r\n";
  const RunResult refused = Run({"printer", "add", "Damaged", "--driver", damaged.string(), "--core", GetParam().name});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("does not parse"), std::string::npos) << refused.err;
  // Nothing was installed and the road's printer prints as before, byte for byte.
  EXPECT_EQ(Step({"printer", "list"}).find("Damaged"), std::string::npos);
  const RunResult again = Run({"print", printer_});
  EXPECT_EQ(again.status, printed.status);
  if (Unidrv()) {
    const std::string before = JobBytes(printed);
    EXPECT_FALSE(before.empty()) << printed.out;
    EXPECT_EQ(JobBytes(again), before);
  }
  const RunResult forced = Run({"printer", "add", "Damaged", "--driver", damaged.string(), "--core", GetParam().name,
                                "--driver-name", "Damaged", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  // What the printers that share the replaced files print from now on is said, and is true.
  EXPECT_NE(forced.out.find("the printers \"" + printer_ +
                            "\" run on the new files, whose description does not parse (lack of close brace): they "
                            "print nothing until a driver whose description parses is installed over it"),
            std::string::npos)
      << forced.out;
  for (const std::string& name : {std::string("Damaged"), printer_}) {
    const RunResult broken = Run({"print", name});
    EXPECT_EQ(broken.status, 1) << name;
    EXPECT_NE(broken.err.find("its driver cannot be set up: "), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find("brace"), std::string::npos) << broken.err;
  }
  // A folder without the driver's files is refused, naming what it lacks.
  const fs::path empty = root_ / "empty-driver";
  fs::create_directories(empty);
  std::ofstream(empty / "readme.txt") << "no driver here\n";
  const RunResult lacking = Run({"printer", "add", "Empty", "--driver", empty.string(), "--core", GetParam().name});
  EXPECT_EQ(lacking.status, 2);
  EXPECT_NE(lacking.err.find(Unidrv() ? "the driver lacks a GPD description (*.gpd)"
                                      : "the driver lacks a PostScript description (*.ppd)"),
            std::string::npos)
      << lacking.err;
  // A copy of the driver without one of the files its plug-ins need is refused, naming it, and
  // nothing is installed: without its description the driver would print a job of no settings.
  const struct {
    const char* removed;
    const char* named;
  } partial[] = {
      {"qvui.dll", "lacks a plug-in file its plug-in INI names (qvui.dll)"},
      {"qvrender.dll", "lacks a plug-in file its plug-in INI names (qvrender.dll)"},
      {"qvsample.dxd", "the driver's plug-ins have no device description (*.dxd)"},
  };
  for (const auto& p : partial) {
    SCOPED_TRACE(p.removed);
    const fs::path folder = root_ / (std::string("without-") + p.removed);
    fs::create_directories(folder);
    for (const auto& file : fs::directory_iterator(SamplesBuildDir() / "driver"))
      if (file.path().filename() != p.removed) fs::copy_file(file.path(), folder / file.path().filename());
    const RunResult refused = Run({"printer", "add", "Partial", "--driver", folder.string(), "--core", GetParam().name,
                                   "--driver-name", "Partial"});
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.err.find(p.named), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("nothing was installed"), std::string::npos) << refused.err;
    EXPECT_EQ(Step({"printer", "list"}).find("Partial"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(BothCores, SiteRoadTest,
                         ::testing::Values(Core{"unidrv", "Site Office"}, Core{"ps", "Site Office PS"}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(BothCores, SettingsRoadTest,
                         ::testing::Values(Core{"unidrv", "Road Office"}, Core{"ps", "Road Office PS"}),
                         qv::test::CaseName());

}  // namespace
