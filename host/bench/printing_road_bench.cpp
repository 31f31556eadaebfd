// The printing road against Ghostscript, per A4 page at 600 dpi colour:
// - PrintingRoad/Qnt: the office page printed in this process through `print --script` on the
//   sample printer of a machine root made once, into the spooler; per page = (an 11-page job - a
//   1-page job) / 10, so that the job's start and the plug-in's loading count once;
// - PrintingRoad/GsPxlcolor: Ghostscript as a process on the page's PostScript twin, same rule;
// - peak_mb: the largest resident size of `qvhost print` and of gs on the 11-page jobs (wait4);
// - PrintingRoad/MemcpyA4Page: the floor, one copy of a 24-bit A4 page at 600 dpi.
// A missing gs is an error of the benchmark, never a silent skip.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "platform/coredriver/spooler_sinks.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kPrinter = "QV Office MFP C4500";

struct Paths : qv::test::MachineTest {
  using MachineTest::QvhostPath;
  using MachineTest::SamplesBuildDir;
};

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

struct ChildRun {
  bool ran = false;
  int status = -1;
  double seconds = 0;
  double peakMb = 0;
};

// Runs `argv` with its output thrown away; the time and the largest resident size come from wait4.
ChildRun RunChild(const std::vector<std::string>& argv) {
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> raw;
    for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    execvp(raw[0], raw.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.ran = WIFEXITED(status) && WEXITSTATUS(status) != 127;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakMb = usage.ru_maxrss / 1024.0;
  return run;
}

// A machine root with the sample printer in colour, and the page scripts of 1 and 11 pages, made once.
class Road {
 public:
  static Road& Get() {
    static Road road;
    return road;
  }
  const fs::path& Root() const { return dir_.Path(); }
  fs::path Script(int pages) const { return dir_.Path() / ("office-" + std::to_string(pages) + ".qvs"); }
  fs::path PostScript(int pages) const { return dir_.Path() / ("office-" + std::to_string(pages) + ".ps"); }
  std::string setupError;

  // Prints the script of `pages` pages in this process; the job is removed afterwards.
  bool PrintInProcess(int pages) {
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    const bool printed = RunHere({"print", kPrinter, "--script", Script(pages).string()});
    std::cout.rdbuf(old);
    const std::string text = out.str();
    const size_t at = text.find("job: ");
    if (!printed || at == std::string::npos) return false;
    const std::string id = text.substr(at + 5, text.find('\n', at) - at - 5);
    std::cout.rdbuf(out.rdbuf());
    RunHere({"jobs", "remove", id});
    std::cout.rdbuf(old);
    return true;
  }

 private:
  Road() {
    const std::string qvhost = Paths::QvhostPath().string(), root = Root().string();
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"machine", "init"},
          {"printer", "add", kPrinter, "--driver", (Paths::SamplesBuildDir() / "driver").string()},
          {"model", "set", kPrinter, "OutputColor=Color"}}) {
      std::vector<std::string> argv = {qvhost, "--root", root};
      argv.insert(argv.end(), step.begin(), step.end());
      if (RunChild(argv).status != 0 && setupError.empty()) setupError = "qvhost " + step[0] + " " + step[1] + " failed";
    }
    const fs::path pages = Paths::SamplesBuildDir() / "pages";
    // The script's picture by its full path, so that the copies may lie elsewhere.
    std::string page = ReadText(pages / "office-page.qvs");
    const std::string image = "image gradient256.png";
    if (const size_t at = page.find(image); at != std::string::npos)
      page.replace(at, image.size(), "image \"" + (pages / "gradient256.png").string() + "\"");
    const std::string ps = ReadText(pages / "office-page.ps");
    const size_t body = ps.find('\n', ps.find("setpagedevice")) + 1;
    for (int n : {1, 11}) {
      std::string script = page, postscript = ps.substr(0, body);
      for (int i = 0; i < n; ++i) {
        if (i) script += "page\n" + page.substr(page.find("font "));
        postscript += ps.substr(body);
      }
      WriteText(Script(n), script);
      WriteText(PostScript(n), postscript);
    }
    qv::coredriver::InstallPrinterEventSink();
    qv::coredriver::InstallDeviceCapabilitiesSink();
    qv::coredriver::InstallDriverDefaultDevmodeSource();
    qv::Machine::Open(Root());
  }

  // The commands are made once (they keep their options in static storage); each run parses anew.
  bool RunHere(const std::vector<std::string>& args) {
    if (!built_) {
      qvhost::BuildApp(app_, rootOption_);
      built_ = true;
    }
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
      app_.parse(reversed);
    } catch (const qvhost::CommandError& e) {
      setupError = "qvhost " + args[0] + ": " + e.message;
      return false;
    } catch (const std::exception& e) {
      setupError = std::string("qvhost ") + args[0] + ": " + e.what();
      return false;
    }
    return true;
  }

  qv::test::TempDir dir_;
  CLI::App app_;
  std::string rootOption_;
  bool built_ = false;
};

double Seconds(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Qnt(benchmark::State& state) {
  Road& road = Road::Get();
  double perPage = 0;
  for (auto _ : state) {
    bool ok = true;
    const double eleven = Seconds([&] { ok &= road.PrintInProcess(11); });
    const double one = Seconds([&] { ok &= road.PrintInProcess(1); });
    if (!ok || !road.setupError.empty()) {
      state.SkipWithError(("the print failed: " + road.setupError).c_str());
      return;
    }
    perPage += (eleven - one) / 10;
  }
  const ChildRun peak = RunChild({Paths::QvhostPath().string(), "--root", road.Root().string(), "print", kPrinter,
                                  "--script", road.Script(11).string()});
  if (peak.status != 0) state.SkipWithError("qvhost print as a process failed");
  state.counters["ms_per_page"] = perPage * 1000 / static_cast<double>(state.iterations());
  state.counters["peak_mb"] = peak.peakMb;
}

ChildRun Gs(const fs::path& input, const fs::path& output) {
  return RunChild({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pxlcolor", "-r600",
                   "-sOutputFile=" + output.string(), input.string()});
}

void GsPxlcolor(benchmark::State& state) {
  Road& road = Road::Get();
  const fs::path out = road.Root() / "gs.pxl";
  double perPage = 0, peakMb = 0;
  for (auto _ : state) {
    const ChildRun eleven = Gs(road.PostScript(11), out), one = Gs(road.PostScript(1), out);
    if (!eleven.ran || !one.ran) {
      state.SkipWithError("Ghostscript (gs) cannot be run: install the ghostscript package");
      return;
    }
    if (eleven.status != 0 || one.status != 0) {
      state.SkipWithError("gs failed on the office page's PostScript");
      return;
    }
    perPage += (eleven.seconds - one.seconds) / 10;
    peakMb = std::max(peakMb, eleven.peakMb);
  }
  state.counters["ms_per_page"] = perPage * 1000 / static_cast<double>(state.iterations());
  state.counters["peak_mb"] = peakMb;
}

void MemcpyA4Page(benchmark::State& state) {
  constexpr size_t kBytes = 4961ull * 7016 * 3;  // 104,419,128
  std::vector<char> from(kBytes, 1), to(kBytes);
  double seconds = 0;
  for (auto _ : state) {
    seconds += Seconds([&] { std::memcpy(to.data(), from.data(), kBytes); });
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["ms"] = seconds * 1000 / static_cast<double>(state.iterations());
  state.counters["GB_per_s"] = kBytes / 1e9 * static_cast<double>(state.iterations()) / seconds;
}

BENCHMARK(Qnt)->Name("PrintingRoad/Qnt")->Unit(benchmark::kMillisecond);
BENCHMARK(GsPxlcolor)->Name("PrintingRoad/GsPxlcolor")->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyA4Page)->Name("PrintingRoad/MemcpyA4Page")->Unit(benchmark::kMillisecond);

}  // namespace
