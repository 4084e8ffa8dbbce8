// The whole-configuration benchmarks, for any store and any raw baseline: Restore, Save of an
// unchanged configuration, Append and Remove of configurations of 100, 1,000 and 10,000 items in
// groups of 50, through the library (CConfigurationObj on a CTavDatabase) and through a raw client
// doing the same reads and writes of the same rows (ConfigRowStore, config_rows.h). They are
// registered as "<Operation>/<items>/Library" and "<Operation>/<items>/Baseline", which the
// RatioReporter pairs.
//
// A benchmark program gives the store (a file or a server URI) and its baseline:
//   bench::RegisterConfigurationBenchmarks([] {
//     return bench::ConfigurationSides{path, bench::MakeSqliteConfigRows(raw_path)};
//   });
//   return bench::RunWithRatios(argc, argv, bench::PrintConfigurationScaling);
#ifndef TAVOBJ_BENCH_CONFIG_CASES_H_
#define TAVOBJ_BENCH_CONFIG_CASES_H_

#include <functional>
#include <memory>
#include <string>

#include "config_rows.h"
#include "ratio_reporter.h"

namespace bench {

constexpr int kItemsPerGroup = 50;
inline constexpr int kConfigurationSizes[] = {100, 1000, 10000};

// What one run measures: the store that the library opens, and the baseline.
struct ConfigurationSides {
  std::string store;
  std::unique_ptr<ConfigRowStore> baseline;
};

// Registers the benchmarks. `make_sides` is called once, when the first of them runs, after the
// platform layer has been pointed at the run's folder; the stored configurations are built then
// (untimed). Aborts when the store cannot be opened or filled.
void RegisterConfigurationBenchmarks(std::function<ConfigurationSides()> make_sides);

// Prints, for each operation and side, the time per item at 10,000 items over the time per item at
// 1,000 (1.00: linear).
void PrintConfigurationScaling(const RatioReporter& reporter);

}  // namespace bench

#endif  // TAVOBJ_BENCH_CONFIG_CASES_H_
