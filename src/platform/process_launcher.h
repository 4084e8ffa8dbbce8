// ProcessLauncher: the boundary where the platform layer starts host programs, and the program
// start that CreateProcess and the shell share.
//
// One interface with one real implementation over posix_spawn (Default()). A test wraps it
// (ForwardingProcessLauncher) to see or refuse what is started and installs the wrapper with
// SetDefault(); the caller keeps ownership of what it installs and restores the old one afterwards.
// Everything here works on host paths and argument vectors: no shell, no PATH search by the spawn.
#ifndef TAVOBJ_PLATFORM_PROCESS_LAUNCHER_H_
#define TAVOBJ_PLATFORM_PROCESS_LAUNCHER_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "tavobj/platform/process.h"

namespace platform {

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;

  // Starts the host file `program` with `argv` (argv[0] included) in the host folder `folder`
  // (empty: the caller's), with the caller's environment and standard descriptors; with
  // `inherit_descriptors` false every other descriptor is closed in the child. 0 and *pid, or the
  // errno value of the failure (a program that cannot be executed fails here, not in the child).
  virtual int Spawn(const std::string& program, const std::vector<std::string>& argv, const std::string& folder,
                    bool inherit_descriptors, pid_t* pid) = 0;

  static ProcessLauncher* Default();
  // Installs `launcher` (not owned); null restores posix_spawn.
  static void SetDefault(ProcessLauncher* launcher);
};

class ForwardingProcessLauncher : public ProcessLauncher {
 public:
  explicit ForwardingProcessLauncher(ProcessLauncher* target) : target_(target) {}
  int Spawn(const std::string& program, const std::vector<std::string>& argv, const std::string& folder,
            bool inherit_descriptors, pid_t* pid) override {
    return target_->Spawn(program, argv, folder, inherit_descriptors, pid);
  }

 private:
  ProcessLauncher* target_;
};

// The host file of the program `name` (desktop grammar, native, relative or a bare name; see
// tavobj/platform/process.h): ERROR_SUCCESS and *host_path (absolute) when it names a regular
// file, else ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
LONG ResolveProgram(const std::string& name, std::string* host_path);

// The host folder of a working folder (desktop grammar or native): ERROR_SUCCESS, or
// ERROR_DIRECTORY when it names no folder. Null or empty gives an empty folder (the caller's).
LONG ResolveWorkingFolder(const char* folder, std::string* host_folder);

// Starts the resolved program through ProcessLauncher::Default() and makes its process and thread
// handles (either may be null when not wanted; what is not wanted is closed). ERROR_SUCCESS or the
// platform error code of the failure.
LONG StartProgram(const std::string& program, const std::vector<std::string>& argv, const std::string& folder,
                  bool inherit_descriptors, PROCESS_INFORMATION* information);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_PROCESS_LAUNCHER_H_
