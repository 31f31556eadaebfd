#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/base/byte_order.h"
#include "platform/base/devmode.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/printers.h"
#include "platform/user/recorder.h"

namespace {

class ModelCliTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    qv::Machine::Close();  // qvhost opens the machine root itself
    const std::string driver = (SamplesBuildDir() / "driver").string();
    const qvhost::test::RunResult added = qvhost::test::InstallPrinters(
        QvhostPath(), root_,
        {{"printer", "add", "Office", "--driver", driver}, {"printer", "add", "Office PS", "--driver", driver, "--core", "ps"}});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }

  qvhost::test::RunResult Run(std::vector<std::string> args) {
    return qvhost::test::RunQvhost(QvhostPath(), root_, args);
  }
  struct Shown {
    std::string name, current;
    std::vector<std::string> options;
  };
  // The features of `model show`, with their current option and option names.
  std::vector<Shown> Features(const std::string& printer) {
    auto shown = Run({"model", "show", printer});
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::vector<Shown> features;
    std::istringstream lines(shown.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("feature ", 0) == 0) {
        Shown feature;
        feature.name = line.substr(8, line.find('	') - 8);
        const std::size_t current = line.find("	current=") + 9;
        feature.current = line.substr(current, line.find('	', current) - current);
        features.push_back(feature);
      } else if (line.rfind("  option ", 0) == 0 && !features.empty()) {
        features.back().options.push_back(line.substr(9, line.find('	') - 9));
      }
    }
    return features;
  }

  // The core driver's own option of `feature` in a DEVMODE of the printer.
  std::string CoreOption(const std::string& printer, const std::vector<BYTE>& devmode, const char* feature) {
    qv::Machine::Open(root_);
    std::string option = "<none>";
    {
      auto core = qv::coredriver::CoreDriver::ForPrinter(qv::Utf8ToUtf16(printer));
      if (core->SetCurrentDevmode(devmode)) {
        IPrintCoreHelper* helper = core->CreateHelper();
        LPCSTR text = nullptr;
        if (helper->GetOption(nullptr, 0, feature, &text) == S_OK && text) option = text;
        helper->Release();
      }
    }
    qv::Machine::Close();
    return option;
  }

  // The printer's saved default DEVMODE, byte for byte, read as the spooler keeps it.
  std::vector<BYTE> SavedDevmode(const std::string& printer) {
    qv::Machine::Open(root_);
    std::vector<BYTE> saved;
    HANDLE handle = nullptr;
    if (OpenPrinterW(qv::Utf8ToUtf16(printer).c_str(), &handle, nullptr)) {
      DWORD needed = 0;
      GetPrinterW(handle, 8, nullptr, 0, &needed);
      std::vector<BYTE> buffer(needed);
      if (needed && GetPrinterW(handle, 8, buffer.data(), needed, &needed)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_8W*>(buffer.data());
        if (info->pDevMode) {
          const auto* start = reinterpret_cast<const BYTE*>(info->pDevMode);
          saved.assign(start, start + qv::DeclaredDevmodeLength(info->pDevMode));
        }
      }
      ClosePrinter(handle);
    }
    qv::Machine::Close();
    return saved;
  }
  // The answers the next qvhost runs give message boxes (none: the default), set in this process
  // rather than by a qvhost run of its own.
  void SetMessageBoxScript(const std::string& answers) {
    qv::Machine::Open(root_);
    if (answers.empty()) qv::Machine::Current().ClearKnob(qv::user::kMessageBoxScript);
    else qv::Machine::Current().SetKnob(qv::user::kMessageBoxScript, answers);
    qv::Machine::Close();
  }

  std::filesystem::path root_;
};

// The whole show of the sample printer on each core driver, as a person reads it: the description's
// features with the description's option names (also where the core driver keeps the value), each
// feature once, with its current and default option and where its value lives.
TEST_F(ModelCliTest, ShowOfTheSamplePrinterMatchesItsGoldenText) {
  for (const auto& [printer, golden] : {std::pair<std::string, std::string>{"Office", "model_show_unidrv.txt"},
                                        std::pair<std::string, std::string>{"Office PS", "model_show_ps.txt"}}) {
    SCOPED_TRACE(printer);
    auto shown = Run({"model", "show", printer});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const std::filesystem::path path = SourceFileDir(__FILE__) / "data" / golden;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(shown.out, expected);
  }
}

// The paper sizes taken from "PaperSize" show its options: the output paper size first offers the
// current paper size, the margins entries "NotDefined", and the watermark preview never the custom
// size. The margins entries are kept in the DEVMODE, whose default gives the first entry the printer's
// paper and the others none.
TEST_F(ModelCliTest, ShowListsTheDerivedPaperSizesWithThePaperSizeOptions) {
  for (const std::string printer : {"Office", "Office PS"}) {
    SCOPED_TRACE(printer);
    std::vector<std::string> paper;
    std::map<std::string, Shown> byName;
    for (const Shown& feature : Features(printer)) byName[feature.name] = feature;
    for (const std::string& option : byName["PaperSize"].options)
      if (option != "SpecifySize") paper.push_back(option);
    ASSERT_FALSE(paper.empty());
    // A document is scaled onto any of them but the envelope, which the sample's scaling list leaves out.
    std::vector<std::string> output{"SameAsPaperSize"};
    std::copy_if(paper.begin(), paper.end(), std::back_inserter(output),
                 [](const std::string& option) { return option != "Env10"; });
    EXPECT_EQ(byName["OutputPaperSize"].options, output);
    EXPECT_EQ(byName["OutputPaperSize"].current, "SameAsPaperSize");
    EXPECT_EQ(byName["wmPreviewPaperSize"].options, paper);
    for (int entry = 1; entry <= 6; ++entry) {
      const Shown& margins = byName["MarginsEntry" + std::to_string(entry) + "_PaperSize"];
      std::vector<std::string> expected{"NotDefined"};
      expected.insert(expected.end(), paper.begin(), paper.end());
      EXPECT_EQ(margins.options, expected) << entry;
      EXPECT_EQ(margins.current, entry == 1 ? byName["PaperSize"].current : "NotDefined") << entry;
    }
  }
}

// Every feature that has a current option shows one of its own options, and no name is shown twice.
TEST_F(ModelCliTest, EveryCurrentOptionIsOneOfTheFeaturesOwnOptions) {
  ASSERT_EQ(Run({"model", "set", "Office", "PaperType=Thick", "Collate=Off", "InputBin=Tray2"}).status, 0);
  ASSERT_EQ(Run({"model", "set", "Office PS", "Duplex=DuplexShortEdge", "OutputBin=FaceUpTray"}).status, 0);
  for (const std::string printer : {"Office", "Office PS"}) {
    SCOPED_TRACE(printer);
    const std::vector<Shown> features = Features(printer);
    ASSERT_GT(features.size(), 20u);
    std::set<std::string> names;
    int withValue = 0;
    for (const Shown& feature : features) {
      SCOPED_TRACE(feature.name);
      EXPECT_TRUE(names.insert(feature.name).second) << "shown twice";
      if (feature.current.empty() || feature.options.empty()) continue;
      ++withValue;
      EXPECT_NE(std::find(feature.options.begin(), feature.options.end(), feature.current), feature.options.end())
          << feature.current;
    }
    EXPECT_GE(withValue, 13);
  }
}

// Options the core driver keeps under its own names are set by the description's names: a new
// process shows them, the core driver's own option is the mapped one, and the public DEVMODE field
// that follows it agrees.
TEST_F(ModelCliTest, SetWritesThroughTheFeaturesAndANewProcessShowsTheDescriptionsNames) {
  struct CoreValue {
    const char* feature;
    const char* option;
  };
  struct Case {
    std::string printer;
    std::vector<std::string> pairs;
    std::vector<CoreValue> core;
    SHORT orientation, duplex, collate;
    std::string out = "";
  };
  // Leaving the grey mode turns toner saving off, as the sample's rules ask.
  const std::string tonerOff =
      "rules: OutputColor=Auto changes other settings with it (SILENTCHANGE), because TonerSave=On; the rules ask for "
      "TonerSave=Off\nalso changed: TonerSave=Off (was On)\n";
  const std::vector<Case> cases = {
      {"Office",
       {"PaperType=Thick", "Orientation=Landscape"},
       {{"MediaType", "Thick"}, {"Orientation", "LANDSCAPE_CC90"}},
       DMORIENT_LANDSCAPE,
       0,
       0},
      {"Office PS",
       {"PaperType=Thick", "Orientation=Landscape"},
       {{"MediaType", "Thick"}, {"%Orientation", "Landscape"}},
       DMORIENT_LANDSCAPE,
       0,
       0},
      {"Office",
       {"Duplex=DuplexLongEdge", "Collate=Off", "InputBin=Bypass", "Orientation=Portrait"},
       {{"Duplex", "VERTICAL"}, {"Collate", "OFF"}, {"InputBin", "MANUAL"}, {"Orientation", "PORTRAIT"}},
       DMORIENT_PORTRAIT,
       DMDUP_VERTICAL,
       DMCOLLATE_FALSE},
      {"Office PS",
       {"Duplex=DuplexShortEdge", "Collate=Off", "InputBin=Tray1", "Orientation=Portrait"},
       {{"Duplex", "DuplexTumble"}, {"Collate", "False"}, {"InputSlot", "Tray1"}, {"%Orientation", "Portrait"}},
       DMORIENT_PORTRAIT,
       DMDUP_HORIZONTAL,
       DMCOLLATE_FALSE},
      // Colour after grey: the next process opens the model with the saved DEVMODE merged in.
      {"Office", {"OutputColor=Gray"}, {{"ColorMode", "Mono"}}, DMORIENT_PORTRAIT, 0, 0},
      {"Office", {"OutputColor=Auto"}, {{"ColorMode", "AutoColor"}}, DMORIENT_PORTRAIT, 0, 0, tonerOff},
      {"Office", {"OutputColor=Color"}, {{"ColorMode", "24bpp"}}, DMORIENT_PORTRAIT, 0, 0},
      {"Office PS", {"OutputColor=Gray"}, {{"ColorModel", "Gray"}}, DMORIENT_PORTRAIT, 0, 0},
      {"Office PS", {"OutputColor=Auto"}, {{"ColorModel", "AutoColor"}}, DMORIENT_PORTRAIT, 0, 0, tonerOff},
      {"Office PS", {"OutputColor=Color"}, {{"ColorModel", "CMYK"}}, DMORIENT_PORTRAIT, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer + " " + c.pairs.front());
    std::vector<std::string> args = {"model", "set", c.printer};
    args.insert(args.end(), c.pairs.begin(), c.pairs.end());
    auto set = Run(args);
    ASSERT_EQ(set.status, 0) << set.err;
    std::string said = "\"" + c.printer + "\": saved";
    for (const auto& pair : c.pairs) said += " " + pair;
    EXPECT_EQ(set.out, c.out + said + " as the printer's default\n");
    const std::vector<Shown> features = Features(c.printer);
    for (const auto& pair : c.pairs) {
      const std::string feature = pair.substr(0, pair.find('='));
      auto it = std::find_if(features.begin(), features.end(), [&](const Shown& f) { return f.name == feature; });
      ASSERT_NE(it, features.end()) << feature;
      EXPECT_EQ(feature + "=" + it->current, pair);
    }
    const std::vector<BYTE> saved = SavedDevmode(c.printer);
    ASSERT_GE(saved.size(), sizeof(DEVMODEW));
    EXPECT_EQ(qv::LoadLE<SHORT>(saved.data() + offsetof(DEVMODEW, dmOrientation)), c.orientation);
    if (c.duplex != 0) {
      EXPECT_EQ(qv::LoadLE<SHORT>(saved.data() + offsetof(DEVMODEW, dmDuplex)), c.duplex);
      EXPECT_EQ(qv::LoadLE<SHORT>(saved.data() + offsetof(DEVMODEW, dmCollate)), c.collate);
    }
    for (const auto& [feature, option] : c.core) EXPECT_EQ(CoreOption(c.printer, saved, feature), option) << feature;
  }
}

// A number feature takes numbers it does not list; the public DEVMODE field keeps it. What is no
// number, or does not fit the field, is refused and nothing is saved.
TEST_F(ModelCliTest, ANumberFeatureTakesAnyNumberThatFits) {
  for (const std::string printer : {"Office", "Office PS"}) {
    SCOPED_TRACE(printer);
    auto set = Run({"model", "set", printer, "Copies=3"});
    ASSERT_EQ(set.status, 0) << set.err;
    const std::vector<Shown> features = Features(printer);
    auto copies = std::find_if(features.begin(), features.end(), [](const Shown& f) { return f.name == "Copies"; });
    ASSERT_NE(copies, features.end());
    EXPECT_EQ(copies->current, "3");
    const std::vector<BYTE> saved = SavedDevmode(printer);
    ASSERT_GE(saved.size(), sizeof(DEVMODEW));
    EXPECT_EQ(qv::LoadLE<SHORT>(saved.data() + offsetof(DEVMODEW, dmCopies)), 3);
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"Copies=three", "error: feature \"Copies\" takes a whole number, not \"three\"\n"},
        {"Copies=", "error: feature \"Copies\" takes a whole number, not \"\"\n"},
        {"Copies=-", "error: feature \"Copies\" takes a whole number, not \"-\"\n"},
        {"Copies=123456789012", "error: feature \"Copies\" takes a whole number, not \"123456789012\"\n"},
        {"Copies=40000", "error: the driver did not take Copies=40000; nothing was saved\n"},
    };
    for (const auto& [pair, err] : refused) {
      SCOPED_TRACE(pair);
      auto run = Run({"model", "set", printer, pair});
      EXPECT_NE(run.status, 0);
      EXPECT_EQ(run.err, err);
      EXPECT_EQ(SavedDevmode(printer), saved);
    }
  }
}

// Two description options that stand for one core option read back as the first of them; `set`
// keeps the setting and says so. The sample's colour modes each have a core option of their own, so
// a copy of its driver gives "Auto" the core's 24bpp again.
TEST_F(ModelCliTest, TwoOptionsForOneCoreOptionReadBackAsTheFirstAndAreKept) {
  const std::filesystem::path folder = root_ / "twin-driver";
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator(SamplesBuildDir() / "driver"))
    std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  std::stringstream dxd;
  dxd << std::ifstream(folder / "qvsample.dxd", std::ios::binary).rdbuf();
  std::string text = dxd.str();
  const std::string own = "*GPDKeywordMap: AutoColor";
  const std::size_t at = text.find(own);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, own.size(), "*GPDKeywordMap: 24bpp");
  std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::trunc) << text;
  ASSERT_EQ(Run({"printer", "add", "Twin", "--driver", folder.string()}).status, 0);

  auto set = Run({"model", "set", "Twin", "OutputColor=Color"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out,
            "rules: OutputColor=Color changes other settings with it (SILENTCHANGE), because TonerSave=On; the rules "
            "ask for TonerSave=Off\nalso changed: TonerSave=Off (was On)\nnote: OutputColor=Color reads back as Auto: "
            "both are the core driver's 24bpp\n\"Twin\": saved OutputColor=Color as the printer's default\n");
  EXPECT_EQ(CoreOption("Twin", SavedDevmode("Twin"), "ColorMode"), "24bpp");
}

// Refusals name the reason and leave the saved DEVMODE as it was.
TEST_F(ModelCliTest, RefusedOrUnknownSettingsChangeNothing) {
  ASSERT_EQ(Run({"model", "set", "Office", "PaperSize=A4"}).status, 0);
  const std::vector<BYTE> saved = SavedDevmode("Office");
  ASSERT_FALSE(saved.empty());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the error's start; a list of names follows where it names the valid ones
  };
  const std::vector<Case> cases = {
      {{"Office", "PaperSize=A3", "Nope=1"}, 2, "error: unknown feature \"Nope\"; the features are: RESDLL, PaperSize, "},
      {{"Office", "PaperSize=A3", "PaperSize=Huge"},
       2,
       "error: feature \"PaperSize\" has no option \"Huge\"; its options are: "},
      // Which of the two the user meant is not guessed.
      {{"Office", "PaperSize=A3", "PaperSize=A4"},
       2,
       "error: feature \"PaperSize\" is given twice; give each feature once; nothing was saved\n"},
      {{"Office", "PaperSize"}, 2, "error: expected FEATURE=OPTION, got \"PaperSize\"\n"},
      {{"Office", "=A3"}, 2, "error: expected FEATURE=OPTION, got \"=A3\"\n"},
      // The core's name of an option is not one of the description's options.
      {{"Office", "Orientation=LANDSCAPE_CC90"},
       2,
       "error: feature \"Orientation\" has no option \"LANDSCAPE_CC90\"; its options are: Portrait, Landscape\n"},
      // The description's "Auto" bin names no option of the core's OutputBin, which keeps the value.
      {{"Office", "OutputBin=Auto"}, 2, "error: feature \"OutputBin\" has no option \"Auto\"; its options are: "},
      // The temporary store keeps nothing past one device model.
      {{"Office", "PaperSize=A3", "Units=Inches"},
       2,
       "error: Units is kept in setting store 6 (TEMPORARY), whose values are never stored; nothing was saved\n"},
      // Stapling needs the finisher, which the sample printer does not have installed.
      {{"Office", "PaperSize=A3", "StapleInMenu=Staple1"},
       1,
       "error: StapleInMenu=Staple1 was refused by the driver's rules; nothing was saved\n"},
      {{"Nobody", "PaperSize=A3"},
       1,
       "error: printer \"Nobody\": no such printer, or an invalid printer name (1801)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = {"model", "set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = Run(args);
    EXPECT_EQ(run.status, c.status);
    if (c.err.back() == '\n') EXPECT_EQ(run.err, c.err);
    else EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
    EXPECT_EQ(SavedDevmode("Office"), saved);
  }
}

// Settings kept outside the DEVMODE are saved where their store says, and the next process shows
// them: the job's toner saving and job type with the DEVMODE, an installable option with the
// printer data and the user's copy, the page-description language with the printer data.
// Faxing on a QNT printer is allowed once confirmed: the rule tells the user and keeps the choice, on
// the command line and in the sheet, with the sample driver and its direct-fax variant.
TEST_F(ModelCliTest, FaxIsChosenOnAQntPrinterWithTheRulesNotice) {
  ASSERT_EQ(Run({"printer", "add", "Office Fax", "--driver", (SamplesBuildDir() / "driver-fax").string()}).status, 0);
  for (const char* printer : {"Office", "Office Fax"}) {
    SCOPED_TRACE(printer);
    ASSERT_EQ(Run({"model", "set", printer, "PDLKind=QNT"}).status, 0);
    const auto set = Run({"model", "set", printer, "JobType=Fax"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("rules: JobType=Fax is made once confirmed (SELECTION), because PDLKind=QNT\n"),
              std::string::npos)
        << set.out;
    EXPECT_NE(Run({"model", "show", printer, "JobType"}).out.find("current=Fax\t"), std::string::npos);

    ASSERT_EQ(Run({"model", "set", printer, "JobType=NormalPrint"}).status, 0);
    const auto sheet = Run({"ui", "sheet", printer, "--do", "select:#1028=Fax;ok"});
    ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
    EXPECT_NE(Run({"model", "show", printer, "JobType"}).out.find("current=Fax\t"), std::string::npos);
  }
}

TEST_F(ModelCliTest, EverySettingIsSavedWhereItsStoreSays) {
  for (const char* printer : {"Office", "Office PS"}) {
    SCOPED_TRACE(printer);
    auto set = Run({"model", "set", printer, "TonerSave=Off", "PaperTrays=TwoTrays", "PDLKind=PS", "JobType=Fax"});
    ASSERT_EQ(set.status, 0) << set.err;
    auto shown = Run({"model", "show", printer});
    ASSERT_EQ(shown.status, 0) << shown.err;
    for (const char* expected : {"feature TonerSave\tToner Save\tcurrent=Off\t", "feature PaperTrays\tPaper Trays\tcurrent=TwoTrays\t",
                                 "feature PDLKind\tPage Description Language\tcurrent=PS\t",
                                 "feature JobType\tJob Type\tcurrent=Fax\t"})
      EXPECT_NE(shown.out.find(expected), std::string::npos) << expected;
  }
}

// A description feature without a keyword map and a core feature of the same name are listed
// twice by the model and reach the one description feature: `show` shows it once.
TEST_F(ModelCliTest, AFeatureListedTwiceIsShownOnce) {
  qv::test::TempDir folder;
  const auto samples = SamplesBuildDir() / "driver";
  for (const char* file : {"qvsample.gpd", "qvsample_paper.gpi"})
    std::filesystem::copy_file(samples / file, folder.Path() / file);
  std::ofstream(folder.Path() / "twice.dxd") << "*Feature: Collate\n{\n    *OEMDataType: TEMPORARY\n"
                                                "    *InputType: PickOne\n    *DefaultOption: On\n"
                                                "    *Option: On\n    *Option: Off\n}\n";
  ASSERT_EQ(Run({"printer", "add", "Twice", "--driver", folder.Path().string()}).status, 0);
  auto shown = Run({"model", "show", "Twice"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const std::string line = "feature Collate\tunknown\tcurrent=On\tdefault=On\tstore=setting store 6 (TEMPORARY)\n";
  const std::size_t at = shown.out.find(line);
  ASSERT_NE(at, std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find("feature Collate\t", at + 1), std::string::npos) << shown.out;
}

// Changes go through the description's rules: `set` prints what each rule does and why, the
// messages the driver would show, and the settings the change moved; a refused change saves nothing.
TEST_F(ModelCliTest, SetPrintsWhatTheRulesChangeAndWhy) {
  qv::test::TempDir folder;
  for (const auto& file : std::filesystem::directory_iterator(SamplesBuildDir() / "driver"))
    std::filesystem::copy_file(file.path(), folder.Path() / file.path().filename());
  std::ofstream(folder.Path() / "zrules.dxd") << R"(*Feature: WarningDisplaying
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Show
    *Option: Show
    *Option: Hide
}
*ConstraintsArray: TransparencySimplex
{
    *Constraint: (PaperType.Transparency, SILENTCHANGE, Duplex.None)
}
*ConstraintsArray: ThickBypass
{
    *Constraint: (PaperType.Thick, CHANGE, InputBin.Bypass, MSG_ThickBypass)
}
*ConstraintsArray: LabelsCollate
{
    *Constraint: (Collate.On, NORMAL, NONE)
    *Constraint: (PaperType.Labels, SELECTIONCHANGE, LIST(Collate.Off, Duplex.None), MSG_LabelsCollate)
}
*ConstraintsArray: RecycledToner
{
    *Constraint: (PaperType.Recycled, SILENTCHANGE, LIST(JobType.SecurePrint, Duplex.None))
}
*ConstraintsArray: NoBannerInches
{
    *Constraint: (BannerSheet.None, SILENTCHANGE, Units.Inches)
}
*ConstraintsArray: LandscapeTray2
{
    *Constraint: (Orientation.Landscape, SILENTCHANGE, InputBin.Tray2)
}
*ConstraintsArray: NoTray2
{
    *Constraint: (InputBin.Tray2, NOTALLOW, NONE)
}
)";
  ASSERT_EQ(Run({"printer", "add", "Rules", "--driver", folder.Path().string()}).status, 0);
  // The asking box of the labels rule, as the sample string library words it.
  const char* const kLabelsRules =
      "rules: PaperType=Labels changes other settings with it once the user agrees (SELECTIONCHANGE), because "
      "Collate=On; the rules ask for Collate=Off, Duplex=None\n";
  const std::string kLabelsBox =
      "  | Do you want to use Paper Type: Labels? It conflicts with:\n"
      "  |     Collate: Collated\n"
      "  |\n"
      "  | These settings will be changed with it:\n"
      "  |     Collate: Uncollated\n"
      "  |     Duplex: Off\n";
  struct Case {
    std::string printer;
    std::vector<std::string> setup;  // set first, in a run of its own
    std::vector<std::string> pairs;
    int status;
    std::string out, err;
    std::vector<std::string> shown;  // FEATURE=OPTION as `show` then gives them
    std::string answers = {};        // the message-box script the user answers with
  };
  const std::vector<Case> cases = {
      {"Rules",
       {"Duplex=DuplexLongEdge"},
       {"PaperType=Transparency"},
       0,
       "rules: PaperType=Transparency changes other settings with it (SILENTCHANGE); the rules ask for "
       "Duplex=None\n"
       "also changed: Duplex=None (was DuplexLongEdge)\n",
       "",
       {"PaperType=Transparency", "Duplex=None"}},
      {"Rules",
       {},
       {"PaperType=Thick"},
       0,
       "rules: PaperType=Thick changes other settings with it and tells the user (CHANGE); the rules ask for "
       "InputBin=Bypass\n"
       "message: \"Settings Changed\" [OK]\n"
       "  | The following settings were changed to resolve a conflict:\n"
       "  |     Paper Source: Manual Feed\n"
       "  answer: IDOK\n"
       "also changed: InputBin=Bypass (was Auto)\n",
       "",
       {"PaperType=Thick", "InputBin=Bypass"}},
      {"Rules",
       {"Collate=On", "Duplex=DuplexLongEdge"},
       {"PaperType=Labels"},
       0,
       "rules: PaperType=Labels changes other settings with it once the user agrees (SELECTIONCHANGE), because "
       "Collate=On; the rules ask for Collate=Off, Duplex=None\n"
       "message: \"Settings Conflict\" [Yes, No] with a do-not-show-again check box\n" +
           kLabelsBox +
           "  answer: IDOK\n"
           "also changed: Collate=Off (was On)\n"
           "also changed: Duplex=None (was DuplexLongEdge)\n",
       "",
       {"PaperType=Labels", "Collate=Off", "Duplex=None"}},
      // The user says no: nothing changes.
      {"Rules",
       {"PaperType=Plain", "Collate=On", "Duplex=DuplexLongEdge"},
       {"PaperType=Labels"},
       1,
       std::string(kLabelsRules) + "message: \"Settings Conflict\" [Yes, No] with a do-not-show-again check box\n" +
           kLabelsBox + "  answer: IDNO\n",
       "error: PaperType=Labels was not made: the user answered IDNO; nothing was saved\n",
       {},
       "IDNO"},
      // The user ticks "do not show again": later changes of this printer are not asked again.
      {"Rules",
       {"PaperType=Plain", "Collate=On", "Duplex=DuplexLongEdge"},
       {"PaperType=Labels"},
       0,
       std::string(kLabelsRules) + "message: \"Settings Conflict\" [Yes, No] with a do-not-show-again check box\n" +
           kLabelsBox +
           "  answer: IDYES\nalso changed: Collate=Off (was On)\nalso changed: Duplex=None (was DuplexLongEdge)\n",
       "",
       {"PaperType=Labels", "Collate=Off"},
       "IDYES+CHECK"},
      {"Rules",
       {"PaperType=Plain", "Collate=On", "Duplex=DuplexLongEdge"},
       {"PaperType=Labels"},
       0,
       std::string(kLabelsRules) +
           "message: \"Settings Conflict\" [Yes, No] with a do-not-show-again check box\n"
           "  not shown: the user asked not to see it again for this printer; answer IDOK\n"
           "also changed: Collate=Off (was On)\nalso changed: Duplex=None (was DuplexLongEdge)\n",
       "",
       {"PaperType=Labels", "Collate=Off"}},
      // A setting the rules move with the job's settings is kept with them.
      {"Rules",
       {"PaperType=Plain", "Duplex=DuplexLongEdge"},
       {"PaperType=Recycled"},
       0,
       "rules: PaperType=Recycled changes other settings with it (SILENTCHANGE); the rules ask for "
       "JobType=SecurePrint, Duplex=None\n"
       "also changed: Duplex=None (was DuplexLongEdge)\n"
       "also changed: JobType=SecurePrint (was NormalPrint)\n",
       "",
       {"PaperType=Recycled", "Duplex=None", "JobType=SecurePrint"}},
      // A setting the rules move in the temporary store would never reach a job: the change is refused.
      {"Rules",
       {},
       {"BannerSheet=None"},
       1,
       "rules: BannerSheet=None changes other settings with it (SILENTCHANGE); the rules ask for Units=Inches\n"
       "also changed: Units=Inches (was Millimeter)\n",
       "error: BannerSheet=None was refused: the rules also change Units, kept in setting store 6 (TEMPORARY), whose "
       "values are never stored; nothing was saved\n",
       {}},
      // A later rule that moves a setting asked for earlier: the request cannot be kept.
      {"Rules",
       {"PaperType=Thick"},
       {"Duplex=DuplexShortEdge", "PaperType=Transparency"},
       1,
       "rules: PaperType=Transparency changes other settings with it (SILENTCHANGE); the rules ask for "
       "Duplex=None\n"
       "also changed: Duplex=None (was DuplexShortEdge)\n",
       "error: Duplex=DuplexShortEdge reads back as None; nothing was saved\n",
       {}},
      // A setting the rules ask for is not allowed itself: the change is refused and says why.
      {"Rules",
       {},
       {"Orientation=Landscape"},
       1,
       "rules: Orientation=Landscape changes other settings with it (SILENTCHANGE); the rules ask for "
       "InputBin=Tray2\n",
       "error: Orientation=Landscape was refused by the driver's rules: they cannot resolve it (it or a setting they "
       "ask for is not allowed, or they go round in a circle); nothing was saved\n",
       {}},
      // The sample printer's own rules: stapling needs the finisher; duplex does not take labels.
      {"Office",
       {},
       {"StapleInMenu=Staple1"},
       1,
       "rules: StapleInMenu=Staple1 is not allowed (NOTALLOW), because Finisher=None\n"
       "message: \"Setting Not Available\" [OK]\n"
       "  | Staple: Top Left cannot be selected with the following settings:\n"
       "  |     Finisher: Not Installed\n"
       "  answer: IDOK\n",
       "error: StapleInMenu=Staple1 was refused by the driver's rules; nothing was saved\n",
       {}},
      {"Office",
       {},
       {"PaperType=Labels", "Duplex=DuplexLongEdge"},
       1,
       "rules: Duplex=DuplexLongEdge changes other settings with it and tells the user (CHANGE), because "
       "PaperType=Labels; the rules ask for Duplex=None\n",
       "error: Duplex=DuplexLongEdge was refused by the driver's rules: the settings they ask for set Duplex back "
       "to None; nothing was saved\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer + " " + c.pairs.back());
    if (!c.setup.empty()) {
      std::vector<std::string> setup = {"model", "set", c.printer};
      setup.insert(setup.end(), c.setup.begin(), c.setup.end());
      ASSERT_EQ(Run(setup).status, 0);
    }
    const std::vector<BYTE> before = SavedDevmode(c.printer);
    std::vector<std::string> args = {"model", "set", c.printer};
    args.insert(args.end(), c.pairs.begin(), c.pairs.end());
    if (!c.answers.empty()) SetMessageBoxScript(c.answers);
    auto run = Run(args);
    if (!c.answers.empty()) SetMessageBoxScript("");
    EXPECT_EQ(run.status, c.status);
    // A change that was kept ends with the line saying where it was saved.
    std::string out = c.out;
    if (c.status == 0) {
      out += "\"" + c.printer + "\": saved";
      for (const std::string& pair : c.pairs) out += " " + pair;
      out += " as the printer's default\n";
    }
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, c.err);
    if (c.status != 0) {
      EXPECT_EQ(SavedDevmode(c.printer), before);
      continue;
    }
    const std::vector<Shown> features = Features(c.printer);
    for (const auto& pair : c.shown) {
      const std::string feature = pair.substr(0, pair.find('='));
      auto it = std::find_if(features.begin(), features.end(), [&](const Shown& f) { return f.name == feature; });
      ASSERT_NE(it, features.end()) << feature;
      EXPECT_EQ(feature + "=" + it->current, pair);
    }
  }
}

TEST_F(ModelCliTest, APrinterWithoutAUsableDescriptionGivesAClearError) {
  // Two driver folders with the core driver's files only, one also with a broken description.
  qv::test::TempDir bareFolder, brokenFolder;
  const auto samples = SamplesBuildDir() / "driver";
  for (const auto* folder : {&bareFolder, &brokenFolder})
    for (const char* file : {"qvsample.gpd", "qvsample_paper.gpi"})
      std::filesystem::copy_file(samples / file, folder->Path() / file);
  std::ofstream(brokenFolder.Path() / "broken.dxd") << "*Feature: X\n{\n  *Option: A\n";
  ASSERT_EQ(Run({"printer", "add", "Bare", "--driver", bareFolder.Path().string()}).status, 0);
  ASSERT_EQ(Run({"printer", "add", "Broken", "--driver", brokenFolder.Path().string(), "--force"}).status, 0);

  auto bare = Run({"model", "show", "Bare"});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.err, "error: printer \"Bare\" has no device description file\n");
  auto broken = Run({"model", "show", "Broken"});
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.err, "error: description of \"Broken\": lack of close brace\n");
}

// The sample's description as installed, edited in place after install (the driver stays the
// same): every installed description file with one feature name replaced, whole words only.
class InstalledDescription {
 public:
  explicit InstalledDescription(const std::filesystem::path& root) {
    for (const auto& entry :
         std::filesystem::directory_iterator(root / "drive_c/Windows/System32/spool/drivers/W32X86/3")) {
      const std::string name = entry.path().filename().string();
      if (name == "qvsample.dxd" || (name.starts_with("qvsample_") && name.ends_with(".inc")))
        installed_[entry.path()] = qvhost::test::ReadAll(entry.path());
    }
  }
  void Rename(const std::string& from, const std::string& to) {
    for (const auto& [path, text] : installed_)
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          << std::regex_replace(text, std::regex("\\b" + from + "\\b"), to);
  }
  void PutBack() {
    for (const auto& [path, text] : installed_) std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

 private:
  std::map<std::filesystem::path, std::string> installed_;
};

// A device option beside the finisher (the same store), as set and as shown.
constexpr const char* kOtherDeviceOption = "HardDisk=True";
constexpr const char* kOtherDeviceOptionShown = "feature HardDisk\tHard Disk\tcurrent=True\t";

// `held`: the setting is kept for the description to have the feature again; else it goes at the
// next rewrite.
std::string UnusedSettingNote(const std::string& feature, bool held = true) {
  return "note: the saved setting of \"" + feature +
         "\" is not used: the printer's description no longer has that feature (it was renamed or removed after the "
         "printer was installed); " +
         (held ? "it stays stored, saved settings keep it, and it is used again when the description has that feature "
                 "again, unless the printer's driver is upgraded first\n"
               : "it stays stored until the printer's settings are next rewritten (saved, or their preferences opened "
                 "by someone who may change them)\n");
}

// The installed description edited after install: "Finisher" renamed. The saved finisher cannot be
// used, and each command that loads the settings names it, on both cores; reading the settings
// rewrites nothing in printer data nor per user, so the description put back finds the finisher as
// it was saved and nothing missing.
TEST_F(ModelCliTest, ASavedSettingWhoseFeatureTheDescriptionLostIsNamedAndKeptWhileOnlyRead) {
  for (const char* printer : {"Office", "Office PS"})
    ASSERT_EQ(Run({"model", "set", printer, "Finisher=AFinisher"}).status, 0);
  InstalledDescription description(root_);
  description.Rename("Finisher", "FinisherUnit");

  const std::string psJob = (root_ / "unused.ps").string();
  struct Case {
    std::vector<std::string> args;
    bool noteOnStdout;  // else on stderr
  };
  const Case cases[] = {
      {{"model", "show", "Office", "FinisherUnit"}, true},
      {{"header", "Office"}, false},
      {{"print", "Office"}, false},
      {{"print", "Office PS", "--ps-job", psJob}, false},
  };
  for (const Case& c : cases) {
    const auto run = Run(c.args);
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string& said = c.noteOnStdout ? run.out : run.err;
    EXPECT_NE(said.find(UnusedSettingNote("Finisher")), std::string::npos) << run.out << run.err;
    // Once, though more than one part of the driver loads the settings.
    EXPECT_EQ(said.find("note:"), said.rfind("note:")) << said;
  }
  EXPECT_NE(Run({"model", "show", "Office", "FinisherUnit"}).out.find("\tcurrent=None\t"), std::string::npos);

  description.PutBack();
  const auto back = Run({"model", "show", "Office", "Finisher"});
  EXPECT_NE(back.out.find("feature Finisher\tFinisher\tcurrent=AFinisher\t"), std::string::npos) << back.out;
  EXPECT_EQ(back.out.find("note:"), std::string::npos) << back.out;
}

// A feature name outside ASCII (UTF-8 in the description) is named with its own letters by the
// commands and by the driver's job.
TEST_F(ModelCliTest, AnUnusedSettingOfANonAsciiFeatureIsNamedWithItsLetters) {
  InstalledDescription description(root_);
  const std::string name = "Finisseur_\xC3\xA9tag\xC3\xA8re";
  description.Rename("Finisher", name);
  ASSERT_EQ(Run({"model", "set", "Office", name + "=AFinisher"}).status, 0);
  description.Rename("Finisher", "FinisherUnit");
  EXPECT_NE(Run({"model", "show", "Office", "FinisherUnit"}).out.find(UnusedSettingNote(name)), std::string::npos);
  const auto job = Run({"print", "Office"});
  EXPECT_EQ(job.status, 0) << job.err;
  EXPECT_NE(job.err.find(UnusedSettingNote(name)), std::string::npos) << job.err;
}

// The installed description edited in place, then the printer opened by someone who may change its
// settings: the sheet cancelled, another device option saved. The finisher's setting stays stored
// through both, every load names it as kept, and the description put back has it again beside the
// option saved meanwhile. (The edited name's own setting, saved with the others, is held in turn.)
TEST_F(ModelCliTest, AnEditedDescriptionKeepsTheSettingsOfFeaturesItLostThroughSheetsAndSaves) {
  ASSERT_EQ(Run({"model", "set", "Office", "Finisher=AFinisher"}).status, 0);
  InstalledDescription description(root_);
  description.Rename("Finisher", "FinisherUnit");

  const auto sheet = Run({"ui", "sheet", "Office"});  // cancelled
  EXPECT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find(UnusedSettingNote("Finisher")), std::string::npos) << sheet.out;
  const auto saved = Run({"model", "set", "Office", kOtherDeviceOption});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(Run({"model", "show", "Office"}).out.find(UnusedSettingNote("Finisher")), std::string::npos);

  description.PutBack();
  const auto back = Run({"model", "show", "Office"});
  EXPECT_NE(back.out.find("feature Finisher\tFinisher\tcurrent=AFinisher\t"), std::string::npos) << back.out;
  EXPECT_NE(back.out.find(kOtherDeviceOptionShown), std::string::npos) << back.out;
  EXPECT_EQ(back.out.find("\"Finisher\""), std::string::npos) << back.out;
}

// The edited description's held setting survives the driver's files written again unchanged (a
// second printer added from the same driver folder puts the original description back with new file
// times): the finisher is Office's again, and held again when the edit is made again.
TEST_F(ModelCliTest, AnotherPrinterAddedFromTheSameDriverKeepsTheHeldSetting) {
  ASSERT_EQ(Run({"model", "set", "Office", "Finisher=AFinisher"}).status, 0);
  InstalledDescription description(root_);
  description.Rename("Finisher", "FinisherUnit");
  ASSERT_EQ(Run({"model", "set", "Office", kOtherDeviceOption}).status, 0);

  ASSERT_EQ(Run({"printer", "add", "Office 2", "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  const auto back = Run({"model", "show", "Office"});
  EXPECT_NE(back.out.find("feature Finisher\tFinisher\tcurrent=AFinisher\t"), std::string::npos) << back.out;
  EXPECT_NE(back.out.find(kOtherDeviceOptionShown), std::string::npos) << back.out;

  description.Rename("Finisher", "FinisherUnit");
  ASSERT_EQ(Run({"model", "set", "Office", "HardDisk=False"}).status, 0);
  EXPECT_NE(Run({"model", "show", "Office"}).out.find(UnusedSettingNote("Finisher")), std::string::npos);
}

// A display of the settings as the driver's upgrade loads them (store kind 8) writes nothing (with
// the user's handle a write would fail, and the display with it): the held finisher is still named,
// and the description put back has it again.
TEST_F(ModelCliTest, ShowingTheUpgradesStoreKindKeepsTheHeldSetting) {
  ASSERT_EQ(Run({"model", "set", "Office", "Finisher=AFinisher"}).status, 0);
  InstalledDescription description(root_);
  description.Rename("Finisher", "FinisherUnit");
  ASSERT_EQ(Run({"model", "set", "Office", kOtherDeviceOption}).status, 0);

  const auto shown = Run({"settings", "show", "Office", "--kind", "8"});
  EXPECT_EQ(shown.status, 0) << shown.out << shown.err;
  EXPECT_EQ(shown.out.find("could not write"), std::string::npos) << shown.out;
  EXPECT_NE(Run({"model", "show", "Office"}).out.find(UnusedSettingNote("Finisher")), std::string::npos);
  description.PutBack();
  const auto back = Run({"model", "show", "Office", "Finisher"});
  EXPECT_NE(back.out.find("feature Finisher\tFinisher\tcurrent=AFinisher\t"), std::string::npos) << back.out;
}

// A new driver whose description lacks the feature, installed without the driver's upgrade event:
// its files alone do not say it is new, so the setting is held through a rewrite as for an edit, and
// the old driver installed again finds the finisher as it was saved.
TEST_F(ModelCliTest, ANewDriverInstalledWithoutTheUpgradeEventHoldsTheSettingLikeAnEdit) {
  ASSERT_EQ(Run({"model", "set", "Office", "Finisher=AFinisher"}).status, 0);
  qv::test::TempDir newDriver;
  for (const auto& entry : std::filesystem::directory_iterator(SamplesBuildDir() / "driver"))
    std::filesystem::copy(entry.path(), newDriver.Path() / entry.path().filename(),
                          std::filesystem::copy_options::recursive);
  for (const auto& entry : std::filesystem::directory_iterator(newDriver.Path())) {
    const std::string name = entry.path().filename().string();
    if (name != "qvsample.dxd" && !(name.starts_with("qvsample_") && name.ends_with(".inc"))) continue;
    const std::string text = qvhost::test::ReadAll(entry.path());
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc)
        << std::regex_replace(text, std::regex("\\bFinisher\\b"), "FinisherUnit");
  }
  ASSERT_EQ(Run({"printer", "add", "Office 2", "--driver", newDriver.Path().string()}).status, 0);

  EXPECT_EQ(Run({"ui", "sheet", "Office"}).status, 0);
  EXPECT_NE(Run({"model", "show", "Office"}).out.find(UnusedSettingNote("Finisher")), std::string::npos);

  ASSERT_EQ(Run({"printer", "add", "Office 3", "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  EXPECT_NE(Run({"model", "show", "Office", "Finisher"}).out.find("feature Finisher\tFinisher\tcurrent=AFinisher\t"),
            std::string::npos);
}

}  // namespace
