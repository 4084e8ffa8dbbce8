// tavctl inspect, run as the administrator runs it: a child process whose output is read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/temp_dir.h"

namespace {

// The lines that `tavctl inspect path` prints, and its exit code.
std::vector<std::string> Inspect(const std::string& path, int* exit_code) {
  return test::RunTavctl({"inspect", path}, exit_code);
}

TEST(InspectCommandTest, ShowsAProgramsPlatformVersionAndIcons) {
  int code = -1;
  std::vector<std::string> lines = Inspect(std::string(TAVOBJ_TEST_DATA_DIR) + "/exe/app32.exe", &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(test::HasLine(lines, "  platform    0x0008 Windows\xC2\xAE 95"));
  EXPECT_TRUE(test::HasLine(lines, "  machine     0x002 Intel 386+"));
  EXPECT_TRUE(test::HasLine(lines, "  ProductName      Inventory Suite"));
  EXPECT_TRUE(test::HasLine(lines, "  icon 0      1          32x32x32 16x16x4 48x48x8"));
  EXPECT_TRUE(test::HasLine(lines, "  icon 1      2          32x32x24"));
  EXPECT_TRUE(test::HasLine(lines, "  icon        large 32x32, small 16x16"));
}

TEST(InspectCommandTest, ShowsTodaysProcessorsByNameAndTheVersionOfTheRightLanguage) {
  struct Case {
    const char* file;
    const char* machine;
    const char* product;
  } cases[] = {
      {"app64.exe", "  machine     0x400 x86-64", nullptr},
      {"arm64.exe", "  machine     0x800 ARM64", "  ProductName      Neutral Toolbox"},
      {"intl.exe", "  machine     0x400 x86-64", "  ProductName      Toolbox"},  // US English, not the first (Arabic)
  };
  for (const Case& c : cases) {
    int code = -1;
    std::vector<std::string> lines = Inspect(std::string(TAVOBJ_TEST_DATA_DIR) + "/exe/" + c.file, &code);
    EXPECT_EQ(code, 0) << c.file;
    EXPECT_TRUE(test::HasLine(lines, c.machine)) << c.file;
    if (c.product) {
      EXPECT_TRUE(test::HasLine(lines, c.product)) << c.file;
    }
  }
}

TEST(InspectCommandTest, ShowsAProgramOfThisHostWithItsNames) {
  int code = -1;
  std::vector<std::string> lines = Inspect(test::TestProgramPath("../tools/tavctl/tavctl"), &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(test::HasLine(lines, "  platform    0x0080 Linux ELF"));
#if defined(__x86_64__)
  EXPECT_TRUE(test::HasLine(lines, "  machine     0x400 x86-64"));
#elif defined(__aarch64__)
  EXPECT_TRUE(test::HasLine(lines, "  machine     0x800 ARM64"));
#endif
}

TEST(InspectCommandTest, ShowsTheFieldsOfAShortcut) {
  int code = -1;
  std::vector<std::string> lines = Inspect(std::string(TAVOBJ_TEST_DATA_DIR) + "/lnk/network.lnk", &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(test::HasLine(lines, "  platform    0x8000 Shortcut"));
  EXPECT_TRUE(test::HasLine(lines, "  target      \\\\SERVER\\APPS\\calc\\calc.exe"));
  EXPECT_TRUE(test::HasLine(lines, "  local       X:\\calc\\calc.exe"));
  EXPECT_TRUE(test::HasLine(lines, "  description Calculator"));
  EXPECT_TRUE(test::HasLine(lines, "  show        7"));
}

TEST(InspectCommandTest, AMissingFileIsAnError) {
  int code = -1;
  std::vector<std::string> lines = Inspect("/nonexistent/tavobj/x.exe", &code);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
