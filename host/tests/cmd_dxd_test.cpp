// qvhost dxd tree: the merged tree of a description set, as a person runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/tests/qvhost_runner.h"
#include "platform/testing/machine_fixture.h"

namespace {

class DxdTreeCommandTest : public qv::test::MachineTest {
 protected:
  qvhost::test::RunResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> all{"dxd", "tree"};
    all.insert(all.end(), args.begin(), args.end());
    return qvhost::test::RunQvhost(QvhostPath(), Root() / "machine", all);
  }
  std::string Sample(const char* name) { return (SamplesDir() / name).string(); }
  std::string Write(const std::string& name, const std::string& text) {
    const auto file = Root() / "host" / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }
};

TEST_F(DxdTreeCommandTest, PrintsTheMergedSampleSet) {
  const auto result = Run({Sample("qvsample.dxd"), Sample("qvsample.dxdt"), Sample("qvsample.dxds")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string& tree = result.out;
  // Device keywords, with the model type file's name replacing the main file's.
  EXPECT_NE(tree.find("*ModelName: QV Office MFP C4500 LCT\n"), std::string::npos);
  EXPECT_EQ(tree.find("*ModelName: QV Office MFP C4500\n"), std::string::npos);
  EXPECT_NE(tree.find("*RegSubKey: QV\\\\QV Office MFP C4500\n"), std::string::npos);
  // #DEFINE parts expanded, parentheses without blanks, the included paper sizes present.
  EXPECT_NE(tree.find("  *rcNameID: RESDLL.StringRes.1007\n"), std::string::npos);
  EXPECT_NE(tree.find("    *PageDimensions: (9921,14031)\n"), std::string::npos);
  EXPECT_NE(tree.find("*Name: Thick Paper (106-220 g/m\\xc2\\xb2)\n"), std::string::npos);
  // The LCT option joined the tray feature; the site file's default replaced the paper default.
  const auto inputBin = tree.find("*Feature: InputBin\n");
  ASSERT_NE(inputBin, std::string::npos);
  const auto nextFeature = tree.find("\n*Feature:", inputBin + 1);
  const std::string inputBinBlock = tree.substr(inputBin, nextFeature - inputBin);
  EXPECT_NE(inputBinBlock.find("  *Option: LCT\n    *Name: Large Capacity Tray\n"), std::string::npos);
  const auto paper = tree.find("*Feature: PaperSize\n");
  ASSERT_NE(paper, std::string::npos);
  EXPECT_EQ(tree.find("  *DefaultOption: Letter\n"), std::string::npos);
  EXPECT_NE(tree.find("  *DefaultOption: A4\n", paper), std::string::npos);
  // A layout repeated with the same name got the later file's block.
  EXPECT_NE(tree.find("*Tab: TAB_T020_DeviceOptions\n  *Resource: RESDLL.LayoutRes.113\n  *rcNameID: "
                      "RESDLL.StringRes.1203\n  *ListBox: LST_T020_InstallableOptions\n    *Feature: Finisher\n"
                      "    *Feature: PaperTrays\n"),
            std::string::npos);
}

TEST_F(DxdTreeCommandTest, PrintsEscapedValuesWithIndent) {
  const auto file = Write("set/a.dxd", "*Feature: F {\n*Name: \"tab\there\\%\"q%\"\"\n}\n#INCLUDE sub\\b.dxd\n");
  Write("set/sub/b.dxd", "*Top: \"line\r\nnext\"\n");
  const auto result = Run({file});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "*Feature: F\n  *Name: tab\\there\\\\\"q\"\n*Top: line\\r\\nnext\n");
}

TEST_F(DxdTreeCommandTest, LoadErrorsExitWithStatusTwo) {
  const auto open = Write("open.dxd", "*Feature: F\n{\n");
  const auto extra = Write("extra.dxd", "}\n");
  struct Case {
    std::vector<std::string> files;
    std::string err;
  };
  const Case cases[] = {
      {{open}, "error: lack of close brace\n"},
      {{extra}, "error: too many close braces\n"},
      {{Sample("qvsample.dxd"), (Root() / "host" / "missing.dxdt").string()},
       "error: " + (Root() / "host" / "missing.dxdt").string() + " is not found\n"},
  };
  for (const auto& c : cases) {
    const auto result = Run(c.files);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }

  // A file that starts like a packed image but is not a whole one is refused, not merged as nothing.
  const auto image = Write("damaged.dxdc", std::string(256, '\0'));
  const auto damaged = Run({Sample("qvsample.dxd"), image});
  EXPECT_EQ(damaged.status, 2);
  EXPECT_EQ(damaged.err.rfind("error: " + image + ": not a valid packed description image (", 0), 0u) << damaged.err;
  EXPECT_EQ(damaged.out, "");
}

TEST_F(DxdTreeCommandTest, FoldersAndHostileSetsAreClearErrors) {
  const auto folder = (Root() / "host" / "folder").string();
  std::filesystem::create_directories(folder);
  const auto includes = Write("includes.dxd", "#INCLUDE folder\n");
  for (const auto& [file, named] : {std::pair{folder, folder}, std::pair{includes, folder}}) {
    const auto result = Run({file});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "error: " + named + ": access denied (5): a folder, not a file\n");
    EXPECT_EQ(result.out, "");
  }
  // The fan-out and the amplified define end in the load's limits.
  const std::string padding = "*Pad: " + std::string(2300, 'p') + "\n";
  for (int i = 0; i < 17; ++i) {
    std::string text = padding;
    if (i < 16)
      for (int k = 0; k < 8; ++k) text += "#INCLUDE f" + std::to_string(i + 1) + ".dxd\n";
    Write("fan/f" + std::to_string(i) + ".dxd", text);
  }
  auto fan = Run({(Root() / "host" / "fan" / "f0.dxd").string()});
  EXPECT_EQ(fan.status, 2);
  EXPECT_NE(fan.err.find("the load opens more than 1024 files (the limit of one description load)"), std::string::npos)
      << fan.err;
  std::string define = "#DEFINE X " + std::string(64 * 1024, 'x') + "\n*V: X";
  for (int i = 1; i < 4096; ++i) define += ".X";
  auto amplified = Run({Write("define.dxd", define + "\n")});
  EXPECT_EQ(amplified.status, 2);
  EXPECT_NE(amplified.err.find("#DEFINE expansion makes a value longer than 64 KiB"), std::string::npos)
      << amplified.err;
}

}  // namespace
