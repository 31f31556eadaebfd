// Parsing speed of the description parser over a generated description set: a main file of
// features with options, comments, quoted and parenthesised values and constraints, and a second
// file of the set that merges into every feature. Sizes from 256 KB to 2 MB show that the build is
// linear in the input.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/description/dxd_tree.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

namespace {

struct GeneratedSet {
  std::string main;
  std::string merge;
  std::size_t Size() const { return main.size() + merge.size(); }
};

// A set of about `bytes` bytes: three quarters main file, one quarter merged on top of it.
GeneratedSet Generate(std::size_t bytes) {
  GeneratedSet set;
  set.main = "*% generated description\r\n#DEFINE STR RESDLL.StringRes\r\n*ModelName: \"Generated\"\r\n";
  int feature = 0;
  while (set.main.size() + set.merge.size() < bytes) {
    const std::string name = "Feature" + std::to_string(feature);
    std::string& m = set.main;
    m += "*Feature: " + name + "\r\n{\r\n";
    m += "    *rcNameID: STR." + std::to_string(1000 + feature % 500) + "  *% display name\r\n";
    m += "    *OEMDataType: OEMDM_MUST\r\n    *DataType: BYTE\r\n    *DMOrder: " + std::to_string(feature) + "\r\n";
    for (int option = 0; option < 8; ++option) {
      const std::string optionName = "Option" + std::to_string(option);
      m += "    *Option: " + optionName + "\r\n    {\r\n";
      m += "        *Name: \"" + name + " option " + std::to_string(option) + " %\"quoted%\"\"\r\n";
      m += "        *PageDimensions: (" + std::to_string(9000 + option) + ", " + std::to_string(14000 + option) +
           ")\r\n";
      m += "        *GPDKeywordMap: OPT" + std::to_string(option) + " // core option\r\n";
      m += "    }\r\n";
    }
    m += "}\r\n*ConstraintsArray: Rule" + std::to_string(feature) + "\r\n{\r\n";
    m += "    *Constraint: (" + name + ".LIST(Option1, Option2), NORMAL, NONE)\r\n";
    m += "    *Constraint: (" + name + ".Option3, NOTALLOW, " + name + ".Option0, MSG_Rule)\r\n}\r\n";

    std::string& t = set.merge;
    t += "*Feature: " + name + "\r\n{\r\n    *DefaultOption: Option1\r\n";
    t += "    *Option: Option8 { *Name: \"Added\" }\r\n    *Option: Option2\r\n    {\r\n";
    t += "        *Name: \"Replaced\"\r\n    }\r\n}\r\n";
    ++feature;
  }
  return set;
}

void BM_ParseTextSet(benchmark::State& state) {
  const GeneratedSet set = Generate(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    CDxdTree tree;
    tree.LoadText(set.main, u"C:\\drv\\gen.dxd");
    tree.LoadText(set.merge, u"C:\\drv\\gen.dxdt");
    benchmark::DoNotOptimize(tree.GetRoot());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.Size()));
  state.SetComplexityN(static_cast<std::int64_t>(set.Size()));
}
BENCHMARK(BM_ParseTextSet)->RangeMultiplier(2)->Range(256 << 10, 2 << 20)->Unit(benchmark::kMillisecond)->Complexity();

// The same 2 MB set read from files of a machine root, through the platform's file functions.
void BM_ParseFileSet(benchmark::State& state) {
  const GeneratedSet set = Generate(2 << 20);
  qv::test::TempDir root;
  qv::Machine::Open(root.Path());
  const auto folder = qv::Machine::Current().DriveC() / "drv";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "gen.dxd", std::ios::binary) << set.main;
  std::ofstream(folder / "gen.dxdt", std::ios::binary) << set.merge;
  for (auto _ : state) {
    CDxdTree tree(u"C:\\drv\\gen.dxd");
    tree.LoadFile(u"C:\\drv\\gen.dxdt");
    benchmark::DoNotOptimize(tree.GetRoot());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.Size()));
  qv::Machine::Close();
}
BENCHMARK(BM_ParseFileSet)->Unit(benchmark::kMillisecond);

}  // namespace
