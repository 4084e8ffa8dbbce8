// A console reporter that also prints, after the run, how each library benchmark compares with
// its baseline: benchmarks named "<case>/Library" and "<case>/Baseline" form a pair, and the ratio
// is Library time / Baseline time (1.00 means as fast as the baseline), for wall-clock time and for
// CPU time (steadier when other work shares the machine).
#ifndef TAVOBJ_BENCH_RATIO_REPORTER_H_
#define TAVOBJ_BENCH_RATIO_REPORTER_H_

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // Prints one line per pair.
  void PrintRatios() const;

 private:
  struct Times {
    double real = 0;
    double cpu = 0;
  };
  std::map<std::string, Times> times_;  // benchmark name -> times per iteration
};

// Runs the registered benchmarks with a RatioReporter and prints the ratios. main() of a bench.
int RunWithRatios(int argc, char** argv);

}  // namespace bench

#endif  // TAVOBJ_BENCH_RATIO_REPORTER_H_
