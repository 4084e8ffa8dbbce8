/*
 * Inspects a store's file on disk with plain POSIX calls, before SQLite opens it. ProbeStoreFile
 * classifies a path by its header's magic text and application id. The other functions check
 * whether the medium is read-only, whether a reader can find or create the -wal and -shm files,
 * and whether a write-ahead log is waiting. ImmutableUri builds a SQLite file URI with
 * immutable=1. None of these keeps state.
 */
#include "engine/sqlite/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/catalogue.h"

namespace engine {

namespace {

// The SQLite database header: a 16-byte magic text, and the application id as a big-endian 32-bit
// value at offset 68. A header is 100 bytes.
constexpr char kSqliteMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
constexpr size_t kHeaderSize = 100;
constexpr size_t kApplicationIdOffset = 68;
// The file format's write and read versions: 2 and 2 for a database in write-ahead-log mode.
constexpr size_t kWriteVersionOffset = 18;
constexpr unsigned char kWalVersion = 2;

// Retries reads cut short by a signal. Returns false on a read error or on end of file before size
// bytes.
bool ReadFully(int fd, unsigned char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(fd, buffer + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// Examples: "a.db" gives ".", "/a.db" gives "/", and "/x/a.db" gives "/x".
std::string FolderOf(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
}

// lstat is used, so a dangling symbolic link still counts as existing.
bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

StoreFile ProbeStoreFile(const std::string& host_path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO. A FIFO then fails S_ISREG and is foreign.
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? StoreFile::kMissing : StoreFile::kUnreadable;
  struct stat info;
  StoreFile result = StoreFile::kForeign;
  unsigned char header[kHeaderSize];
  if (::fstat(fd, &info) != 0) {
    result = StoreFile::kUnreadable;
  } else if (!S_ISREG(info.st_mode)) {
    result = StoreFile::kForeign;
  } else if (info.st_size == 0) {
    result = StoreFile::kEmpty;
  } else if (static_cast<size_t>(info.st_size) >= kHeaderSize && ReadFully(fd, header, kHeaderSize) &&
             std::memcmp(header, kSqliteMagic, sizeof kSqliteMagic) == 0) {
    const unsigned char* id = header + kApplicationIdOffset;
    // The id is big-endian. For example, bytes 00 00 01 02 give 258.
    unsigned long application_id = (static_cast<unsigned long>(id[0]) << 24) | (id[1] << 16) | (id[2] << 8) | id[3];
    if (application_id == static_cast<unsigned long>(kStoreApplicationId)) result = StoreFile::kStore;
  }
  ::close(fd);
  return result;
}

bool IsOnReadOnlyMedium(const std::string& host_path) {
  struct statvfs medium;
  if (::statvfs(host_path.c_str(), &medium) == 0) return (medium.f_flag & ST_RDONLY) != 0;
  // Any error other than a missing file answers false. A missing file is judged by the medium of
  // its folder.
  if (errno != ENOENT) return false;
  return ::statvfs(FolderOf(host_path).c_str(), &medium) == 0 && (medium.f_flag & ST_RDONLY) != 0;
}

// True only when the -wal or -shm file is missing, the folder cannot be written (the check uses
// effective ids), and the header shows write-ahead-log mode. If the file cannot be opened, the
// answer is false.
bool ReaderLacksSharedFiles(const std::string& host_path) {
  if (Exists(host_path + "-wal") && Exists(host_path + "-shm")) return false;
  if (::faccessat(AT_FDCWD, FolderOf(host_path).c_str(), W_OK | X_OK, AT_EACCESS) == 0) return false;
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  unsigned char header[kHeaderSize];
  const bool wal = ReadFully(fd, header, kHeaderSize) && header[kWriteVersionOffset] == kWalVersion &&
                   header[kWriteVersionOffset + 1] == kWalVersion;
  ::close(fd);
  return wal;
}

bool HasPendingLog(const std::string& host_path) {
  struct stat info;
  // Only a -wal file with data counts as a pending log. An empty one does not.
  return ::stat((host_path + "-wal").c_str(), &info) == 0 && info.st_size > 0;
}

std::string ImmutableUri(const std::string& host_path) {
  // "file://" and an absolute path give an empty authority, so a path beginning "//" stays a path.
  std::string uri = host_path.empty() || host_path[0] != '/' ? "file:" : "file://";
  for (unsigned char c : host_path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // c != 0 is tested because strchr would match the string's terminator. Every other byte, such
    // as '?', '#' or '%', is escaped, so it cannot end the path.
    if (plain || (c != 0 && std::strchr("/-._~", c))) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      // Two hex digits after '%' fill three bytes of the four, leaving room for the terminator.
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri + "?immutable=1";
}

}  // namespace engine
