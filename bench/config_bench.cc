// Whole configurations through the library (Restore, Save of an unchanged configuration, Append,
// Remove; 100, 1,000 and 10,000 items in groups of 50) on a store file, against raw SQLite doing
// the same reads and writes of the same rows with prepared statements, in a file of the same
// settings, in the same run. Goals: each within 3x of the baseline, and the time per item at
// 10,000 items within 1.3x of that at 1,000.
#include "config_cases.h"
#include "nodes_store.h"
#include "ratio_reporter.h"
#include "sqlite_config_rows.h"

int main(int argc, char** argv) {
  bench::RegisterConfigurationBenchmarks([] {
    return bench::ConfigurationSides{bench::RunFolder() + "/DESKTOPS.TAV",
                                     bench::MakeSqliteConfigRows(bench::RunFolder() + "/raw.db")};
  });
  return bench::RunWithRatios(argc, argv, bench::PrintConfigurationScaling);
}
