// NoFollowFolder: a folder reached from a base folder one name at a time without following a
// symbolic link, and the files written, read and removed inside it the same way.
//
// For writers into folders that another user controls (a user's menu folders, written by a
// program that may run with more rights than that user): a symbolic link anywhere below the base,
// put there to point the writer at a file it must not touch, makes the operation fail with ELOOP
// (or ENOTDIR) instead of being followed. The base itself is taken as the caller gives it.
//
// Results are 0 or an errno value. The object owns its descriptor.
#ifndef TAVOBJ_PLATFORM_NO_FOLLOW_FOLDER_H_
#define TAVOBJ_PLATFORM_NO_FOLLOW_FOLDER_H_

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class NoFollowFolder {
 public:
  NoFollowFolder() = default;
  ~NoFollowFolder();
  NoFollowFolder(const NoFollowFolder&) = delete;
  NoFollowFolder& operator=(const NoFollowFolder&) = delete;

  // Opens `base`, then each of `names` below it in turn. With `create`, a missing folder is made
  // (mode 0755) and its path ("base/name/...") appended to *created, when given.
  int Open(const std::string& base, const std::vector<std::string>& names, bool create,
           std::vector<std::string>* created = nullptr);

  // What `name` is in the folder, without following a link.
  enum Kind { kMissing, kRegularFile, kFolder, kOther };
  Kind KindOf(const std::string& name) const;

  // Reads the regular file `name` (a link, FIFO or device is refused: ELOOP, ENXIO); more than
  // `max_bytes` gives EFBIG.
  int ReadFile(const std::string& name, std::string* content, std::size_t max_bytes) const;
  // Writes `content` to a new file beside `name` and renames it over `name`, durably. What is at
  // `name` must be missing or a regular file (else EEXIST): a link there is replaced by the
  // rename, never followed.
  int WriteFile(const std::string& name, const std::string& content, int mode = 0644);
  // Removes the file `name` (a link is removed itself, never followed).
  int RemoveFile(const std::string& name);
  // Removes the folder `name` when it is empty (ENOTEMPTY otherwise).
  int RemoveFolder(const std::string& name);

 private:
  int fd_ = -1;
};

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_NO_FOLLOW_FOLDER_H_
