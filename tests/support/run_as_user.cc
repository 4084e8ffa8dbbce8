#include "support/run_as_user.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace test {

pid_t StartChild(const std::function<int()>& body, bool unprivileged) {
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child != 0) return child < 0 ? -1 : child;
  int result = 0;
  if (unprivileged && ::geteuid() == 0) {
    gid_t gid = kUnprivilegedUid;
    if (::setgroups(1, &gid) != 0 || ::setgid(kUnprivilegedUid) != 0 || ::setuid(kUnprivilegedUid) != 0) {
      result = 125;
    }
  }
  if (result == 0) result = body();
  std::fflush(nullptr);
  ::_exit(result);
}

int WaitForChild(pid_t child) {
  if (child < 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunInChild(const std::function<int()>& body, bool unprivileged) {
  return WaitForChild(StartChild(body, unprivileged));
}

bool MakeReachable(const std::string& top, const std::string& path) {
  if (path.compare(0, top.size(), top) != 0) return false;
  std::string current = path;
  while (!current.empty() && current != "/") {
    struct stat info {};
    if (::stat(current.c_str(), &info) != 0) return false;
    if ((info.st_mode & S_IXOTH) == 0) {
      if (current.size() < top.size()) return false;  // above the test's own folder
      if (::chmod(current.c_str(), (info.st_mode & 07777) | S_IXOTH) != 0) return false;
    }
    size_t slash = current.rfind('/');
    if (slash == std::string::npos) break;
    current = current.substr(0, slash);
  }
  return true;
}

}  // namespace test
