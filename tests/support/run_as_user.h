// Running a piece of a test in a child process, optionally as a user without privileges.
//
// CI runs as root, and file permissions do not stop root. A test that needs the platform to refuse
// a write (a machine-wide registry hive, say) runs that part in a child that gives up root.
#ifndef TAVOBJ_TESTS_SUPPORT_RUN_AS_USER_H_
#define TAVOBJ_TESTS_SUPPORT_RUN_AS_USER_H_

#include <sys/types.h>

#include <functional>
#include <string>

namespace test {

// The user id a privileged test switches to ("nobody").
constexpr unsigned kUnprivilegedUid = 65534;

// Forks; the child runs `body` and exits with its result (0 means success). When `unprivileged`
// and the test runs as root, the child first switches to kUnprivilegedUid (groups included).
// Returns the child's exit status, or -1 when it could not be started or did not exit normally.
int RunInChild(const std::function<int()>& body, bool unprivileged = false);

// The two halves of RunInChild, for children that must run at the same time: StartChild returns
// the child's pid (or -1), WaitForChild its exit status as above.
pid_t StartChild(const std::function<int()>& body, bool unprivileged = false);
int WaitForChild(pid_t child);

// Lets an unprivileged child reach `path` below a test's private folder `top`: gives `top` and the
// folders between it and `path` the right to pass (o+x). Folders above `top` are not changed; false
// when one of them cannot be passed, or a chmod failed.
bool MakeReachable(const std::string& top, const std::string& path);

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_RUN_AS_USER_H_
