#include "ratio_reporter.h"

#include <cstdio>

namespace bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
      times_[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::PrintRatios() const {
  const std::string library = "/Library";
  std::printf("\n%-24s %10s %10s %10s %10s\n", "library / baseline", "real", "ratio", "cpu", "ratio");
  for (const auto& [name, times] : times_) {
    if (name.size() <= library.size() || name.compare(name.size() - library.size(), library.size(), library) != 0) {
      continue;
    }
    const std::string base = name.substr(0, name.size() - library.size());
    auto baseline = times_.find(base + "/Baseline");
    if (baseline == times_.end() || baseline->second.real <= 0 || baseline->second.cpu <= 0) continue;
    std::printf("%-24s %10.4g %10.2f %10.4g %10.2f\n", base.c_str(), times.real, times.real / baseline->second.real,
                times.cpu, times.cpu / baseline->second.cpu);
  }
}

const RatioReporter::Times* RatioReporter::TimesOf(const std::string& name) const {
  auto found = times_.find(name);
  return found == times_.end() ? nullptr : &found->second;
}

int RunWithRatios(int argc, char** argv, const std::function<void(const RatioReporter&)>& after) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  if (after) after(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
