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

}  // namespace
