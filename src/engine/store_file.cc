#include "engine/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/catalogue.h"

namespace engine {

namespace {

// The SQLite database header: a 16-byte magic text, and the application id as a big-endian 32-bit
// value at offset 68. A header is 100 bytes.
constexpr char kSqliteMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
constexpr size_t kHeaderSize = 100;
constexpr size_t kApplicationIdOffset = 68;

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

}  // namespace

StoreFile ProbeStoreFile(const std::string& host_path) {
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
    unsigned long application_id = (static_cast<unsigned long>(id[0]) << 24) | (id[1] << 16) | (id[2] << 8) | id[3];
    if (application_id == static_cast<unsigned long>(kStoreApplicationId)) result = StoreFile::kStore;
  }
  ::close(fd);
  return result;
}

}  // namespace engine
