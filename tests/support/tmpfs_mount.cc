#include "support/tmpfs_mount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace test {

TmpfsMount::TmpfsMount(const std::string& path, std::size_t bytes)
    : path_(path), options_("size=" + std::to_string(bytes) + ",mode=0755") {
  std::error_code ignored;
  std::filesystem::create_directories(path_, ignored);
  if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options_.c_str()) == 0) {
    mounted_ = true;
  } else {
    why_ = std::string("cannot mount a tmpfs on ") + path_ + ": " + std::strerror(errno);
  }
}

TmpfsMount::~TmpfsMount() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

bool TmpfsMount::SetReadOnly(bool read_only) {
  const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (read_only ? MS_RDONLY : 0);
  if (::mount("tmpfs", path_.c_str(), "tmpfs", flags, options_.c_str()) == 0) return true;
  std::fprintf(stderr, "cannot remount %s %s: %s\n", path_.c_str(), read_only ? "read-only" : "read-write",
               std::strerror(errno));
  return false;
}

bool TmpfsMount::FillLeaving(std::size_t bytes) {
  const std::string filler = File(".filler");
  int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::vector<char> block(64 * 1024, 'f');
  off_t size = 0;
  for (;;) {
    ssize_t put = ::write(fd, block.data(), block.size());
    if (put <= 0) break;
    size += put;
  }
  const bool full = errno == ENOSPC;
  const bool freed = ::ftruncate(fd, size > static_cast<off_t>(bytes) ? size - static_cast<off_t>(bytes) : 0) == 0;
  ::close(fd);
  return full && freed;
}

void TmpfsMount::RemoveFiller() { ::unlink(File(".filler").c_str()); }

}  // namespace test
