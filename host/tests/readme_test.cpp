// The README's examples run as written: every ```sh block, in order, on a fresh machine root, with
// qvhost and the sample driver where the README says a person finds them after scripts/demo. A
// block fenced as ```sh norun (the install and build commands) is shown, not run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

namespace fs = std::filesystem;
using qvhost::test::Lines;
using qvhost::test::ReadAll;

struct Block {
  std::size_t line;  // of its opening fence, from 1
  std::string text;
};

// The shell blocks to run: "```sh" up to the next "```"; "```sh norun" blocks are left out.
std::vector<Block> ShellBlocks(const std::string& readme) {
  std::vector<Block> blocks;
  const auto lines = Lines(readme);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("```", 0) != 0) continue;
    const std::string fence = lines[i];
    Block block{i + 1, ""};
    for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) block.text += lines[i] + "\n";
    if (fence == "```sh") blocks.push_back(block);
  }
  return blocks;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class ReadmeTest : public qv::test::MachineTest {
 protected:
  static fs::path Readme() { return SourceFileDir(__FILE__) / ".." / ".." / "README.md"; }
};

TEST_F(ReadmeTest, NoLineIsLongerThan120Characters) {
  const std::string readme = ReadAll(Readme());
  ASSERT_FALSE(readme.empty()) << Readme();
  std::size_t number = 0;
  for (const auto& line : Lines(readme)) {
    ++number;
    EXPECT_LE(line.size(), 120u) << "README.md:" << number;
  }
}

TEST_F(ReadmeTest, EveryCommandBlockRunsOnAFreshMachineRoot) {
  const auto blocks = ShellBlocks(ReadAll(Readme()));
  ASSERT_GE(blocks.size(), 3u) << "no ```sh blocks in " << Readme();
  // A checkout as scripts/demo leaves it: qvhost on the PATH, the sample driver in build/sanitize.
  const fs::path work = Root() / "checkout";
  fs::create_directories(work / "bin");
  fs::create_directories(work / "build" / "sanitize" / "samples");
  fs::create_symlink(SamplesBuildDir() / "driver", work / "build" / "sanitize" / "samples" / "driver");
  fs::create_symlink(QvhostPath(), work / "bin" / "qvhost");
  const fs::path script = Root() / "block.sh", out = Root() / "out";
  for (const auto& block : blocks) {
    std::ofstream(script, std::ios::trunc) << block.text;
    const std::string command = "cd " + Quoted(work) + " && PATH=" + Quoted(work / "bin") +
                                ":\"$PATH\" QV_ROOT=" + Quoted(Root() / "readme-machine") +
                                " bash -euo pipefail " + Quoted(script) + " > " + Quoted(out) + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << "README.md:" << block.line << " failed:\n" << block.text << "--- its output:\n"
                         << ReadAll(out);
  }
}

}  // namespace
