#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_system.h"
#include "platform/path_map.h"
#include "tavobj/platform/error_codes.h"

namespace platform {

namespace {

// Writes all of `size` bytes; 0 or errno.
int WriteAll(int descriptor, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

// Copies the open `source` into a new file `temporary`, removed again on failure; 0 or errno.
int CopyInto(int source, const std::string& temporary, mode_t mode) {
  FileSystem* files = FileSystem::Default();
  int target = files->OpenFile(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (target < 0) return -target;
  char buffer[65536];
  int error = 0;
  for (;;) {
    ssize_t got = ::read(source, buffer, sizeof(buffer));
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    if ((error = WriteAll(target, buffer, static_cast<size_t>(got))) != 0) break;
  }
  if (error == 0 && ::fsync(target) != 0) error = errno;
  if (::close(target) != 0 && error == 0) error = errno;
  if (error != 0) files->RemoveFile(temporary);
  return error;
}

}  // namespace

LONG CopyFile(const char* from, const char* to) {
  std::string source_path, target_path;
  if (!ToHostPath(from, &source_path) || !ToHostPath(to, &target_path)) return ERROR_PATH_NOT_FOUND;
  FileSystem* files = FileSystem::Default();
  int source = files->OpenRegularFile(source_path);
  if (source < 0) return ErrorCodeFromErrno(-source);
  struct stat info {};
  if (::fstat(source, &info) != 0) {
    const int error = errno;
    ::close(source);
    return ErrorCodeFromErrno(error);
  }
  std::string temporary = target_path + ".copy-" + std::to_string(::getpid());
  int error = CopyInto(source, temporary, info.st_mode & 0777);
  ::close(source);
  if (error == ENOENT) return ERROR_PATH_NOT_FOUND;  // the destination's folder is missing
  if (error != 0) return ErrorCodeFromErrno(error);
  error = files->RenameFile(temporary, target_path);
  if (error != 0) {
    files->RemoveFile(temporary);
    return ErrorCodeFromErrno(error);
  }
  return ERROR_SUCCESS;
}

}  // namespace platform
