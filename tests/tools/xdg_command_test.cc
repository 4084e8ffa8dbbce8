// tavctl deliver (to the registry, and --xdg) and tavctl undeliver on a real store, in menu folders
// and a registry of the test's own.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/config_builder.h"
#include "support/child_program.h"
#include "support/model_store.h"
#include "support/registry_values.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class XdgCommandTest : public test::ModelStoreTest {
 protected:
  void SetUp() override {
    ModelStoreTest::SetUp();
    if (IsSkipped()) return;
    ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", root_.File("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", root_.File("config").c_str(), 1);
    application_ = bench::StoreApplication(&database_, "Echo", "/bin/echo");
    bench::BuildConfiguration("Sales", 3, 2, *application_)->Append(&database_);
    ASSERT_EQ(database_.GetLastError(), kZdbOk);
  }
  void TearDown() override {
    for (const char* name : {"TAVOBJ_ROOT", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) ::unsetenv(name);
  }

  std::vector<std::string> Tavctl(const std::vector<std::string>& args, int* code) {
    return test::RunTavctl(args, code, true);
  }
  size_t FileCount() {
    size_t count = 0;
    for (const char* folder : {"data", "config"}) {
      if (!fs::exists(root_.File(folder))) continue;
      for (const auto& entry : fs::recursive_directory_iterator(root_.File(folder))) count += entry.is_regular_file();
    }
    return count;
  }

  std::unique_ptr<CApplicationObj> application_;
};

TEST_P(XdgCommandTest, DeliverAndUndeliverWithTheirDryRuns) {
  int code = -1;
  const std::string store = StorePath();
  std::vector<std::string> lines = Tavctl({"deliver", "--store", store, "Sales", "--xdg", "--dry-run"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(test::HasLine(lines, "would write " + root_.File("config/menus/applications-merged/tav-Sales.menu")));
  EXPECT_EQ(FileCount(), 0u);

  lines = Tavctl({"deliver", "--store", store, "Sales", "--xdg"}, &code);
  ASSERT_EQ(code, 0) << Joined(lines);
  EXPECT_TRUE(test::HasLine(lines, "write " + root_.File("config/menus/applications-merged/tav-Sales.menu")));
  // Three entries, the menu, and a directory file for each group but the user's Desktop group
  // (two groups of the items, and the default Startup and Wrapup groups).
  const size_t written = FileCount();
  EXPECT_EQ(written, 8u) << Joined(lines);

  lines = Tavctl({"undeliver", "--store", store, "Sales", "--dry-run"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(FileCount(), written);
  lines = Tavctl({"undeliver", "--store", store, "Sales"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(FileCount(), 0u);
  EXPECT_FALSE(fs::exists(root_.File("data/applications")));

  lines = Tavctl({"undeliver", "--store", store, "Sales"}, &code);  // nothing delivered any more
  EXPECT_EQ(code, 1);
}

TEST_P(XdgCommandTest, RegistryDryRunTellsWhatDeliveryWouldChangeAndChangesNothing) {
  const std::string programs = "SOFTWARE\\Corvane\\PLX\\4.0\\Desktop Configuration\\Programs";
  ASSERT_EQ(test::SetRegistryString(HKEY_CURRENT_USER, programs + "\\Group 1", nullptr, "537133056,old"),
            ERROR_SUCCESS);
  const std::string hive = root_.File("registry/user-" + std::to_string(::geteuid()) + ".hive");
  const std::string bytes = test::TempDir::ReadFile(hive);
  int code = -1;
  const std::vector<std::string> lines = Tavctl({"deliver", "--store", StorePath(), "Sales", "--dry-run"}, &code);
  ASSERT_EQ(code, 0) << Joined(lines);
  EXPECT_EQ(test::TempDir::ReadFile(hive), bytes);
  const std::string key = "HKEY_CURRENT_USER\\" + programs;
  EXPECT_TRUE(
      test::HasLine(lines, "would change " + key + "\\Group 1 [(default)] to REG_SZ \"537133056,\" (was REG_SZ)"))
      << Joined(lines);
  EXPECT_TRUE(test::HasLine(lines, "would create key " + key + "\\Group 2")) << Joined(lines);
  EXPECT_TRUE(test::HasLine(lines, "would set " + key + "\\Group 2\\Item 3 [Name] REG_SZ \"Item 3\"")) << Joined(lines);
  EXPECT_EQ(FileCount(), 0u);

  Tavctl({"deliver", "--store", StorePath(), "Sales"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, programs + "\\Group 2\\Item 3", "Name"), "Item 3");
}

TEST_P(XdgCommandTest, UsageErrorsAndFailures) {
  const std::string store = StorePath();
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  for (const Case& c :
       {Case{{"deliver", "--store", store, "Sales", "--xdg", "--folder", "D:\\MENU"}, 2},
        Case{{"deliver", "--store", store, "Sales", "--folder", "D:\\MENU", "--dry-run"}, 2},
        Case{{"undeliver", "--store", store}, 2}, Case{{"deliver", "--store", store, "Nobody", "--xdg"}, 1},
        Case{{"undeliver", "--store", store, "Nobody"}, 1}}) {
    int code = -1;
    Tavctl(c.args, &code);
    EXPECT_EQ(code, c.code) << c.args[0] << " " << c.args.back();
  }
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  int code = -1;
  Tavctl({"deliver", "--store", store, "Sales", "--xdg"}, &code);
  EXPECT_EQ(code, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, XdgCommandTest, test::AllBackends(), test::BackendName);

}  // namespace
