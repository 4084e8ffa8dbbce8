// tavctl execute and tavctl events, run as child processes on a platform root of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/echo_record.h"
#include "support/temp_dir.h"
#include "tavobj/host_signal.h"

namespace {

class ExecuteEventsTest : public test::PlatformTest {
 protected:
  ExecuteEventsTest() {
    std::filesystem::create_directories(root_.File("d/BIN"));
    WritePlatformConfig("[Drives]\nD=" + root_.File("d") + "\n");
    std::filesystem::copy_file(test::TestProgramPath("echo_args"), root_.File("d/BIN/ECHO_ARGS.EXE"));
    ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1);
  }
  ~ExecuteEventsTest() override { ::unsetenv("TAVOBJ_ROOT"); }

};

TEST_F(ExecuteEventsTest, ExecuteStartsTheProgramWithItsArguments) {
  test::EchoFile echo(root_.File("echo"));
  int code = -1;
  auto lines = test::RunTavctl({"execute", "--dir", "D:\\BIN", "D:\\BIN\\ECHO_ARGS.EXE", "a \"b c\""}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lines, std::vector<std::string>{"started D:\\BIN\\ECHO_ARGS.EXE"});
  test::EchoRecord record;
  ASSERT_TRUE(echo.Wait(&record));
  EXPECT_EQ(record.argv, (std::vector<std::string>{root_.File("d/BIN/ECHO_ARGS.EXE"), "a", "b c"}));
}

TEST_F(ExecuteEventsTest, FailedStartIsListedByEvents) {
  SendZelAlert(7, "first\tline\nsecond");
  int code = -1;
  EXPECT_EQ(test::RunTavctl({"execute", "D:\\BIN\\MISSING.EXE"}, &code),
            std::vector<std::string>{"could not start D:\\BIN\\MISSING.EXE"});
  EXPECT_EQ(code, 1);

  auto lines = test::RunTavctl({"events"}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("  alert 0x00000007 (7)  first\\tline\\nsecond"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("  alert 0x00012003 (73731)  D:\\BIN\\MISSING.EXE"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "2 events");
}

}  // namespace
