// Runs for argv[1] milliseconds, then exits with status argv[2] (default 0); with argv[3] given,
// ends by that signal instead.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  long milliseconds = argc > 1 ? std::atol(argv[1]) : 0;
  ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
  if (argc > 3) ::raise(std::atoi(argv[3]));
  return argc > 2 ? std::atoi(argv[2]) : 0;
}
