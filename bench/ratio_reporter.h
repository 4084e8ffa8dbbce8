// A console reporter that also prints, after the run, how each library benchmark compares with
// its baseline: benchmarks named "<case>/Library" and "<case>/Baseline" form a pair (and so does
// each variant "<case>/Baseline<Variant>", printed as "<case> (<Variant>)"), and the ratio
// is Library time / Baseline time (1.00 means as fast as the baseline), for wall-clock time and for
// CPU time (steadier when other work shares the machine). With --benchmark_repetitions each side
// counts its fastest repetition, the one least disturbed by other work; run with
// --benchmark_enable_random_interleaving=true so that both sides meet the same disturbances.
#ifndef TAVOBJ_BENCH_RATIO_REPORTER_H_
#define TAVOBJ_BENCH_RATIO_REPORTER_H_

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    double real = 0;
    double cpu = 0;
  };

  void ReportRuns(const std::vector<Run>& runs) override;
  // Prints one line per pair.
  void PrintRatios() const;
  // The times per iteration of the benchmark `name`, or null when it did not run.
  const Times* TimesOf(const std::string& name) const;

 private:
  std::map<std::string, Times> times_;  // benchmark name -> times per iteration
};

// Runs the registered benchmarks with a RatioReporter and prints the ratios, then calls `after`
// (when given) with the reporter. main() of a bench.
int RunWithRatios(int argc, char** argv, const std::function<void(const RatioReporter&)>& after = nullptr);

}  // namespace bench

#endif  // TAVOBJ_BENCH_RATIO_REPORTER_H_
