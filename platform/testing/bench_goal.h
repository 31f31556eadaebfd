// Benchmark support: a figure printed beside its goal, with the process's peak memory, so that one
// run of the road's benchmarks says at a glance which figure keeps to its goal.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

namespace qv::test {

// The largest resident size of this process so far, in MB.
inline double PeakResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Counters `name` (the figure), `name_goal` and `within_goal` (1 when the figure is at most its
// goal); `peak_mb` too unless the caller measures it apart (for a child process).
inline void ReportAgainstGoal(benchmark::State& state, const std::string& name, double figure, double goal,
                              bool ownPeak = true) {
  state.counters[name] = figure;
  state.counters[name + "_goal"] = goal;
  state.counters["within_goal"] = figure <= goal ? 1 : 0;
  if (ownPeak) state.counters["peak_mb"] = PeakResidentMb();
}

}  // namespace qv::test
