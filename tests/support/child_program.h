// A test program (tests/support/programs/*) started as a real child process, with its standard
// output read line by line through a pipe. Started with posix_spawn, never through a shell.
#ifndef TAVOBJ_TESTS_SUPPORT_CHILD_PROGRAM_H_
#define TAVOBJ_TESTS_SUPPORT_CHILD_PROGRAM_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace test {

class ChildProgram {
 public:
  // Starts TestProgramPath(name) with `args`. started() tells whether it runs. With `with_errors`
  // its standard error output is read as well, mixed into the lines of its output.
  ChildProgram(const std::string& name, const std::vector<std::string>& args, bool with_errors = false);
  // Kills the child if it still runs and reaps it.
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool started() const { return pid_ > 0; }
  // The next line of the child's output without its newline; "" at end of output or after
  // `timeout_ms` without a whole line.
  std::string ReadLine(int timeout_ms = 20000);
  void Kill(int signal);
  // Waits for the child to end; its exit code, 128 + the signal that ended it, or -1.
  int Wait();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string pending_;
};

// Runs tavctl (built beside the tests) with `args` to its end: the lines it printed, up to the first
// empty one, and its exit code in *exit_code (left as it was when tavctl could not be started).
// With `with_errors` the lines it wrote to standard error are among them.
std::vector<std::string> RunTavctl(const std::vector<std::string>& args, int* exit_code, bool with_errors = false);

// True when one of `lines` is `wanted`, whole.
bool HasLine(const std::vector<std::string>& lines, const std::string& wanted);

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_CHILD_PROGRAM_H_
