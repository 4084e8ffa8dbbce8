// A small tmpfs that a test mounts for itself: a disk that fills up, a medium that turns read-only.
//
// Mounting needs root (CI and the developers' machines run as root); where it is not allowed the
// object stays unmounted and tells why, and the test skips with that message.
#ifndef TAVOBJ_TESTS_SUPPORT_TMPFS_MOUNT_H_
#define TAVOBJ_TESTS_SUPPORT_TMPFS_MOUNT_H_

#include <cstddef>
#include <string>

namespace test {

class TmpfsMount {
 public:
  // Mounts a tmpfs of `bytes` on the folder `path` (made when missing).
  TmpfsMount(const std::string& path, std::size_t bytes);
  // Unmounts; what the file system held is gone.
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  // Why mounting failed; empty when mounted.
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Remounts read-only or read-write again; false (with the reason on stderr) when that fails.
  bool SetReadOnly(bool read_only);

  // Fills the file system with a filler file, leaving about `bytes` free; false when it cannot.
  bool FillLeaving(std::size_t bytes);
  // Removes the filler file: the space it took is free again.
  void RemoveFiller();

 private:
  std::string path_;
  std::string options_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_TMPFS_MOUNT_H_
