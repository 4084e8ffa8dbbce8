#include "tavobj/platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/command_line.h"
#include "platform/process_launcher.h"
#include "support/echo_record.h"
#include "support/temp_dir.h"
#include "tavobj/platform/error_codes.h"

namespace {

// Drive D: is <root>/d; the test programs are copied to D:\BIN.
class ProcessTest : public test::PlatformTest {
 protected:
  ProcessTest() {
    std::filesystem::create_directories(root_.File("d/bin"));
    std::filesystem::create_directories(root_.File("d/Work Folder"));
    WritePlatformConfig("[Drives]\nC=/\nD=" + root_.File("d") + "\n");
    for (const char* program : {"echo_args", "linger"}) {
      std::filesystem::copy_file(test::TestProgramPath(program), root_.File(std::string("d/bin/") + program));
    }
  }

  // Starts `command_line`; the error code (ERROR_SUCCESS when it started).
  LONG Start(std::string command_line, const char* folder = nullptr, BOOL inherit = FALSE) {
    STARTUPINFO startup = {};
    LONG error = -1;
    CreateProcess(nullptr, command_line.data(), nullptr, nullptr, inherit, 0, nullptr, folder, &startup, &started_,
                  &error);
    return error;
  }

  void TearDown() override {
    if (started_.hProcess) {
      WaitForSingleObject(started_.hProcess, INFINITE);
      CloseHandle(started_.hProcess);
    }
    if (started_.hThread) CloseHandle(started_.hThread);
  }

  PROCESS_INFORMATION started_ = {};
};

TEST_F(ProcessTest, ProgramOnAMappedDriveStartsWithItsArgumentsInItsFolder) {
  test::EchoFile echo(root_.File("echo"));
  ASSERT_EQ(Start(R"(d:\BIN\ECHO_ARGS "first arg" second)", R"(D:\work folder)"), ERROR_SUCCESS);
  EXPECT_EQ(started_.dwProcessId, started_.dwThreadId);
  EXPECT_EQ(WaitForSingleObject(started_.hThread, INFINITE), WAIT_OBJECT_0);

  test::EchoRecord record;
  ASSERT_TRUE(echo.Wait(&record));
  EXPECT_EQ(record.argv, (std::vector<std::string>{root_.File("d/bin/echo_args"), "first arg", "second"}));
  EXPECT_EQ(record.cwd, std::filesystem::canonical(root_.File("d/Work Folder")).string());
}

TEST_F(ProcessTest, OnlyStandardDescriptorsReachTheChildUnlessHandlesAreInherited) {
  int descriptor = ::open(root_.path().c_str(), O_RDONLY);  // inheritable: no close-on-exec
  ASSERT_GE(descriptor, 3);
  test::EchoFile echo(root_.File("echo"));
  ASSERT_EQ(Start(R"(D:\BIN\echo_args)"), ERROR_SUCCESS);
  test::EchoRecord record;
  ASSERT_TRUE(echo.Wait(&record));
  EXPECT_EQ(record.fds, "0,1,2");

  TearDown();
  started_ = {};
  ::unlink(echo.path().c_str());
  ASSERT_EQ(Start(R"(D:\BIN\echo_args)", nullptr, TRUE), ERROR_SUCCESS);
  ASSERT_TRUE(echo.Wait(&record));
  EXPECT_NE(record.fds.find(std::to_string(descriptor)), std::string::npos) << record.fds;
  ::close(descriptor);
}

TEST_F(ProcessTest, ExitCodeIsStillActiveUntilTheProgramEnds) {
  ASSERT_EQ(Start(R"(D:\BIN\linger 400 7)"), ERROR_SUCCESS);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(started_.hThread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(started_.hProcess, 10), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(started_.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(started_.hProcess, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(GetExitCodeThread(started_.hThread, &code));
  EXPECT_EQ(code, 7u);
}

TEST_F(ProcessTest, ProgramEndedByASignalReportsTheSignal) {
  ASSERT_EQ(Start(R"(D:\BIN\linger 0 0 9)"), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(started_.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(started_.hProcess, &code));
  EXPECT_EQ(code, 128u + 9u);
}

TEST_F(ProcessTest, ClosedAndForeignHandlesAreRefused) {
  ASSERT_EQ(Start(R"(D:\BIN\linger 0)"), ERROR_SUCCESS);
  HANDLE process = started_.hProcess;
  WaitForSingleObject(process, INFINITE);
  EXPECT_TRUE(CloseHandle(process));
  started_.hProcess = nullptr;
  DWORD code = 0;
  EXPECT_FALSE(CloseHandle(process));
  EXPECT_FALSE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(nullptr));
  int not_a_handle = 0;
  EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(&not_a_handle), &code));
  // The thread handle stays usable after the process handle is closed.
  EXPECT_TRUE(GetExitCodeThread(started_.hThread, &code));
  EXPECT_EQ(code, 0u);
}

TEST_F(ProcessTest, ProgramWhoseHandlesWereClosedIsReapedByTheNextStart) {
  ASSERT_EQ(Start(R"(D:\BIN\linger 0)"), ERROR_SUCCESS);
  pid_t first = static_cast<pid_t>(started_.dwProcessId);
  CloseHandle(started_.hProcess);
  CloseHandle(started_.hThread);
  started_ = {};
  // Let it end without anyone waiting, then start another program.
  for (int i = 0; i < 2000 && ::kill(first, 0) == 0; ++i) {
    std::string status = test::TempDir::ReadFile("/proc/" + std::to_string(first) + "/stat");
    if (status.find(") Z") != std::string::npos) break;
    ::usleep(1000);
  }
  ASSERT_EQ(Start(R"(D:\BIN\linger 0)"), ERROR_SUCCESS);
  errno = 0;
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessTest, FailuresGiveThePlatformCode) {
  root_.WriteFile("d/bin/notes.txt", "text, not a program");
  root_.WriteFile("d/bin/garbage", "\x01\x02\x03 not a program either");
  ::chmod(root_.File("d/bin/garbage").c_str(), 0755);
  struct {
    const char* command_line;
    const char* folder;
    LONG error;
  } cases[] = {
      {R"(D:\BIN\missing.exe)", nullptr, ERROR_FILE_NOT_FOUND},
      {R"(Q:\BIN\echo_args)", nullptr, ERROR_PATH_NOT_FOUND},
      {"no-such-program-anywhere", nullptr, ERROR_FILE_NOT_FOUND},
      {R"(D:\BIN\notes.txt)", nullptr, ERROR_ACCESS_DENIED},
      {R"(D:\BIN\garbage)", nullptr, ERROR_BAD_EXE_FORMAT},
      {R"(D:\BIN\echo_args)", R"(D:\no such folder)", ERROR_DIRECTORY},
      {R"(D:\BIN)", nullptr, ERROR_FILE_NOT_FOUND},
      {"", nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command_line);
    EXPECT_EQ(Start(c.command_line, c.folder), c.error);
    EXPECT_EQ(started_.hProcess, nullptr);
    EXPECT_EQ(started_.hThread, nullptr);
  }
}

TEST_F(ProcessTest, BareNamesAreFoundInPathAndNeverInTheCurrentFolder) {
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", ("relative/folder::" + root_.File("d/bin")).c_str(), 1);
  test::EchoFile echo(root_.File("echo"));
  LONG found = Start("ECHO_ARGS x");
  ::setenv("PATH", saved_path.c_str(), 1);
  ASSERT_EQ(found, ERROR_SUCCESS);
  test::EchoRecord record;
  ASSERT_TRUE(echo.Wait(&record));
  EXPECT_EQ(record.argv, (std::vector<std::string>{root_.File("d/bin/echo_args"), "x"}));
}

// A launcher wrapper sees exactly what reaches posix_spawn.
class RecordingLauncher : public platform::ForwardingProcessLauncher {
 public:
  RecordingLauncher() : ForwardingProcessLauncher(platform::ProcessLauncher::Default()) {}
  int Spawn(const std::string& program, const std::vector<std::string>& argv, const std::string& folder,
            bool inherit, pid_t* pid) override {
    program_ = program;
    argv_ = argv;
    return ENOMEM;
  }
  std::string program_;
  std::vector<std::string> argv_;
};

TEST_F(ProcessTest, ApplicationNameNamesTheProgramAndTheCommandLineGivesTheArguments) {
  RecordingLauncher launcher;
  platform::ProcessLauncher::SetDefault(&launcher);
  STARTUPINFO startup = {};
  std::string command_line = "ignored-name a \"b c\"";
  LONG error = 0;
  EXPECT_FALSE(CreateProcess(R"(D:\BIN\echo_args)", command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &started_, &error));
  platform::ProcessLauncher::SetDefault(nullptr);
  EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(launcher.program_, root_.File("d/bin/echo_args"));
  EXPECT_EQ(launcher.argv_, (std::vector<std::string>{root_.File("d/bin/echo_args"), "a", "b c"}));
}

}  // namespace
