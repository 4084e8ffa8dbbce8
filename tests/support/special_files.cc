#include "support/special_files.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace test {

namespace {

// The message the alarm handler writes; set before the alarm is armed.
char deadline_message[512];

void OnDeadline(int) {
  ssize_t ignored = ::write(STDERR_FILENO, deadline_message, std::strlen(deadline_message));
  (void)ignored;
  ::_exit(124);
}

bool MakeSocketFile(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);  // the file stays; opening it fails as for any socket
  return bound;
}

}  // namespace

const char* SpecialFileName(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::kFifo: return "fifo";
    case SpecialFile::kSocket: return "socket";
    case SpecialFile::kLinkToDevZero: return "link-to-dev-zero";
  }
  return "?";
}

bool MakeSpecialFile(SpecialFile kind, const std::string& path) {
  bool made = false;
  switch (kind) {
    case SpecialFile::kFifo: made = ::mkfifo(path.c_str(), 0666) == 0; break;
    case SpecialFile::kSocket: made = MakeSocketFile(path); break;
    case SpecialFile::kLinkToDevZero: made = ::symlink("/dev/zero", path.c_str()) == 0; break;
  }
  if (!made) std::fprintf(stderr, "cannot make a %s at %s: %s\n", SpecialFileName(kind), path.c_str(), std::strerror(errno));
  return made;
}

Deadline::Deadline(unsigned seconds, const std::string& what) {
  std::snprintf(deadline_message, sizeof deadline_message, "\n%s did not return within %u s\n", what.c_str(), seconds);
  struct sigaction action {};
  action.sa_handler = OnDeadline;
  ::sigaction(SIGALRM, &action, nullptr);
  ::alarm(seconds);
}

Deadline::~Deadline() {
  ::alarm(0);
  ::signal(SIGALRM, SIG_DFL);
}

}  // namespace test
