// Benchmark support: figures gathered over the rounds of one run, reported as their median with the
// least and the largest beside it, so that a round slowed by the shared machine does not move the
// figure.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace qv::test {

class Spread {
 public:
  void Add(double value) { values_.push_back(value); }
  double Median() const {
    if (values_.empty()) return 0;
    std::vector<double> sorted = values_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  // Counters `name` (the median), `name_min` and `name_max`, each times `scale`.
  void Report(benchmark::State& state, const std::string& name, double scale) const {
    if (values_.empty()) return;
    state.counters[name] = Median() * scale;
    state.counters[name + "_min"] = *std::min_element(values_.begin(), values_.end()) * scale;
    state.counters[name + "_max"] = *std::max_element(values_.begin(), values_.end()) * scale;
  }

 private:
  std::vector<double> values_;
};

}  // namespace qv::test
