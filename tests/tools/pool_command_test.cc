// tavctl pool, deliver and launch, run as the administrator runs them, on a platform root and a
// store of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/config_builder.h"
#include "support/child_program.h"
#include "support/echo_record.h"
#include "support/temp_dir.h"
#include "tavobj/tav_database.h"

namespace {

using Lines = std::vector<std::string>;

bool HasLineContaining(const Lines& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

class PoolCommandTest : public test::PlatformTest {
 protected:
  PoolCommandTest() {
    WritePlatformConfig("[Drives]\nD=" + root_.File("d") + "\n[Shares]\n\\\\SERVER\\APPS=" + root_.File("apps") +
                        "\n[Connections]\nX=\\\\SERVER\\APPS\n");
    std::filesystem::create_directories(root_.File("apps/Tools"));
    std::filesystem::create_directories(root_.File("d/BIN"));
    std::filesystem::copy_file(test::DataFile("exe/app32.exe"), root_.File("apps/Tools/App32.exe"));
    std::filesystem::copy_file(test::TestProgramPath("echo_args"), root_.File("d/BIN/ECHO_ARGS.EXE"));
    ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1);
  }
  ~PoolCommandTest() override { ::unsetenv("TAVOBJ_ROOT"); }

  // A store holding the configuration "Office": group "Group 1" with the item "Item 1", whose
  // application has a missing program (ordinal 0) and echo_args (ordinal 1); the item's arguments
  // are "a b".
  void StoreOffice() {
    CTavDatabase database;
    ASSERT_TRUE(database.Open(store_.c_str(), 0, 0));
    std::unique_ptr<CApplicationObj> application =
        bench::StoreApplication(&database, "Echo", "D:\\BIN\\MISSING.EXE");
    auto* echo = new CTargetObj;
    echo->SetName("D:\\BIN\\ECHO_ARGS.EXE");
    application->AddTarget(echo);
    application->Save(&database);
    std::unique_ptr<CConfigurationObj> config = bench::BuildConfiguration("Office", 1, 1, *application);
    bench::ForEachItem(config.get(), [](CItemObj* item) { item->m_Arguments = "a b"; });
    config->Append(&database);
    ASSERT_EQ(database.GetLastError(), 0);
  }

  std::string store_ = root_.File("DESKTOPS.TAV");
};

TEST_F(PoolCommandTest, PoolAddFindsAProgramAgainThroughItsShareAndListShowsIt) {
  int code = -1;
  Lines lines = test::RunTavctl(
      {"pool", "add", "--store", store_, "X:\\Tools\\App32.exe -x", "\\\\SERVER\\APPS\\TOOLS\\APP32.EXE"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lines, (Lines{"application 1  Invview", "  target 1  ordinal 0  \\\\SERVER\\APPS\\tools\\app32.exe",
                          "  arguments \" -x\"",
                          "application 1  Invview", "  target 1  ordinal 0  \\\\server\\apps\\tools\\app32.exe",
                          "  arguments \"\""}));
  lines = test::RunTavctl({"pool", "list", "--store", store_}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lines, (Lines{"application 1  Invview", "  target 1  ordinal 0  \\\\SERVER\\APPS\\tools\\app32.exe",
                          "1 applications"}));
  lines = test::RunTavctl({"pool", "add", "--store", store_, "\"X:\\Tools\\App32.exe"}, &code);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(lines, Lines{"not registered: \"X:\\Tools\\App32.exe"});
  test::RunTavctl({"pool", "add", "--store", store_}, &code);
  EXPECT_EQ(code, 2);
}

TEST_F(PoolCommandTest, PoolAddRegistersAProgramOfThisHostByItsPath) {
  int code = -1;
  Lines lines = test::RunTavctl({"pool", "add", "--store", store_, "/usr/bin/env -i"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lines, (Lines{"application 1  Env", "  target 1  ordinal 0  /usr/bin/env", "  arguments \" -i\""}));
}

TEST_F(PoolCommandTest, DeliverWritesTheMenuAndLaunchStartsTheItem) {
  StoreOffice();
  int code = -1;
  // Without --store: DESKTOPS.TAV in the platform root, which store_ is.
  Lines lines = test::RunTavctl({"deliver", "Office"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(test::HasLine(lines, "HKEY_CURRENT_USER\\SOFTWARE\\Corvane\\PLX\\4.0\\Desktop Configuration\\Programs"));
  EXPECT_TRUE(test::HasLine(lines, "  Group 1\\"));
  EXPECT_TRUE(test::HasLine(lines, "    Item 1\\"));
  EXPECT_TRUE(HasLineContaining(lines, "537133056,"));
  EXPECT_TRUE(HasLineContaining(lines, "D:\\BIN\\ECHO_ARGS.EXE"));

  lines = test::RunTavctl({"deliver", "--store", store_, "Office", "--folder", "D:\\MENU"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lines, (Lines{"1 smart links written to D:\\MENU", "  Group 1/Item 1.qpl"}));

  test::EchoFile echo(root_.File("echo"));
  lines = test::RunTavctl({"launch", "Office/Group 1/item 1"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lines, (Lines{"failed D:\\BIN\\MISSING.EXE", "started D:\\BIN\\ECHO_ARGS.EXE"}));
  test::EchoRecord record;
  ASSERT_TRUE(echo.Wait(&record));
  EXPECT_EQ(record.argv, (Lines{root_.File("d/BIN/ECHO_ARGS.EXE"), "a", "b"}));

  test::RunTavctl({"launch", "Office/Group 1/No such item"}, &code);
  EXPECT_EQ(code, 1);
  test::RunTavctl({"deliver", "Nowhere"}, &code);
  EXPECT_EQ(code, 1);
}

}  // namespace
