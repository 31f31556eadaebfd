// The printing road against Ghostscript, per A4 page at 600 dpi colour:
// - PrintingRoad/Qnt: the office page printed in this process through `print --script` on the
//   sample printer of a machine root made once, into the spooler; per page = (a 41-page job - a
//   1-page job) / 40, so that the job's start and the plug-in's loading count once, and a page's
//   millisecond stands well above the job's few milliseconds of jitter;
// - PrintingRoad/GsPxlcolor: Ghostscript as a process on the page's PostScript twin, same rule;
// - peak_mb: the largest resident size of `qvhost print` and of gs on the 41-page jobs (GNU time's
//   report: wait4's would count this process's pages that the forked child held until its exec);
// - PrintingRoad/QntOverGs: both, one after the other in each repetition, and the ratio of their
//   medians, so that a shared machine's changing load weighs on both alike;
// - PrintingRoad/WatermarkedOverGs: the 2-up watermarked job's pages, the page stamped with the
//   "Confidential" watermark in each cell of the sheets (pages per sheet as the road's test prints
//   them), against gs on the same sheets: each page scaled into its cell with the watermark's light
//   red text over it, turned as ours; per page, not per sheet;
// - PrintingRoad/MemcpyA4Page: the floor, one copy of a 24-bit A4 page at 600 dpi.
// The goal of a page through the road is at most Ghostscript's time per page (`ratio_goal`).
// Each per-page figure is the median over the repetitions, with the least and the largest beside it;
// ms_per_page is wall time, cpu_ms_per_page processor time (user and system), which a shared
// machine's load disturbs less.
// Each job's output is checked: our spool file, and gs's PCL XL stream read operator by operator
// must hold as many sheets as the job; kb_per_page is the output's growth per page. A missing gs, or
// output that is not what was asked, is an error of the benchmark, never a silent skip.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/tests/watermark_pages_per_sheet.h"
#include "platform/coredriver/spooler_sinks.h"
#include "platform/machine/machine.h"
#include "platform/testing/bench_goal.h"
#include "platform/testing/bench_spread.h"
#include "platform/testing/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using qv::test::Spread;
constexpr const char* kPrinter = "QV Office MFP C4500";
constexpr const char* kWatermarked = "QV Office MFP C4500 Watermarked";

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
  double cpuSeconds = 0;  // user and system
  double peakMb = 0;
};

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// This process's processor time so far.
double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

// Runs `command` with its output thrown away; the time comes from wait4, the largest resident size
// from GNU time run in between. A child forked from this process counts in its own peak the pages it
// shared with this process until its exec (this process's peak, tens of MB), so that wait4's figure
// is not the command's; time is a small process of its own that forks the command. Its report goes
// to `report`; a peak of -1 when none came.
ChildRun RunChild(const std::vector<std::string>& command, const fs::path& report) {
  std::vector<std::string> argv = {"/usr/bin/time", "-f", "%M", "-o", report.string()};
  argv.insert(argv.end(), command.begin(), command.end());
  ChildRun run;
  fs::remove(report);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> raw;
    for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.ran = WIFEXITED(status) && WEXITSTATUS(status) != 127;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.cpuSeconds = CpuSeconds(usage);
  // The last line holds the kilobytes (a failing command's status comes before it).
  std::string text = ReadText(report);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  try {
    run.peakMb = std::stod(text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1)) / 1024.0;
  } catch (const std::exception&) {
    run.peakMb = -1;
  }
  return run;
}

static_assert(qvhost::test::kWatermarkPagesPerSheet == 2, "Ghostscript's twin of the watermarked document is 2-up");

// Pages of the long job; the short one has one page.
constexpr int kLongJob = 41;

// A machine root with the sample printer in colour, and the page scripts and PostScript twins of 1
// and kLongJob pages, made once.
class Road {
 public:
  static Road& Get() {
    static Road road;
    return road;
  }
  const fs::path& Root() const { return dir_.Path(); }
  fs::path Script(int pages) const { return dir_.Path() / ("office-" + std::to_string(pages) + ".qvs"); }
  // The PostScript twin of the job of `pages` pages at `perSheet` pages a sheet; the N-up sheets carry
  // the watermark in each cell.
  fs::path PostScript(int pages, int perSheet = 1) const {
    return dir_.Path() / ("office-" + std::to_string(pages) + "-" + std::to_string(perSheet) + "up.ps");
  }
  std::string setupError;

  // Prints the script of `pages` pages on `printer` in this process; the job is removed afterwards.
  // The job's spool size, or none when the print failed.
  std::optional<double> PrintInProcess(const char* printer, int pages) {
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    const bool printed = RunHere({"print", printer, "--script", Script(pages).string()});
    std::cout.rdbuf(old);
    const std::string text = out.str();
    const size_t at = text.find("job: "), size = text.find("spool size: ");
    if (!printed || at == std::string::npos || size == std::string::npos) return std::nullopt;
    const std::string id = text.substr(at + 5, text.find('\n', at) - at - 5);
    std::cout.rdbuf(out.rdbuf());
    RunHere({"jobs", "remove", id});
    std::cout.rdbuf(old);
    try {
      return std::stod(text.substr(size + 12));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

 private:
  Road() {
    const std::string qvhost = Paths::QvhostPath().string(), root = Root().string();
    const std::string driver = (Paths::SamplesBuildDir() / "driver").string();
    const int perSheet = qvhost::test::kWatermarkPagesPerSheet;
    const std::string multipleUp = perSheet == 1 ? "None" : std::to_string(perSheet) + "Up";
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"machine", "init"},
          {"printer", "add", kPrinter, "--driver", driver},
          {"model", "set", kPrinter, "OutputColor=Color"},
          {"printer", "add", kWatermarked, "--driver", driver},
          {"model", "set", kWatermarked, "OutputColor=Color", "MultipleUp=" + multipleUp},
          {"watermark", "select", kWatermarked, "Confidential"}}) {
      std::vector<std::string> argv = {qvhost, "--root", root};
      argv.insert(argv.end(), step.begin(), step.end());
      const ChildRun run = RunChild(argv, Root() / "time.txt");
      if (!run.ran && setupError.empty()) setupError = "GNU time (/usr/bin/time) cannot be run: install the time package";
      if (run.status != 0 && setupError.empty()) setupError = "qvhost " + step[0] + " " + step[1] + " failed";
    }
    const fs::path pages = Paths::SamplesBuildDir() / "pages";
    // The script's picture by its full path, so that the copies may lie elsewhere.
    std::string page = ReadText(pages / "office-page.qvs");
    const std::string image = "image gradient256.png";
    if (const size_t at = page.find(image); at != std::string::npos)
      page.replace(at, image.size(), "image \"" + (pages / "gradient256.png").string() + "\"");
    // Each further page repeats the page from its first font on; a page without one cannot be repeated.
    const size_t repeatedFrom = page.find("font ");
    if (repeatedFrom == std::string::npos && setupError.empty())
      setupError = "the sample page " + (pages / "office-page.qvs").string() + " is missing or holds no \"font \"";
    const std::string ps = ReadText(pages / "office-page.ps");
    const size_t body = ps.find('\n', ps.find("setpagedevice")) + 1;
    for (int n : {1, kLongJob}) {
      std::string script = page, postscript = ps.substr(0, body);
      for (int i = 0; i < n; ++i) {
        if (i) script += "page\n" + page.substr(std::min(repeatedFrom, page.size()));
        postscript += ps.substr(body);
      }
      WriteText(Script(n), script);
      WriteText(PostScript(n), postscript);
      WriteText(PostScript(n, 2), WatermarkedTwoUp(ps.substr(body), n));
    }
    qv::coredriver::InstallPrinterEventSink();
    qv::coredriver::InstallDeviceCapabilitiesSink();
    qv::coredriver::InstallDriverDefaultDevmodeSource();
    qv::Machine::Open(Root());
  }

  // A4 pages two to a landscape A4 sheet, each scaled into its half and stamped with "CONFIDENTIAL"
  // as the sample's watermark draws it: bold, 72 points on the page, turned 45 degrees about the
  // page's centre, red lightened to half density, over the page's content.
  static std::string WatermarkedTwoUp(std::string page, int pages) {
    // A page without its own showpage has none to take out.
    if (const size_t at = page.rfind("showpage"); at != std::string::npos) page.erase(at);
    std::string out = "%!PS\n<< /PageSize [842 595] >> setpagedevice\n"
                      "/stamp { /Helvetica-Bold findfont 72 scalefont setfont 1 0.5 0.5 setrgbcolor\n"
                      "  297.5 421 translate 45 rotate (CONFIDENTIAL) dup stringwidth pop -2 div -26 moveto show } def\n";
    for (int i = 0; i < pages; ++i) {
      out += "gsave " + std::string(i % 2 ? "421" : "0") + " 0 translate 0.7071 dup scale\n" + page +
             "stamp grestore\n";
      if (i % 2 || i + 1 == pages) out += "showpage\n";
    }
    return out;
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

// The pages of a PCL XL stream (after its PJL and its stream header), read operator by operator so
// that no data byte counts as an operator; none when the stream is not whole.
std::optional<int> PxlPages(const std::string& data) {
  size_t at = data.find(") HP-PCL XL;");
  if (at == std::string::npos || (at = data.find('\n', at)) == std::string::npos) return std::nullopt;
  ++at;
  auto need = [&](size_t n) { return at + n <= data.size(); };
  auto number = [&](size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(data[at + i])) << (8 * i);
    return v;
  };
  int begun = 0, ended = 0;
  while (at < data.size()) {
    const uint8_t tag = static_cast<uint8_t>(data[at++]);
    // Attribute values: single, xy and box of ubyte, uint16, uint32, sint16, sint32, real32; ids.
    static constexpr uint8_t kScalar[] = {1, 2, 4, 2, 4, 4};
    if (tag >= 0xC0 && tag <= 0xC5) at += kScalar[tag - 0xC0];
    else if (tag >= 0xD0 && tag <= 0xD5) at += 2u * kScalar[tag - 0xD0];
    else if (tag >= 0xE0 && tag <= 0xE5) at += 4u * kScalar[tag - 0xE0];
    else if (tag == 0xF8) at += 1;
    else if (tag == 0xF9) at += 2;
    else if (tag >= 0xC8 && tag <= 0xCD) {  // an array: its length, then its elements
      if (!need(1)) return std::nullopt;
      const uint8_t lengthTag = static_cast<uint8_t>(data[at++]);
      if (lengthTag != 0xC0 && lengthTag != 0xC1) return std::nullopt;
      const size_t lengthBytes = lengthTag == 0xC0 ? 1 : 2;
      if (!need(lengthBytes)) return std::nullopt;
      const uint32_t count = number(lengthBytes);
      at += lengthBytes + static_cast<size_t>(count) * kScalar[tag - 0xC8];
    } else if (tag == 0xFA || tag == 0xFB) {  // embedded data with a 4- or 1-byte length
      const size_t lengthBytes = tag == 0xFA ? 4 : 1;
      if (!need(lengthBytes)) return std::nullopt;
      at += lengthBytes + number(lengthBytes);
    } else if (tag == 0x42) {  // EndSession
      return begun == ended ? std::optional<int>(ended) : std::nullopt;
    } else if (tag == 0x43) {
      ++begun;
    } else if (tag == 0x44) {
      ++ended;
    } else if (!(tag >= 0x41 && tag <= 0xBF) && tag != 0x00 && !(tag >= 0x09 && tag <= 0x0D) && tag != 0x20) {
      return std::nullopt;
    }
    if (at > data.size()) return std::nullopt;
  }
  return std::nullopt;  // no EndSession
}

// One measure of a road per page: wall and processor seconds and output bytes, or why it failed.
struct PageFigures {
  double seconds = 0;
  double cpuSeconds = 0;
  double bytes = 0;
  std::string error;
};

// A road's figures over the repetitions: seconds and processor seconds a page, bytes a page.
struct RoadSpreads {
  Spread perPage, cpu, bytes;
  // One repetition's figures; false, the benchmark skipped with the reason, when the road failed.
  bool Add(benchmark::State& state, const PageFigures& f) {
    if (!f.error.empty()) {
      state.SkipWithError(f.error.c_str());
      return false;
    }
    perPage.Add(f.seconds);
    cpu.Add(f.cpuSeconds);
    bytes.Add(f.bytes);
    return true;
  }
  void Report(benchmark::State& state) const {
    perPage.Report(state, "ms_per_page", 1000);
    cpu.Report(state, "cpu_ms_per_page", 1000);
    bytes.Report(state, "kb_per_page", 1.0 / 1024);
  }
};

PageFigures Failed(std::string why) { return {0, 0, 0, std::move(why)}; }

PageFigures QntPerPage(Road& road, const char* printer = kPrinter) {
  std::optional<double> longer, one;
  double cpu[3] = {OwnCpuSeconds(), 0, 0};
  const double longSeconds = Seconds([&] { longer = road.PrintInProcess(printer, kLongJob); });
  cpu[1] = OwnCpuSeconds();
  const double oneSeconds = Seconds([&] { one = road.PrintInProcess(printer, 1); });
  cpu[2] = OwnCpuSeconds();
  if (!longer || !one || !road.setupError.empty()) return Failed("the print failed: " + road.setupError);
  if (*longer <= *one) return Failed("the long job's spool file is no larger than the 1-page job's");
  constexpr double kMore = kLongJob - 1;
  return {(longSeconds - oneSeconds) / kMore, ((cpu[1] - cpu[0]) - (cpu[2] - cpu[1])) / kMore,
          (*longer - *one) / kMore, ""};
}

ChildRun Gs(const fs::path& input, const fs::path& output) {
  return RunChild({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pxlcolor", "-r600",
                   "-sOutputFile=" + output.string(), input.string()},
                  output.parent_path() / "time.txt");
}

// Ghostscript per page on the PostScript twins at `perSheet` pages a sheet.
PageFigures GsPerPage(Road& road, double* peakMb, int perSheet = 1) {
  const fs::path out = road.Root() / "gs.pxl";
  double bytes[2] = {0, 0}, seconds[2] = {0, 0}, cpu[2] = {0, 0};
  const int pages[2] = {kLongJob, 1};
  for (int i = 0; i < 2; ++i) {
    fs::remove(out);
    const ChildRun run = Gs(road.PostScript(pages[i], perSheet), out);
    if (!run.ran) return Failed("gs or /usr/bin/time cannot be run: install the ghostscript and time packages");
    if (run.status != 0) return Failed("gs failed on the office page's PostScript");
    const std::string pxl = ReadText(out);
    const std::optional<int> found = PxlPages(pxl);
    const int sheets = (pages[i] + perSheet - 1) / perSheet;
    if (found != sheets)
      return Failed("gs wrote " + (found ? std::to_string(*found) + " sheets" : std::string("no whole PCL XL stream")) +
                    " for " + std::to_string(sheets));
    seconds[i] = run.seconds;
    cpu[i] = run.cpuSeconds;
    bytes[i] = static_cast<double>(pxl.size());
    if (run.peakMb < 0) return Failed("GNU time gave no peak for gs");
    if (pages[i] == kLongJob) *peakMb = std::max(*peakMb, run.peakMb);
  }
  constexpr double kMore = kLongJob - 1;
  return {(seconds[0] - seconds[1]) / kMore, (cpu[0] - cpu[1]) / kMore, (bytes[0] - bytes[1]) / kMore, ""};
}

// The largest resident size of `qvhost print` on `printer`, as a process of its own, of the long job.
double PrintPeakMb(benchmark::State& state, Road& road, const char* printer) {
  const ChildRun peak = RunChild({Paths::QvhostPath().string(), "--root", road.Root().string(), "print", printer,
                                  "--script", road.Script(kLongJob).string()},
                                 road.Root() / "time.txt");
  if (peak.status != 0 || peak.peakMb < 0) state.SkipWithError("qvhost print as a process failed");
  return peak.peakMb;
}

void Qnt(benchmark::State& state) {
  Road& road = Road::Get();
  RoadSpreads figures;
  for (auto _ : state)
    if (!figures.Add(state, QntPerPage(road))) return;
  const double peakMb = PrintPeakMb(state, road, kPrinter);
  figures.Report(state);
  state.counters["peak_mb"] = peakMb;
}

void GsPxlcolor(benchmark::State& state) {
  Road& road = Road::Get();
  RoadSpreads figures;
  double peakMb = 0;
  for (auto _ : state)
    if (!figures.Add(state, GsPerPage(road, &peakMb))) return;
  figures.Report(state);
  state.counters["peak_mb"] = peakMb;
}

// The road on `printer` against Ghostscript on the same sheets (`perSheet` pages each), one after
// the other in each repetition.
void OverGs(benchmark::State& state, const char* printer, int perSheet) {
  Road& road = Road::Get();
  Spread ours, theirs, oursCpu, theirsCpu;
  double peakMb = 0;
  for (auto _ : state) {
    const PageFigures q = QntPerPage(road, printer);
    const PageFigures g = q.error.empty() ? GsPerPage(road, &peakMb, perSheet) : PageFigures{};
    if (!q.error.empty() || !g.error.empty()) {
      state.SkipWithError((q.error.empty() ? g.error : q.error).c_str());
      return;
    }
    ours.Add(q.seconds);
    theirs.Add(g.seconds);
    oursCpu.Add(q.cpuSeconds);
    theirsCpu.Add(g.cpuSeconds);
  }
  // A single repetition's difference can come out near zero or below on a busy machine, so the
  // ratio is that of the medians.
  qv::test::ReportAgainstGoal(state, "ratio", ours.Median() / theirs.Median(), 1, false);
  state.counters["cpu_ratio"] = oursCpu.Median() / theirsCpu.Median();
  // The peaks of the long job as processes of their own.
  state.counters["qnt_peak_mb"] = PrintPeakMb(state, road, printer);
  state.counters["gs_peak_mb"] = peakMb;
  ours.Report(state, "qnt_ms_per_page", 1000);
  theirs.Report(state, "gs_ms_per_page", 1000);
  oursCpu.Report(state, "qnt_cpu_ms_per_page", 1000);
  theirsCpu.Report(state, "gs_cpu_ms_per_page", 1000);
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
BENCHMARK_CAPTURE(OverGs, plain, kPrinter, 1)->Name("PrintingRoad/QntOverGs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OverGs, watermarked, kWatermarked, qvhost::test::kWatermarkPagesPerSheet)
    ->Name("PrintingRoad/WatermarkedOverGs")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyA4Page)->Name("PrintingRoad/MemcpyA4Page")->Unit(benchmark::kMillisecond);

}  // namespace
