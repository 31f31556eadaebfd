#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/base/devmode.h"
#include "platform/base/utf.h"
#include "platform/spooler/printers.h"

namespace {

class ModelCliTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    qv::Machine::Close();  // qvhost opens the machine root itself
    const std::string driver = (SamplesBuildDir() / "driver").string();
    ASSERT_EQ(Run({"printer", "add", "Office", "--driver", driver}).status, 0);
    ASSERT_EQ(Run({"printer", "add", "Office PS", "--driver", driver, "--core", "ps"}).status, 0);
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }

  qvhost::test::RunResult Run(std::vector<std::string> args) {
    return qvhost::test::RunQvhost(QvhostPath(), root_, args);
  }
  // The "feature" line of one feature in `model show`, or empty.
  std::string FeatureLine(const std::string& printer, const std::string& feature) {
    auto shown = Run({"model", "show", printer});
    EXPECT_EQ(shown.status, 0) << shown.err;
    const std::string start = "feature " + feature + "\t";
    for (std::size_t at = 0; at < shown.out.size();) {
      std::size_t end = shown.out.find('\n', at);
      std::string line = shown.out.substr(at, end - at);
      if (line.rfind(start, 0) == 0) return line;
      at = end == std::string::npos ? shown.out.size() : end + 1;
    }
    return {};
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

  std::filesystem::path root_;
};

TEST_F(ModelCliTest, ShowsDescriptionFeaturesThenCoreFeaturesWithOptionsCurrentAndDefault) {
  auto uni = Run({"model", "show", "Office"});
  ASSERT_EQ(uni.status, 0) << uni.err;
  EXPECT_EQ(uni.out.rfind("core unidrv\nfeature RESDLL\t", 0), 0u);
  // A description feature mapped to the core's: display name from the resource library, current
  // value from the core driver's DEVMODE, default from the description.
  EXPECT_NE(uni.out.find("feature PaperSize\tPaper Size\tcurrent=LETTER\tdefault=A4\n  option A4\tA4\n"),
            std::string::npos);
  // Description features before the core's own, which come last.
  EXPECT_LT(uni.out.find("feature TonerSave\t"), uni.out.rfind("feature Collate\t"));

  auto ps = Run({"model", "show", "Office PS"});
  ASSERT_EQ(ps.status, 0) << ps.err;
  EXPECT_EQ(ps.out.rfind("core ps\n", 0), 0u);
  EXPECT_NE(ps.out.find("feature FinisherUnit\tFinisher\tcurrent=None\tdefault=None\n"), std::string::npos);
  EXPECT_EQ(ps.out.find("feature %"), std::string::npos);  // the core's own '%' features are not listed
}

TEST_F(ModelCliTest, SetSavesTheTakenOptionsAsThePrintersDefault) {
  auto set = Run({"model", "set", "Office", "PaperSize=A4"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(FeatureLine("Office", "PaperSize"), "feature PaperSize\tPaper Size\tcurrent=A4\tdefault=A4");
  // The PostScript printer keeps its own default.
  EXPECT_EQ(FeatureLine("Office PS", "FinisherUnit"), "feature FinisherUnit\tFinisher\tcurrent=None\tdefault=None");
}

TEST_F(ModelCliTest, RefusedOrUnknownSettingsChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"Office", "PaperSize=A3", "Nope=1"}, 2, "error: unknown feature \"Nope\"\n"},
      {{"Office", "PaperSize=A3", "PaperSize=Huge"}, 2, "error: feature \"PaperSize\" has no option \"Huge\"\n"},
      {{"Office", "PaperSize"}, 2, "error: expected FEATURE=OPTION, got \"PaperSize\"\n"},
      {{"Office", "=A3"}, 2, "error: expected FEATURE=OPTION, got \"=A3\"\n"},
      // A description feature kept in a setting store: there is none to take it yet.
      {{"Office", "PaperSize=A3", "TonerSave=Off"},
       1,
       "error: the driver did not take TonerSave=Off; nothing was saved\n"},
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
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(FeatureLine("Office", "PaperSize"), "feature PaperSize\tPaper Size\tcurrent=LETTER\tdefault=A4");
  }
}

TEST_F(ModelCliTest, OptionsTheModelsCannotKeepFailAndLeaveTheSavedDevmodeAlone) {
  // Description options the core driver does not know: "PaperType" has no store yet and the public
  // field would take only a number. Orientation, Collate, Duplex and InputBin are held by the core
  // driver under its own option names, which the description's option names are not mapped to yet
  // (the public fields of the same names would take "Landscape" or a number).
  ASSERT_EQ(Run({"model", "set", "Office", "PaperSize=A4"}).status, 0);
  const std::vector<BYTE> saved = SavedDevmode("Office");
  ASSERT_FALSE(saved.empty());
  struct Case {
    std::vector<std::string> pairs;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"PaperType=Thick"}, "error: the driver did not take PaperType=Thick; nothing was saved\n"},
      {{"PaperSize=A3", "Orientation=Landscape"},
       "error: Orientation=Landscape: the core driver names this option differently (its Orientation options are "
       "PORTRAIT, LANDSCAPE_CC90) and mapping of description option names to the core driver's is not built yet; "
       "nothing was saved\n"},
      {{"Orientation=Portrait"},
       "error: Orientation=Portrait: the core driver names this option differently (its Orientation options are "
       "PORTRAIT, LANDSCAPE_CC90) and mapping of description option names to the core driver's is not built yet; "
       "nothing was saved\n"},
      {{"Collate=Off"},
       "error: Collate=Off: the core driver names this option differently (its Collate options are ON, OFF) and "
       "mapping of description option names to the core driver's is not built yet; nothing was saved\n"},
      {{"Duplex=DuplexLongEdge"},
       "error: Duplex=DuplexLongEdge: the core driver names this option differently (its Duplex options are NONE, "
       "VERTICAL, HORIZONTAL) and mapping of description option names to the core driver's is not built yet; "
       "nothing was saved\n"},
      {{"InputBin=Tray1"},
       "error: InputBin=Tray1: the core driver names this option differently (its InputBin options are AUTO, UPPER, "
       "LOWER, MANUAL) and mapping of description option names to the core driver's is not built yet; nothing was "
       "saved\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pairs.back());
    std::vector<std::string> args = {"model", "set", "Office"};
    args.insert(args.end(), c.pairs.begin(), c.pairs.end());
    auto run = Run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(SavedDevmode("Office"), saved);
  }
  EXPECT_EQ(FeatureLine("Office", "PaperSize"), "feature PaperSize\tPaper Size\tcurrent=A4\tdefault=A4");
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
  ASSERT_EQ(Run({"printer", "add", "Broken", "--driver", brokenFolder.Path().string()}).status, 0);

  auto bare = Run({"model", "show", "Bare"});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.err, "error: printer \"Bare\" has no device description file\n");
  auto broken = Run({"model", "show", "Broken"});
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.err, "error: description of \"Broken\": lack of close brace\n");
}

}  // namespace
