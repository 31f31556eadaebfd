// qvhost ui sheet --walk: the sample's sheets walked as a user who opens everything would, on both
// core drivers: every page and every dialog of the layout's hierarchy opened and pictured, and no
// bound control that shows nothing or a range that contradicts itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class UiSheetWalkCliTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    qv::Machine::Close();  // qvhost opens the machine root itself
    const std::string driver = (SamplesBuildDir() / "driver").string();
    ASSERT_EQ(Run({"printer", "add", "QV U", "--driver", driver, "--core", "unidrv"}).status, 0);
    ASSERT_EQ(Run({"printer", "add", "QV PS", "--driver", driver, "--core", "ps"}).status, 0);
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }
  qvhost::test::RunResult Run(std::vector<std::string> args) {
    return qvhost::test::RunQvhost(QvhostPath(), root_, args);
  }
  // The layouts `ui layout` lists under the sheet's hierarchy that are pictured: all but a dialog's
  // nested sheet, whose pictures are its pages below it.
  std::set<std::string> HierarchyLayouts(const std::string& printer, const std::string& sheet) {
    const auto listed = Run({"ui", "layout", printer, sheet});
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::vector<std::pair<std::size_t, std::string>> entries;  // indentation, name
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  ", 0) != 0) continue;
      const std::size_t indent = line.find_first_not_of(' ');
      entries.emplace_back(indent, line.substr(indent));
    }
    std::set<std::string> names;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& [indent, name] = entries[i];
      const bool nestedSheet = indent > 2 && i + 1 < entries.size() && entries[i + 1].first > indent;
      if (!nestedSheet) names.insert(name);
    }
    return names;
  }
  void CheckThatAChangeOnEachTabReachesTheJobAfterOk(const std::string& printer);
  std::filesystem::path root_;
  qv::test::TempDir pictures_;
};

TEST_F(UiSheetWalkCliTest, EveryPageAndDialogOfBothSheetsOpensOnBothCoresWithEveryControlShowingItsSetting) {
  for (const std::string printer : {"QV U", "QV PS"}) {
    for (const std::string sheet : {"DOCPROP", "DEVPROP"}) {
      SCOPED_TRACE(printer + " " + sheet);
      const auto dir = pictures_.Path() / (printer + sheet);
      std::vector<std::string> args{"ui", "sheet", printer, "--walk", "--png", dir.string()};
      if (sheet == "DEVPROP") args.push_back("--device");
      const auto walked = Run(args);
      EXPECT_EQ(walked.status, 0) << walked.err;
      EXPECT_NE(walked.out.find("walk problems:\n  none\n"), std::string::npos) << walked.out;
      EXPECT_EQ(walked.out.find(" failed"), std::string::npos) << walked.out;
      for (const auto& layout : HierarchyLayouts(printer, sheet)) {
        const auto file = dir / (layout + ".png");
        ASSERT_TRUE(std::filesystem::exists(file)) << layout << " was not reached";
        EXPECT_GT(std::filesystem::file_size(file), 1000u) << layout;
      }
    }
  }
  // The walk plans its own steps: the user's are refused beside it.
  const auto both = Run({"ui", "sheet", "QV U", "--walk", "--do", "ok"});
  EXPECT_NE(both.status, 0);
  EXPECT_NE(both.err.find("excludes"), std::string::npos) << both.err;
}

// A change scripted on a tab and kept with OK reaches the next job on both cores; the same change
// cancelled leaves the job as it was. Each case reads the job where its setting goes: the header a job
// carries, the header of a fax job (the only kind that carries the fax resolution), the header of a
// job printed through the core (pages per sheet come from the job's own information), or the device
// attributes the renderer reads (lightness goes to the page's colours, not to the header).
// One core at a time, so that the two can run side by side.
void UiSheetWalkCliTest::CheckThatAChangeOnEachTabReachesTheJobAfterOk(const std::string& printer) {
  enum class Probe { kHeader, kFaxHeader, kPrintedJob, kRenderAttribute };
  struct Case {
    std::string steps;
    Probe probe;
    std::string before;  // what the probe shows before the change
    std::string after;
    std::string restore;  // puts the defaults back, so that each case starts where the sample does
  };
  const Case cases[] = {
      {"select:#1018=Short Edge", Probe::kHeader, "@PJL SET BINDING=LONGEDGE\\n", "@PJL SET BINDING=SHORTEDGE\\n",
       "Duplex=DuplexLongEdge"},
      {"page:Finishing;select:#1040=Top Left", Probe::kHeader, "@PJL SET STAPLE=NONE\\n",
       "@PJL SET STAPLE=TOPLEFT\\n", "StapleInMenu=Off"},
      {"page:Advanced;ecb:Document Options/Graphics/Color Mode", Probe::kHeader, "@PJL SET ECONOMODE=ON\\n",
       "@PJL SET ECONOMODE=OFF\\n", "OutputColor=Gray TonerSave=On"},
      {"page:Paper/Output;select:#1030=Recycled Paper", Probe::kHeader, "@APSP=NORMAL\"\\n",
       "@APSP=RECYCLE\"\\n", "PaperType=Plain"},
      {"page:Layout/Watermark;click:#1234", Probe::kHeader, "@NLPP=1\"\\n", "@NLPP=P4\"\\n", "PageLayout=None"},
      {"page:Layout/Watermark;select:#1235=4", Probe::kPrintedJob, "@NLPP=1\"\\n", "@NLPP=N4\"\\n",
       "MultipleUp=None"},
      {"page:Graphics;check:#1250=0", Probe::kHeader, "@PJL SET ECONOMODE=ON\\n", "@PJL SET ECONOMODE=OFF\\n",
       "TonerSave=On"},
      {"page:Fax;select:#1110=Superfine (600 dpi)", Probe::kFaxHeader, "@FARE=FINE\"\\n", "@FARE=ULTRAFINE\"\\n",
       "FaxResolution=Fine"},
      // The sample's tab edits the one set of adjustments for all elements by default (attribute 274).
      {"page:Image Settings;type:#1304=-30", Probe::kRenderAttribute, "274 source model type 2 value 0 ",
       "274 source model type 2 value -30 ", "LightnessAll=0"},
  };
  ASSERT_EQ(Run({"model", "set", printer, "Finisher=Installed"}).status, 0);
  const auto read = [&](Probe probe) -> std::string {
    switch (probe) {
      case Probe::kHeader: return Run({"header", printer}).out;
      case Probe::kFaxHeader: return Run({"header", printer, "--set", "JobType=Fax"}).out;
      case Probe::kRenderAttribute: return Run({"render", "attr", printer, "274"}).out;
      case Probe::kPrintedJob: {
        const auto printed = Run({"print", printer});
        EXPECT_EQ(printed.status, 0) << printed.err;
        const auto at = printed.out.find("job: ");
        if (at == std::string::npos) return printed.out;
        const std::string id = printed.out.substr(at + 5, printed.out.find('\n', at) - at - 5);
        return Run({"jobs", "show", id, "--data"}).out;
      }
    }
    return "";
  };
  for (const Case& c : cases) {
    // The PostScript core's rendering side is not part of this system: its jobs carry no pages.
    if (c.probe == Probe::kPrintedJob && printer == "QV PS") continue;
    SCOPED_TRACE(printer + " " + c.steps);
    for (const char* end : {"cancel", "ok"}) {
      const auto sheet = Run({"ui", "sheet", printer, "--do", c.steps + ";" + end});
      ASSERT_EQ(sheet.status, 0) << sheet.err;
      EXPECT_EQ(sheet.out.find(" failed"), std::string::npos) << sheet.out;
      const std::string job = read(c.probe);
      const bool kept = std::string(end) == "ok";
      EXPECT_NE(job.find(kept ? c.after : c.before), std::string::npos) << job;
      EXPECT_EQ(job.find(kept ? c.before : c.after), std::string::npos) << job;
    }
    std::vector<std::string> restore{"model", "set", printer};
    std::istringstream pairs(c.restore);
    for (std::string pair; pairs >> pair;) restore.push_back(pair);
    ASSERT_EQ(Run(restore).status, 0) << c.restore;
  }
}

TEST_F(UiSheetWalkCliTest, AChangeOnEachTabReachesTheJobAfterOkOnTheUnidrvCore) {
  CheckThatAChangeOnEachTabReachesTheJobAfterOk("QV U");
}

TEST_F(UiSheetWalkCliTest, AChangeOnEachTabReachesTheJobAfterOkOnThePostScriptCore) {
  CheckThatAChangeOnEachTabReachesTheJobAfterOk("QV PS");
}

}  // namespace
