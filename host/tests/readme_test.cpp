// The README's examples run as written: every ```sh block, in order, on a fresh machine root, with
// qvhost and the sample driver where the README says a person finds them after scripts/demo. A
// block fenced as ```sh norun (the install and build commands) is shown, not run. A ```text block
// right after a ```sh block is what it prints, line for line; "..." in a line stands for text that
// differs from run to run (times, host paths).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
  std::optional<std::vector<std::string>> shown;  // the ```text block right after it
};

// The shell blocks to run: "```sh" up to the next "```"; "```sh norun" blocks are left out.
std::vector<Block> ShellBlocks(const std::string& readme) {
  std::vector<Block> blocks;
  const auto lines = Lines(readme);
  bool afterShell = false;  // only blank lines since a shell block's closing fence
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("```", 0) != 0) {
      afterShell = afterShell && lines[i].empty();
      continue;
    }
    const std::string fence = lines[i];
    Block block{i + 1, "", std::nullopt};
    std::vector<std::string> body;
    for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) body.push_back(lines[i]);
    for (const auto& line : body) block.text += line + "\n";
    if (fence == "```text" && afterShell) blocks.back().shown = body;
    afterShell = fence == "```sh";
    if (afterShell) blocks.push_back(block);
  }
  return blocks;
}

// A line as the README shows it matches a printed line: equal, with "..." standing for any text.
bool Matches(const std::string& shown, const std::string& printed) {
  std::size_t at = 0, from = 0;
  for (bool first = true;; first = false) {
    const std::size_t dots = shown.find("...", from);
    const std::string part = shown.substr(from, dots == std::string::npos ? std::string::npos : dots - from);
    if (dots == std::string::npos)
      return first ? printed == part
                   : printed.size() >= at + part.size() &&
                         printed.compare(printed.size() - part.size(), part.size(), part) == 0;
    const std::size_t found = first ? (printed.rfind(part, 0) == 0 ? 0 : std::string::npos) : printed.find(part, at);
    if (found == std::string::npos) return false;
    at = found + part.size();
    from = dots + 3;
  }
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
  ASSERT_GE(std::count_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.shown.has_value(); }), 3)
      << "no ```text blocks after the ```sh blocks of " << Readme();
  // A checkout as scripts/demo leaves it: qvhost on the PATH, the sample driver in build/sanitize.
  const fs::path work = Root() / "checkout";
  fs::create_directories(work / "bin");
  fs::create_directories(work / "build" / "sanitize" / "samples");
  fs::create_symlink(SamplesBuildDir() / "driver", work / "build" / "sanitize" / "samples" / "driver");
  fs::create_symlink(SamplesBuildDir() / "driver-fax", work / "build" / "sanitize" / "samples" / "driver-fax");
  fs::create_symlink(SamplesBuildDir() / "pages", work / "build" / "sanitize" / "samples" / "pages");
  fs::create_symlink(SamplesBuildDir() / "sample.sps", work / "build" / "sanitize" / "samples" / "sample.sps");
  fs::create_symlink(SamplesBuildDir() / "marking", work / "build" / "sanitize" / "samples" / "marking");
  fs::create_symlink(QvhostPath(), work / "bin" / "qvhost");
  const fs::path script = Root() / "block.sh", out = Root() / "out";
  for (const auto& block : blocks) {
    std::ofstream(script, std::ios::trunc) << block.text;
    const std::string command = "cd " + Quoted(work) + " && PATH=" + Quoted(work / "bin") +
                                ":\"$PATH\" QV_ROOT=" + Quoted(work / "build" / "my-machine") + " bash -euo pipefail " +
                                Quoted(script) + " > " + Quoted(out) + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << "README.md:" << block.line << " failed:\n" << block.text << "--- its output:\n"
                         << ReadAll(out);
    if (!block.shown) continue;
    const auto printed = Lines(ReadAll(out));
    bool same = printed.size() == block.shown->size();
    for (std::size_t i = 0; same && i < printed.size(); ++i) same = Matches((*block.shown)[i], printed[i]);
    EXPECT_TRUE(same) << "README.md:" << block.line << " shows other output than its commands print:\n" << ReadAll(out);
  }
}

}  // namespace
