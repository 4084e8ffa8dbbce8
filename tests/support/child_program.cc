/*
 * Runs a test program as a child process whose output, and on request its error output, goes into
 * a pipe, and reads that output line by line with a timeout. ReadLine keeps bytes after the last
 * newline in pending_ for the next call; Kill and the destructor signal the child, and Wait reaps
 * it once, resetting pid_. RunTavctl starts the tavctl tool, collects lines until ReadLine returns
 * an empty string, then waits for the exit code.
 */
#include "support/child_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "support/temp_dir.h"

extern char** environ;

namespace test {

ChildProgram::ChildProgram(const std::string& name, const std::vector<std::string>& args, bool with_errors) {
  int pipe_fds[2];
  // O_CLOEXEC keeps the child from inheriting the pipe's own descriptors; dup2 onto stdout gives
  // it a copy without that flag.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  std::string path = TestProgramPath(name);
  std::vector<char*> argv;
  argv.push_back(path.data());
  // argv needs writable char pointers, so the arguments are copied.
  std::vector<std::string> copies(args);
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  if (with_errors) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  output_ = pipe_fds[0];
}

ChildProgram::~ChildProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  if (output_ >= 0) ::close(output_);
}

std::string ChildProgram::ReadLine(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Once the time is up the output is still looked at once, so that a line already written is
  // taken however short the timeout.
  for (bool last_look = false;;) {
    size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    if (output_ < 0 || last_look) return "";
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      left = std::chrono::milliseconds(0);
      last_look = true;
    }
    pollfd poll_fd = {output_, POLLIN, 0};
    int ready = ::poll(&poll_fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll error or timeout gives an empty string, as does end of file below.
    if (ready <= 0) return "";
    char buffer[256];
    ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got <= 0) return "";
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

void ChildProgram::Kill(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

int ChildProgram::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, 0);
  } while (done < 0 && errno == EINTR);
  pid_ = -1;
  if (done < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A signal is reported as 128 plus its number, e.g. 137 for SIGKILL.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::vector<std::string> RunTavctl(const std::vector<std::string>& args, int* exit_code, bool with_errors) {
  ChildProgram tavctl("../tools/tavctl/tavctl", args, with_errors);
  std::vector<std::string> lines;
  // Nothing is written to exit_code when the child did not start.
  if (!tavctl.started()) return lines;
  // An empty output line ends the loop just as a timeout or end of file does.
  for (std::string line = tavctl.ReadLine(); !line.empty(); line = tavctl.ReadLine()) lines.push_back(line);
  *exit_code = tavctl.Wait();
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const std::string& line : lines) {
    if (line == wanted) return true;
  }
  return false;
}

}  // namespace test
