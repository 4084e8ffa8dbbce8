#include "platform/file_system.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A number for a temporary file's name that another process cannot foresee.
unsigned RandomNumber() {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  return device() ^ counter.fetch_add(1);
}

class PosixFileSystem : public FileSystem {
 public:
  int OpenFile(const std::string& path, int flags, int mode) override {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    return fd >= 0 ? fd : -errno;
  }

  bool Exists(const std::string& path) override {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
  }

  bool IsDirectory(const std::string& path) override {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  bool FileSize(const std::string& path, std::uint64_t* size) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return false;
    *size = static_cast<std::uint64_t>(info.st_size);
    return true;
  }

  bool ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    names->clear();
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    while (struct dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names->push_back(name);
    }
    ::closedir(dir);
    return true;
  }

  bool MakeDirectories(const std::string& path) override {
    if (path.empty()) return false;
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      ::mkdir(path.substr(0, slash).c_str(), 0755);
    }
    ::mkdir(path.c_str(), 0755);
    return IsDirectory(path);
  }

  int RemoveFile(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

  int RenameFile(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
};

PosixFileSystem posix_file_system;
std::atomic<FileSystem*> installed{nullptr};

}  // namespace

FileSystem* FileSystem::Default() {
  FileSystem* current = installed.load();
  return current ? current : &posix_file_system;
}

void FileSystem::SetDefault(FileSystem* file_system) { installed.store(file_system); }

int FileSystem::OpenRegularFile(const std::string& path, std::size_t max_bytes, std::uint64_t* size) {
  // A non-blocking open returns at once whatever the path names; what it is decides afterwards.
  int fd = OpenFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return fd;
  struct stat info;
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
  } else if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    error = EFBIG;
  }
  if (error == 0) {
    if (size) *size = static_cast<std::uint64_t>(info.st_size);
    return fd;
  }
  ::close(fd);
  return -error;
}

bool FileSystem::ReadFile(const std::string& path, std::string* content, size_t max_bytes) {
  content->clear();
  int fd = OpenRegularFile(path, max_bytes);
  if (fd < 0) return false;
  char buffer[8192];
  bool ok = true;
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || content->size() + static_cast<size_t>(got) > max_bytes) {
      ok = false;
      break;
    }
    if (got == 0) break;
    content->append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  if (!ok) content->clear();
  return ok;
}

bool FileSystem::WriteFileAtomically(const std::string& path, const std::string& content) {
  // The temporary file is always a new one: in a folder another user can write, a link or file put
  // at its name beforehand must not be written through (O_EXCL also refuses to follow a link).
  std::string temporary;
  int fd = -EEXIST;
  for (int attempt = 0; attempt < 16 && fd == -EEXIST; ++attempt) {
    temporary = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(RandomNumber());
    fd = OpenFile(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  }
  if (fd < 0) return false;
  size_t written = 0;
  while (written < content.size()) {
    ssize_t put = ::write(fd, content.data() + written, content.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    written += static_cast<size_t>(put);
  }
  bool ok = written == content.size() && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = RenameFile(temporary, path) == 0;
  if (!ok) RemoveFile(temporary);
  return ok;
}

}  // namespace platform
