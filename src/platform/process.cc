#include "tavobj/platform/process.h"

#include <errno.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/command_line.h"
#include "platform/path_map.h"
#include "platform/path_search.h"
#include "platform/process_launcher.h"
#include "tavobj/platform/error_codes.h"
#include "tavobj/platform/tick.h"

extern char** environ;

namespace platform {

namespace {

// --- The real launcher ----------------------------------------------------------------------------

class PosixProcessLauncher : public ProcessLauncher {
 public:
  int Spawn(const std::string& program, const std::vector<std::string>& argv, const std::string& folder,
            bool inherit_descriptors, pid_t* pid) override {
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    int error = posix_spawn_file_actions_init(&actions);
    if (error != 0) return error;
    if (!folder.empty()) error = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (error == 0 && !inherit_descriptors) error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (error == 0) error = posix_spawn(pid, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error;
  }
};

PosixProcessLauncher posix_launcher;
std::atomic<ProcessLauncher*> installed_launcher{nullptr};

// --- Children and their exit status ---------------------------------------------------------------

// Children whose handles were all closed while they still ran; reaped by later calls.
std::mutex orphans_mutex;
std::vector<pid_t> orphans;

void ReapOrphans() {
  std::lock_guard<std::mutex> lock(orphans_mutex);
  for (size_t i = 0; i < orphans.size();) {
    pid_t result = ::waitpid(orphans[i], nullptr, WNOHANG);
    if (result == 0) {
      ++i;
    } else {  // reaped, or no longer ours to reap
      orphans[i] = orphans.back();
      orphans.pop_back();
    }
  }
}

// One started program; shared by its process and thread handles.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ~ChildProcess() {
    if (!Poll()) {
      std::lock_guard<std::mutex> lock(orphans_mutex);
      orphans.push_back(pid_);
    }
    ReapOrphans();
  }

  pid_t pid() const { return pid_; }

  // Collects the exit status without blocking; true once the program has ended.
  bool Poll() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return true;
    int status = 0;
    pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result == 0) return false;
    ended_ = true;
    if (result == pid_) {
      status_known_ = true;
      exit_code_ = WIFEXITED(status)     ? static_cast<DWORD>(WEXITSTATUS(status))
                   : WIFSIGNALED(status) ? 128u + static_cast<DWORD>(WTERMSIG(status))
                                         : 0u;
    }
    return true;
  }

  BOOL GetExitCode(DWORD* exit_code) {
    if (!Poll()) {
      *exit_code = STILL_ACTIVE;
      return TRUE;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!status_known_) return FALSE;
    *exit_code = exit_code_;
    return TRUE;
  }

  // Waits for the end of the program for at most `milliseconds` (INFINITE: no limit).
  bool Wait(DWORD milliseconds) {
    if (Poll()) return true;
    DWORD start = GetTickCount();
    // A process descriptor becomes readable when the program ends (Linux 5.3 and later).
    int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    for (;;) {
      DWORD elapsed = GetTickCount() - start;
      if (milliseconds != INFINITE && elapsed >= milliseconds) break;
      DWORD left = milliseconds == INFINITE ? INT_MAX : milliseconds - elapsed;
      if (descriptor >= 0) {
        struct pollfd readable = {descriptor, POLLIN, 0};
        ::poll(&readable, 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
      } else {  // no process descriptors on this kernel: look again every few milliseconds
        ::usleep(static_cast<useconds_t>((left < 5 ? left : 5) * 1000));
      }
      if (Poll()) break;
    }
    if (descriptor >= 0) ::close(descriptor);
    return Poll();
  }

 private:
  const pid_t pid_;
  std::mutex mutex_;
  bool ended_ = false;
  bool status_known_ = false;
  DWORD exit_code_ = 0;
};

// A process or primary-thread handle.
struct ProcessObject : KernelObject {
  explicit ProcessObject(std::shared_ptr<ChildProcess> process) : child(std::move(process)) {}
  std::shared_ptr<ChildProcess> child;
};

ChildProcess* ChildOf(HANDLE handle) {
  if (!KernelObject::IsOpen(handle)) return nullptr;
  auto* object = dynamic_cast<ProcessObject*>(handle);
  return object ? object->child.get() : nullptr;
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace

ProcessLauncher* ProcessLauncher::Default() {
  ProcessLauncher* launcher = installed_launcher.load();
  return launcher ? launcher : &posix_launcher;
}

void ProcessLauncher::SetDefault(ProcessLauncher* launcher) { installed_launcher.store(launcher); }

LONG ResolveProgram(const std::string& name, std::string* host_path) {
  host_path->clear();
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  if (name.find_first_of("/\\:") == std::string::npos) {
    return SearchPathForFile(name, host_path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  }
  std::string mapped;
  if (!ToHostPath(name.c_str(), &mapped)) return ERROR_PATH_NOT_FOUND;
  // A relative path names a file below the caller's folder now, not below the child's folder.
  if (mapped[0] != '/') mapped = CurrentFolder() + "/" + mapped;
  if (!IsRegularFile(mapped)) return ERROR_FILE_NOT_FOUND;
  *host_path = mapped;
  return ERROR_SUCCESS;
}

LONG ResolveWorkingFolder(const char* folder, std::string* host_folder) {
  host_folder->clear();
  if (!folder || !*folder) return ERROR_SUCCESS;
  std::string mapped;
  struct stat info;
  if (!ToHostPath(folder, &mapped) || ::stat(mapped.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return ERROR_DIRECTORY;
  }
  if (mapped[0] != '/') mapped = CurrentFolder() + "/" + mapped;
  *host_folder = mapped;
  return ERROR_SUCCESS;
}

LONG StartProgram(const std::string& program, const std::vector<std::string>& argv, const std::string& folder,
                  bool inherit_descriptors, PROCESS_INFORMATION* information) {
  *information = PROCESS_INFORMATION{};
  ReapOrphans();
  pid_t pid = 0;
  int error = ProcessLauncher::Default()->Spawn(program, argv, folder, inherit_descriptors, &pid);
  if (error == ENOEXEC) return ERROR_BAD_EXE_FORMAT;
  if (error != 0) return ErrorCodeFromErrno(error);
  auto child = std::make_shared<ChildProcess>(pid);
  information->hProcess = new ProcessObject(child);
  information->hThread = new ProcessObject(child);
  information->dwProcessId = static_cast<DWORD>(pid);
  information->dwThreadId = static_cast<DWORD>(pid);  // the primary thread's id is the process id
  return ERROR_SUCCESS;
}

}  // namespace platform

BOOL CreateProcess(LPCSTR application_name, LPSTR command_line, const void*, const void*, BOOL inherit_handles,
                   DWORD creation_flags, const void* environment, LPCSTR current_directory, const STARTUPINFO*,
                   PROCESS_INFORMATION* process_information, LONG* error) {
  LONG result = ERROR_INVALID_PARAMETER;
  PROCESS_INFORMATION information = {};
  std::vector<std::string> argv = platform::SplitCommandLine(command_line);
  std::string program_name = application_name ? std::string(application_name) : std::string();
  if (!application_name && !argv.empty()) program_name = argv[0];
  if (process_information && creation_flags == 0 && !environment && !program_name.empty()) {
    std::string program, folder;
    result = platform::ResolveProgram(program_name, &program);
    if (result == ERROR_SUCCESS) result = platform::ResolveWorkingFolder(current_directory, &folder);
    if (result == ERROR_SUCCESS) {
      // The child sees the host path of the program as its name, then the arguments as split.
      if (argv.empty()) argv.emplace_back();
      argv[0] = program;
      result = platform::StartProgram(program, argv, folder, inherit_handles != FALSE, &information);
    }
  }
  if (process_information) *process_information = information;
  if (error) *error = result;
  return result == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code) {
  platform::ChildProcess* child = platform::ChildOf(process);
  return child && exit_code ? child->GetExitCode(exit_code) : FALSE;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code) { return GetExitCodeProcess(thread, exit_code); }

DWORD WaitForSingleObject(HANDLE process, DWORD milliseconds) {
  platform::ChildProcess* child = platform::ChildOf(process);
  if (!child) return WAIT_FAILED;
  return child->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
