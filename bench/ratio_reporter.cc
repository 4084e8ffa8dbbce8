/*
 * Gathers per-benchmark times while runs are reported, then prints library-to-baseline ratios from
 * them. ReportRuns fills the name-to-times map and still forwards every run to the console output.
 * PrintRatios and TimesOf only read that map, so their figures are complete only after
 * RunSpecifiedBenchmarks has returned, which is the order RunWithRatios keeps.
 */
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>

namespace bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Failed runs and aggregate rows such as mean or median are left out, so only single
    // repetitions count.
    if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
    const Times measured = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    // The first repetition of a name is stored as it is. Later ones keep the smaller of each time
    // separately, so real and CPU may come from different repetitions.
    auto [kept, first] = times_.emplace(run.benchmark_name(), measured);
    if (!first) {
      kept->second.real = std::min(kept->second.real, measured.real);
      kept->second.cpu = std::min(kept->second.cpu, measured.cpu);
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::PrintRatios() const {
  const std::string library = "/Library";
  const std::string baseline = "/Baseline";
  std::printf("\n%-32s %10s %10s %10s %10s\n", "library / baseline", "real", "ratio", "cpu", "ratio");
  for (const auto& [name, times] : times_) {
    if (name.size() <= library.size() || name.compare(name.size() - library.size(), library.size(), library) != 0) {
      continue;
    }
    const std::string base = name.substr(0, name.size() - library.size());
    // "<case>/Baseline" and any variant "<case>/Baseline<Variant>", which follow it in name order.
    for (auto other = times_.lower_bound(base + baseline); other != times_.end(); ++other) {
      // Keys with the same prefix sit together in the ordered map, so the first key without it
      // ends the variants. For base Tree1000, the key Tree1000/BaselineFile prints as Tree1000
      // (File).
      if (other->first.compare(0, base.size() + baseline.size(), base + baseline) != 0) break;
      // A zero time would make the ratio divide by zero.
      if (other->second.real <= 0 || other->second.cpu <= 0) continue;
      const std::string variant = other->first.substr(base.size() + baseline.size());
      const std::string label = variant.empty() ? base : base + " (" + variant + ")";
      std::printf("%-32s %10.4g %10.2f %10.4g %10.2f\n", label.c_str(), times.real, times.real / other->second.real,
                  times.cpu, times.cpu / other->second.cpu);
    }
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
