// FileSystem: the boundary between the library and the host's files, on host paths.
//
// One interface with a POSIX implementation (Default()). A test wraps it (ForwardingFileSystem) to
// make one operation fail and installs the wrapper with SetDefault(); the caller keeps ownership of
// what it installs and restores the old one afterwards. Paths here are host paths: map a path of
// the desktop grammar first (path_map.h).
#ifndef TAVOBJ_PLATFORM_FILE_SYSTEM_H_
#define TAVOBJ_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // open(2) flags and mode; the descriptor, or -errno.
  virtual int OpenFile(const std::string& path, int flags, int mode) = 0;
  virtual bool Exists(const std::string& path) = 0;
  virtual bool IsDirectory(const std::string& path) = 0;
  // The size in bytes of what the path names (a file, a folder, a device), without opening it;
  // false when it does not exist.
  virtual bool FileSize(const std::string& path, std::uint64_t* size) = 0;
  // The names in a folder, without "." and "..". False when it cannot be read.
  virtual bool ListDirectory(const std::string& path, std::vector<std::string>* names) = 0;
  // Creates the folder and its missing parents; true when it exists afterwards.
  virtual bool MakeDirectories(const std::string& path) = 0;
  // 0 or errno.
  virtual int RemoveFile(const std::string& path) = 0;
  virtual int RenameFile(const std::string& from, const std::string& to) = 0;

  // Opens a file that outside input names, for reading, without ever blocking: a FIFO, socket or
  // device (also behind a symbolic link) could otherwise hold the caller for good. Returns the
  // descriptor (close-on-exec; O_NONBLOCK, which reads of a regular file ignore) of a regular file
  // of at most `max_bytes` bytes, or -errno: -EISDIR for a folder, -ENXIO for anything else that is
  // not a regular file, -EFBIG for a larger file, or the error of the open itself. The caller
  // closes the descriptor, and still bounds its reads: the file may grow after the check. *size,
  // when given, receives the file's size at the check.
  int OpenRegularFile(const std::string& path, std::size_t max_bytes = SIZE_MAX, std::uint64_t* size = nullptr);

  // Whole-file helpers over OpenFile. ReadFile reads a regular file (OpenRegularFile) and refuses
  // one larger than max_bytes.
  bool ReadFile(const std::string& path, std::string* content, size_t max_bytes = 64u << 20);
  // Writes through a new temporary file in the same folder (created exclusively, never through a
  // symbolic link) and renames it over `path`; a link at `path` is replaced, not followed.
  bool WriteFileAtomically(const std::string& path, const std::string& content);

  static FileSystem* Default();
  // Installs `file_system` (not owned) as the default; null restores the POSIX one.
  static void SetDefault(FileSystem* file_system);
};

// Passes every call to another FileSystem; override the calls a test should make fail.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem* target) : target_(target) {}
  int OpenFile(const std::string& path, int flags, int mode) override { return target_->OpenFile(path, flags, mode); }
  bool Exists(const std::string& path) override { return target_->Exists(path); }
  bool IsDirectory(const std::string& path) override { return target_->IsDirectory(path); }
  bool FileSize(const std::string& path, std::uint64_t* size) override { return target_->FileSize(path, size); }
  bool ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    return target_->ListDirectory(path, names);
  }
  bool MakeDirectories(const std::string& path) override { return target_->MakeDirectories(path); }
  int RemoveFile(const std::string& path) override { return target_->RemoveFile(path); }
  int RenameFile(const std::string& from, const std::string& to) override { return target_->RenameFile(from, to); }

 private:
  FileSystem* target_;
};

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_FILE_SYSTEM_H_
