#include "platform/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/echo_record.h"
#include "support/registry_values.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;

// Drive D: is <root>/d with the viewer program D:\BIN\VIEWER.EXE (the echo_args test program)
// and documents in D:\DOCS.
class ShellTest : public test::PlatformTest {
 protected:
  ShellTest() : echo_(root_.File("echo")) {
    std::filesystem::create_directories(root_.File("d/bin"));
    std::filesystem::create_directories(root_.File("d/docs"));
    WritePlatformConfig("[Drives]\nD=" + root_.File("d") + "\n");
    std::filesystem::copy_file(test::TestProgramPath("echo_args"), root_.File("d/bin/VIEWER.EXE"));
    root_.WriteFile("d/docs/report.tavdoc", "document");
    root_.WriteFile("d/docs/my report.tavdoc", "document");
  }

  // Opens `file` with the shell and returns what the started program received.
  test::EchoRecord Open(const char* file, const char* parameters = nullptr, const char* verb = nullptr) {
    std::intptr_t result = platform::ShellExecute(nullptr, verb, file, parameters, R"(D:\DOCS)", 1);
    EXPECT_GT(result, 32) << file;
    test::EchoRecord record;
    EXPECT_TRUE(echo_.Wait(&record)) << file;
    return record;
  }

  std::string Viewer() { return root_.File("d/bin/VIEWER.EXE"); }

  test::EchoFile echo_;
};

TEST_F(ShellTest, DocumentOpensThroughItsAssociationAsOneArgument) {
  test::RegisterAssociation(".tavdoc", "TavDoc.File", "open", R"("D:\BIN\VIEWER.EXE" /view "%1")");
  test::EchoRecord record = Open(R"(D:\DOCS\MY REPORT.TAVDOC)");
  EXPECT_EQ(record.argv, (Args{Viewer(), "/view", root_.File("d/docs/my report.tavdoc")}));
  EXPECT_EQ(record.cwd, std::filesystem::canonical(root_.File("d/docs")).string());
}

TEST_F(ShellTest, PlaceholdersAreReplacedInsideTheirOwnArgument) {
  // A file name with quotes and blanks cannot add or split arguments of the command.
  std::string tricky = R"(d/docs/a" -evil "b.tavdoc)";
  root_.WriteFile(tricky, "document");
  struct {
    const char* command;
    const char* parameters;
    Args expected_tail;
  } cases[] = {
      {R"(D:\BIN\VIEWER.EXE "%1" %*)", "-x \"y z\"", {root_.File(tricky), "-x", "y z"}},
      {R"(D:\BIN\VIEWER.EXE --file=%1 "--args=%*")", "-x \"y z\"", {"--file=" + root_.File(tricky), "--args=-x \"y z\""}},
      {R"(D:\BIN\VIEWER.EXE "%1" %2 100%% %3)", "first second", {root_.File(tricky), "first", "100%", "second"}},
      {R"(D:\BIN\VIEWER.EXE -n)", nullptr, {"-n", root_.File(tricky)}},
      {R"(D:\BIN\VIEWER.EXE %L)", "$(id) ; rm", {root_.File(tricky)}},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    test::RegisterAssociation(".tavdoc", "TavDoc.File", "open", c.command);
    test::EchoFile echo(root_.File("echo" + std::to_string(run++)));
    ASSERT_GT(platform::ShellExecute(nullptr, nullptr, R"(D:\DOCS\a" -evil "b.tavdoc)", c.parameters, nullptr, 1), 32);
    test::EchoRecord record;
    ASSERT_TRUE(echo.Wait(&record));
    Args expected = c.expected_tail;
    expected.insert(expected.begin(), Viewer());
    EXPECT_EQ(record.argv, expected);
  }
}

TEST_F(ShellTest, DefaultVerbComesFromTheClassAndVerbsAreSeparate) {
  test::RegisterAssociation(".tavdoc", "TavDoc.File", "open", R"(D:\BIN\VIEWER.EXE /open "%1")");
  test::RegisterAssociation(".tavdoc", "TavDoc.File", "print", R"(D:\BIN\VIEWER.EXE /print "%1")");
  EXPECT_EQ(Open(R"(D:\DOCS\report.tavdoc)", nullptr, "print").argv[1], "/print");

  test::SetRegistryString(HKEY_CLASSES_ROOT, "TavDoc.File\\shell", nullptr, "print");
  std::remove(echo_.path().c_str());
  EXPECT_EQ(Open(R"(D:\DOCS\report.tavdoc)").argv[1], "/print");
  EXPECT_EQ(platform::ShellExecute(nullptr, "edit", R"(D:\DOCS\report.tavdoc)", nullptr, nullptr, 1),
            platform::SE_ERR_NOASSOC);
}

TEST_F(ShellTest, ProgramFileStartsItselfWithTheParametersSplit) {
  test::EchoRecord record = Open(R"(D:\BIN\viewer.exe)", R"(one "two three" four\"five)");
  EXPECT_EQ(record.argv, (Args{Viewer(), "one", "two three", "four\"five"}));

  platform::SHELLEXECUTEINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = platform::SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = R"(D:\BIN\VIEWER.EXE)";
  std::remove(echo_.path().c_str());
  ASSERT_TRUE(platform::ShellExecuteEx(&info));
  EXPECT_GT(info.hInstApp, 32);
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(info.hProcess));
}

TEST_F(ShellTest, FailuresGiveShellCodes) {
  root_.WriteFile("d/docs/plain.txt", "no association, not a program");
  root_.WriteFile("d/docs/noexec.exe", "a program file that cannot run");
  ::chmod(root_.File("d/docs/noexec.exe").c_str(), 0644);
  test::RegisterAssociation(".tavdoc", "TavDoc.File", "open", R"(D:\BIN\MISSING.EXE "%1")");
  struct {
    const char* file;
    std::intptr_t code;
  } cases[] = {
      {R"(D:\DOCS\absent.txt)", platform::SE_ERR_FNF},
      {R"(Q:\DOCS\plain.txt)", platform::SE_ERR_PNF},
      {R"(D:\DOCS\plain.txt)", platform::SE_ERR_NOASSOC},
      {R"(D:\DOCS\report.tavdoc)", platform::SE_ERR_FNF},
      {R"(D:\DOCS\noexec.exe)", platform::SE_ERR_ACCESSDENIED},
      {"", platform::SE_ERR_FNF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(platform::ShellExecute(nullptr, nullptr, c.file, nullptr, nullptr, 1), c.code);
  }
  EXPECT_FALSE(echo_.Exists());
}

TEST_F(ShellTest, FindExecutableNamesTheAssociatedProgramAsRegistered) {
  char program[kMaxPath];
  EXPECT_EQ(platform::FindExecutable(R"(D:\DOCS\report.tavdoc)", ".", program), platform::SE_ERR_NOASSOC);
  EXPECT_STREQ(program, "");

  test::RegisterAssociation(".TAVDOC", "TavDoc.File", "open", R"("D:\BIN\VIEWER.EXE" "%1")");
  EXPECT_GT(platform::FindExecutable(R"(D:\DOCS\report.tavdoc)", ".", program), 32);
  EXPECT_STREQ(program, R"(D:\BIN\VIEWER.EXE)");

  // A program is its own program; an association whose command starts with %1 says the same.
  EXPECT_GT(platform::FindExecutable(R"(D:\BIN\viewer.exe)", ".", program), 32);
  EXPECT_STREQ(program, R"(D:\BIN\viewer.exe)");
  test::RegisterAssociation(".exe", "exefile", "open", R"("%1" %*)");
  EXPECT_GT(platform::FindExecutable(R"(D:\BIN\viewer.exe)", ".", program), 32);
  EXPECT_STREQ(program, R"(D:\BIN\viewer.exe)");

  EXPECT_EQ(platform::FindExecutable(R"(D:\DOCS\absent.tavdoc)", ".", program), platform::SE_ERR_FNF);
  EXPECT_EQ(platform::FindExecutable("report.tavdoc", R"(D:\DOCS)", program) > 32, true);
  EXPECT_STREQ(program, R"(D:\BIN\VIEWER.EXE)");
}

}  // namespace
