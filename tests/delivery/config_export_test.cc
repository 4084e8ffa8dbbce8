// The text report of a whole configuration, byte for byte against the report kept in tests/data
// (each of its lines checked by hand when it was written).
#include <gtest/gtest.h>

#include <string>

#include "sample_configuration.h"
#include "support/model_store.h"
#include "support/temp_dir.h"

namespace {

TEST(ConfigExportTest, TheSampleConfigurationReportsTheKeptReport) {
  std::unique_ptr<CConfigurationObj> sample = test::SampleConfiguration();
  CMemFile file;
  sample->Export(file, 0);
  const std::string expected = test::TempDir::ReadFile(test::DataFile("report/sales.txt"));
  ASSERT_FALSE(expected.empty());
  const std::string report = test::ReportText(file);
  EXPECT_EQ(report, expected);  // a difference is shown line by line
}

}  // namespace
