#include "support/reg_service_server.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace test {

bool RegServiceServer::Start(const std::string& root, const std::string& option) {
  Stop();
  int ready[2];
  if (::pipe(ready) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ready[0]);

  std::string program = TestProgramPath("reg_service");
  std::vector<char*> arguments{program.data()};
  std::string option_copy = option;
  if (!option_copy.empty()) arguments.push_back(option_copy.data());
  arguments.push_back(nullptr);
  std::vector<std::string> environment_text{"TAVOBJ_ROOT=" + root};
  for (char** entry = environ; *entry; ++entry) {
    if (std::strncmp(*entry, "TAVOBJ_ROOT=", 12) != 0) environment_text.emplace_back(*entry);
  }
  std::vector<char*> environment;
  for (std::string& entry : environment_text) environment.push_back(entry.data());
  environment.push_back(nullptr);

  int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  if (spawned != 0) {
    pid_ = -1;
    ::close(ready[0]);
    return false;
  }
  // The server prints "ready" once its objects exist.
  pollfd wait_for{ready[0], POLLIN, 0};
  char line[16] = {};
  bool up = ::poll(&wait_for, 1, 10000) == 1 && ::read(ready[0], line, sizeof(line) - 1) > 0 &&
            std::strncmp(line, "ready", 5) == 0;
  ::close(ready[0]);
  if (!up) Stop();
  return up;
}

void RegServiceServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace test
