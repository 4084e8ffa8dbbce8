// Folder walks and file operations relative to an open folder, never following a symbolic link.
#include "platform/no_follow_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

// A name of one entry: not empty, not "." or "..", no "/".
bool IsEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

int WriteAll(int fd, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put < 0 ? errno : EIO;
    written += static_cast<size_t>(put);
  }
  return 0;
}

}  // namespace

NoFollowFolder::~NoFollowFolder() {
  if (fd_ >= 0) ::close(fd_);
}

int NoFollowFolder::Open(const std::string& base, const std::vector<std::string>& names, bool create,
                         std::vector<std::string>* created) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return errno;
  std::string path = base;
  for (const std::string& name : names) {
    if (!IsEntryName(name)) return EINVAL;
    path += "/" + name;
    int next = ::openat(fd_, name.c_str(), kFolderFlags);
    if (next < 0 && errno == ENOENT && create) {
      const bool made = ::mkdirat(fd_, name.c_str(), 0755) == 0;
      if (!made && errno != EEXIST) return errno;
      if (made && created) created->push_back(path);
      next = ::openat(fd_, name.c_str(), kFolderFlags);
    }
    if (next < 0) return errno;
    ::close(fd_);
    fd_ = next;
  }
  return 0;
}

NoFollowFolder::Kind NoFollowFolder::KindOf(const std::string& name) const {
  struct stat info;
  if (fd_ < 0 || !IsEntryName(name) || ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return kMissing;
  if (S_ISREG(info.st_mode)) return kRegularFile;
  return S_ISDIR(info.st_mode) ? kFolder : kOther;
}

int NoFollowFolder::ReadFile(const std::string& name, std::string* content, std::size_t max_bytes) const {
  content->clear();
  if (fd_ < 0) return EBADF;
  if (!IsEntryName(name)) return EINVAL;
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info;
  int error = ::fstat(fd, &info) != 0 ? errno : !S_ISREG(info.st_mode) ? ENXIO : 0;
  char buffer[8192];
  while (error == 0) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    if (content->size() + static_cast<size_t>(got) > max_bytes) error = EFBIG;
    else content->append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  if (error) content->clear();
  return error;
}

int NoFollowFolder::WriteFile(const std::string& name, const std::string& content, int mode) {
  if (fd_ < 0) return EBADF;
  if (!IsEntryName(name)) return EINVAL;
  const Kind kind = KindOf(name);
  if (kind != kMissing && kind != kRegularFile) return EEXIST;
  const std::string temporary = "." + name + ".tmp." + std::to_string(::getpid());
  const int fd = ::openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return errno;
  int error = WriteAll(fd, content);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::renameat(fd_, temporary.c_str(), fd_, name.c_str()) != 0) error = errno;
  if (error) ::unlinkat(fd_, temporary.c_str(), 0);
  if (error == 0 && ::fsync(fd_) != 0) error = errno;
  return error;
}

int NoFollowFolder::RemoveFile(const std::string& name) {
  if (fd_ < 0) return EBADF;
  if (!IsEntryName(name)) return EINVAL;
  return ::unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : errno;
}

int NoFollowFolder::RemoveFolder(const std::string& name) {
  if (fd_ < 0) return EBADF;
  if (!IsEntryName(name)) return EINVAL;
  return ::unlinkat(fd_, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace platform
